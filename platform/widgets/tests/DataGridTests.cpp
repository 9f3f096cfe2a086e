// The data grid on the offscreen platform over a counted source: rows are read in blocks as the view scrolls,
// the header sorts by one or more columns, the filter row's texts become conditions, columns fix and hide.
#include <gtest/gtest.h>
#include <QApplication>
#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QFile>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include "Platform.Widgets.DataGrid.h"

using namespace Platform::Widgets;
using Platform::Rtl::TValue;

namespace {

// Qt allows one application object per process, so an instance that already exists is kept. The
// arguments are static because QApplication holds references to argc and argv for as long as it
// lives, and the object is never deleted here.
void EnsureApp() {
    static int argc = 1;
    static char name[] = "platform_widgets_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

// Rows 1..Total, counting how many were asked for.
class TCountingSource : public IGridRowSource {
public:
    // ARead points at a counter owned by the test, which must outlive the source. It is added to
    // and never reset, so a second source given the same counter goes on from the first one's
    // count.
    TCountingSource(int ATotal, int* ARead) : FTotal(ATotal), FRead(ARead) {}
    // The end is told together with the last rows, not by a later empty call: with a total of 5
    // and a request for 100, five rows are appended, FNext becomes 6 and the answer is already
    // false.
    bool Fetch(int ACount, std::vector<std::vector<TValue>>& AOut) override {
        for (; ACount > 0 && FNext <= FTotal; --ACount, ++FNext, ++*FRead)
            AOut.push_back({TValue(FNext), TValue("LINHA " + std::to_string(FNext))});
        return FNext <= FTotal;
    }

private:
    int FTotal;
    int* FRead;
    int FNext = 1;
};

// A grid of the columns, shown at 600 x 300.
std::unique_ptr<TDataGrid> ShownGrid(std::vector<TGridColumn> AColumns) {
    // No widget can be built before the application object exists, so this comes first. The grid
    // is returned by pointer because a QObject cannot be copied.
    EnsureApp();
    auto grid = std::make_unique<TDataGrid>();
    grid->SetColumns(std::move(AColumns));
    grid->resize(600, 300);
    grid->show();
    return grid;
}

// The order follows the values of a TCountingSource row, number first and text second, since the
// tests address columns by their position here.
std::vector<TGridColumn> Columns() {
    return {{"ID", QStringLiteral("Código"), TGridValueKind::Number, true},
            {"NOME", QStringLiteral("Nome"), TGridValueKind::Text, true}};
}

} // namespace

// Checks how a cell's text splits into operator and value. The value stays text: "1,5" keeps its
// comma and the date is not converted, while spaces around the value are dropped.
TEST(DataGrid, FilterCellTexts) {
    struct Case {
        const char* Text;
        TGridValueKind Kind;
        TGridFilterOp Op;
        const char* Value;
    };
    // The two-character operators must win over their first character: ">= 1,5" is GreaterEqual of
    // "1,5", not Greater of "= 1,5". A lone "=" is still a condition, an equality with an empty
    // text, unlike the blank text checked at the end.
    const Case cases[] = {
        {"ANA", TGridValueKind::Text, TGridFilterOp::Like, "ANA%"},
        {"  12 ", TGridValueKind::Number, TGridFilterOp::Equal, "12"},
        {">= 1,5", TGridValueKind::Number, TGridFilterOp::GreaterEqual, "1,5"},
        {"<>x", TGridValueKind::Text, TGridFilterOp::NotEqual, "x"},
        {"<05/03/2024", TGridValueKind::Date, TGridFilterOp::Less, "05/03/2024"},
        {"=", TGridValueKind::Text, TGridFilterOp::Equal, ""},
    };
    for (const auto& c : cases) {
        // A fresh cell for each case, so that a field the parser failed to set cannot pass with
        // the value left by the case before.
        RGridFilterCell cell;
        ASSERT_TRUE(ParseFilterCell(c.Text, c.Kind, cell)) << c.Text;
        EXPECT_EQ(cell.Op, c.Op) << c.Text;
        EXPECT_EQ(cell.Text, c.Value) << c.Text;
    }
    RGridFilterCell cell;
    EXPECT_FALSE(ParseFilterCell("   ", TGridValueKind::Text, cell));
}

// The source is far too long to be read whole by accident: the bounds on the counter show that the
// grid reads ahead by a few blocks and not to the end.
TEST(DataGrid, ReadsBlocksAsItScrolls) {
    EnsureApp();
    TDataGrid grid;
    grid.SetColumns(Columns());
    grid.resize(600, 300);
    grid.show();
    int read = 0;
    grid.SetSource(std::make_unique<TCountingSource>(1000000, &read));
    // Setting the source reads one block at once, before any event is processed, and makes its
    // first row current.
    EXPECT_EQ(read, TGridModel::BlockSize);
    EXPECT_EQ(grid.CurrentRow(), 0);
    // The bottom reached here is that of the rows read so far, not of the million. Getting there
    // is what makes the grid ask for more, and the upper bound of five blocks catches a view that
    // keeps chasing the new bottom.
    grid.Table().scrollToBottom();
    QApplication::processEvents();
    EXPECT_GT(read, TGridModel::BlockSize);
    EXPECT_LE(read, 5 * TGridModel::BlockSize);
    // Row 1234 has not been read yet, so the grid must read forward until it holds it. The counter
    // still includes the earlier blocks, and the bound allows less than three blocks beyond the
    // row.
    grid.SetCurrentRow(1234);
    EXPECT_EQ(grid.CurrentRow(), 1234);
    EXPECT_LT(read, 1234 + 3 * TGridModel::BlockSize);
    // A short source ends; the grid knows it holds every row.
    grid.SetSource(std::make_unique<TCountingSource>(5, &read));
    // One read is enough to know the end, because the source answers false along with its fifth
    // row. No scrolling or extra call is needed.
    EXPECT_TRUE(grid.Model().AtEnd());
    EXPECT_EQ(grid.Model().rowCount(), 5);
    // A null source is allowed and empties the grid, so the rows of the previous source do not
    // linger.
    grid.SetSource(nullptr);
    EXPECT_EQ(grid.Model().rowCount(), 0);
}

// Drives the grid through its own methods without showing it. The two handlers copy what they
// receive, so each check reads the state told by the latest change.
TEST(DataGrid, HeaderSortingFilterRowAndColumns) {
    EnsureApp();
    TDataGrid grid;
    grid.SetColumns(Columns());
    std::vector<std::pair<int, bool>> sorted;
    std::vector<RGridFilterCell> cells;
    grid.OnSortingChanged = [&](const auto& A) { sorted = A; };
    grid.OnFilterChanged = [&](const auto& A) { cells = A; };
    // The second argument tells whether the column joins the present sort or replaces it. In each
    // pair the flag is true for descending: the first click on column 1 gives {1, false}, the
    // second turns it to {1, true}.
    grid.ClickHeader(1, false);
    EXPECT_EQ(sorted, (std::vector<std::pair<int, bool>>{{1, false}}));
    grid.ClickHeader(1, false);
    EXPECT_EQ(sorted, (std::vector<std::pair<int, bool>>{{1, true}}));
    // Added to the sort, column 0 goes after column 1, which keeps its rank and direction. The
    // order of the list is the order of precedence.
    grid.ClickHeader(0, true);
    EXPECT_EQ(sorted, (std::vector<std::pair<int, bool>>{{1, true}, {0, false}}));
    EXPECT_TRUE(grid.Model()
                    .headerData(1, Qt::Horizontal, Qt::DisplayRole)
                    .toString()
                    .endsWith(QStringLiteral("\u25BC")));
    // A plain click drops both sorted columns and starts again with this one ascending, even
    // though it was already part of the sort.
    grid.ClickHeader(0, false);
    EXPECT_EQ(sorted, (std::vector<std::pair<int, bool>>{{0, false}}));

    grid.SetFilterRowVisible(true);
    grid.SetFilterText(1, QStringLiteral("AN"));
    // Applies the typed text at once, so the check need not wait for events. Only the cell with
    // text is reported, and since NOME is a text column its plain "AN" becomes the pattern "AN%".
    grid.ApplyFilterNow();
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0].Column, 1);
    EXPECT_EQ(cells[0].Text, "AN%");

    // Fixing moves the column on screen only: its logical index stays 1, which is why the later
    // calls still name it by 1.
    grid.SetColumnFixed(1, true);
    EXPECT_EQ(grid.Table().horizontalHeader()->visualIndex(1), 0);
    grid.SetColumnFixed(1, false);
    EXPECT_FALSE(grid.ColumnFixed(1));
    grid.SetColumnVisible(0, false);
    EXPECT_EQ(grid.VisibleColumnCount(), 1);
    grid.SetFooterVisible(true);
    grid.SetFooterText(1, QStringLiteral("QTD = 3"));
    EXPECT_EQ(grid.FooterText(1), QStringLiteral("QTD = 3"));
}

