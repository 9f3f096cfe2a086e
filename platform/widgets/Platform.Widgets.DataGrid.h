// The data grid of the list screens on Qt's model/view: a read-only table whose model reads its rows from an
// IGridRowSource in blocks as the user scrolls (the rows not yet shown are never read), a filter row above
// the columns, footer summaries below them, sorting by one or more columns from the header (Ctrl+click adds a
// column), a value list per column (the filter cell's drop-down), a column menu on the header, grouping with
// group rows and group footers (the source comes ordered by the grouped columns, so groups close as the rows
// are read), columns fixed at the left or at the right, per-column display masks, style rules, best fit, a
// navigator, paged printing with a page header and footer, and the XLSX export. The grid knows no SQL: what
// the filter row, the header, the value lists and the grouping ask for goes to the handlers, which reload the
// source.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <QAbstractTableModel>
#include <QColor>
#include <QImage>
#include <QStringList>
#include <QWidget>
#include "Platform.Widgets.GridSource.h"

class QLineEdit;
class QLabel;
class QMenu;
class QTableView;
class QTimer;
class QToolButton;
class QPrinter;
class QHBoxLayout;
class QKeyEvent;

namespace Platform::Widgets {

struct TGridColumn {
    std::string FieldName;
    QString Caption;
    TGridValueKind Kind = TGridValueKind::Text;
    bool Visible = true;
    TGridDisplayMask Mask = TGridDisplayMask::None;
    // The display format of the column's numbers or dates ("" the grid's own), see GridDisplayText.
    std::string DisplayFormat = {};
    TGridAlignment Alignment = TGridAlignment::Default;
    // The caption the column chooser lists and the export heads the column with ("" the caption): the
    // header's "CÓDIGO" is "CÓDIGO DO CONTRIBUINTE" there.
    QString LongCaption = {};
    // Whether the column chooser offers the column (a field the screen only reads is not offered).
    bool Customizable = true;
    // Where the header writes the caption (the default: at the left).
    TGridAlignment HeaderAlignment = TGridAlignment::Default;
};

// The caption the chooser and the export use.
QString ChooserCaption(const TGridColumn& AColumn);

// One style of the grid: fill, text colour and bold; an empty colour is left as it is.
struct TGridCellStyle {
    std::optional<QColor> Fill;
    std::optional<QColor> Text;
    bool Bold = false;
};

// The style rules: the cells and the odd rows, the headers (sorted ones apart), the filter row (its info text
// and its cells being edited), selected rows, the footer and the group footers with their summary cells, the
// group rows, the group-by box, the filter box, the text the incremental search found and the band row.
struct RGridStyles {
    TGridCellStyle Content{std::nullopt, std::nullopt, false};
    TGridCellStyle ContentOdd{QColor(230, 230, 230), std::nullopt, false};
    TGridCellStyle Header{std::nullopt, std::nullopt, true};
    TGridCellStyle FilterRowInfoText{QColor(255, 237, 176), QColor(0, 0, 0), false};
    TGridCellStyle FilterBox{QColor(58, 110, 165), QColor(255, 255, 255), false};
    TGridCellStyle IncSearch{QColor(255, 255, 0), std::nullopt, false};
    TGridCellStyle BandHeader{std::nullopt, QColor(0, 0, 255), true};
    TGridCellStyle FilterRowEditing{QColor(255, 237, 176), QColor(0, 0, 0), false};
    TGridCellStyle RowSelected{QColor(185, 227, 255), QColor(0, 0, 0), false};
    TGridCellStyle HeaderSorted{QColor(208, 208, 208), std::nullopt, true};
    TGridCellStyle Footer{QColor(254, 213, 71), std::nullopt, false};
    TGridCellStyle GroupFooter{QColor(200, 200, 200), std::nullopt, false};
    TGridCellStyle FooterSummary{QColor(255, 255, 255), QColor(0, 0, 0), true};
    TGridCellStyle GroupFooterSummary{QColor(243, 243, 243), QColor(0, 0, 0), true};
    TGridCellStyle GroupRow{QColor(232, 236, 242), QColor(0, 0, 0), true};
    TGridCellStyle GroupByBox{QColor(58, 110, 165), QColor(255, 255, 255), false};
};

enum class TGridRowKind { Data, GroupHeader, GroupFooter };

// The rows read so far; more are read in blocks of BlockSize when the view asks for them. With grouped
// columns the model's rows are the data rows with a group row before each group and, while group summaries
// are set, a group footer after it; row numbers of the data (Rows(), data indexes) and of the model (display
// rows) differ.
class TGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int BlockSize = 100;
    explicit TGridModel(QObject* AParent = nullptr);

