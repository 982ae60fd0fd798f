/*
 * Runs the mouse gestures of the timeline as a small state machine. Press chooses the state from
 * the button, the modifier keys and the block under the pointer, Move advances it, and Release
 * ends it; TimerTick does either when no mouse event arrives. Selection, cursor and block changes
 * go straight to the document, while scrolling, seeking, the menu and the edit box are only
 * requested in the returned result. Whether a block drag is running is asked of the document, not
 * stored here.
 */
#include "karaoke/editor/editor_pointer.h"

#include <cmath>

namespace {
constexpr double kClickSlopPx = 6;
constexpr double kMarqueeArrowPx = 20;

// Scrolls the view when `x` reaches one of its edges, and says so in the
// result; the position to use is the returned one.
EditorEdgeScroll ScrollAtEdge(double x, const EditorViewport &view, EditorPointerResult &r)
{
    // Callers must go on with the returned X, which belongs to the scrolled view, and not with the
    // x they passed in.
    const EditorEdgeScroll s = TEditorGeometry::EdgeAutoScroll(x, view.Left, view.Width);
    if (s.Scrolled) {
        r.ScrollTo = true;
        r.ViewportLeft = s.ViewportLeft;
    }
    return s;
}
} // namespace

void TEditorPointer::Reset()
{
    FPendingEmptyClick = false;
    FMarqueeActive = false;
    // An open drag lives in the document, so clearing the two flags alone would not make Idle
    // true.
    if (FDoc.Dragging())
        FDoc.EndDrag();
}

void TEditorPointer::ensureMeasured()
{
    if (FMeasure)
        FDoc.EnsureMeasured(*FMeasure);
}

QRectF TEditorPointer::MarqueeRect() const
{
    // The end may lie left of or above the start: (100, 50) to (40, 20) becomes a rectangle at
    // (40, 20), 60 wide and 30 high.
    return QRectF(FMarqueeStart, FMarqueeEnd).normalized();
}

EditorPointerResult TEditorPointer::setCursorAtX(double x)
{
    EditorPointerResult r;
    FDoc.SetCurrentPos(FDoc.Geometry().XToTime(x));
    r.Repaint = true;
    r.StatusChanged = true;
    r.Seek = true;
    // Read back from the document, so the song seeks to the position that was really stored.
    r.SeekMs = FDoc.CurrentPos();
    return r;
}

EditorPointerResult TEditorPointer::Press(EditorButton button, double x, double y, EditorModifiers mods,
                                          int mainChannelState, const EditorViewport &view)
{
    (void)view;
    EditorPointerResult r;
    ensureMeasured();
    const int hit = TEditorGeometry::BlockAt(FDoc.Blocks(), x, y);
    if (button == EditorButton::Right) {
        // A right press inside the multi-selection keeps it, so the menu can act on all its
        // blocks. On empty space the index becomes -1.
        if (hit < 0 || !FDoc.InSelection(hit))
            FDoc.ClearSelection();
        FDoc.SetSelectedIdx(hit);
        r.Repaint = true;
        r.StatusChanged = true;
        if (hit < 0 && mainChannelState == 3) {
            const EditorPointerResult c = setCursorAtX(x);
            r.Seek = c.Seek;
            r.SeekMs = c.SeekMs;
        }
        r.OpenContextMenu = true;
        return r;
    }
    if (button != EditorButton::Left)
        return r;

    if (hit < 0) {
        if (mods.Ctrl) {
            // With Ctrl the marquee starts at once, without the 6 px of movement, and the present
            // selection is not cleared here.
            FMarqueeActive = true;
            FMarqueeStart = FMarqueeEnd = QPointF(x, y);
            FLastMouseX = x;
            r.Repaint = true;
        } else {
            FDoc.SetSelectedIdx(-1);
            FDoc.ClearSelection();
            FPendingEmptyClick = true;
            FPendingEmptyPos = QPointF(x, y);
        }
        return r;
    }

    if (mods.Ctrl) {
        FDoc.CtrlClick(hit);
    } else if (mods.Shift && FDoc.SelectedIdx() >= 0) {
        // Shift needs a selected block to extend from; without one the press is handled as a plain
        // click.
        FDoc.ShiftClick(hit);
    } else {
        // Pressing a block that is already in the multi-selection keeps that selection for the
        // drag begun below.
        if (!FDoc.InSelection(hit))
            FDoc.ClearSelection();
        FDoc.SetSelectedIdx(hit);
        FLastMouseX = x;
        // The undo step waits until the drag first moves something, so a
        // plain click keeps the redo history.
        FDoc.BeginDrag(hit, x);
    }
    r.Repaint = true;
    r.StatusChanged = true;
    return r;
}

