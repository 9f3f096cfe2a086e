// The data grid of the list screens on Qt's model/view: a read-only table whose model reads its rows from an
// IGridRowSource in blocks as the user scrolls (the rows not yet shown are never read), a filter row above the
// columns, footer summaries below them, sorting by one or more columns from the header (Ctrl+click adds a
// column), a value list per column (the filter cell's drop-down), a column menu on the header, columns fixed
// at the left, and a navigator. The grid knows no SQL: what the filter row, the header and the value lists ask
// for goes to the handlers, which reload the source.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <QAbstractTableModel>
#include <QWidget>
#include "Platform.Widgets.GridSource.h"

class QLineEdit;
class QLabel;
class QMenu;
class QTableView;
class QTimer;
class QToolButton;
class QPrinter;

namespace Platform::Widgets {

struct TGridColumn {
    std::string FieldName;
    QString Caption;
    TGridValueKind Kind = TGridValueKind::Text;
    bool Visible = true;
};

// The rows read so far; more are read in blocks of BlockSize when the view asks for them.
class TGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int BlockSize = 100;
    explicit TGridModel(QObject* AParent = nullptr);

    void SetColumns(std::vector<TGridColumn> AColumns);
    const std::vector<TGridColumn>& Columns() const { return FColumns; }
    void SetCaption(int AColumn, const QString& ACaption);
    // Replaces the rows by those of the source (the first block is read now); null empties the grid.
    void SetSource(std::unique_ptr<IGridRowSource> ASource);
    bool HasSource() const { return FSource != nullptr || !FRows.empty(); }
    // Reads the rest of the source.
    void FetchAll();
    // Reads on until the row exists or the source ends; false when it does not exist.
    bool EnsureRow(int ARow);
    // (column index, descending) in sort order: the header's arrows.
    void SetSortIndicators(std::vector<std::pair<int, bool>> ASorted);

    const std::vector<std::vector<Platform::Rtl::TValue>>& Rows() const { return FRows; }
    bool AtEnd() const { return FAtEnd; }
    static QString DisplayText(const Platform::Rtl::TValue& AValue, TGridValueKind AKind);

    int rowCount(const QModelIndex& AParent = {}) const override;
    int columnCount(const QModelIndex& AParent = {}) const override;
    QVariant data(const QModelIndex& AIndex, int ARole) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override;
    bool canFetchMore(const QModelIndex& AParent) const override;
    void fetchMore(const QModelIndex& AParent) override;

private:
    void ReadBlock(int ACount);
    std::vector<TGridColumn> FColumns;
    std::vector<std::vector<Platform::Rtl::TValue>> FRows;
    std::unique_ptr<IGridRowSource> FSource;
    bool FAtEnd = true;
    std::vector<std::pair<int, bool>> FSorted;
};

class TDataGrid : public QWidget {
    Q_OBJECT
public:
    explicit TDataGrid(QWidget* AParent = nullptr);
    ~TDataGrid() override;

    TGridModel& Model() const { return *FModel; }
    QTableView& Table() const { return *FTable; }

    void SetColumns(std::vector<TGridColumn> AColumns);
    int ColumnIndex(const std::string& AFieldName) const;
    void SetSource(std::unique_ptr<IGridRowSource> ASource);
    int CurrentRow() const;
    void SetCurrentRow(int ARow);
    int FocusedColumn() const;
    void SetFocusedColumn(int AColumn);

    // The sorted columns (index, descending), in order; shows them in the header without calling OnSortingChanged.
    void SetSorting(std::vector<std::pair<int, bool>> ASorted);
    const std::vector<std::pair<int, bool>>& Sorting() const { return FSorted; }
    // A header click: sorts by that column alone (again: the other direction); with AAdd the column is added to
    // (or turned within) the sorting. Calls OnSortingChanged.
    void ClickHeader(int AColumn, bool AAdd);

    void SetFilterRowVisible(bool AVisible);
    bool FilterRowVisible() const;
    // The text of a filter-row cell; ApplyFilterNow hands the conditions to OnFilterChanged at once (typing
    // does so 500 ms after the last key).
    void SetFilterText(int AColumn, const QString& AText);
    QString FilterText(int AColumn) const;
    void ApplyFilterNow();
    std::vector<RGridFilterCell> FilterCells() const;

    void SetFooterVisible(bool AVisible);
    bool FooterVisible() const;
    void SetFooterText(int AColumn, const QString& AText);
    QString FooterText(int AColumn) const;

    // Columns fixed at the left stay in place when the grid scrolls sideways.
    void SetColumnFixed(int AColumn, bool AFixed);
    bool ColumnFixed(int AColumn) const;
    void SetColumnVisible(int AColumn, bool AVisible);
    bool ColumnVisible(int AColumn) const;
    int VisibleColumnCount() const;

    void SetNavigatorVisible(bool AVisible);
    // The navigator's print button (hidden without a handler).
    void SetPrintHandler(std::function<void()> AHandler);
    QToolButton* PrintButton() const { return FPrint; }

    // The rows read so far, as shown (visible columns), for printing and export.
    QString HtmlTable(const QString& ATitle) const;
    void Print(QPrinter& APrinter, const QString& AHeaderHtml, const QString& AFooterHtml) const;
    // Writes the shown columns of every row (the rest of the source is read first) to an XLSX workbook;
    // false with AError on failure.
    bool ExportXlsx(const std::string& APath, std::string& AError);

    std::function<void(const std::vector<std::pair<int, bool>>&)> OnSortingChanged;
    std::function<void(const std::vector<RGridFilterCell>&)> OnFilterChanged;
    // The values offered by a column's filter drop-down.
    std::function<std::vector<Platform::Rtl::TValue>(int)> OnValueList;
    // The header's column menu is about to show for that column (-1: none focused).
    std::function<void(QMenu&, int)> OnColumnMenu;
    std::function<void()> OnDoubleClick;
    std::function<void()> OnEnter;
    std::function<void()> OnCurrentChanged;

    // Shows a column's value list as a menu (tests choose from it); the choice filters by equality.
    QMenu* ShowValueList(int AColumn);
    QMenu* ShowColumnMenu(int AColumn, const QPoint& AGlobal);

protected:
    bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
    void Relayout();
    void SyncFrozen();
    void RebuildCells();
    void UpdateInfo();
    TGridModel* FModel;
    QTableView* FTable;
    QTableView* FFrozen;
    QWidget* FFilterRow;
    QWidget* FFooter;
    QWidget* FNavigator;
    QLabel* FInfo;
    QToolButton* FPrint;
    QTimer* FFilterTimer;
    std::vector<QLineEdit*> FFilterEdits;
    std::vector<QLabel*> FFooterLabels;
    std::vector<bool> FFixed;
    std::vector<std::pair<int, bool>> FSorted;
    std::function<void()> FPrintHandler;
};

} // namespace Platform::Widgets
