// The karaoke editor's pointer state machine and key map: clicks, marquee,
// drags, the release check of the timer, and which key gives which command.

#include "karaoke/editor/editor_keymap.h"
#include "karaoke/editor/editor_pointer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Gives widths that depend on text length alone, so block rectangles come out the same whatever
// fonts the machine has: the syllable "new" has 24 px of text, the chord "Am" 18 px.
class FixedPitch : public EditorTextMeasure {
public:
    double blockTextWidth(const QString &text) const override { return 8.0 * text.size(); }
    double chordTextWidth(const QString &text) const override { return 9.0 * text.size(); }
};

// Each test starts with four blocks in time order: a, b, the chord Am, c. The pointer works on
// doc, so tests drive pointer and then read the outcome from both its result and the document.
class EditorPointer : public ::testing::Test {
protected:
    void SetUp() override
    {
        doc.LoadData(std::vector<TLyricMark>{{1000, "a"}, {2000, "b"}, {3000, "c"}},
                     std::vector<TLyricMark>{{2500, "Am"}}, 60);
        // At 0.1 px per ms, with time 0 at x = 40, a block at 1000 ms starts at x = 140. The
        // expected times in the tests below follow from this scale.
        doc.SetZoom(0.1);
        // Block rectangles need text widths, so this must come before a test calls centre().
        doc.EnsureMeasured(measure);
    }
    // Index i must name an existing block, because the result of Block(i) is dereferenced
    // unchecked. Call it again after a block has moved.
    QPointF centre(int i) const { return TEditorGeometry::BlockRect(*doc.Block(i)).center(); }
    const double laneY = kEditorRulerHeight + kEditorChordLaneH + 10;

    FixedPitch measure;
    TKaraokeEditorDoc doc;
    // Declared after doc because its initializer uses doc, and members are initialised in
    // declaration order.
    TEditorPointer pointer{doc};
    EditorViewport view{0, 1000};
};

TEST_F(EditorPointer, ClickOnEmptySpaceSeeks)
{
    doc.SetSelectedIdx(0);
    EditorPointerResult r = pointer.Press(EditorButton::Left, 700, laneY, {}, 1, view);
    EXPECT_EQ(doc.SelectedIdx(), -1);
    // A press alone must not seek, since it may still grow into a marquee.
    EXPECT_FALSE(r.Seek);
    r = pointer.Move(704, laneY + 3, view); // within 6 px: still a click
    EXPECT_FALSE(pointer.MarqueeActive());
    r = pointer.Release(704);
    EXPECT_TRUE(r.Seek);
    // The release position counts, not the press: (704 - 40) / 0.1 = 6640 ms, where x = 700 would
    // give 6600.
    EXPECT_EQ(r.SeekMs, 6640u);
    EXPECT_EQ(doc.CurrentPos(), 6640u);
    EXPECT_TRUE(pointer.Idle());
}

TEST_F(EditorPointer, ClickThenMoveDrawsMarqueeSelectingOneClass)
{
    const QPointF am = centre(doc.BlockCount() - 2); // chord Am sits before c
    ASSERT_EQ(doc.Block(doc.BlockCount() - 2)->Kind, bkChord);
    // From left of the chord across it and the syllable c.
    pointer.Press(EditorButton::Left, am.x() - 5, kEditorRulerHeight - 2, {}, 1, view);
    // The rectangle now spans Am, starting at x = 290, and c, starting at x = 340. Only the chord
    // ends up selected, because one marquee never mixes chords and syllables here.
    pointer.Move(am.x() + 60, laneY + 20, view);
    EXPECT_TRUE(pointer.MarqueeActive());
    const EditorPointerResult r = pointer.Release(am.x() + 60);
    EXPECT_FALSE(r.Seek);
    ASSERT_EQ(doc.Selection().size(), 1u);
    EXPECT_EQ(doc.Block(doc.Selection()[0])->Text, "Am");
}

