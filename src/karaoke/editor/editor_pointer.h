#pragma once
// The karaoke editor's pointer on the timeline: presses, moves and releases
// turned into selection, block drags, the rubber-band (marquee) selection and
// cursor moves on a document. One state at a time: idle; a pending click on
// empty space (a marquee after more than 6 px of movement, a cursor move and
// seek on release); a marquee; a block drag. The window feeds it mouse
// events in timeline coordinates together with the viewport, and acts on the
// returned EditorPointerResult (scroll, seek the song, open the context menu,
// open the edit box, repaint).
//
// Thread: UI thread.

#include "karaoke/editor/editor_document.h"

#include <QPointF>
#include <QRectF>

enum class EditorButton { Left, Right, Other };

struct EditorModifiers {
    bool Ctrl = false;
    bool Shift = false;
};

// The visible part of the timeline.
struct EditorViewport {
    double Left = 0;  // viewport left in timeline x
    double Width = 0; // scroll box width
};

struct EditorPointerResult {
    bool Repaint = false;
    bool StatusChanged = false;
    bool ScrollTo = false; // move the viewport left to ViewportLeft
    double ViewportLeft = 0;
    bool Seek = false; // seek the song to SeekMs (with re-sync)
    quint32 SeekMs = 0;
    bool OpenContextMenu = false;
    bool EditText = false; // run the edit box for the selected block
};

class TEditorPointer {
public:
    explicit TEditorPointer(TKaraokeEditorDoc &doc) : FDoc(doc) {}

    // With a measure the pointer measures the blocks itself before it hit-tests
    // them (an edit may come between the last paint and the next press). The
    // measure must outlive the pointer; nullptr leaves measuring to the paint.
    void SetMeasure(const EditorTextMeasure *measure) { FMeasure = measure; }

    // mainChannelState: the player channel's state (3 = paused); a right
    // press on empty space while paused moves the cursor there.
    EditorPointerResult Press(EditorButton button, double x, double y, EditorModifiers mods,
                              int mainChannelState, const EditorViewport &view);
    EditorPointerResult Move(double x, double y, const EditorViewport &view);
    EditorPointerResult Release(double x);
    EditorPointerResult DoubleClick();
    // The 100 ms timer: ends any state when the left button is no longer
    // held (as a release at the last x), else keeps a drag or marquee moving
    // while the pointer rests near an edge.
    EditorPointerResult TimerTick(bool leftButtonHeld, const EditorViewport &view);
    // Left / Right while a marquee is active: the view and the marquee's end
    // move 20 px. False when no marquee is active (the key is not for us).
    bool MarqueeArrow(int direction, const EditorViewport &view, EditorPointerResult &result);

    bool Idle() const { return !FPendingEmptyClick && !FMarqueeActive && !FDoc.Dragging(); }
    bool MarqueeActive() const { return FMarqueeActive; }
    // The marquee's rectangle (normalised), for painting.
    QRectF MarqueeRect() const;
    double LastMouseX() const { return FLastMouseX; }

    // Drop every pointer state (the document was reloaded).
    void Reset();

private:
    EditorPointerResult setCursorAtX(double x);

    void ensureMeasured();

    TKaraokeEditorDoc &FDoc;
    const EditorTextMeasure *FMeasure = nullptr;
    bool FPendingEmptyClick = false;
    QPointF FPendingEmptyPos;
    bool FMarqueeActive = false;
    QPointF FMarqueeStart;
    QPointF FMarqueeEnd;
    double FLastMouseX = 0;
};
