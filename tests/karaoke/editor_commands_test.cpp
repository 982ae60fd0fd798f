// The karaoke editor's document: selection rules, dragging with chord snap,
// arrow moves, insert/edit/delete, clipboard, case, undo/redo, the dirty
// flag and the line-break optimisation.

#include "karaoke/editor/editor_document.h"
#include "karaoke/editor/editor_status.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class FixedPitch : public EditorTextMeasure {
public:
    double blockTextWidth(const QString &text) const override { return 8.0 * text.size(); }
    double chordTextWidth(const QString &text) const override { return 9.0 * text.size(); }
};

class EditorDoc : public ::testing::Test {
protected:
    // Lyric marks and chords; a 300 s song (editable up to 301,000 ms).
    void load(const std::vector<TLyricMark> &marks, const std::vector<TLyricMark> &chords = {},
              quint32 seconds = 300)
    {
        doc.LoadData(marks, chords, seconds);
        doc.SetZoom(0.1); // 1 px = 10 ms
        doc.EnsureMeasured(measure);
    }
    int indexOf(const QString &text) const
    {
        for (int i = 0; i < doc.BlockCount(); ++i)
            if (doc.Block(i)->Text == text)
                return i;
        return -1;
    }
    quint32 posOf(const QString &text) const { return doc.Block(indexOf(text))->Pos; }
    std::vector<QString> texts() const
    {
        std::vector<QString> out;
        for (const TSylBlock &b : doc.Blocks())
            out.push_back(b.Text);
        return out;
    }
    std::vector<QString> selectedTexts() const
    {
        std::vector<QString> out;
        for (int i : doc.Selection())
            out.push_back(doc.Block(i)->Text);
        return out;
    }
    // Drags block `text` by `ms` (at zoom 0.1: ms / 10 px).
    void drag(const QString &text, double ms)
    {
        const int i = indexOf(text);
        const double x = doc.Block(i)->X + 1;
        if (!doc.InSelection(i))
            doc.ClearSelection();
        doc.SetSelectedIdx(i);
        doc.BeginDrag(i, x);
        doc.DragTo(x + ms * doc.Geometry().Zoom());
    }

    FixedPitch measure;
    TKaraokeEditorDoc doc;
};

