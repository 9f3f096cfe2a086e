// The rule of the bar of open screens, without Qt: which tabs stand in sight at a width, and how wide.
#include "Platform.Widgets.TabStrip.h"
#include <algorithm>

namespace Platform::Widgets {

namespace {

// The widest cap at which the tabs First..Last take no more than ARoom: the narrow ones keep their width and
// the others share what is left.
int CapFor(const std::vector<int>& ANatural, int AFirst, int ALast, int ARoom) {
    std::vector<int> widths(ANatural.begin() + AFirst, ANatural.begin() + ALast + 1);
    std::sort(widths.begin(), widths.end());
    long long left = std::max(ARoom, 0);
    for (std::size_t i = 0; i < widths.size(); ++i) {
        const long long share = left / static_cast<long long>(widths.size() - i);
        if (widths[i] > share)
            return static_cast<int>(std::max(share, 1LL));
        left -= widths[i];
    }
    return RTabStripLayout::NoCap;
}

} // namespace

RTabStripLayout LayoutTabStrip(const RTabStripInput& AInput) {
    const auto& natural = AInput.Natural;
    const int count = static_cast<int>(natural.size());
    RTabStripLayout layout;
    if (count == 0)
        return layout;
    const auto least = [&](int AIndex) { return std::min(natural[AIndex], std::max(AInput.Least, 0)); };
    long long leastTotal = 0;
    for (int i = 0; i < count; ++i)
        leastTotal += least(i);
    layout.First = 0;
    layout.Last = count - 1;
    if (leastTotal <= AInput.Width) {
        layout.Cap = CapFor(natural, 0, count - 1, AInput.Width);
        return layout;
    }

    layout.Overflow = true;
    const int current = std::clamp(AInput.Current, 0, count - 1);
    const long long room = std::max(AInput.Width - AInput.Button, 0);
    int first = std::clamp(AInput.First, 0, current);
    long long used = 0;
    for (int i = first; i <= current; ++i)
        used += least(i);
    if (used > room) {
        // The current tab went past the right end: it becomes the last one in sight.
        first = current;
        used = least(current);
        while (first > 0 && used + least(first - 1) <= room)
            used += least(--first);
    }
    int last = current;
    while (last + 1 < count && used + least(last + 1) <= room)
        used += least(++last);
    while (first > 0 && used + least(first - 1) <= room)
        used += least(--first);
    layout.First = first;
    layout.Last = last;
    layout.Cap = CapFor(natural, first, last, static_cast<int>(room));
    return layout;
}

} // namespace Platform::Widgets