TEST_F(EditorPointer, PlainPressOnBlockDragsAndRecordsOnlyOnMove)
{
    const QPointF a = centre(0);
    pointer.Press(EditorButton::Left, a.x(), a.y(), {}, 1, view);
    EXPECT_EQ(doc.SelectedIdx(), 0);
    EXPECT_TRUE(doc.Dragging());
    pointer.Release(a.x());
    // A press and release without movement leaves no undo step, so merely selecting a block does
    // not fill the history.
    EXPECT_FALSE(doc.CanUndo());

    pointer.Press(EditorButton::Left, a.x(), a.y(), {}, 1, view);
    pointer.Move(a.x() + 23.7, a.y(), view); // 237 ms
    pointer.Release(a.x() + 23.7);
    // 1000 + 237 = 1237 ms goes down to 1230; rounding to the nearest step would give 1240.
    EXPECT_EQ(doc.Block(0)->Pos, 1230u); // on the 10 ms grid
    EXPECT_EQ(doc.History().UndoCount(), 1);

    doc.SetLockMoving(true);
    // Block a has moved, so its centre is computed afresh; the old a.x() belongs to its former
    // place. With moving locked, the press still selects but starts no drag.
    pointer.Press(EditorButton::Left, centre(0).x(), a.y(), {}, 1, view);
    EXPECT_FALSE(doc.Dragging());
    EXPECT_EQ(doc.SelectedIdx(), 0);
}

// Covers a release that never reaches the pointer as an event: the tick is told whether the button
// is still down and finishes the drag itself when it is not.
TEST_F(EditorPointer, TimerEndsADragWhenTheButtonIsUp)
{
    const QPointF b = centre(1);
    pointer.Press(EditorButton::Left, b.x(), b.y(), {}, 1, view);
    pointer.Move(b.x() + 10, b.y(), view);
    EditorPointerResult r = pointer.TimerTick(true, view);
    EXPECT_TRUE(doc.Dragging());
    r = pointer.TimerTick(false, view);
    EXPECT_FALSE(doc.Dragging());
    EXPECT_TRUE(pointer.Idle());
    // The 10 px moved before the tick are kept: 2000 + 10 / 0.1 = 2100 ms.
    EXPECT_EQ(doc.Block(doc.SelectedIdx())->Pos, 2100u);
}

TEST_F(EditorPointer, DragNearTheRightEdgeScrolls)
{
    const QPointF a = centre(0);
    pointer.Press(EditorButton::Left, a.x(), a.y(), {}, 1, view);
    EditorPointerResult r = pointer.Move(990, a.y(), view);
    EXPECT_TRUE(r.ScrollTo);
    EXPECT_DOUBLE_EQ(r.ViewportLeft, 15);
    // The pointer only reports the viewport it wants; the caller has to apply it before the next
    // tick, or scrolling would start again from the old left edge.
    view.Left = r.ViewportLeft;
    r = pointer.TimerTick(true, view); // resting near the edge keeps going
    EXPECT_TRUE(r.ScrollTo);
    EXPECT_DOUBLE_EQ(r.ViewportLeft, 30);
    // The mouse position is in content coordinates, so it advances with the view while the hand
    // rests: 990 + 15 + 15 = 1020.
    EXPECT_DOUBLE_EQ(pointer.LastMouseX(), 1020);
}

TEST_F(EditorPointer, RightPressAndDoubleClick)
{
    doc.CtrlClick(0);
    doc.CtrlClick(1);
    // On a selected block: the selection stays, the menu opens.
    EditorPointerResult r = pointer.Press(EditorButton::Right, centre(1).x(), centre(1).y(), {}, 1, view);
    EXPECT_TRUE(r.OpenContextMenu);
    EXPECT_EQ(doc.Selection().size(), 2u);
    EXPECT_EQ(doc.SelectedIdx(), 1);
    // On empty space while paused: selection cleared, the cursor moves there.
    r = pointer.Press(EditorButton::Right, 500, laneY, {}, 3, view);
    EXPECT_TRUE(doc.Selection().empty());
    EXPECT_TRUE(r.Seek);
    // (500 - 40) / 0.1 = 4600 ms.
    EXPECT_EQ(r.SeekMs, 4600u);
    // Playing: no seek.
    r = pointer.Press(EditorButton::Right, 600, laneY, {}, 1, view);
    EXPECT_FALSE(r.Seek);

    doc.SetSelectedIdx(2);
    EXPECT_TRUE(pointer.DoubleClick().EditText);
}

