// The bands of a data grid: a row of captions above the column headers, each over the columns it groups.
#include "Platform.Widgets.GridBands.h"
#include <QBoxLayout>
#include <QFrame>
#include <QHeaderView>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include "Platform.Widgets.DataGrid.h"

namespace Platform::Widgets {

// Paints a row of band captions above a table's column headers and lets the user show or hide a
// band's columns together. The row keeps no geometry of its own: each paint rebuilds the cells
// from the header's current order, sizes and scroll position, so header signals only need to ask
// for a repaint. Columns are matched to bands by field name through the grid's model. SetBands
// supplies the bands and shows the row; until then it stays hidden. Hiding a band remembers which
// columns it hid, so that showing it restores those.
TGridBands::TGridBands(TDataGrid& AGrid) : QWidget(&AGrid), FGrid(AGrid) {
    setObjectName(QStringLiteral("Bands"));
    QTableView& table = AGrid.Table();
    QHeaderView* header = table.horizontalHeader();
    setFixedHeight(header->sizeHint().height());
    // Inserting at the table's own index pushes the table down one place, which puts this row
    // directly above it.
    if (auto* layout = qobject_cast<QBoxLayout*>(AGrid.layout()))
        layout->insertWidget(layout->indexOf(&table), this);
    hide();
    FChooserButton = new QToolButton(this);
    FChooserButton->setObjectName(QStringLiteral("BandChooser"));
    FChooserButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
    FChooserButton->setIconSize(QSize(14, 14));
    FChooserButton->setToolTip(QStringLiteral("Selecionar bandas"));
    FChooserButton->setAutoRaise(true);
    FChooserButton->setFocusPolicy(Qt::NoFocus);
    connect(FChooserButton, &QToolButton::clicked, this, [this] { ShowBandChooser(); });
    // The row indicators' width sets where the first band starts, so the button is placed again
    // whenever that header's geometry changes.
    connect(table.verticalHeader(), &QHeaderView::geometriesChanged, this, [this] { PlaceChooserButton(); });
    // Any change of where the columns stand is painted again.
    const auto repaint = [this] { update(); };
    connect(header, &QHeaderView::sectionResized, this, repaint);
    connect(header, &QHeaderView::sectionMoved, this, repaint);
    connect(header, &QHeaderView::geometriesChanged, this, repaint);
    connect(table.horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
    // A column hidden, shown again or moved out of its band leaves the band other columns: once the header
    // has settled, the band widens again to its caption.
    connect(header, &QHeaderView::sectionResized, this, [this](int, int AOld, int ANew) {
        // Hiding a section reports a new size of 0 and showing it an old size of 0. An ordinary
        // drag has neither, so the user may narrow a band below its caption, and the widening's
        // own resizes do not schedule another pass.
        if (AOld == 0 || ANew == 0)
            QTimer::singleShot(0, this, [this] { AlargarColunas(); });
    });
    connect(header, &QHeaderView::sectionMoved, this,
            [this] { QTimer::singleShot(0, this, [this] { AlargarColunas(); }); });
    connect(&AGrid.Model(), &QAbstractItemModel::modelReset, this, [this] {
        AlargarColunas();
        update();
    });
    connect(&AGrid.Model(), &QAbstractItemModel::headerDataChanged, this, [this] {
        AlargarColunas();
        update();
    });
}

// Sums the shown columns of each band and gives whatever the caption lacks to the rightmost one.
// Bands with no shown column are skipped, and columns are never narrowed.
void TGridBands::AlargarColunas() {
    QTableView& table = FGrid.Table();
    QHeaderView* header = table.horizontalHeader();
    QFont bold = header->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    for (std::size_t b = 0; b < FBands.size(); ++b) {
        int total = 0;
        int last = -1;
        for (int c = 0; c < header->count(); ++c)
            if (BandIndex(c) == static_cast<int>(b) && !header->isSectionHidden(c)) {
                total += header->sectionSize(c);
                // Compares visual positions, since after a move the highest logical index need not
                // be the rightmost column.
                if (last < 0 || header->visualIndex(c) > header->visualIndex(last))
                    last = c;
            }
        const int needed = metrics.horizontalAdvance(FBands[b].Caption) + 16;
        // With a caption 100 pixels wide, needed is 116; columns of 40 and 50 total 90, so the
        // last grows from 50 to 76.
        if (last >= 0 && total < needed)
            header->resizeSection(last, header->sectionSize(last) + needed - total);
    }
}

void TGridBands::resizeEvent(QResizeEvent* AEvent) {
    QWidget::resizeEvent(AEvent);
    PlaceChooserButton();
}

void TGridBands::PlaceChooserButton() {
    // Over the row indicators, left of the first band.
    const QHeaderView* header = FGrid.Table().horizontalHeader();
    // Both origins are mapped to the grid, their common ancestor, and the difference is the
    // header's left edge in this row's coordinates.
    const int left = header->mapTo(&FGrid, QPoint(0, 0)).x() - mapTo(&FGrid, QPoint(0, 0)).x();
    FChooserButton->setGeometry(0, 0, std::max(18, left), height());
}

// One shown column is enough to make the band visible. Fields without a column in the grid are
// passed over, and an index out of range gives false.
bool TGridBands::BandVisible(int ABand) const {
    if (ABand < 0 || ABand >= static_cast<int>(FBands.size()))
        return false;
    for (const auto& f : FBands[static_cast<std::size_t>(ABand)].Fields)
        if (const int c = FGrid.ColumnIndex(f); c >= 0 && FGrid.ColumnVisible(c))
            return true;
    return false;
}

void TGridBands::SetBandVisible(int ABand, bool AVisible) {
    // A partly hidden band already counts as visible, so asking to show it returns here and leaves
    // its hidden columns as they are.
    if (ABand < 0 || ABand >= static_cast<int>(FBands.size()) || AVisible == BandVisible(ABand))
        return;
    FHiddenByBand.resize(FBands.size());
    auto& hidden = FHiddenByBand[static_cast<std::size_t>(ABand)];
    std::vector<int> columns;
    for (const auto& f : FBands[static_cast<std::size_t>(ABand)].Fields)
        if (const int c = FGrid.ColumnIndex(f); c >= 0)
            columns.push_back(c);
    if (!AVisible) {
        std::vector<int> shown;
        for (int c : columns)
            if (FGrid.ColumnVisible(c))
                shown.push_back(c);
        // The grid keeps a shown column: the band of the last ones stays.
        if (static_cast<int>(shown.size()) >= FGrid.VisibleColumnCount())
            return;
        // Only the columns shown at this moment are remembered, so one hidden individually
        // beforehand stays hidden when the band returns.
        hidden = shown;
        for (int c : shown)
            FGrid.SetColumnVisible(c, false);
    } else {
        // This must be a copy, because the remembered list is cleared before the loop runs. With
        // nothing remembered, all of the band's columns are shown.
        const std::vector<int> again = hidden.empty() ? columns : hidden;
        hidden.clear();
        for (int c : again)
            FGrid.SetColumnVisible(c, true);
    }
    update();
}

QWidget* TGridBands::ShowBandChooser() {
    auto* popup = new QFrame(this, Qt::Popup);
    popup->setObjectName(QStringLiteral("BandChooserPopup"));
    // The popup deletes itself on closing, so the returned pointer is valid only until then.
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(popup);
    layout->setContentsMargins(1, 1, 1, 1);
    auto* list = new QListWidget(popup);
    list->setObjectName(QStringLiteral("BandChooserList"));
    int width = 0;
    const QFontMetrics metrics(list->font());
    for (std::size_t b = 0; b < FBands.size(); ++b) {
        auto* item = new QListWidgetItem(FBands[b].Caption, list);
        item->setData(Qt::UserRole, static_cast<int>(b));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(BandVisible(static_cast<int>(b)) ? Qt::Checked : Qt::Unchecked);
        width = std::max(width, metrics.horizontalAdvance(FBands[b].Caption));
    }
    // Connected after the list is filled, so setting the initial check marks does not call
    // SetBandVisible.
    connect(list, &QListWidget::itemChanged, this, [this, list](QListWidgetItem* AItem) {
        const int b = AItem->data(Qt::UserRole).toInt();
        SetBandVisible(b, AItem->checkState() == Qt::Checked);
        // A band that had to stay shows its mark again.
        const QSignalBlocker block(list);
        // Without the blocker, setting the mark here would emit itemChanged and enter this handler
        // again.
        AItem->setCheckState(BandVisible(b) ? Qt::Checked : Qt::Unchecked);
    });
    layout->addWidget(list);
    // An empty list gives -1 as its row hint, and the font height then supplies the row height.
    const int rowHeight = std::max(list->sizeHintForRow(0), metrics.height() + 4);
    popup->resize(width + 60, std::min(std::max(1, list->count()) * rowHeight + 8, 480));
    popup->move(FChooserButton->mapToGlobal(QPoint(0, FChooserButton->height())));
    popup->show();
    list->setFocus();
    return popup;
}

// Replaces all bands and forgets what earlier ones had hidden, as that record is kept by band
// position. The bands must be stored before the widening, which reads them; an empty set hides the
// row.
void TGridBands::SetBands(std::vector<TGridBand> ABands) {
    FBands = std::move(ABands);
    FHiddenByBand.assign(FBands.size(), {});
    AlargarColunas();
    setVisible(!FBands.empty());
    update();
}

// Takes a logical column index, not a visual one. A field listed in two bands belongs to the
// first, and -1 means no band or no such column.
int TGridBands::BandIndex(int AColumn) const {
    const auto& columns = FGrid.Model().Columns();
    if (AColumn < 0 || AColumn >= static_cast<int>(columns.size()))
        return -1;
    const std::string& field = columns[static_cast<std::size_t>(AColumn)].FieldName;
    for (std::size_t b = 0; b < FBands.size(); ++b)
        for (const auto& f : FBands[b].Fields)
            if (f == field)
                return static_cast<int>(b);
    return -1;
}

QString TGridBands::BandOf(const std::string& AFieldName) const {
    const int b = BandIndex(FGrid.ColumnIndex(AFieldName));
    return b < 0 ? QString() : FBands[static_cast<std::size_t>(b)].Caption;
}

// Walks the header from left to right and merges neighbours of the same band. With the header at
// 20 and widths 50, 60, 40, 70 in bands 0, 0, none, 0, the cells are 20 to 130, 130 to 170 and 170
// to 240, so band 0 appears twice.
std::vector<RGridBandCell> TGridBands::Cells() const {
    std::vector<RGridBandCell> cells;
    const QTableView& table = FGrid.Table();
    const QHeaderView* header = table.horizontalHeader();
    // The header's left edge in this row's coordinates.
    const int offset = header->mapTo(&FGrid, QPoint(0, 0)).x() - mapTo(&FGrid, QPoint(0, 0)).x();
    // Starts at -2 because -1 is a real value here, the one for columns without a band.
    int previous = -2;
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (header->isSectionHidden(logical) || header->sectionSize(logical) <= 0)
            continue;
        const int band = BandIndex(logical);
        // The viewport position already includes the sideways scroll, so a cell scrolled off to
        // the left can have a negative X.
        const int x = header->sectionViewportPosition(logical) + offset;
        const int width = header->sectionSize(logical);
        if (band == previous && !cells.empty() && cells.back().X + cells.back().Width == x) {
            cells.back().Width += width;
            continue;
        }
        cells.push_back({band < 0 ? QString() : FBands[static_cast<std::size_t>(band)].Caption, x, width});
        previous = band;
    }
    return cells;
}

void TGridBands::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QHeaderView* header = FGrid.Table().horizontalHeader();
    // Only over the header's visible part, so that a wide band's caption stays in sight.
    const int left = header->mapTo(&FGrid, QPoint(0, 0)).x() - mapTo(&FGrid, QPoint(0, 0)).x();
    const QRect visible(left, 0, header->viewport()->width(), height());
    // The band captions take the grid's band style (blue and bold).
    const TGridCellStyle& band = FGrid.Model().Styles().BandHeader;
    QFont font = header->font();
    font.setBold(band.Bold);
    painter.setFont(font);
    for (const auto& cell : Cells()) {
        // The caption is centred in the clipped part: a cell from -100 to 200 with the header
        // starting at 30 is drawn from 30 to 200.
        const QRect rect = QRect(cell.X, 0, cell.Width, height()).intersected(visible);
        if (rect.isEmpty())
            continue;
        // Drawn as a header section, so the bands look like the header below them.
        QStyleOptionHeader option;
        // Copies the header's palette and state first; the band's text and fill colours then
        // replace the palette's only where the style sets them.
        option.initFrom(header);
        option.rect = rect;
        option.text = cell.Caption;
        option.textAlignment = Qt::AlignCenter;
        option.position = QStyleOptionHeader::Middle;
        option.orientation = Qt::Horizontal;
        if (band.Text)
            option.palette.setColor(QPalette::ButtonText, *band.Text);
        if (band.Fill)
            option.palette.setColor(QPalette::Button, *band.Fill);
        style()->drawControl(QStyle::CE_Header, &option, &painter, header);
    }
}

} // namespace Platform::Widgets