    void SetColumns(std::vector<TGridColumn> AColumns);
    const std::vector<TGridColumn>& Columns() const { return FColumns; }
    void SetCaption(int AColumn, const QString& ACaption);
    // Whether the column chooser offers the column.
    void SetCustomizable(int AColumn, bool ACustomizable);
    // Replaces the rows by those of the source (the first block is read now); null empties the grid.
    void SetSource(std::unique_ptr<IGridRowSource> ASource);
    bool HasSource() const { return FSource != nullptr || !FRows.empty(); }
    // Reads the rest of the source.
    void FetchAll();
    // Reads on until the data row exists or the source ends; false when it does not exist.
    bool EnsureRow(int ARow);
    // (column index, descending) in sort order: the header's arrows.
    void SetSortIndicators(std::vector<std::pair<int, bool>> ASorted);

    // The grouped columns, outermost first; the rows already read are grouped again.
    void SetGrouping(std::vector<int> AColumns);
    const std::vector<int>& Grouping() const { return FGrouping; }
    // The totals of the group footers (none: no group footers).
    void SetGroupSummaries(std::vector<RGridSummary> ASummaries);
    const std::vector<RGridSummary>& GroupSummaries() const { return FGroupSummaries; }
    // The text of a total in a group footer.
    std::function<QString(const RGridSummary&, const Platform::Rtl::TValue&)> SummaryText;
    // The screen's own content style of a data cell (data row, column); runs after the grid's rules.
    std::function<void(int, int, TGridCellStyle&)> OnGetContentStyle;
    void SetStyles(const RGridStyles& AStyles);
    const RGridStyles& Styles() const { return FStyles; }

    const std::vector<std::vector<Platform::Rtl::TValue>>& Rows() const { return FRows; }
    int DataRowCount() const { return static_cast<int>(FRows.size()); }
    bool AtEnd() const { return FAtEnd; }
    // Display row <-> data row; -1 for a group row or footer, or a row not read.
    int DataIndex(int ADisplayRow) const;
    int DisplayIndex(int ADataRow) const;
    TGridRowKind RowKind(int ADisplayRow) const;
    // The group of a group row or footer (-1 for a data row), its level and whether it is collapsed.
    int GroupOf(int ADisplayRow) const;
    int GroupLevel(int AGroup) const;
    bool GroupCollapsed(int AGroup) const;
    void SetGroupCollapsed(int AGroup, bool ACollapsed);
    // Whether a display row lies inside a collapsed group (its own group row stays shown).
    bool HiddenByCollapse(int ADisplayRow) const;
    // "Caption : value" of a group row.
    QString GroupCaption(int ADisplayRow) const;
    // The text of a display row's cell, as shown (group rows: the caption in the first column).
    QString CellText(int ADisplayRow, int AColumn) const;
    QString DisplayText(const Platform::Rtl::TValue& AValue, int AColumn) const;
    // The incremental search's find in a data cell (display row, column, the found text's length), for the
    // painting.
    void SetIncSearchMatch(int ADisplayRow, int AColumn, int ALength);
    int IncSearchRow() const { return FIncRow; }
    int IncSearchColumn() const { return FIncColumn; }
    int IncSearchLength() const { return FIncLength; }
    static QString DisplayText(const Platform::Rtl::TValue& AValue, TGridValueKind AKind,
                               TGridDisplayMask AMask = TGridDisplayMask::None,
                               const std::string& AFormat = {});

    int rowCount(const QModelIndex& AParent = {}) const override;
    int columnCount(const QModelIndex& AParent = {}) const override;
    QVariant data(const QModelIndex& AIndex, int ARole) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override;
    bool canFetchMore(const QModelIndex& AParent) const override;
    void fetchMore(const QModelIndex& AParent) override;

private:
    struct RDisplayRow {
        TGridRowKind Kind = TGridRowKind::Data;
        int Data = -1; // data row; for a group row its first data row
        int Group = -1;
    };
    struct RGroup {
        int Level = 0;
        int Parent = -1;
        int First = 0, Last = -1; // data rows
        bool Collapsed = false;
        QString Key;
        std::vector<QString> Footer;
    };
    void ReadBlock(int ACount);
    bool Grouped() const { return !FGrouping.empty(); }
    // The display rows that the data rows from AFrom on add (groups opened and closed), and at the end of the
    // source the footers of the groups still open.
    void Extend(int AFrom, bool AEnd, std::vector<RDisplayRow>& AOut);
    void CloseGroup(int AGroup, std::vector<RDisplayRow>& AOut);
    void RebuildDisplay();
    TGridCellStyle StyleOf(int ADisplayRow, int AColumn) const;
    std::vector<TGridColumn> FColumns;
    std::vector<std::vector<Platform::Rtl::TValue>> FRows;
    std::unique_ptr<IGridRowSource> FSource;
    bool FAtEnd = true;
    std::vector<std::pair<int, bool>> FSorted;
    std::vector<int> FGrouping;
    std::vector<RGridSummary> FGroupSummaries;
    std::vector<RDisplayRow> FDisplay;
    std::vector<int> FDataDisplay;
    std::vector<RGroup> FGroups;
    std::vector<int> FOpen; // the open group of each level
    bool FFootersClosed = false;
    RGridStyles FStyles;
    int FIncRow = -1, FIncColumn = -1, FIncLength = 0;
};