TEST_F(EditorPointer, CtrlPressOnEmptyStartsMarqueeAndArrowsMoveIt)
{
    // With Ctrl held the marquee is active from the press on, without the 6 px of movement a plain
    // press needs.
    pointer.Press(EditorButton::Left, 300, laneY, {true, false}, 1, view);
    EXPECT_TRUE(pointer.MarqueeActive());
    EditorPointerResult r;
    EXPECT_TRUE(pointer.MarqueeArrow(+1, view, r));
    EXPECT_DOUBLE_EQ(r.ViewportLeft, 20);
    // The free edge moves along with the view, so a 20 px scroll widens the empty rectangle to 20
    // px.
    EXPECT_DOUBLE_EQ(pointer.MarqueeRect().width(), 20);
    pointer.Release(320);
    EditorPointerResult none;
    // Once the release has ended the marquee, the arrow is refused, which leaves the key free for
    // other uses.
    EXPECT_FALSE(pointer.MarqueeArrow(+1, view, none));
}

TEST_F(EditorPointer, MeasuresBeforeHitTestingAfterAnEdit)
{
    // The pointer needs its own access to the measure here, because SetUp measured only the blocks
    // that existed then.
    pointer.SetMeasure(&measure);
    doc.SetCurrentPos(7000);
    ASSERT_TRUE(doc.InsertSyllableAtCursor()); // not measured until the next paint
    // 40 + 700 + 5 = 745, just inside the new block's left edge. The hit succeeds only if the
    // block has a width by then.
    const double x = doc.Geometry().TimeToX(7000) + 5;
    pointer.Press(EditorButton::Left, x, laneY, {}, 1, view);
    ASSERT_GE(doc.SelectedIdx(), 0);
    EXPECT_EQ(doc.Block(doc.SelectedIdx())->Text, "new");
    EXPECT_TRUE(doc.Dragging());
}