TEST_F(EditorDoc, ChordSnapsToNearSyllableOnly)
{
    struct Case {
        const char *name;
        double target; // where the chord is dragged to, in ms
        quint32 want;
        int snapTo; // index of the syllable snapped to, -1 none
    };
    const std::vector<Case> cases = {
        {"40 ms before a syllable: takes its time", 11960, 12000, 2},
        {"60 ms away: stays on the 10 ms grid", 11940, 11940, -1},
        {"equally near two syllables: the earlier", 12040, 12000, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        load({{1000, "a"}, {12000, "b"}, {12080, "c"}}, {{5000, "Am"}});
        drag("Am", c.target - 5000);
        EXPECT_EQ(posOf("Am"), c.want);
        EXPECT_EQ(doc.SnapTargetIdx(), c.snapTo);
        doc.EndDrag();
        EXPECT_EQ(doc.SnapTargetIdx(), -1);
        EXPECT_EQ(doc.Block(doc.SelectedIdx())->Text, "Am");
    }
}

TEST_F(EditorDoc, DragLandsOnGridAndInsideTheSong)
{
    load({{1000, "a"}, {2000, "b"}}, {}, 10); // editable to 11,000 ms
    drag("a", 1234);
    EXPECT_EQ(posOf("a"), 2230u);
    doc.DragTo(-1e12); // far left of the timeline
    EXPECT_EQ(posOf("a"), 0u);
    doc.DragTo(1e12);
    EXPECT_EQ(posOf("a"), 11000u);
    doc.EndDrag();
    EXPECT_EQ(texts(), (std::vector<QString>{"b", "a"}));
    EXPECT_EQ(doc.SelectedIdx(), 1); // found again after the re-sort
}

TEST_F(EditorDoc, GroupDragMovesByThePressedBlocksOffset)
{
    load({{1000, "a"}, {1500, "b"}, {3000, "c"}});
    doc.CtrlClick(0);
    doc.CtrlClick(1);
    drag("b", 2005); // b to 3500 (snapped), a follows by the same 2,000
    doc.EndDrag();
    EXPECT_EQ(posOf("a"), 3000u);
    EXPECT_EQ(posOf("b"), 3500u);
    EXPECT_EQ(selectedTexts(), (std::vector<QString>{"a", "b"}));
    EXPECT_EQ(doc.SelectedIdx(), -1);
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(posOf("a"), 1000u);
    EXPECT_EQ(posOf("b"), 1500u);
}

TEST_F(EditorDoc, PlainClickRecordsNothingAndKeepsRedo)
{
    load({{1000, "a"}, {2000, "b"}});
    ASSERT_TRUE(doc.InsertSyllableAtCursor());
    ASSERT_TRUE(doc.Undo());
    ASSERT_TRUE(doc.CanRedo());
    doc.MarkSaved();
    drag("a", 0); // a press and a "move" that changes nothing
    doc.EndDrag();
    EXPECT_TRUE(doc.CanRedo());
    EXPECT_FALSE(doc.CanUndo());
    EXPECT_FALSE(doc.IsDirty());
    // The first move that changes a position records exactly one step.
    drag("a", 100);
    doc.DragTo(doc.Block(indexOf("a"))->X + 30);
    doc.EndDrag();
    EXPECT_EQ(doc.History().UndoCount(), 1);
    EXPECT_FALSE(doc.CanRedo());
    EXPECT_TRUE(doc.IsDirty());
}

TEST_F(EditorDoc, SelectionNeverMixesClasses)
{
    // Blocks in time order: s1, C1, s2, C2, s3.
    load({{1000, "s1"}, {3000, "s2"}, {5000, "s3"}}, {{2000, "C1"}, {4000, "C2"}});
    const int s1 = indexOf("s1"), s2 = indexOf("s2"), s3 = indexOf("s3");
    const int c1 = indexOf("C1"), c2 = indexOf("C2");

    doc.CtrlClick(s1);
    doc.CtrlClick(s2);
    doc.CtrlClick(c1); // a chord with syllables selected: selection unchanged
    EXPECT_EQ(selectedTexts(), (std::vector<QString>{"s1", "s2"}));
    EXPECT_EQ(doc.SelectedIdx(), c1);
    doc.CtrlClick(s1); // a selected syllable leaves the selection
    EXPECT_EQ(selectedTexts(), (std::vector<QString>{"s2"}));

    doc.ClearSelection();
    doc.SetSelectedIdx(c1);
    doc.ShiftClick(s3); // from a chord across syllables and chords: chords only
    EXPECT_EQ(selectedTexts(), (std::vector<QString>{"C1", "C2"}));
    EXPECT_EQ(doc.SelectedIdx(), s3);

    doc.ClearSelection();
    doc.SetSelectedIdx(-1);
    EXPECT_FALSE(doc.ShiftClick(s2)); // nothing selected: not a range

    // A marquee over a chord (first in time) and two syllables: the chord only.
    QRectF area(doc.Block(c1)->X - 1, 0, doc.Block(s3)->X - doc.Block(c1)->X, 400);
    doc.SelectInRect(area);
    EXPECT_EQ(selectedTexts(), (std::vector<QString>{"C1", "C2"}));

    // A chord decides: the selected block, else the selection's first block.
    doc.SetSelectedIdx(s2);
    doc.SelectAllOfKind();
    EXPECT_EQ(selectedTexts(), (std::vector<QString>{"C1", "C2"}));
    doc.ClearSelection();
    doc.SelectAllOfKind();
    EXPECT_EQ(selectedTexts(), (std::vector<QString>{"s1", "s2", "s3"}));
    doc.SetSelectedIdx(c2);
    doc.SelectAllOfKind();
    EXPECT_EQ(selectedTexts(), (std::vector<QString>{"C1", "C2"}));
}

TEST_F(EditorDoc, OutOfRangeIndexesDoNothing)
{
    load({{1000, "a"}});
    doc.SetSelectedIdx(7);
    EXPECT_EQ(doc.SelectedIdx(), -1);
    doc.CtrlClick(-3);
    doc.CtrlClick(1);
    EXPECT_TRUE(doc.Selection().empty());
    EXPECT_FALSE(doc.DeleteBlock(1));
    EXPECT_FALSE(doc.DeleteBlock(-1));
    EXPECT_FALSE(doc.DeleteSelected());
    EXPECT_EQ(doc.CopySelection(), 0);
    EXPECT_EQ(doc.PasteClipboard(), 0);
    EXPECT_EQ(doc.EditSelectedText("x"), TKaraokeEditorDoc::EditResult::NotEditable);
    EXPECT_EQ(doc.Block(5), nullptr);
    EXPECT_FALSE(doc.CanUndo());
    EXPECT_FALSE(doc.IsDirty());
}

TEST_F(EditorDoc, ArrowMoves)
{
    load({{5, "early"}, {1000, "a"}, {1000, "a"}, {2000, "b"}});
    doc.SetSelectedIdx(0);
    EXPECT_EQ(doc.ArrowMove(-1), TKaraokeEditorDoc::ArrowResult::ScrollView);
    EXPECT_FALSE(doc.CanUndo());

    // The second of two equal blocks moves past nothing but stays the one selected.
    doc.SetSelectedIdx(2);
    EXPECT_EQ(doc.ArrowMove(+1), TKaraokeEditorDoc::ArrowResult::Moved);
    EXPECT_EQ(doc.Block(doc.SelectedIdx())->Pos, 1010u);
    EXPECT_EQ(doc.Block(1)->Pos, 1000u);
    // Moving it back before its twin keeps it selected through the re-sort.
    EXPECT_EQ(doc.ArrowMove(-1), TKaraokeEditorDoc::ArrowResult::Moved);
    EXPECT_EQ(doc.ArrowMove(-1), TKaraokeEditorDoc::ArrowResult::Moved);
    EXPECT_EQ(doc.Block(doc.SelectedIdx())->Pos, 990u);
    EXPECT_EQ(doc.SelectedIdx(), 1);

    // Three selected, one at 5 ms: nothing moves, Undo is offered.
    doc.ClearSelection();
    doc.CtrlClick(0);
    doc.CtrlClick(1);
    doc.CtrlClick(3);
    const int before = doc.History().UndoCount();
    EXPECT_EQ(doc.ArrowMove(-1), TKaraokeEditorDoc::ArrowResult::Blocked);
    EXPECT_EQ(doc.History().UndoCount(), before + 1);
    EXPECT_EQ(posOf("early"), 5u);
    EXPECT_EQ(posOf("b"), 2000u);

    doc.SetLockMoving(true);
    doc.ClearSelection();
    doc.SetSelectedIdx(3);
    EXPECT_EQ(doc.ArrowMove(+1), TKaraokeEditorDoc::ArrowResult::Nothing);
    EXPECT_EQ(posOf("b"), 2000u);
}

TEST_F(EditorDoc, UndoKeepsFiftyStepsAndReselects)
{
    load({{1000, "a"}});
    for (int i = 0; i < 51; ++i) {
        doc.SetCurrentPos(static_cast<quint32>(2000 + i * 100));
        doc.InsertSyllableAtCursor();
    }
    EXPECT_EQ(doc.History().UndoCount(), 50);
    int undone = 0;
    while (doc.Undo())
        ++undone;
    EXPECT_EQ(undone, 50);
    EXPECT_FALSE(doc.CanUndo());
    // The first step was dropped: the first inserted block is still there.
    EXPECT_EQ(doc.BlockCount(), 2);
    EXPECT_EQ(doc.Block(1)->Pos, 2000u);
}

TEST_F(EditorDoc, UndoReselectsDuplicatesInArrayOrder)
{
    load({{1000, "la"}, {1000, "la"}, {2000, "x"}});
    doc.CtrlClick(1); // the second of two identical blocks
    doc.CtrlClick(2);
    doc.SetCurrentPos(500);
    ASSERT_TRUE(doc.InsertSyllableAtCursor()); // indexes shift by one
    EXPECT_EQ(selectedTexts(), (std::vector<QString>{"la", "x"}));
    EXPECT_EQ(doc.Selection(), (std::vector<int>{2, 3}));
    ASSERT_TRUE(doc.Undo());
    // Found again by time, kind and text: the first unselected match.
    EXPECT_EQ(doc.Selection(), (std::vector<int>{0, 2}));
    EXPECT_EQ(doc.SelectedIdx(), -1);
    ASSERT_TRUE(doc.Redo());
    EXPECT_EQ(doc.BlockCount(), 4);
}

TEST_F(EditorDoc, EditCleaning)
{
    load({{1000, "a"}}, {{2000, "C"}});
    struct Case {
        const char *name;
        QString block;
        QString answer;
        TKaraokeEditorDoc::EditResult result;
        QString stored;
    };
    using R = TKaraokeEditorDoc::EditResult;
    const std::vector<Case> cases = {
        {"leading percent signs go", "a", "%%hello", R::Changed, "hello"},
        {"a syllable cannot become a line break", "hello", "$", R::Refused, "hello"},
        {"nothing left is refused", "hello", "%%", R::Refused, "hello"},
        {"line feeds are dropped", "hello", "he\r\nllo", R::Changed, "hello"},
        {"a chord keeps 32 characters", "C", QString(40, u'x'), R::Changed, QString(32, u'x')},
        {"a chord cannot hold $", QString(32, u'x'), "A$", R::Refused, QString(32, u'x')},
        {"a syllable keeps 100 characters", "hello", QString(120, u'y'), R::Changed, QString(100, u'y')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        doc.SetSelectedIdx(indexOf(c.block));
        const int steps = doc.History().UndoCount();
        EXPECT_EQ(doc.EditSelectedText(c.answer), c.result);
        EXPECT_EQ(doc.History().UndoCount(), steps + 1);
        EXPECT_EQ(doc.Block(doc.SelectedIdx())->Text, c.stored);
    }
    doc.SetCurrentPos(3000);
    doc.InsertLineBreakAtCursor();
    EXPECT_FALSE(doc.CanEditSelected());
    EXPECT_EQ(doc.EditSelectedText("x"), R::NotEditable);
}

TEST_F(EditorDoc, InsertAtCursor)
{
    load({{1000, "a"}, {2000, "b"}}, {}, 10);
    doc.SetCurrentPos(2007);
    ASSERT_TRUE(doc.InsertChordAtCursor()); // the "Insert chord" command makes a chord
    EXPECT_EQ(doc.Block(doc.SelectedIdx())->Kind, bkChord);
    EXPECT_EQ(doc.Block(doc.SelectedIdx())->Text, "C");
    EXPECT_EQ(doc.Block(doc.SelectedIdx())->Pos, 2000u);
    EXPECT_EQ(doc.SelectedIdx(), 2); // after the block at the same time
    doc.SetCurrentPos(99999);        // past the song: at its editable end
    ASSERT_TRUE(doc.InsertLineBreakAtCursor());
    EXPECT_EQ(doc.Block(doc.SelectedIdx())->Pos, 11000u);
    EXPECT_EQ(doc.Block(doc.SelectedIdx())->Text, "$");
    EXPECT_EQ(doc.Block(doc.SelectedIdx())->LineGroup, 0);
}

TEST_F(EditorDoc, DeletePassesSelectionOn)
{
    load({{1000, "a"}, {2000, "b"}, {3000, "c"}});
    doc.SetSelectedIdx(1);
    ASSERT_TRUE(doc.DeleteSelected());
    EXPECT_EQ(doc.Block(doc.SelectedIdx())->Text, "c");
    ASSERT_TRUE(doc.DeleteSelected());
    EXPECT_EQ(doc.Block(doc.SelectedIdx())->Text, "a"); // the last block
    ASSERT_TRUE(doc.DeleteSelected());
    EXPECT_EQ(doc.SelectedIdx(), -1);
    EXPECT_EQ(doc.BlockCount(), 0);

    load({{1000, "a"}, {2000, "b"}, {3000, "c"}, {4000, "d"}});
    doc.CtrlClick(3);
    doc.CtrlClick(1);
    ASSERT_TRUE(doc.DeleteSelected());
    EXPECT_EQ(texts(), (std::vector<QString>{"a", "c"}));
    EXPECT_TRUE(doc.Selection().empty());
}

TEST_F(EditorDoc, CopyAndPasteAtTheCursor)
{
    load({{1000, "x"}, {1500, "y"}, {2200, "z"}, {3000, "w"}}, {}, 61);
    doc.CtrlClick(0);
    doc.CtrlClick(2);
    doc.CtrlClick(1);
    EXPECT_EQ(doc.CopySelection(), 3);
    doc.CtrlClick(3); // a selection before the paste follows its blocks
    doc.SetCurrentPos(60000);
    EXPECT_EQ(doc.PasteClipboard(), 3);
    std::vector<quint32> pasted;
    for (const TSylBlock &b : doc.Blocks())
        if (b.Pos >= 60000)
            pasted.push_back(b.Pos);
    // 60,000, 60,500, 61,200 - but never after the editable end (62,000 ms).
    EXPECT_EQ(pasted, (std::vector<quint32>{60000, 60500, 61200}));
    EXPECT_EQ(selectedTexts(), (std::vector<QString>{"x", "z", "y", "w"}));
    doc.SetCurrentPos(61500);
    doc.PasteClipboard();
    EXPECT_EQ(doc.Blocks().back().Pos, 62000u);
}

TEST_F(EditorDoc, CaseChangeTouchesAsciiLettersOfSyllablesOnly)
{
    load({{1000, "perché "}, {2000, "\nLa"}}, {{1000, "am"}});
    ASSERT_TRUE(doc.ConvertCase(true));
    EXPECT_EQ(texts(), (std::vector<QString>{"PERCHé ", "am", "$", "LA"}));
    doc.SetSelectedIdx(indexOf("LA"));
    ASSERT_TRUE(doc.ConvertCase(false));
    EXPECT_EQ(texts(), (std::vector<QString>{"PERCHé ", "am", "$", "la"}));
}

TEST_F(EditorDoc, OptimizeLineBreaks)
{
    // Three breaks in a row, a chord between the second and the third.
    load({{10000, "a"}, {11000, "\n"}, {11500, "\n"}, {12500, "\n"}, {14000, "b"}}, {{12000, "G"}});
    ASSERT_TRUE(doc.OptimizeLineBreaks());
    EXPECT_EQ(texts(), (std::vector<QString>{"a", "G", "$", "b"}));
    EXPECT_EQ(posOf("$"), 13000u); // three quarters of 10,000..14,000
    EXPECT_EQ(doc.Block(indexOf("b"))->LineGroup, 1);
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.BlockCount(), 6);
}

TEST_F(EditorDoc, OptimizeOnlyTheSelectedRange)
{
    load({{1000, "a"}, {2000, "\n"}, {3000, "b"}, {4000, "\n"}, {4100, "\n"}, {5000, "c"}});
    doc.CtrlClick(0);
    doc.CtrlClick(2);
    ASSERT_TRUE(doc.OptimizeLineBreaks());
    EXPECT_EQ(posOf("b"), 3000u);
    EXPECT_EQ(doc.Block(1)->Pos, 2500u); // inside the range
    EXPECT_EQ(doc.BlockCount(), 6);      // the pair after the range stays
}

TEST_F(EditorDoc, DirtyFlag)
{
    load({{1000, "a"}});
    EXPECT_FALSE(doc.IsDirty());
    doc.SetZoom(0.3);
    doc.SetSelectedIdx(0);
    doc.CtrlClick(0);
    doc.CopySelection();
    doc.SetCurrentPos(5000);
    EXPECT_FALSE(doc.IsDirty()); // zoom, selection, copy and cursor change nothing
    doc.InsertSyllableAtCursor();
    EXPECT_TRUE(doc.IsDirty());
    doc.MarkSaved();
    EXPECT_FALSE(doc.IsDirty());
    doc.Undo();
    EXPECT_TRUE(doc.IsDirty());
    load({{1000, "a"}});
    EXPECT_FALSE(doc.IsDirty());
    EXPECT_FALSE(doc.CanUndo());
}

TEST_F(EditorDoc, StatusAndMenu)
{
    load({{83456, "ciao"}, {90000, "\n"}});
    EXPECT_EQ(EditorStatusText(doc), "Blocks: 2  |  Cursor: 0:00.000");
    doc.SetSelectedIdx(0);
    EXPECT_EQ(EditorStatusText(doc), "Block 1/2  |  1:23.456  |  \"ciao\"");
    doc.SetSelectedIdx(1);
    EXPECT_EQ(EditorStatusText(doc), "Block 2/2  |  1:30.000  |  LINE BREAK");
    TEditorMenuState m = EditorMenuState(doc);
    EXPECT_TRUE(m.Edit);
    EXPECT_TRUE(m.Delete);
    EXPECT_FALSE(m.Paste);
    doc.CtrlClick(0);
    doc.CtrlClick(1);
    EXPECT_EQ(EditorStatusText(doc), "Selected: 2 blocks  |  Cursor: 0:00.000");
    m = EditorMenuState(doc);
    EXPECT_FALSE(m.Edit);
    EXPECT_TRUE(m.Copy);
    EXPECT_EQ(EditorCopiedText(doc.CopySelection()), "Copied 2 blocks");
    EXPECT_TRUE(EditorMenuState(doc).Paste);
    EXPECT_EQ(EditorPastedText(2, 60000), "Pasted 2 blocks at 1:00.000");
}

TEST_F(EditorDoc, PreviewPicksNearestBlock)
{
    load({{1000, "a"}, {2000, "\n"}, {3000, "b"}}, {{1990, "C"}});
    EXPECT_EQ(doc.SelectNearestForPreview(1995, false), indexOf("$"));
    EXPECT_EQ(doc.CurrentPos(), 2000u);
    EXPECT_EQ(doc.SelectNearestForPreview(2000, true), indexOf("a")); // tie: the first
    EXPECT_EQ(doc.CurrentPos(), 1000u);
}

} // namespace