namespace {

// Rows (ID, GRUPO, SUB, VALOR) 1..Total ordered by group: GRUPO changes every AGroupSize rows, SUB every
// ASubSize rows inside it; VALOR is ID/100.
class TGroupedSource : public IGridRowSource {
public:
    // Both sizes are used as divisors in Fetch and must not be zero. ASubSize counts rows inside a
    // group, so a value equal to AGroupSize gives one subgroup per group.
    TGroupedSource(int ATotal, int AGroupSize, int ASubSize)
        : FTotal(ATotal), FGroup(AGroupSize), FSub(ASubSize) {}
    // Groups come from the zero-based row number. With sizes 20 and 10, row 31 gives 30 / 20 = 1,
    // so "G1", then (30 % 20) / 10 = 1, so "S1", and a value of 0.31. Rows of a group are thus
    // adjacent, and subgroup names repeat from one group to the next.
    bool Fetch(int ACount, std::vector<std::vector<TValue>>& AOut) override {
        for (; ACount > 0 && FNext <= FTotal; --ACount, ++FNext)
            AOut.push_back({TValue(FNext), TValue("G" + std::to_string((FNext - 1) / FGroup)),
                            TValue("S" + std::to_string(((FNext - 1) % FGroup) / FSub)),
                            TValue(Platform::Rtl::TDecimal::FromUnscaled(FNext, 2))});
        return FNext <= FTotal;
    }

private:
    int FTotal, FGroup, FSub;
    int FNext = 1;
};

// Same order as the values built by TGroupedSource; summaries, grouping and checks refer to these
// positions, 0 to 3. The money mask on the last column is what gives the totals two decimals and a
// comma.
std::vector<TGridColumn> GroupColumns() {
    return {{"ID", QStringLiteral("Código"), TGridValueKind::Number, true},
            {"GRUPO", QStringLiteral("Grupo"), TGridValueKind::Text, true},
            {"SUB", QStringLiteral("Sub"), TGridValueKind::Text, true},
            {"VALOR", QStringLiteral("Valor"), TGridValueKind::Number, true, TGridDisplayMask::Moeda}};
}

} // namespace