// What a printed page carries around the rows: the header's left lines (after the logo) and right lines, the
// footer's left and right texts, the title above the rows. "[Page #]" and "[Total Pages]" in any line become
// the page's number and the count of pages.
struct RGridPrintPage {
    QImage Logo;
    QStringList HeaderLeft;
    QStringList HeaderRight;
    QString FooterLeft;
    QString FooterRight;
    QString Title = QStringLiteral("Título do relatório");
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
    // The current data row (-1 on a group row or without rows); setting it reads on as far as the row.
    int CurrentRow() const;
    void SetCurrentRow(int ARow);
    int CurrentDisplayRow() const;
    int FocusedColumn() const;
    void SetFocusedColumn(int AColumn);

    // The sorted columns (index, descending), in order; shows them in the header without calling
    // OnSortingChanged.
    void SetSorting(std::vector<std::pair<int, bool>> ASorted);
    const std::vector<std::pair<int, bool>>& Sorting() const { return FSorted; }
    // A header click: sorts by that column alone (again: the other direction); with AAdd the column is added
    // to (or turned within) the sorting. Calls OnSortingChanged.
    void ClickHeader(int AColumn, bool AAdd);

    void SetFilterRowVisible(bool AVisible);
    bool FilterRowVisible() const;
    // The text of a filter-row cell; ApplyFilterNow hands the conditions to OnFilterChanged at once (typing
    // does so 500 ms after the last key).
    void SetFilterText(int AColumn, const QString& AText);
    QString FilterText(int AColumn) const;
    void ClearFilterTexts();
    void ApplyFilterNow();
    std::vector<RGridFilterCell> FilterCells() const;

    void SetFooterVisible(bool AVisible);
    bool FooterVisible() const;
    void SetFooterText(int AColumn, const QString& AText);
    QString FooterText(int AColumn) const;

    // Grouping: the grouped columns, outermost first, shown in the group-by box. Shows them without calling
    // OnGroupingChanged; the caller reloads the source in their order.
    void SetGrouping(std::vector<int> AColumns);
    const std::vector<int>& Grouping() const { return FModel->Grouping(); }
    // The group-by box above the grid: a chip per grouped column, a click on one ungroups it.
    void SetGroupByBoxVisible(bool AVisible);
    bool GroupByBoxVisible() const;
    // Collapses or expands the group of a group row (display row); a double click or Enter on it does so too.
    void ToggleGroup(int ADisplayRow);

    // Columns fixed at the left or at the right stay in place when the grid scrolls sideways.
    void SetColumnFixed(int AColumn, bool AFixed);
    bool ColumnFixed(int AColumn) const;
    void SetColumnFixedRight(int AColumn, bool AFixed);
    bool ColumnFixedRight(int AColumn) const;
    void SetColumnVisible(int AColumn, bool AVisible);
    bool ColumnVisible(int AColumn) const;
    int VisibleColumnCount() const;
    // Sizes the column (every visible one with -1) to its header, the rows read and its footer text.
    void BestFit(int AColumn = -1);
    // Widens every visible column narrower than its caption or the first rows' texts (never narrows one).
    void LargurasMinimas();
    // Whether the widths may be widened by themselves (a grid whose widths are fixed by its options: false).
    virtual bool LargurasMinimasPermitidas() const { return true; }

    void SetStyles(const RGridStyles& AStyles);

    // The column chooser: the button at the left end of the header drops the list of the columns the clerk
    // may show or hide, by their long captions in the header's order, ticked while shown; unticking the last
    // shown column leaves it shown, and dragging an entry moves its column there.
    QToolButton* ColumnChooserButton() const { return FChooserButton; }
    void SetColumnChooserEnabled(bool AEnabled);
    // The columns the chooser lists, in the header's order.
    std::vector<int> ChooserColumns() const;
    // Drops the chooser below its button (tests tick its entries, a QListWidget "ColumnChooserList").
    QWidget* ShowColumnChooser();
    // The chooser's order applied: the columns listed take the places the listed columns held, in this order.
    void MoveChooserColumns(const std::vector<int>& AOrder);
    // A column was shown or hidden from the chooser.
    std::function<void(int, bool)> OnColumnVisibilityChanged;