EditorPointerResult TEditorPointer::Move(double x, double y, const EditorViewport &view)
{
    EditorPointerResult r;
    if (FPendingEmptyClick) {
        // Each axis is tested alone and the limit is included: a move of (6, 6) is still a click,
        // 7 px on one axis starts the marquee.
        if (std::abs(x - FPendingEmptyPos.x()) <= kClickSlopPx &&
            std::abs(y - FPendingEmptyPos.y()) <= kClickSlopPx)
            return r;
        FPendingEmptyClick = false;
        FMarqueeActive = true;
        // The marquee begins where the button went down, not where the movement passed the limit.
        // The code then falls through to the marquee branch, so this same move can already scroll.
        FMarqueeStart = FPendingEmptyPos;
        FMarqueeEnd = QPointF(x, y);
    }
    if (FMarqueeActive) {
        const EditorEdgeScroll s = ScrollAtEdge(x, view, r);
        FMarqueeEnd = QPointF(s.X, y);
        FLastMouseX = s.X;
        r.Repaint = true;
        return r;
    }
    if (FDoc.Dragging() && FDoc.SelectedIdx() >= 0) {
        const EditorEdgeScroll s = ScrollAtEdge(x, view, r);
        FLastMouseX = s.X;
        FDoc.DragTo(s.X);
        r.Repaint = true;
        r.StatusChanged = true;
    }
    return r;
}

EditorPointerResult TEditorPointer::Release(double x)
{
    EditorPointerResult r;
    if (FPendingEmptyClick) {
        FPendingEmptyClick = false;
        return setCursorAtX(x);
    }
    if (FMarqueeActive) {
        FMarqueeActive = false;
        ensureMeasured();
        // The corners outlast the active flag, so the rectangle is still valid here. Measuring
        // comes first because the selection compares pixel positions.
        FDoc.SelectInRect(MarqueeRect());
        r.Repaint = true;
        r.StatusChanged = true;
        return r;
    }
    if (FDoc.Dragging()) {
        FDoc.EndDrag();
        r.Repaint = true;
        r.StatusChanged = true;
    }
    return r;
}

EditorPointerResult TEditorPointer::DoubleClick()
{
    EditorPointerResult r;
    // The second press of the double click may have begun a drag, which must end before the edit
    // box opens.
    if (FDoc.Dragging())
        FDoc.EndDrag();
    if (FDoc.CanEditSelected())
        r.EditText = true;
    return r;
}

EditorPointerResult TEditorPointer::TimerTick(bool leftButtonHeld, const EditorViewport &view)
{
    EditorPointerResult r;
    if (Idle())
        return r;
    if (!leftButtonHeld)
        return Release(FLastMouseX);
    if (FDoc.Dragging()) {
        const EditorEdgeScroll s = ScrollAtEdge(FLastMouseX, view, r);
        // Away from the edges a tick changes nothing and asks for no repaint.
        if (s.Scrolled) {
            FLastMouseX = s.X;
            FDoc.DragTo(s.X);
            r.Repaint = true;
            r.StatusChanged = true;
        }
    } else if (FMarqueeActive) {
        const EditorEdgeScroll s = ScrollAtEdge(FLastMouseX, view, r);
        if (s.Scrolled) {
            FLastMouseX = s.X;
            FMarqueeEnd.setX(s.X);
            r.Repaint = true;
        }
    }
    return r;
}

bool TEditorPointer::MarqueeArrow(int direction, const EditorViewport &view, EditorPointerResult &result)
{
    if (!FMarqueeActive)
        return false;
    // The caller's result is overwritten only when a marquee is active; on false it stays
    // untouched.
    result = {};
    result.ScrollTo = true;
    if (direction < 0) {
        // The view stops at 0 while the marquee's end still moves the full 20 px: with the view at
        // 5 and the end at 100, they become 0 and 80.
        result.ViewportLeft = std::max(0.0, view.Left - kMarqueeArrowPx);
        FMarqueeEnd.setX(FMarqueeEnd.x() - kMarqueeArrowPx);
    } else {
        result.ViewportLeft = view.Left + kMarqueeArrowPx;
        FMarqueeEnd.setX(FMarqueeEnd.x() + kMarqueeArrowPx);
    }
    result.Repaint = true;
    return true;
}