TEST(DataGrid, GroupsOpenAndCloseAsTheRowsAreRead) {
    const auto shown = ShownGrid(GroupColumns());
    TDataGrid& grid = *shown;
    // Summaries and grouping are set before the source, because SetSource reads the first block
    // immediately and the checks below expect that block to be grouped already.
    grid.Model().SetGroupSummaries({{0, TGridSummaryKind::Count}, {3, TGridSummaryKind::Sum}});
    grid.SetGrouping({1});
    grid.SetSource(std::make_unique<TGroupedSource>(250, 30, 30));
    auto& model = grid.Model();
    // The first block: groups G0..G2 whole (row, 30 rows, footer) and G3 open with its first ten rows.
    ASSERT_EQ(model.DataRowCount(), 100);
    // A whole group takes 1 + 30 + 1 = 32 display rows, and the open one a group row and ten data
    // rows, so 107 rows stand for 100 data rows.
    EXPECT_EQ(model.rowCount(), 3 * 32 + 11);
    EXPECT_EQ(model.RowKind(0), TGridRowKind::GroupHeader);
    EXPECT_EQ(model.GroupCaption(0).toStdString(), "- Grupo : G0");
    EXPECT_EQ(model.DataIndex(1), 0);
    EXPECT_EQ(model.RowKind(31), TGridRowKind::GroupFooter);
    EXPECT_EQ(model.CellText(31, 0).toStdString(), "30");
    EXPECT_EQ(model.CellText(31, 3).toStdString(), "4,65"); // 0,01 + ... + 0,30
    // Data row 30 is the first of G1. G0 fills display rows 0 to 31 and the group row of G1 is 32,
    // so the data row lands on 33. DataIndex is the way back, from display row to data row.
    EXPECT_EQ(model.DisplayIndex(30), 33);
    // The block ended inside G3, and a footer now would total ten rows of thirty. The footer waits
    // until a row of another group, or the end of the source, shows that the group is complete.
    EXPECT_EQ(model.RowKind(model.rowCount() - 1), TGridRowKind::Data) << "G3 is still open";
    EXPECT_EQ(grid.CurrentRow(), 0) << "the first data row is current, not the group row";

    // The rest of the source closes the last group.
    model.FetchAll();
    EXPECT_EQ(model.DataRowCount(), 250);
    const int groups = 9; // G0..G8, the last of ten rows
    // Each of the nine groups adds a group row and a footer: 250 + 18 = 268 display rows.
    EXPECT_EQ(model.rowCount(), 250 + 2 * groups);
    const int last = model.rowCount() - 1;
    EXPECT_EQ(model.RowKind(last), TGridRowKind::GroupFooter);
    EXPECT_EQ(model.CellText(last, 0).toStdString(), "10");
    EXPECT_EQ(model.CellText(last, 3).toStdString(), "24,55"); // 2,41 + ... + 2,50
    EXPECT_EQ(model.CellText(2, 3).toStdString(), "0,02") << "money under its mask";

    // Collapsing a group hides its rows and footer, not its group row; a group row is no current data row.
    const int g1 = model.DisplayIndex(30) - 1;
    // Display row 33 less one gives 32. The check is fatal because everything below toggles and
    // counts from this row.
    ASSERT_EQ(model.RowKind(g1), TGridRowKind::GroupHeader);
    grid.ToggleGroup(g1);
    EXPECT_FALSE(grid.Table().isRowHidden(g1));
    // Thirty data rows and the footer are hidden, display rows 33 to 63. Row 64, the group row of
    // G2, must stay in sight.
    for (int r = g1 + 1; r <= g1 + 31; ++r)
        EXPECT_TRUE(grid.Table().isRowHidden(r)) << r;
    EXPECT_FALSE(grid.Table().isRowHidden(g1 + 32));
    EXPECT_TRUE(model.GroupCaption(g1).startsWith(QStringLiteral("+ ")));
    grid.Table().setCurrentIndex(model.index(g1, 0));
    // CurrentRow counts data rows, so a group row has no number to give. Callers must expect -1
    // even while the table has a current index.
    EXPECT_EQ(grid.CurrentRow(), -1);
    grid.ToggleGroup(g1);
    EXPECT_FALSE(grid.Table().isRowHidden(g1 + 1));

    // The printout and the export carry the group rows and footers.
    const QString html = grid.HtmlTable(QStringLiteral("T"));
    EXPECT_TRUE(html.contains(QStringLiteral("Grupo : G8")));
    EXPECT_TRUE(html.contains(QStringLiteral("24,55")));
}

