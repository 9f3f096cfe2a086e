// The data grid on the offscreen platform over a counted source: rows are read in blocks as the view scrolls,
// the header sorts by one or more columns, the filter row's texts become conditions, columns fix and hide.
#include <gtest/gtest.h>
#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include "Platform.Widgets.DataGrid.h"

using namespace Platform::Widgets;
using Platform::Rtl::TValue;

namespace {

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
    TCountingSource(int ATotal, int* ARead) : FTotal(ATotal), FRead(ARead) {}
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

std::vector<TGridColumn> Columns() {
    return {{"ID", QStringLiteral("Código"), TGridValueKind::Number, true},
            {"NOME", QStringLiteral("Nome"), TGridValueKind::Text, true}};
}

} // namespace

TEST(DataGrid, FilterCellTexts) {
    struct Case {
        const char* Text;
        TGridValueKind Kind;
        TGridFilterOp Op;
        const char* Value;
    };
    const Case cases[] = {
        {"ANA", TGridValueKind::Text, TGridFilterOp::Like, "ANA%"},
        {"  12 ", TGridValueKind::Number, TGridFilterOp::Equal, "12"},
        {">= 1,5", TGridValueKind::Number, TGridFilterOp::GreaterEqual, "1,5"},
        {"<>x", TGridValueKind::Text, TGridFilterOp::NotEqual, "x"},
        {"<05/03/2024", TGridValueKind::Date, TGridFilterOp::Less, "05/03/2024"},
        {"=", TGridValueKind::Text, TGridFilterOp::Equal, ""},
    };
    for (const auto& c : cases) {
        RGridFilterCell cell;
        ASSERT_TRUE(ParseFilterCell(c.Text, c.Kind, cell)) << c.Text;
        EXPECT_EQ(cell.Op, c.Op) << c.Text;
        EXPECT_EQ(cell.Text, c.Value) << c.Text;
    }
    RGridFilterCell cell;
    EXPECT_FALSE(ParseFilterCell("   ", TGridValueKind::Text, cell));
}

TEST(DataGrid, ReadsBlocksAsItScrolls) {
    EnsureApp();
    TDataGrid grid;
    grid.SetColumns(Columns());
    grid.resize(600, 300);
    grid.show();
    int read = 0;
    grid.SetSource(std::make_unique<TCountingSource>(1000000, &read));
    EXPECT_EQ(read, TGridModel::BlockSize);
    EXPECT_EQ(grid.CurrentRow(), 0);
    grid.Table().scrollToBottom();
    QApplication::processEvents();
    EXPECT_GT(read, TGridModel::BlockSize);
    EXPECT_LE(read, 5 * TGridModel::BlockSize);
    grid.SetCurrentRow(1234);
    EXPECT_EQ(grid.CurrentRow(), 1234);
    EXPECT_LT(read, 1234 + 3 * TGridModel::BlockSize);
    // A short source ends; the grid knows it holds every row.
    grid.SetSource(std::make_unique<TCountingSource>(5, &read));
    EXPECT_TRUE(grid.Model().AtEnd());
    EXPECT_EQ(grid.Model().rowCount(), 5);
    grid.SetSource(nullptr);
    EXPECT_EQ(grid.Model().rowCount(), 0);
}

TEST(DataGrid, HeaderSortingFilterRowAndColumns) {
    EnsureApp();
    TDataGrid grid;
    grid.SetColumns(Columns());
    std::vector<std::pair<int, bool>> sorted;
    std::vector<RGridFilterCell> cells;
    grid.OnSortingChanged = [&](const auto& A) { sorted = A; };
    grid.OnFilterChanged = [&](const auto& A) { cells = A; };
    grid.ClickHeader(1, false);
    EXPECT_EQ(sorted, (std::vector<std::pair<int, bool>>{{1, false}}));
    grid.ClickHeader(1, false);
    EXPECT_EQ(sorted, (std::vector<std::pair<int, bool>>{{1, true}}));
    grid.ClickHeader(0, true);
    EXPECT_EQ(sorted, (std::vector<std::pair<int, bool>>{{1, true}, {0, false}}));
    EXPECT_TRUE(grid.Model().headerData(1, Qt::Horizontal, Qt::DisplayRole).toString().endsWith(QStringLiteral("\u25BC")));
    grid.ClickHeader(0, false);
    EXPECT_EQ(sorted, (std::vector<std::pair<int, bool>>{{0, false}}));

    grid.SetFilterRowVisible(true);
    grid.SetFilterText(1, QStringLiteral("AN"));
    grid.ApplyFilterNow();
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0].Column, 1);
    EXPECT_EQ(cells[0].Text, "AN%");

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