    // Incremental search: while the grid has the focus, typed text finds the first row (from the current
    // one, among the rows read) whose text in the focused column begins with it, and paints what it found;
    // Backspace takes back a letter; moving otherwise ends the search. A text that finds nothing is not
    // taken.
    void SetIncSearchEnabled(bool AEnabled);
    bool IncSearchEnabled() const { return FIncSearchEnabled; }
    QString IncSearchText() const { return FIncSearch; }
    // Searches with the text (what typing it does); false when no row begins with it.
    bool IncSearch(const QString& AText);

    // The filter box below the rows: the text of the active filter (empty: hidden) and a button that clears
    // it.
    void SetFilterBoxText(const QString& AText);
    QString FilterBoxText() const;
    bool FilterBoxVisible() const;
    std::function<void()> OnFilterBoxClear;

    void SetNavigatorVisible(bool AVisible);
    // The navigator's print button (hidden without a handler).
    void SetPrintHandler(std::function<void()> AHandler);
    QToolButton* PrintButton() const { return FPrint; }
    QToolButton* FilterButton() const { return FFilterButton; }

    // The rows read so far, as shown (visible columns, group rows and footers), for printing and export.
    QString HtmlTable(const QString& ATitle) const;
    void Print(QPrinter& APrinter, const QString& AHeaderHtml, const QString& AFooterHtml) const;
    // Paged: every page with the header (logo at the left) and the footer texts; returns the count of pages.
    int Print(QPrinter& APrinter, const RGridPrintPage& APage) const;
    // Writes the shown columns of every row (the rest of the source is read first, every group expanded) to
    // an XLSX workbook; false with AError on failure.
    bool ExportXlsx(const std::string& APath, std::string& AError);

    std::function<void(const std::vector<std::pair<int, bool>>&)> OnSortingChanged;
    std::function<void(const std::vector<RGridFilterCell>&)> OnFilterChanged;
    // The user ungrouped a column in the group-by box: the grouping left.
    std::function<void(const std::vector<int>&)> OnGroupingChanged;
    // The user dropped a column's header on the group-by box: the column to group by.
    std::function<void(int)> OnGroupByColumn;
    // The values offered by a column's filter drop-down.
    std::function<std::vector<Platform::Rtl::TValue>(int)> OnValueList;
    // The header's column menu is about to show for that column (-1: none focused).
    std::function<void(QMenu&, int)> OnColumnMenu;
    // The navigator's filter button: the filter builder when set, else the filter row is shown or hidden.
    std::function<void()> OnFilterButton;
    // A double click on a data cell, and Enter while the last press was on a data cell.
    std::function<void()> OnDoubleClick;
    std::function<void()> OnEnter;
    std::function<void()> OnCurrentChanged;
    // A click on a data cell.
    std::function<void()> OnCellClick;

    // Shows a column's value list as a menu (tests choose from it); the choice filters by equality.
    QMenu* ShowValueList(int AColumn);
    QMenu* ShowColumnMenu(int AColumn, const QPoint& AGlobal);

protected:
    bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
    void Relayout();
    void SyncFrozen();
    void RebuildCells();
    void RebuildGroupBox();
    void UpdateInfo();
    void ApplyStyleSheets();
    void ApplyRowState(int AFirst, int ALast);
    void MoveToDesignPlace(int AColumn);
    int FixedWidth(const std::vector<bool>& AFixed) const;
    void UpdateFilterRowInfo();
    bool IncSearchKey(QKeyEvent* AKey);
    void EndIncSearch();
    TGridModel* FModel;
    QTableView* FTable;
    QTableView* FFrozen;
    QTableView* FFrozenRight;
    QWidget* FGroupBox;
    QHBoxLayout* FGroupBoxLayout;
    QWidget* FFilterRow;
    QLabel* FFilterRowInfo;
    QWidget* FFilterBox;
    QLabel* FFilterBoxText;
    QToolButton* FChooserButton;
    QWidget* FFooter;
    QWidget* FNavigator;
    QLabel* FInfo;
    QToolButton* FPrint;
    QToolButton* FFilterButton;
    QTimer* FFilterTimer;
    std::vector<QLineEdit*> FFilterEdits;
    std::vector<QLabel*> FFooterLabels;
    std::vector<bool> FFixed;
    std::vector<bool> FFixedRight;
    std::vector<std::pair<int, bool>> FSorted;
    std::function<void()> FPrintHandler;
    bool FSuppressDouble = false;
    int FPressedSection = -1;
    bool FIncSearchEnabled = true;
    QString FIncSearch;
    int FIncSearchRow = -1;
    int FIncSearchColumn = -1;
    bool FIncSearchMoving = false;
};

} // namespace Platform::Widgets