// The grid starts hidden, as the first half asks only the model. It is shown later, when the mouse
// part needs real positions.
TEST(DataGrid, NestedGroupsAndTheGroupByBox) {
    EnsureApp();
    TDataGrid grid;
    grid.SetColumns(GroupColumns());
    grid.Model().SetGroupSummaries({{0, TGridSummaryKind::Count}});
    grid.SetGrouping({1, 2});
    grid.SetSource(std::make_unique<TGroupedSource>(40, 20, 10));
    auto& model = grid.Model();
    model.FetchAll();
    // G0 > S0, S1; G1 > S0, S1: every level opens with a group row and closes with a footer.
    std::vector<std::string> kinds;
    // Writes each row that is not data as H or F, its level and the text of its first column,
    // "F1:10" for an inner footer of ten rows. Trimming keeps the spacing of the captions out of
    // the comparison.
    for (int r = 0; r < model.rowCount(); ++r)
        if (model.RowKind(r) != TGridRowKind::Data)
            kinds.push_back((model.RowKind(r) == TGridRowKind::GroupHeader ? "H" : "F") +
                            std::to_string(model.GroupLevel(model.GroupOf(r))) + ":" +
                            model.CellText(r, 0).trimmed().toStdString());
    // Inner groups close before the outer one. S0 opens anew under G1 although its name was seen
    // before: a change in the outer column ends the inner group too.
    EXPECT_EQ(kinds, (std::vector<std::string>{"H0:- Grupo : G0", "H1:- Sub : S0", "F1:10", "H1:- Sub : S1",
                                               "F1:10", "F0:20", "H0:- Grupo : G1", "H1:- Sub : S0", "F1:10",
                                               "H1:- Sub : S1", "F1:10", "F0:20"}));
    // Collapsing the outer group hides the inner groups' rows too.
    grid.ToggleGroup(0);
    // The outer group spans 26 display rows: its group row, two inner groups of 1 + 10 + 1 and its
    // footer, 0 to 25. Row 26 is the group row of G1, which belongs to no collapsed group.
    for (int r = 1; r <= 25; ++r)
        EXPECT_TRUE(model.HiddenByCollapse(r)) << r;
    EXPECT_FALSE(model.HiddenByCollapse(26));

    // A header dropped on the group-by box asks to group by its column.
    int asked = -1;
    grid.OnGroupByColumn = [&](int AColumn) { asked = AColumn; };
    grid.resize(600, 300);
    grid.show();
    grid.SetGroupByBoxVisible(true);
    // The layout must be settled with the box in sight before the positions of the header and the
    // box are taken, or the release could miss the box.
    QApplication::processEvents();
    auto* headerViewport = grid.Table().horizontalHeader()->viewport();
    auto* box = grid.findChild<QWidget*>(QStringLiteral("GroupByBox"));
    const QPoint start(grid.Table().horizontalHeader()->sectionViewportPosition(3) + 5, 5);
    QTest::mousePress(headerViewport, Qt::LeftButton, {}, start);
    // The release goes to the header, not to the box: Qt sends it to the widget that took the
    // press. The point is the box's, turned into header coordinates, so it lies outside the
    // header.
    QTest::mouseRelease(headerViewport, Qt::LeftButton, {},
                        headerViewport->mapFromGlobal(box->mapToGlobal(QPoint(20, 5))));
    QApplication::processEvents();
    // The drop only asks. Column 3 does not join the grouping by itself, as the last check of this
    // test finds {2} alone after column 1 is removed.
    EXPECT_EQ(asked, 3);
    // Released on the header itself, the press asks nothing.
    asked = -1;
    QTest::mousePress(headerViewport, Qt::LeftButton, {}, start);
    QTest::mouseRelease(headerViewport, Qt::LeftButton, {}, start);
    QApplication::processEvents();
    EXPECT_EQ(asked, -1);
    // The group-by box: a chip per grouped column; a click ungroups it.
    std::vector<int> left;
    grid.OnGroupingChanged = [&](const std::vector<int>& A) { left = A; };
    grid.SetGroupByBoxVisible(true);
    EXPECT_TRUE(grid.GroupByBoxVisible());
    // A chip is found by its object name, "grupo_" followed by the column's field name. Renaming
    // either breaks this lookup.
    auto* chip = grid.findChild<QPushButton*>(QStringLiteral("grupo_GRUPO"));
    ASSERT_NE(chip, nullptr);
    chip->click();
    // The handler and Grouping() must agree: removing column 1 from {1, 2} leaves the inner column
    // as the only level.
    EXPECT_EQ(left, (std::vector<int>{2}));
    EXPECT_EQ(grid.Grouping(), (std::vector<int>{2}));
}