TEST(EditorKeyMap, Commands)
{
    using C = TEditorCommand;
    // One key press with its context and the command it must give. The text is what the key would
    // type, which for Ctrl combinations is a control character such as "\x1a" for Ctrl+Z.
    struct Case {
        const char *name;
        int key;
        Qt::KeyboardModifiers mods;
        QString text;
        TEditorKeyContext context;
        C want;
    };
    const TEditorKeyContext plain{};
    TEditorKeyContext typing;
    typing.TextInputFocused = true;
    TEditorKeyContext marquee;
    marquee.MarqueeActive = true;
    TEditorKeyContext armed;
    armed.TapArmed = true;
    TEditorKeyContext withBlocks;
    withBlocks.HasBlocks = true;
    withBlocks.HasSelectedBlock = true;
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    // Rows come in contrasting groups: the same key under another context or modifier must change
    // its command, as Space does in the memo and F does with Ctrl.
    const std::vector<Case> cases = {
        {"space plays", Qt::Key_Space, none, " ", plain, C::PlayPause},
        {"plus zooms in", Qt::Key_Plus, Qt::ShiftModifier, "+", plain, C::ZoomIn},
        {"minus zooms out", Qt::Key_Minus, none, "-", plain, C::ZoomOut},
        {"f seeks forward", Qt::Key_F, none, "f", plain, C::SeekForward},
        {"R seeks back", Qt::Key_R, Qt::ShiftModifier, "R", plain, C::SeekBack},
        {"o restarts play", Qt::Key_O, none, "o", plain, C::PlayPauseRestart},
        {"t resets the tempo", Qt::Key_T, none, "t", plain, C::ResetTempo},
        {"Esc stops", Qt::Key_Escape, none, "\x1b", plain, C::Stop},
        {"Esc stops while typing", Qt::Key_Escape, none, "\x1b", typing, C::Stop},
        {"space is typed in the memo", Qt::Key_Space, none, " ", typing, C::None},
        {"plus is typed in the memo", Qt::Key_Plus, none, "+", typing, C::None},
        {"t is typed in the memo", Qt::Key_T, none, "t", typing, C::None},
        {"arrows move the caret in the memo", Qt::Key_Left, none, "", typing, C::None},
        {"Ctrl+Z undoes", Qt::Key_Z, ctrl, "\x1a", plain, C::Undo},
        {"Ctrl+Y redoes", Qt::Key_Y, ctrl, "\x19", plain, C::Redo},
        {"Ctrl+A selects all of a kind", Qt::Key_A, ctrl, "\x01", plain, C::SelectAllOfKind},
        {"Ctrl+C copies", Qt::Key_C, ctrl, "\x03", plain, C::Copy},
        {"Ctrl+V pastes", Qt::Key_V, ctrl, "\x16", plain, C::Paste},
        {"Ctrl+F is no seek", Qt::Key_F, ctrl, "\x06", plain, C::None},
        {"a plain z does nothing", Qt::Key_Z, none, "z", plain, C::None},
        {"Delete", Qt::Key_Delete, none, "\x7f", plain, C::Delete},
        {"Left moves", Qt::Key_Left, none, "", plain, C::MoveLeft},
        {"Right moves", Qt::Key_Right, none, "", plain, C::MoveRight},
        {"marquee: Left scrolls it", Qt::Key_Left, none, "", marquee, C::MarqueeLeft},
        {"marquee: only the arrows", Qt::Key_Space, none, " ", marquee, C::None},
        {"Page Up held", Qt::Key_PageUp, none, "", plain, C::TempoUpHold},
        {"Page Down held", Qt::Key_PageDown, none, "", plain, C::TempoDownHold},
        {"Pause", Qt::Key_Pause, none, "", plain, C::PlayPause},
        {"End without blocks", Qt::Key_End, none, "", plain, C::None},
        {"End with blocks", Qt::Key_End, none, "", withBlocks, C::ViewEnd},
        {"Home", Qt::Key_Home, none, "", plain, C::ViewHome},
        {"F2 without a selected block", Qt::Key_F2, none, "", plain, C::None},
        {"F2 edits", Qt::Key_F2, none, "", withBlocks, C::EditText},
        {"Enter records a tap", Qt::Key_Return, none, "\r", armed, C::TapRecord},
        {"keypad Enter too", Qt::Key_Enter, Qt::KeypadModifier, "\r", armed, C::TapRecord},
        {"Enter without recording", Qt::Key_Return, none, "\r", plain, C::None},
        {"Backspace takes a tap back", Qt::Key_Backspace, none, "\b", armed, C::TapUndo},
    };
    for (const Case &c : cases) {
        // Names the failing row, since all rows share one expectation.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EditorKeyCommand(c.key, c.mods, c.text, c.context), c.want);
    }
}

TEST(EditorKeyMap, CharacterShortcutsAreFlagged)
{
    for (const TEditorKeyBinding &b : EditorKeyMap()) {
        // Key 0 marks a binding matched by its character. Such a binding must be skipped in a text
        // input, or typing that letter would run a command.
        if (b.Key == 0) {
            EXPECT_TRUE(b.SkipInTextInput) << QString(b.Char).toStdString();
        }
        // These two must keep working while the user types, so they may not carry the flag.
        if (b.Command == TEditorCommand::Stop || b.Command == TEditorCommand::TempoUpHold) {
            EXPECT_FALSE(b.SkipInTextInput);
        }
    }
}

} // namespace
