#pragma once
// Geometry of the karaoke editor's timeline: the zoom (pixels per
// millisecond), the conversions between song time and x, the 10 ms snap,
// block widths from an injected text measurement, the six syllable lanes,
// the hit test, the timeline's size and how the viewport follows the cursor
// or scrolls at the edges while the pointer drags.
//
// x is in timeline (paint-box) coordinates: time 0 lies at kEditorMarginLeft.
//
// Thread: UI thread.

#include "karaoke/editor/editor_model.h"

#include <QRectF>
#include <QString>

// How the timeline measures block texts (font metrics in the window, a
// fixed-pitch fake in tests).
class EditorTextMeasure {
public:
    virtual ~EditorTextMeasure() = default;
    // Advance width of a syllable text in the block font, in pixels.
    virtual double blockTextWidth(const QString &text) const = 0;
    // Advance width of a chord name in the (bold) chord font, in pixels.
    virtual double chordTextWidth(const QString &text) const = 0;
};

// Where the viewport goes when the pointer is near an edge, and the pointer
// x shifted by what actually scrolled.
struct EditorEdgeScroll {
    double ViewportLeft = 0;
    double X = 0;
    bool Scrolled = false;
};

class TEditorGeometry {
public:
    // Zoom factors of the buttons and keys, and of Ctrl + wheel.
    static constexpr double kZoomStep = 1.25;
    static constexpr double kWheelZoomStep = 1.15;

    double Zoom() const { return FZoom; }
    // Clamps z to 0.005..0.5 and stores it; true when the zoom changed.
    // Marks the blocks as not measured.
    bool SetZoom(double z);
    static double ClampZoom(double z);
    // The zoom slider's value for the zoom (z x 200, rounded; 1..100) and the
    // label beside it ("100%" at 0.5).
    int ZoomTrackValue() const;
    QString ZoomLabel() const;
    // Zoom after one Ctrl + wheel step (delta > 0 zooms in), clamped.
    double WheelZoom(int delta) const;

    double TimeToX(qint64 ms) const;
    // Nearest whole ms; 0 left of the margin.
    quint32 XToTime(double x) const;
    // ms rounded down to the 10 ms grid.
    static quint32 SnapTime(quint32 ms);

    // Ruler tick step in ms for the zoom (100, 500, 1,000 or 5,000).
    quint32 RulerStepMs() const;

    // Blocks' X, W, H and lanes are valid for the current zoom and texts.
    bool Measured() const { return FMeasured; }
    void Invalidate() { FMeasured = false; }
    // Sets X, W (and H of chords) of every block, then the lanes.
    void MeasureBlocks(TEditorBlocks &blocks, const EditorTextMeasure &measure);
    // Gives each syllable and line break the first lane (of six) where it
    // does not overlap the previous block of that lane; a block finding no
    // free lane keeps the lane it had. Chords stay in lane 0.
    void AssignLanes(TEditorBlocks &blocks);
    // Syllable lanes in use (at least 1).
    int LaneCount() const { return FLaneCount; }

    // Top of a block: the chord band for chords, else its lane.
    static double BlockTop(const TSylBlock &b);
    static QRectF BlockRect(const TSylBlock &b);
    // First block (array order) whose rectangle holds the point, edges
    // included; -1 when none.
    static int BlockAt(const TEditorBlocks &blocks, double x, double y);

    // Timeline size: width to the editable length + 40; height for the
    // lanes in use, at least scrollBoxHeight - 50.
    double TimelineWidth(quint32 lengthMs) const;
    double TimelineHeight(double scrollBoxHeight) const;

    // New viewport left so that the cursor at cursorX stays in view
    // (smPage: back to 10 % of the width once it passes 80 % or leaves on
    // the left; smScroller: centred; smNone: unchanged).
    static double FollowCursor(TScrollMode mode, double cursorX, double viewportLeft, double viewportWidth);
    // Within 30 px of the left edge the viewport moves 15 px left (not
    // below 0), within 30 px of the right edge 15 px right.
    static EditorEdgeScroll EdgeAutoScroll(double x, double viewportLeft, double viewportWidth);

private:
    double FZoom = kEditorDefaultZoom;
    bool FMeasured = false;
    int FLaneCount = 1;
};