TEST(DataGrid, ColumnsFixedAtEitherSideAndBackToTheirPlace) {
    EnsureApp();
    TDataGrid grid;
    grid.SetColumns(GroupColumns());
    grid.resize(500, 300);
    grid.show();
    auto* header = grid.Table().horizontalHeader();
    // The overlays for the fixed columns exist from the start and are merely hidden while nothing
    // is fixed, so these pointers stay good throughout the test.
    auto* right = grid.findChild<QTableView*>(QStringLiteral("FixedRight"));
    auto* left = grid.findChild<QTableView*>(QStringLiteral("FixedLeft"));
    ASSERT_NE(right, nullptr);
    ASSERT_NE(left, nullptr);
    grid.SetColumnFixedRight(1, true);
    EXPECT_TRUE(grid.ColumnFixedRight(1));
    EXPECT_EQ(header->visualIndex(1), 3);
    EXPECT_TRUE(right->isVisible());
    // An overlay holds the same columns as the main table and hides those not fixed at its side,
    // so logical indexes mean the same in both views.
    EXPECT_FALSE(right->isColumnHidden(1));
    EXPECT_TRUE(right->isColumnHidden(0));
    // The overlay sits at the right edge of the columns shown.
    EXPECT_EQ(right->geometry().right() - grid.Table().frameWidth() - grid.Table().verticalHeader()->width() +
                  1,
              std::min(grid.Table().viewport()->width(), header->length()));
    // Fixing it at the left instead moves it there; twice changes nothing.
    grid.SetColumnFixed(1, true);
    grid.SetColumnFixed(1, true);
    EXPECT_FALSE(grid.ColumnFixedRight(1));
    EXPECT_EQ(header->visualIndex(1), 0);
    EXPECT_TRUE(left->isVisible());
    EXPECT_FALSE(right->isVisible());
    // Columns are released in another order than they were fixed, with both sides in use for a
    // moment. Each must find its design place again whatever the others did.
    grid.SetColumnFixedRight(3, true);
    grid.SetColumnFixed(1, false);
    grid.SetColumnFixedRight(3, false);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(header->visualIndex(c), c) << "back to the design order";
    EXPECT_FALSE(left->isVisible());
    EXPECT_FALSE(right->isVisible());
}

