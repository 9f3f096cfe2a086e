// Column widths from what a table shows.
#include "Platform.Widgets.ColumnWidths.h"
#include <algorithm>
#include <functional>
#include <QAbstractItemModel>
#include <QHeaderView>
#include <QPointer>
#include <QTableView>
#include <QTimer>
#include <QTreeView>

namespace Platform::Widgets {

namespace {

// Only ever widens, so a second run with the same contents changes nothing and returns false.
bool Alargar(QAbstractItemView& AView, QHeaderView& AHeader, int AGridLine) {
    const QAbstractItemModel* model = AView.model();
    if (!model)
        return false;
    // The cap bounds the cost on long models; rows past it do not influence the width.
    const int rows = std::min(model->rowCount(AView.rootIndex()), LinhasMedidas);
    bool changed = false;
    for (int column = 0; column < AHeader.count(); ++column) {
        // Fixed and content-sized sections are skipped as well as stretched ones, since only
        // interactive ones keep a width set here.
        if (AHeader.isSectionHidden(column) || AHeader.sectionResizeMode(column) != QHeaderView::Interactive)
            continue;
        // The header's own measure: the caption in bold (a selected row's columns show it so), its margins
        // and the sort mark.
        int width = AHeader.sectionSizeHint(column);
        int cells = 0;
        for (int row = 0; row < rows; ++row) {
            const QModelIndex index = model->index(row, column, AView.rootIndex());
            // Cells without text are not measured, so they add nothing to the width.
            if (!index.data(Qt::DisplayRole).toString().isEmpty())
                cells = std::max(cells, AView.sizeHintForIndex(index).width() + AGridLine);
        }
        // The limit holds for cells, not for the caption: cells of 520 with a caption of 90 give
        // 400, but a caption of 430 gives 430.
        width = std::max(width, std::min(cells, LarguraMaximaAutomatica));
        if (AHeader.sectionSize(column) < width) {
            AHeader.resizeSection(column, width);
            changed = true;
        }
    }
    return changed;
}

// One widening per round of the event loop, however many changes the model reports in it.
void Manter(QAbstractItemView& AView, std::function<void()> AAlargar) {
    // The view owns the timer, and the timer is the context of the model connections, so they all
    // end with the view.
    auto* pending = new QTimer(&AView);
    pending->setSingleShot(true);
    pending->setInterval(0);
    QObject::connect(pending, &QTimer::timeout, &AView, std::move(AAlargar));
    // Starting a pending timer again only restarts it, which folds a burst of signals into one
    // timeout.
    const auto later = [pending] { pending->start(); };
    // The model is read once, here, so the view must already have it when this is called.
    QAbstractItemModel* model = AView.model();
    if (!model)
        return;
    QObject::connect(model, &QAbstractItemModel::modelReset, pending, later);
    QObject::connect(model, &QAbstractItemModel::headerDataChanged, pending, later);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, pending, later);
    QObject::connect(model, &QAbstractItemModel::columnsInserted, pending, later);
    QObject::connect(model, &QAbstractItemModel::dataChanged, pending, later);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, pending, later);
    // Covers what the model already holds, once control returns to the event loop.
    pending->start();
}

} // namespace

bool AlargarColunas(QTableView& AView) {
    // The grid line takes one pixel of the section, so the cells need that much more.
    return Alargar(AView, *AView.horizontalHeader(), AView.showGrid() ? 1 : 0);
}

bool AlargarColunas(QTreeView& AView) {
    return Alargar(AView, *AView.header(), 0);
}

void ManterLargurasMinimas(QTableView& AView) {
    Manter(AView, [view = &AView] { AlargarColunas(*view); });
}

void ManterLargurasMinimas(QTreeView& AView) {
    Manter(AView, [view = &AView] { AlargarColunas(*view); });
}

} // namespace Platform::Widgets
