/*
 * Chooses a tool window's frame by trying places in a fixed order: the remembered one, another
 * screen, the free bands beside the transport bar, and last the lower right of the main screen
 * over the bar. Bands are sized by inBand(), the other places by FitRectInScreen(). QRect's
 * right() and bottom() name the last pixel inside, hence the + 1 and - 1 throughout.
 */
#include "shell/mainwindow/window_placement.h"

#include <algorithm>

namespace {

qint64 area(const QRect &r)
{
    // An empty rectangle can have two negative sides, whose product would pass for a real area.
    return r.isEmpty() ? 0 : static_cast<qint64>(r.width()) * r.height();
}

// The free bands of `screen` beside `avoid`: below, above, right, left.
std::vector<QRect> bandsBeside(const QRect &screen, const QRect &avoid)
{
    const QRect a = avoid.intersected(screen);
    if (a.isEmpty())
        return {screen};
    // With a 1920 x 1040 screen at 0,0 and a bar across its lowest 100 rows, the band above is
    // 1920 x 940 and the other three have no height or no width, which inBand() refuses.
    return {
        QRect(QPoint(screen.left(), a.bottom() + 1), screen.bottomRight()),
        QRect(screen.topLeft(), QPoint(screen.right(), a.top() - 1)),
        QRect(QPoint(a.right() + 1, screen.top()), screen.bottomRight()),
        QRect(screen.topLeft(), QPoint(a.left() - 1, screen.bottom())),
    };
}

// The window in `band`: at its bottom right corner, shrunk to it down to
// its minimum. Nothing when even the minimum does not fit.
std::optional<QRect> inBand(const QRect &band, const QSize &size, const QSize &minimum)
{
    // The floor of 1 refuses such empty bands even when no minimum is given, as a default QSize is
    // -1 x -1.
    if (band.width() < std::max(minimum.width(), 1) || band.height() < std::max(minimum.height(), 1))
        return std::nullopt;
    const QSize s = size.boundedTo(band.size()).expandedTo(minimum);
    return QRect(QPoint(band.right() - s.width() + 1, band.bottom() - s.height() + 1), s);
}

} // namespace

QRect FitRectInScreen(const QRect &r, const QRect &screen, const QSize &minimum)
{
    if (screen.isEmpty())
        return r;
    QSize s = r.size().boundedTo(screen.size());
    // The minimum is first cut to the requested size, so a frame 300 wide with a minimum of 400
    // stays 300 and is not enlarged.
    s = s.expandedTo(minimum.boundedTo(r.size()));
    int x = std::min(r.x(), screen.right() + 1 - s.width());
    int y = std::min(r.y(), screen.bottom() + 1 - s.height());
    // Left and top are settled last: where the minimum exceeds the screen, the frame sticks out to
    // the right and below, and its top left corner stays on the screen.
    x = std::max(x, screen.left());
    y = std::max(y, screen.top());
    return QRect(QPoint(x, y), s);
}

int ScreenHolding(const std::vector<QRect> &screens, const QRect &r, int fallback)
{
    int best = fallback;
    qint64 bestArea = 0;
    for (size_t i = 0; i < screens.size(); ++i) {
        const qint64 a = area(screens[i].intersected(r));
        // Strictly greater, so the earlier screen wins a tie and `fallback` stays when nothing
        // overlaps.
        if (a > bestArea) {
            bestArea = a;
            best = static_cast<int>(i);
        }
    }
    return best;
}

QRect PlaceToolWindow(const ToolWindowRequest &request)
{
    const auto &screens = request.screens;
    if (screens.empty())
        return request.remembered.value_or(QRect(QPoint(0, 0), request.size));
    const int main = std::clamp(request.mainScreen, 0, static_cast<int>(screens.size()) - 1);
    if (request.remembered) {
        const int at = ScreenHolding(screens, *request.remembered, main);
        return FitRectInScreen(*request.remembered, screens[static_cast<size_t>(at)], request.minimum);
    }
    if (request.ownScreen && screens.size() > 1) {
        const size_t other = main == 0 ? 1 : 0;
        const QRect screen = screens[other];
        const QSize s = request.size.boundedTo(screen.size());
        QRect r(QPoint(0, 0), s);
        r.moveCenter(screen.center());
        return FitRectInScreen(r, screen, request.minimum);
    }
    const QRect screen = screens[static_cast<size_t>(main)];
    // The first band that takes the whole window, else the one that takes
    // most of it (its minimum at least), else over the bar but on the screen.
    std::optional<QRect> best;
    for (const QRect &band : bandsBeside(screen, request.transport)) {
        const std::optional<QRect> r = inBand(band, request.size, request.minimum);
        if (!r)
            continue;
        // The first band that needs no further cut ends the search, so the order in bandsBeside()
        // is the order of preference.
        if (r->size() == request.size.boundedTo(screen.size()))
            return *r;
        if (!best || area(*r) > area(*best))
            best = r;
    }
    if (best)
        return *best;
    return FitRectInScreen(
        QRect(screen.bottomRight() - QPoint(request.size.width(), request.size.height()), request.size),
        screen, request.minimum);
}