TEST(DataGrid, MasksStylesAndBestFit) {
    struct RCase {
        TValue Value;
        TGridValueKind Kind;
        TGridDisplayMask Mask;
        const char* Shown;
    };
    // The count of digits decides: 11 or 14 choose the form under CPF_CNPJ, 10 or 11 the
    // telephone's. A text of the wrong length, "1234" under CPF, is shown as it stands, and a Null
    // gives an empty text.
    const RCase cases[] = {
        {TValue("12345678909"), TGridValueKind::Text, TGridDisplayMask::CPF, "123.456.789-09"},
        {TValue("11222333000181"), TGridValueKind::Text, TGridDisplayMask::CNPJ, "11.222.333/0001-81"},
        {TValue("11222333000181"), TGridValueKind::Text, TGridDisplayMask::CPF_CNPJ, "11.222.333/0001-81"},
        {TValue("12345678909"), TGridValueKind::Text, TGridDisplayMask::CPF_CNPJ, "123.456.789-09"},
        {TValue("1234"), TGridValueKind::Text, TGridDisplayMask::CPF, "1234"},
        {TValue("88000100"), TGridValueKind::Text, TGridDisplayMask::CEP, "88000-100"},
        {TValue("4833334444"), TGridValueKind::Text, TGridDisplayMask::Telefone, "(48) 3333-4444"},
        {TValue("48999998888"), TGridValueKind::Text, TGridDisplayMask::Telefone, "(48) 99999-8888"},
        {TValue(Platform::Rtl::TDecimal::Parse("1234567.5")), TGridValueKind::Number, TGridDisplayMask::Moeda,
         "1.234.567,50"},
        {TValue(1234567), TGridValueKind::Number, TGridDisplayMask::Inteiro, "1.234.567"},
        {TValue(Platform::Rtl::EncodeDateTime(2024, 3, 5, 10, 11, 12, 0)), TGridValueKind::Date,
         TGridDisplayMask::None, "05/03/2024"},
        {TValue(Platform::Rtl::EncodeDateTime(2024, 3, 5, 10, 11, 12, 0)), TGridValueKind::DateTime,
         TGridDisplayMask::None, "05/03/2024 10:11:12"},
        {TValue(), TGridValueKind::Text, TGridDisplayMask::CPF, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GridDisplayText(c.Value, c.Kind, c.Mask), c.Shown);
    // A masked column's filter cell filters by its digits.
    RGridFilterCell cell;
    // The operator is taken off before the literals are dropped, leaving the digits as stored.
    // Below, a partly typed "123.456" works as a prefix: its digits come first, then the "%",
    // giving "123456%".
    ASSERT_TRUE(ParseFilterCell("=88000-100", TGridValueKind::Text, TGridDisplayMask::CEP, cell));
    EXPECT_EQ(cell.Text, "88000100");
    ASSERT_TRUE(ParseFilterCell("123.456", TGridValueKind::Text, TGridDisplayMask::CPF, cell));
    EXPECT_EQ(cell.Op, TGridFilterOp::Like);
    EXPECT_EQ(cell.Text, "123456%");

    const auto shown = ShownGrid(GroupColumns());
    TDataGrid& grid = *shown;
    // The handler leaves AStyle untouched for other cells, and the model then answers an invalid
    // colour, so the view uses its own.
    grid.Model().OnGetContentStyle = [](int ARow, int AColumn, TGridCellStyle& AStyle) {
        if (ARow == 1 && AColumn == 3)
            AStyle.Text = QColor(255, 0, 0);
    };
    grid.SetSource(std::make_unique<TGroupedSource>(5, 5, 5));
    auto& model = grid.Model();
    EXPECT_EQ(model.data(model.index(1, 3), Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    EXPECT_FALSE(model.data(model.index(0, 3), Qt::ForegroundRole).isValid());
    grid.SetSorting({{3, true}});
    EXPECT_TRUE(model.headerData(3, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(model.headerData(3, Qt::Horizontal, Qt::BackgroundRole).value<QColor>(), QColor(208, 208, 208));
    // An unsorted header keeps the headers' own style (no fill) but for the sorted one's fill.
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal, Qt::BackgroundRole).isValid());
    // Best fit: a long caption widens its column.
    grid.Table().setColumnWidth(1, 10);
    model.SetCaption(1, QStringLiteral("Uma legenda bem mais comprida que o valor"));
    grid.BestFit();
    EXPECT_GT(grid.Table().columnWidth(1), 150);
}

TEST(DataGrid, PagedPrintoutWithHeaderAndFooterOnEveryPage) {
    EnsureApp();
    TDataGrid grid;
    grid.SetColumns(GroupColumns());
    grid.SetSource(std::make_unique<TGroupedSource>(400, 50, 50));
    grid.Model().FetchAll();
    // The folder is declared before the printer and so destroyed after it: the printer is gone by
    // the time the PDF's folder is removed.
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("lista.pdf")));
    RGridPrintPage page;
    page.Logo = QImage(80, 50, QImage::Format_RGB32);
    // A QImage built from a size and format has undefined pixels until it is filled.
    page.Logo.fill(Qt::blue);
    page.HeaderLeft = {QStringLiteral("EMPRESA: TESTE"), QStringLiteral(" CNPJ: 11.222.333/0001-81")};
    page.HeaderRight = {QStringLiteral("Página: [Page #] de [Total Pages]")};
    page.FooterLeft = QStringLiteral("Rodapé");
    const int pages = grid.Print(printer, page);
    EXPECT_GT(pages, 3) << "400 rows fill several pages";
    // The page count alone would not prove that anything was written. The size of a missing file
    // is 0, so this fails for a missing file as well as for a nearly empty one.
    EXPECT_GT(QFile(dir.filePath(QStringLiteral("lista.pdf"))).size(), 5000);
}

// The grid remembers whether the last mouse press fell on data. Key presses are sent to the table
// itself, clicks to the viewport of the header or of the cells, as Qt delivers them.
TEST(DataGrid, EnterActsAsTheDoubleClickOnlyAfterAPressOnData) {
    const auto shown = ShownGrid(Columns());
    TDataGrid& grid = *shown;
    int read = 0;
    grid.SetSource(std::make_unique<TCountingSource>(10, &read));
    int enters = 0;
    grid.OnEnter = [&] { ++enters; };
    QTest::keyClick(&grid.Table(), Qt::Key_Return);
    EXPECT_EQ(enters, 1) << "the mark starts cleared";
    QTest::mouseClick(grid.Table().horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(&grid.Table(), Qt::Key_Return);
    EXPECT_EQ(enters, 1) << "after a click on the header Enter is not a double click";
    // The rectangle is in viewport coordinates, the same that the click below uses. The press on a
    // cell makes Enter act again after the header click had stopped it.
    const QRect cell = grid.Table().visualRect(grid.Model().index(2, 1));
    QTest::mouseClick(grid.Table().viewport(), Qt::LeftButton, {}, cell.center());
    QTest::keyClick(&grid.Table(), Qt::Key_Return);
    EXPECT_EQ(enters, 2);
}

TEST(DataGrid, ColumnsWriteTheirDisplayFormatAndStandWhereTold) {
    using Platform::Rtl::TDecimal;
    struct RCase {
        TValue Value;
        TGridValueKind Kind;
        const char* Format;
        const char* Shown;
    };
    // A percent sign is a literal and does not scale: 0.25 is written "0,25 %", not "25 %". The
    // comma of the pattern asks for thousands separators, so 1234.5 becomes "1.234,50 %" while 2.5
    // shows none.
    const RCase cases[] = {
        {TValue(TDecimal::Parse("7.5")), TGridValueKind::Number, ",0.00 %", "7,50 %"},
        {TValue(TDecimal::Parse("1234.5")), TGridValueKind::Number, "#,0.00 %", "1.234,50 %"},
        {TValue(TDecimal::Parse("2.5")), TGridValueKind::Number, "#,0.00", "2,50"},
        {TValue(TDecimal::Parse("3.1234")), TGridValueKind::Number, "R$ ,0.0000", "R$ 3,1234"},
        {TValue(12), TGridValueKind::Number, "#,0.00", "12,00"},
        {TValue(0.25), TGridValueKind::Number, ",0.00 %", "0,25 %"},
        {TValue(Platform::Rtl::EncodeDateTime(2026, 7, 1, 10, 11, 12, 0)), TGridValueKind::DateTime,
         "dd/mm/yyyy", "01/07/2026"},
        // A text under a number format, and a Null, are written as without it.
        {TValue("ABC"), TGridValueKind::Text, "#,0.00", "ABC"},
        {TValue(), TGridValueKind::Number, ",0.00 %", ""},
        {TValue(TDecimal::Parse("2.5")), TGridValueKind::Number, "", "2,5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GridDisplayText(c.Value, c.Kind, TGridDisplayMask::None, c.Format), c.Shown) << c.Format;

    TGridColumn codigo{"CODIGO", QStringLiteral("Código"), TGridValueKind::Text, true};
    codigo.Alignment = TGridAlignment::Right;
    TGridColumn taxa{"TAXA", QStringLiteral("Taxa"), TGridValueKind::Number, true};
    taxa.DisplayFormat = "#,0.00 %";
    TGridColumn data{"DATA", QStringLiteral("Data"), TGridValueKind::DateTime, true};
    data.DisplayFormat = "dd/mm/yyyy";
    TGridColumn uf{"UF", QStringLiteral("UF"), TGridValueKind::Text, true};
    uf.Alignment = TGridAlignment::Center;
    TGridColumn valor{"VALOR", QStringLiteral("Valor"), TGridValueKind::Number, true};
    valor.Alignment = TGridAlignment::Left;
    const auto shown = ShownGrid({codigo, taxa, data, uf, valor, {"NOME", QStringLiteral("Nome")}});
    TDataGrid& grid = *shown;
    class TOneRow : public IGridRowSource {
    public:
        // Gives the row and the end in the same call. FDone guards against a second call, which
        // would otherwise append the row again.
        bool Fetch(int, std::vector<std::vector<TValue>>& AOut) override {
            if (FDone)
                return false;
            FDone = true;
            AOut.push_back({TValue("7"), TValue(TDecimal::Parse("50")),
                            TValue(Platform::Rtl::EncodeDateTime(2026, 1, 2, 13, 0, 0, 0)), TValue("RS"),
                            TValue(3), TValue("SEGMENTO")});
            return false;
        }

    private:
        bool FDone = false;
    };
    grid.SetSource(std::make_unique<TOneRow>());
    auto& model = grid.Model();
    // Keeps the horizontal part alone, so a vertical flag does not disturb the comparisons. An
    // invalid answer becomes an empty alignment, which is what the plain text column gives.
    auto alignment = [&](int AColumn) {
        const QVariant v = model.data(model.index(0, AColumn), Qt::TextAlignmentRole);
        return v.isValid() ? Qt::Alignment(v.toInt()) & Qt::AlignHorizontal_Mask : Qt::Alignment();
    };
    EXPECT_EQ(model.data(model.index(0, 1), Qt::DisplayRole).toString(), QStringLiteral("50,00 %"));
    EXPECT_EQ(model.data(model.index(0, 2), Qt::DisplayRole).toString(), QStringLiteral("02/01/2026"));
    EXPECT_EQ(alignment(0), Qt::AlignRight);
    EXPECT_EQ(alignment(1), Qt::AlignRight);
    EXPECT_EQ(alignment(3), Qt::AlignHCenter);
    EXPECT_EQ(alignment(4), Qt::AlignLeft);
    EXPECT_EQ(alignment(5), Qt::Alignment());
    EXPECT_TRUE(grid.HtmlTable(QStringLiteral("T")).contains(QStringLiteral("<td align=\"right\">7</td>")));
    // The value list shows the formatted value and filters by the number itself.
    grid.OnValueList = [](int) { return std::vector<TValue>{TValue(TDecimal::Parse("50"))}; };
    std::vector<RGridFilterCell> filtered;
    grid.OnFilterChanged = [&filtered](const std::vector<RGridFilterCell>& ACells) { filtered = ACells; };
    QMenu* menu = grid.ShowValueList(1);
    ASSERT_TRUE(menu);
    const auto actions = menu->actions();
    // One entry comes before the values, so the single value offered is at index 1.
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[1]->text(), QStringLiteral("50,00 %"));
    actions[1]->trigger();
    ASSERT_EQ(filtered.size(), 1u);
    // The condition must carry "50", not the "50,00 %" shown, which could not be compared with the
    // number.
    EXPECT_EQ(filtered[0].Text, "50");
    menu->close();
}

TEST(DataGrid, AColumnIsAtLeastAsWideAsItsCaptionAndItsFirstRows) {
    EnsureApp();
    TDataGrid grid;
    grid.SetColumns({{"ID", QStringLiteral("ÁREA MÍNIMA TERRITORIAL"), TGridValueKind::Number, true},
                     {"NOME", QStringLiteral("N"), TGridValueKind::Text, true}});
    grid.resize(600, 300);
    grid.show();
    int read = 0;
    grid.SetSource(std::make_unique<TCountingSource>(3, &read));
    QApplication::processEvents();
    QFont bold = grid.Table().font();
    bold.setBold(true);
    // At least, not exactly: the column also has margins. The caption is measured in bold, the
    // wider of the two fonts, while the rows are measured in the plain one.
    EXPECT_GE(grid.Table().columnWidth(0),
              QFontMetrics(bold).horizontalAdvance(QStringLiteral("ÁREA MÍNIMA TERRITORIAL")));
    EXPECT_GE(grid.Table().columnWidth(1),
              QFontMetrics(grid.Table().font()).horizontalAdvance(QStringLiteral("LINHA 3")));
    // A width given wider stays.
    grid.Table().setColumnWidth(1, 350);
    // Asks again for the minimum widths: the call may widen a column but must not take back the
    // 350 pixels given by hand.
    grid.LargurasMinimas();
    EXPECT_EQ(grid.Table().columnWidth(1), 350);
}

// A text longer than the widest a column grows by itself reads whole while the view has room beside the
// columns; without room it stays cut at the limit.
TEST(DataGrid, ALongTextReadsWholeWhileTheViewHasRoom) {
    EnsureApp();
    class TLongo : public IGridRowSource {
    public:
        bool Fetch(int, std::vector<std::vector<TValue>>& AOut) override {
            if (!FDado)
                AOut.push_back({TValue(1), TValue(std::string(120, 'M'))});
            FDado = true;
            return false;
        }

    private:
        bool FDado = false;
    };
    // The same text is tried in a wide view and a narrow one, with a new grid each time so that no
    // width carries over.
    for (const int largura : {2400, 500}) {
        TDataGrid grid;
        grid.SetColumns(Columns());
        grid.resize(largura, 300);
        grid.show();
        QApplication::processEvents();
        grid.SetSource(std::make_unique<TLongo>());
        grid.BestFit();
        const int texto =
            QFontMetrics(grid.Table().font()).horizontalAdvance(QString(120, QLatin1Char('M'))) + 12;
        // The expectation follows the font at hand. If the text measured 1452 pixels, 1652 would
        // fit in 2400 and the column must show it whole, but not in 500. The 200 leave room for
        // the other column. The width of 500 expected otherwise is the limit of automatic growth,
        // not the view's width.
        if (largura > texto + 200)
            EXPECT_GE(grid.Table().columnWidth(1), texto) << largura;
        else
            EXPECT_EQ(grid.Table().columnWidth(1), 500) << largura;
    }
}
