/*
 * Converts between song time and timeline pixels, and sizes, stacks and finds blocks in that pixel
 * space. MeasureBlocks derives X, W and H and then assigns lanes; the hit test and rectangles read
 * those stored values, so they hold only after a measurement at the current zoom. A zoom change
 * leaves the old values in the blocks and just clears FMeasured. The viewport functions keep no
 * state and return the new scroll position.
 */
#include "karaoke/editor/editor_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

double TEditorGeometry::ClampZoom(double z)
{
    if (!(z >= kEditorMinZoom)) // also catches NaN
        return kEditorMinZoom;
    return std::min(z, kEditorMaxZoom);
}

bool TEditorGeometry::SetZoom(double z)
{
    z = ClampZoom(z);
    // Cleared before the comparison, so even a call that answers false causes a new measurement.
    FMeasured = false;
    if (z == FZoom)
        return false;
    FZoom = z;
    return true;
}

int TEditorGeometry::ZoomTrackValue() const
{
    return static_cast<int>(std::lround(FZoom * 200));
}

QString TEditorGeometry::ZoomLabel() const
{
    return QString::number(ZoomTrackValue()) + QLatin1Char('%');
}

// Only the sign of delta counts, and FZoom is left alone: the result takes effect through SetZoom.
// One step in from 0.2 gives 0.23.
double TEditorGeometry::WheelZoom(int delta) const
{
    if (delta > 0)
        return ClampZoom(FZoom * kWheelZoomStep);
    if (delta < 0)
        return ClampZoom(FZoom / kWheelZoomStep);
    return FZoom;
}

double TEditorGeometry::TimeToX(qint64 ms) const
{
    return static_cast<double>(ms) * FZoom + kEditorMarginLeft;
}

quint32 TEditorGeometry::XToTime(double x) const
{
    const double t = std::round((x - kEditorMarginLeft) / FZoom);
    // Catches NaN as well as negative times. With the next test it keeps the cast in range, since
    // converting a double that quint32 cannot hold is undefined.
    if (!(t > 0))
        return 0;
    if (t >= static_cast<double>(std::numeric_limits<quint32>::max()))
        return std::numeric_limits<quint32>::max();
    return static_cast<quint32>(t);
}

quint32 TEditorGeometry::SnapTime(quint32 ms)
{
    return ms - ms % kEditorSnapMs;
}

quint32 TEditorGeometry::RulerStepMs() const
{
    // The zoom is capped at 0.5, so the 100 ms step appears only at full zoom, with ticks 50 px
    // apart.
    if (FZoom >= 0.5)
        return 100;
    if (FZoom >= 0.2)
        return 500;
    if (FZoom >= 0.05)
        return 1000;
    return 5000;
}

void TEditorGeometry::MeasureBlocks(TEditorBlocks &blocks, const EditorTextMeasure &measure)
{
    for (TSylBlock &b : blocks) {
        b.X = static_cast<float>(TimeToX(b.Pos));
        switch (b.Kind) {
        case bkNewLine:
            b.W = kEditorMinBlockW;
            b.H = EditorBlockHeight(bkNewLine);
            break;
        case bkChord:
            b.W = std::max(kEditorMinBlockW, static_cast<float>(measure.chordTextWidth(b.Text) + 8));
            b.H = EditorBlockHeight(bkChord);
            break;
        case bkSyllable:
            b.W = std::max(kEditorMinBlockW, static_cast<float>(measure.blockTextWidth(b.Text) + 10));
            b.H = EditorBlockHeight(bkSyllable);
            break;
        }
    }
    AssignLanes(blocks);
    FMeasured = true;
}

