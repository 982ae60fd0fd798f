/*
 * Fills a row with items in order, widens them with the space left, then fixes their rectangles
 * and moves down. Widths are settled in a working array first, since an item's x depends on the
 * final widths to its left. Each row takes at least one item, so the loop ends however narrow the
 * bar is.
 */
#include "common/bar_flow.h"

#include <algorithm>
#include <limits>

namespace {

// The widest item i may grow on its row.
int growLimit(const BarFlowItem &item, bool lastOfSeveral)
{
    int limit = item.maxWidth > 0 ? item.maxWidth : std::numeric_limits<int>::max();
    if (lastOfSeveral)
        limit = std::min(limit, std::max(item.preferred, item.width));
    return limit;
}

// Shares `spare` pixels among the row's items [first, last) from the left,
// each up to its limit; the widths are updated.
void shareSpareWidth(const std::vector<BarFlowItem> &items, std::vector<int> &widths, size_t first,
                     size_t last, int spare, bool lastOfSeveral)
{
    while (spare > 0) {
        std::vector<size_t> growing;
        for (size_t i = first; i < last; ++i)
            if (widths[i] < growLimit(items[i], lastOfSeveral))
                growing.push_back(i);
        if (growing.empty())
            return;
        // At least 1, so a remainder smaller than the number of items is still handed out: 10
        // spare pixels over three unlimited items give 3 each, then the last one goes to the
        // leftmost.
        const int share = std::max(1, spare / static_cast<int>(growing.size()));
        for (size_t i : growing) {
            if (spare == 0)
                return;
            const int add = std::min({share, spare, growLimit(items[i], lastOfSeveral) - widths[i]});
            widths[i] += add;
            spare -= add;
        }
    }
}

} // namespace

BarFlowResult LayOutBarFlow(const std::vector<BarFlowItem> &items, int left, int top, int width, int spacing)
{
    BarFlowResult r;
    r.rects.resize(items.size());
    width = std::max(width, 1);
    std::vector<int> widths(items.size());
    int y = top;
    size_t first = 0;
    while (first < items.size()) {
        // As many items as fit on this row, and at least one.
        size_t last = first;
        int used = 0;
        int rowHeight = 0;
        while (last < items.size()) {
            // The cap keeps an oversized item, alone on its row, from making the spare width
            // negative.
            const int w = std::min(std::max(items[last].width, 0), width);
            const int needed = used + (last > first ? spacing : 0) + w;
            if (last > first && needed > width)
                break;
            widths[last] = w;
            used = needed;
            rowHeight = std::max(rowHeight, items[last].height);
            ++last;
        }
        shareSpareWidth(items, widths, first, last, width - used, last == items.size() && first > 0);
        int x = left;
        for (size_t i = first; i < last; ++i) {
            r.rects[i] = QRect(x, y, widths[i], rowHeight);
            x += widths[i] + spacing;
        }
        y += rowHeight + spacing;
        first = last;
    }
    // Takes back the spacing added after the last row: two rows of 30 with spacing 5 from top 10
    // leave y at 80, so the height is 65.
    r.height = items.empty() ? 0 : y - spacing - top;
    return r;
}
