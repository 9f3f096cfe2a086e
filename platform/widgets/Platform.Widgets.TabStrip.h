// The rule of the bar of open screens, kept apart from Qt: which tabs stand in sight at a width, and how
// wide.
#pragma once
#include <limits>
#include <vector>

namespace Platform::Widgets {

// What the bar knows when it lays its tabs out, in pixels.
struct RTabStripInput {
    // Each tab's width with its whole title.
    std::vector<int> Natural;
    // The width at which a title still reads (a dozen characters or so besides icon and close button); a tab
    // whose whole title is narrower keeps its own width.
    int Least = 0;
    // The bar's width.
    int Width = 0;
    // The width of the button that lists every open screen, taken from the bar while it shows.
    int Button = 0;
    // The current tab; it is always in sight.
    int Current = 0;
    // The first tab in sight before, so that choosing a tab already in sight leaves the others where they
    // are.
    int First = 0;
};

// The tabs from First to Last (inclusive) are in sight, none wider than Cap (their titles elided at the end
// beyond it); with Overflow some are not, and the button that lists them all shows at the bar's end.
struct RTabStripLayout {
    static constexpr int NoCap = std::numeric_limits<int>::max();
    int First = 0;
    int Last = -1;
    int Cap = NoCap;
    bool Overflow = false;

    bool Shown(int AIndex) const { return AIndex >= First && AIndex <= Last; }
    bool operator==(const RTabStripLayout&) const = default;
};

// Every tab whole when they fit; else every tab in sight at an equal cap no less than the least width; else
// the run of tabs around the current one that fits beside the button at the least width, widened to fill the
// room.
RTabStripLayout LayoutTabStrip(const RTabStripInput& AInput);

} // namespace Platform::Widgets
