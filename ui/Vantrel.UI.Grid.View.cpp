// The Qt grid view of the screens before the server-mode grid: a read-only table over a query's rows.
#include "Vantrel.UI.Grid.View.h"
#include <QHeaderView>
#include <QKeyEvent>
#include <QStandardItemModel>
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Format.h"
#include "Platform.Rtl.Text.h"

namespace Zuv::Ui {

namespace {

// A null becomes an empty cell, and a decimal goes through a grouped mask with two decimal places,
// so 0.5 keeps its leading zero and gains a final one. Other values show their plain text.
QString DisplayText(const Platform::Rtl::TValue& AValue) {
    if (AValue.IsNull())
        return {};
    if (std::holds_alternative<Platform::Rtl::TDecimal>(AValue.Data()))
        return QString::fromStdString(Platform::Rtl::FormatFloat("###,###,##0.00", AValue.AsDecimal()));
    return QString::fromStdString(AValue.AsString());
}

} // namespace

TBasicGridView::TBasicGridView(const QString& AName, std::string ADesignSQL, TConnectionProvider AConnection,
                               QWidget* AParent)
    : QTableView(AParent), TQueryGridData(AName.toStdString(), std::move(ADesignSQL), std::move(AConnection)),
      FModel(new QStandardItemModel(this)) {
    setObjectName(AName);
    setModel(FModel);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(true);
    setStyleSheet(QStringLiteral("QTableView { alternate-background-color: #e6e6e6; }"));
    verticalHeader()->setDefaultSectionSize(20);
    horizontalHeader()->setStretchLastSection(true);
    // This must follow setModel, which gives the view a new selection model. RowsChanged refills
    // the same FModel instead of setting another, so the connection lasts as long as the view.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& ACurrent, const QModelIndex&) {
                // Only moves made in the table itself go on to SetCurrentRow. While RowsChanged or
                // CurrentChanged is updating the table, FSyncing stops the change from coming back
                // as if the user had made it.
                if (!FSyncing && ACurrent.isValid())
                    SetCurrentRow(ACurrent.row());
            });
    connect(this, &QTableView::clicked, this, [this](const QModelIndex&) {
        if (OnCellClick)
            OnCellClick();
    });
}

void TBasicGridView::SetCaption(const std::string& AFieldName, const QString& ACaption) {
    // The key is in capitals because RowsChanged looks it up that way. The caption is read only
    // there, so one set after a load shows at the next RowsChanged.
    FCaptions[Platform::Rtl::AsciiUpperCase(AFieldName)] = ACaption;
}

void TBasicGridView::SetColumnHidden(const std::string& AFieldName, bool AHidden) {
    FHidden[Platform::Rtl::AsciiUpperCase(AFieldName)] = AHidden;
}

void TBasicGridView::SetEnabled(bool AEnabled) {
    setEnabled(AEnabled);
    TQueryGridData::SetEnabled(AEnabled);
}

void TBasicGridView::SetFocus() {
    TQueryGridData::SetFocus();
    setFocus(Qt::OtherFocusReason);
}

void TBasicGridView::SetFocusedColumn(const std::string& AFieldName) {
    TQueryGridData::SetFocusedColumn(AFieldName);
    const std::string wanted = Platform::Rtl::AsciiUpperCase(AFieldName);
    // A position in Columns() is also the model's column, since RowsChanged builds the model in
    // that order. Without a current row, only the base class learns of the wanted column.
    for (std::size_t i = 0; i < Columns().size(); ++i)
        if (Platform::Rtl::AsciiUpperCase(Columns()[i]) == wanted && CurrentRow() >= 0)
            setCurrentIndex(FModel->index(CurrentRow(), static_cast<int>(i)));
}

void TBasicGridView::RowsChanged() {
    FSyncing = true;
    // Clearing drops the headers along with the rows, so the column count comes next:
    // setHeaderData refuses a section beyond it.
    FModel->clear();
    const auto& columns = Columns();
    FModel->setColumnCount(static_cast<int>(columns.size()));
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const std::string key = Platform::Rtl::AsciiUpperCase(columns[c]);
        const auto caption = FCaptions.find(key);
        FModel->setHeaderData(static_cast<int>(c), Qt::Horizontal,
                              caption != FCaptions.end() ? caption->second
                                                         : QString::fromStdString(columns[c]));
    }
    for (const auto& row : Rows()) {
        QList<QStandardItem*> items;
        for (const auto& value : row)
            items.append(new QStandardItem(DisplayText(value)));
        // The model takes ownership of the items here and deletes them at the next clear.
        FModel->appendRow(items);
    }
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const auto hidden = FHidden.find(Platform::Rtl::AsciiUpperCase(columns[c]));
        // Set both ways, so a column absent from FHidden is shown even if its position was hidden
        // before.
        setColumnHidden(static_cast<int>(c), hidden != FHidden.end() && hidden->second);
    }
    if (!columns.empty())
        resizeColumnsToContents();
    FSyncing = false;
}

void TBasicGridView::CurrentChanged() {
    if (CurrentRow() < 0)
        return;
    FSyncing = true;
    // Moving to another row keeps the column the user was on, or takes the first when no cell is
    // current.
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    setCurrentIndex(FModel->index(CurrentRow(), column));
    FSyncing = false;
}

void TBasicGridView::keyPressEvent(QKeyEvent* AEvent) {
    if ((AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter) && OnDblClick) {
        OnDblClick();
        return;
    }
    // Returning without ignoring the event leaves it accepted, so neither the table nor a parent
    // widget handles Ctrl+Delete.
    if (AEvent->key() == Qt::Key_Delete && AEvent->modifiers() == Qt::ControlModifier)
        return;
    QTableView::keyPressEvent(AEvent);
}

void TBasicGridView::mouseDoubleClickEvent(QMouseEvent* AEvent) {
    QTableView::mouseDoubleClickEvent(AEvent);
    if (OnDblClick)
        OnDblClick();
}

} // namespace Zuv::Ui

#include "moc_Vantrel.UI.Grid.View.cpp"