// First fit from lane 0 in array order, which relies on blocks sorted by time. Two overlapping
// syllables take lanes 0 and 1; a third starting past the first one's end plus the gap returns to
// lane 0.
void TEditorGeometry::AssignLanes(TEditorBlocks &blocks)
{
    FLaneCount = 1;
    // The nearest earlier non-chord block of each lane, so far.
    int lastInLane[kEditorMaxLanes];
    std::fill(std::begin(lastInLane), std::end(lastInLane), -1);
    for (size_t i = 0; i < blocks.size(); ++i) {
        TSylBlock &b = blocks[i];
        if (b.Kind == bkChord)
            continue;
        int lane = -1;
        for (int j = 0; j < kEditorMaxLanes; ++j) {
            const int k = lastInLane[j];
            if (k < 0 || b.X >= blocks[static_cast<size_t>(k)].X + blocks[static_cast<size_t>(k)].W +
                                    kEditorBlockGap) {
                lane = j;
                break;
            }
        }
        if (lane >= 0) {
            b.Lane = lane;
        } else {
            // Every lane is taken: the block keeps its lane and overlaps.
            b.Lane = std::clamp(b.Lane, 0, kEditorMaxLanes - 1);
        }
        // The clamp above also keeps this index inside the array. An overlapping block becomes the
        // lane's new reference even if the previous one reaches further right.
        lastInLane[b.Lane] = static_cast<int>(i);
        FLaneCount = std::max(FLaneCount, b.Lane + 1);
    }
}

double TEditorGeometry::BlockTop(const TSylBlock &b)
{
    if (b.Kind == bkChord)
        return kEditorRulerHeight;
    return kEditorRulerHeight + kEditorChordLaneH + b.Lane * kEditorLaneHeight + 3;
}

QRectF TEditorGeometry::BlockRect(const TSylBlock &b)
{
    return QRectF(b.X, BlockTop(b), b.W, b.H);
}

int TEditorGeometry::BlockAt(const TEditorBlocks &blocks, double x, double y)
{
    for (size_t i = 0; i < blocks.size(); ++i) {
        const TSylBlock &b = blocks[i];
        const double top = BlockTop(b);
        if (x >= b.X && x <= b.X + b.W && y >= top && y <= top + b.H)
            return static_cast<int>(i);
    }
    return -1;
}

double TEditorGeometry::TimelineWidth(quint32 lengthMs) const
{
    return TimeToX(lengthMs) + 40;
}

double TEditorGeometry::TimelineHeight(double scrollBoxHeight) const
{
    const double h = kEditorRulerHeight + kEditorChordLaneH + FLaneCount * kEditorLaneHeight + 16;
    return std::max(h, scrollBoxHeight - 50);
}

double TEditorGeometry::FollowCursor(TScrollMode mode, double cursorX, double viewportLeft,
                                     double viewportWidth)
{
    switch (mode) {
    case smNone:
        return viewportLeft;
    case smPage:
        // With a 1000 px viewport at 2000, a cursor at 2801 moves the left edge to 2701, so it
        // reappears 100 px in; at 2800 nothing scrolls yet.
        if (cursorX > viewportLeft + 0.8 * viewportWidth)
            return std::max(0.0, cursorX - 0.1 * viewportWidth);
        if (cursorX < viewportLeft)
            return std::max(0.0, cursorX - 0.1 * viewportWidth);
        return viewportLeft;
    case smScroller:
        return std::max(0.0, cursorX - 0.5 * viewportWidth);
    }
    return viewportLeft;
}

EditorEdgeScroll TEditorGeometry::EdgeAutoScroll(double x, double viewportLeft, double viewportWidth)
{
    EditorEdgeScroll r{viewportLeft, x, false};
    if (x < viewportLeft + 30) {
        const double left = std::max(0.0, viewportLeft - 15);
        // Shifting x by the distance really scrolled keeps the pointer's place in the viewport:
        // left edge 10 and x 25 become 0 and 15.
        r.X = x - (viewportLeft - left);
        r.ViewportLeft = left;
        r.Scrolled = left != viewportLeft;
    } else if (x > viewportLeft + viewportWidth - 30) {
        r.ViewportLeft = viewportLeft + 15;
        r.X = x + 15;
        r.Scrolled = true;
    }
    return r;
}
