// The bands above a data grid's header offscreen: one caption cell over the shown columns of each band, which
// follows widths, hidden and moved columns and the sideways scroll.
#include <memory>
#include <gtest/gtest.h>
#include <QApplication>
#include <QHeaderView>
#include <QPointer>
#include <QScrollBar>
#include <QTableView>
#include "Platform.Widgets.DataGrid.h"
#include "Platform.Widgets.GridBands.h"

using namespace Platform::Widgets;

namespace {

void EnsureBandsApp() {
    static int argc = 1;
    static char name[] = "platform_widgets_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

std::vector<std::pair<std::string, int>> CaptionsAndWidths(const TGridBands& ABands) {
    std::vector<std::pair<std::string, int>> out;
    for (const auto& c : ABands.Cells())
        out.emplace_back(c.Caption.toStdString(), c.Width);
    return out;
}

} // namespace

// A shown grid that owns its band row, as the lists' grids do, goes as a window: closing it hides its
// children, and the headers announce their new geometry while the grid is already half gone. The band row
// must not read the grid then (the sanitizer build stopped on its chooser button's placing).
TEST(GridBands, AShownGridGoesWithItsBandRowWithoutTheRowReadingIt) {
    EnsureBandsApp();
    auto grid = std::make_unique<TDataGrid>();
    grid->SetColumns({{"A1", QStringLiteral("A1"), TGridValueKind::Text, true},
                      {"B1", QStringLiteral("B1"), TGridValueKind::Text, true}});
    auto* bands = new TGridBands(*grid);
    bands->SetBands({{QStringLiteral("BANDA A"), {"A1"}}, {QStringLiteral("BANDA B"), {"B1"}}});
    grid->resize(300, 150);
    grid->show();
    QApplication::processEvents();
    ASSERT_TRUE(bands->isVisible());
    QPointer<TGridBands> watched(bands);
    grid.reset();
    EXPECT_TRUE(watched.isNull());
}

TEST(GridBands, OneCellPerBandOverItsShownColumnsFollowingTheHeader) {
    EnsureBandsApp();
    TDataGrid grid;
    std::vector<TGridColumn> columns;
    for (const char* f : {"A1", "A2", "B1", "B2", "LIVRE"})
        columns.push_back({f, QString::fromLatin1(f), TGridValueKind::Text, true});
    grid.SetColumns(columns);
    TGridBands bands(grid);
    EXPECT_FALSE(bands.isVisibleTo(&grid));
    bands.SetBands({{QStringLiteral("BANDA A"), {"A1", "A2"}}, {QStringLiteral("BANDA B"), {"B1", "B2"}}});
    grid.resize(400, 200);
    grid.show();
    QApplication::processEvents();
    EXPECT_TRUE(bands.isVisible());
    auto* header = grid.Table().horizontalHeader();
    for (int c = 0; c < 5; ++c)
        header->resizeSection(c, 100 + 10 * c);
    // The band row sits right above the header: a band's cell starts where its first column does.
    ASSERT_EQ(bands.Cells().size(), 3u);
    EXPECT_EQ(bands.mapTo(&grid, QPoint(bands.Cells()[1].X, 0)).x(),
              header->mapTo(&grid, QPoint(header->sectionViewportPosition(2), 0)).x());
    EXPECT_LT(bands.geometry().bottom(), grid.Table().geometry().top() + 1);
    EXPECT_EQ(bands.BandOf("B2"), QStringLiteral("BANDA B"));
    EXPECT_EQ(bands.BandOf("LIVRE"), QString());

    using W = std::vector<std::pair<std::string, int>>;
    struct Case {
        const char* Name;
        std::function<void()> Change;
        W Expected;
    };
    const std::vector<Case> cases{
        {"widths", [] {}, W{{"BANDA A", 210}, {"BANDA B", 250}, {"", 140}}},
        {"a hidden column", [&] { grid.SetColumnVisible(1, false); },
         W{{"BANDA A", 100}, {"BANDA B", 250}, {"", 140}}},
        {"shown again and resized", [&] { grid.SetColumnVisible(1, true), header->resizeSection(1, 100); },
         W{{"BANDA A", 200}, {"BANDA B", 250}, {"", 140}}},
        // A column moved out of its band splits it.
        {"moved", [&] { header->moveSection(header->visualIndex(3), 0); },
         W{{"BANDA B", 130}, {"BANDA A", 200}, {"BANDA B", 120}, {"", 140}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Change();
        QApplication::processEvents();
        EXPECT_EQ(CaptionsAndWidths(bands), c.Expected);
    }

    // The sideways scroll moves the cells with the columns.
    grid.resize(200, 200);
    QApplication::processEvents();
    const int before = bands.Cells().front().X;
    grid.Table().horizontalScrollBar()->setValue(60);
    QApplication::processEvents();
    EXPECT_EQ(bands.Cells().front().X, before - (header->offset()));
    EXPECT_GT(header->offset(), 0);
}

TEST(GridBands, ABandIsAtLeastAsWideAsItsCaption) {
    EnsureBandsApp();
    TDataGrid grid;
    grid.SetColumns({{"A1", QStringLiteral("A"), TGridValueKind::Text, true},
                     {"A2", QStringLiteral("B"), TGridValueKind::Text, true}});
    grid.Table().horizontalHeader()->resizeSection(0, 20);
    grid.Table().horizontalHeader()->resizeSection(1, 20);
    TGridBands bands(grid);
    const QString caption = QStringLiteral("DOCUMENTO ASSOCIADO AO LANÇAMENTO");
    bands.SetBands({{caption, {"A1", "A2"}}});
    grid.resize(600, 200);
    grid.show();
    QApplication::processEvents();
    QFont bold = grid.Table().horizontalHeader()->font();
    bold.setBold(true);
    ASSERT_EQ(bands.Cells().size(), 1u);
    EXPECT_GE(bands.Cells()[0].Width, QFontMetrics(bold).horizontalAdvance(caption));
    EXPECT_LT(grid.Table().columnWidth(0), 60);
}

TEST(GridBands, ABandKeepsRoomForItsCaptionWhenOneOfItsColumnsIsHidden) {
    EnsureBandsApp();
    TDataGrid grid;
    grid.SetColumns({{"A1", QStringLiteral("A"), TGridValueKind::Text, true},
                     {"A2", QStringLiteral("B"), TGridValueKind::Text, true},
                     {"C", QStringLiteral("C"), TGridValueKind::Text, true}});
    const QString caption = QStringLiteral("DOCUMENTO ASSOCIADO AO LANÇAMENTO");
    QFont font = grid.Table().horizontalHeader()->font();
    font.setBold(true);
    const int needed = QFontMetrics(font).horizontalAdvance(caption);
    for (int c = 0; c < 3; ++c)
        grid.Table().horizontalHeader()->resizeSection(c, needed / 2 + 20);
    TGridBands bands(grid);
    bands.SetBands({{caption, {"A1", "A2"}}});
    grid.resize(900, 200);
    grid.show();
    QApplication::processEvents();
    grid.Table().setColumnHidden(0, true);
    QApplication::processEvents();
    ASSERT_FALSE(bands.Cells().empty());
    EXPECT_EQ(bands.Cells()[0].Caption, caption);
    EXPECT_GE(bands.Cells()[0].Width, needed);
}
