// The bar of open screens' rule without a display: which tabs stand in sight at a width, and how wide they
// are.
#include <gtest/gtest.h>
#include <vector>
#include "Platform.Widgets.TabStrip.h"

using namespace Platform::Widgets;

namespace {

// Checks LayoutTabStrip as plain arithmetic, with no widget created. One test runs separate
// layouts from a table and tests each result against general rules of fit; the other chains
// layouts, handing each resulting first tab to the next call, as the run depends on where it stood
// before.
std::vector<int> Tabs(int ACount, int AWidth) {
    return std::vector<int>(static_cast<std::size_t>(ACount), AWidth);
}

// The checks take the smaller of natural width and cap, so this value has to exceed any real tab
// width.
constexpr int NoCap = RTabStripLayout::NoCap;

} // namespace

TEST(TabStrip, ShowsTheTabsThatFitAroundTheCurrentOneNeverBelowTheLeastWidth) {
    struct RCase {
        const char* What;
        RTabStripInput Input;
        RTabStripLayout Expected;
    };
    // With twenty tabs of 200 in 1000, the button leaves 970: six tabs fit at 150 each, and 970 /
    // 6 rounds down to a cap of 161. Short tabs give their spare room to the others: in the last
    // case 470 less two tabs of 80 leaves 310, so 155 for each long one.
    const RCase cases[] = {
        {"no screen open", {{}, 150, 1000, 30, 0, 0}, {0, -1, NoCap, false}},
        {"few, whole", {Tabs(3, 200), 150, 1000, 30, 1, 0}, {0, 2, NoCap, false}},
        {"all fit exactly", {Tabs(5, 200), 150, 1000, 30, 4, 0}, {0, 4, NoCap, false}},
        {"some, sharing the width", {Tabs(6, 200), 150, 1000, 30, 5, 0}, {0, 5, 166, false}},
        {"a short title keeps its width", {{60, 300, 300}, 150, 500, 30, 0, 0}, {0, 2, 220, false}},
        {"many, current at the right end", {Tabs(20, 200), 150, 1000, 30, 19, 0}, {14, 19, 161, true}},
        {"many, current at the left end", {Tabs(20, 200), 150, 1000, 30, 0, 14}, {0, 5, 161, true}},
        {"a tab in sight chosen, the run stays", {Tabs(20, 200), 150, 1000, 30, 3, 2}, {2, 7, 161, true}},
        {"current past the right end", {Tabs(20, 200), 150, 1000, 30, 12, 2}, {7, 12, 161, true}},
        {"current left of the run", {Tabs(20, 200), 150, 1000, 30, 1, 5}, {1, 6, 161, true}},
        {"run at the end widens to the left", {Tabs(20, 200), 150, 1000, 30, 18, 17}, {14, 19, 161, true}},
        {"resized wider, the run grows", {Tabs(20, 200), 150, 2000, 30, 12, 7}, {7, 19, 151, true}},
        {"resized wider, all fit again", {Tabs(20, 200), 150, 4000, 30, 12, 7}, {0, 19, NoCap, false}},
        {"resized to the least width of all", {Tabs(20, 200), 150, 3000, 30, 12, 7}, {0, 19, 150, false}},
        {"narrower than one tab", {Tabs(20, 200), 150, 100, 30, 5, 0}, {5, 5, 70, true}},
        {"no current tab", {Tabs(20, 200), 150, 1000, 30, -1, 3}, {0, 5, 161, true}},
        {"short titles among long ones",
         {{80, 400, 400, 80, 400, 400}, 150, 500, 30, 3, 0},
         {0, 3, 155, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const RTabStripLayout layout = LayoutTabStrip(c.Input);
        EXPECT_EQ(layout.First, c.Expected.First);
        EXPECT_EQ(layout.Last, c.Expected.Last);
        EXPECT_EQ(layout.Cap, c.Expected.Cap);
        EXPECT_EQ(layout.Overflow, c.Expected.Overflow);
        const int count = static_cast<int>(c.Input.Natural.size());
        // With no tabs there is no current one to find in sight.
        if (count == 0)
            continue;
        // A negative current counts as the first tab, so the run starting at 3 goes back to 0.
        const int current = c.Input.Current < 0 ? 0 : c.Input.Current;
        EXPECT_TRUE(layout.Shown(current));
        // What is in sight fits beside the button, and no tab is narrower than its least width unless the bar
        // cannot hold even the current one.
        long long used = 0;
        for (int i = layout.First; i <= layout.Last; ++i) {
            const int width = std::min(c.Input.Natural[i], layout.Cap);
            used += width;
            // A lone tab may be squeezed below the least width, as with 100 - 30 = 70.
            if (layout.Last > layout.First) {
                EXPECT_GE(width, std::min(c.Input.Natural[i], c.Input.Least)) << "tab " << i;
            }
        }
        EXPECT_LE(used, c.Input.Width - (layout.Overflow ? c.Input.Button : 0));
    }
}

// Choosing tab after tab, then narrowing the bar, keeps the current tab in sight and moves the run only as
// far as it must.
TEST(TabStrip, TheRunFollowsTheCurrentTabAcrossChoicesAndResizes) {
    struct RStep {
        int Width;
        int Current;
        int First;
        int Last;
    };
    // Six tabs fit at 1000, so choosing 16 leaves 14 to 19 alone and 13 moves it by one. At 700
    // four fit (670 / 150), and the run ends at tab 6; at 1300 eight fit, growing rightwards from
    // 3.
    const RStep steps[] = {
        {1000, 19, 14, 19}, {1000, 16, 14, 19}, {1000, 13, 13, 18}, {1000, 0, 0, 5},
        {1000, 5, 0, 5},    {1000, 6, 1, 6},    {700, 6, 3, 6},     {1300, 6, 3, 10},
    };
    int first = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "width " << step.Width << ", current " << step.Current);
        const RTabStripLayout layout =
            LayoutTabStrip({Tabs(20, 200), 150, step.Width, 30, step.Current, first});
        EXPECT_EQ(layout.First, step.First);
        EXPECT_EQ(layout.Last, step.Last);
        // Without this carry-over each step would start from tab 0 and the expected runs would
        // differ.
        first = layout.First;
    }
}
