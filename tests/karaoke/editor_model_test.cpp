// The karaoke editor's block model and timeline geometry: marks to blocks and
// back, ordering, the editable length, zoom, snap, lanes and viewport rules.

#include "karaoke/editor/editor_geometry.h"
#include "karaoke/editor/editor_model.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

// Runs the editor's block functions and timeline arithmetic on small literal inputs, without an
// editor document. Lyric and chord marks become blocks, which are sorted, numbered by line and
// turned back into marks. The geometry tests let MeasureBlocks fill in the widths and lanes that
// the later checks read. This fixed-pitch measure makes each width a plain product of the text
// length, so expected pixels do not depend on a font.
class FixedPitch : public EditorTextMeasure {
public:
    double blockTextWidth(const QString &text) const override { return 8.0 * text.size(); }
    double chordTextWidth(const QString &text) const override { return 9.0 * text.size(); }
};

// Holds just the fields that marks decide. Widths, lanes and line groups come from later steps and
// are checked separately.
struct Expect {
    quint32 pos;
    TBlockKind kind;
    QString text;
};

void ExpectBlocks(const TEditorBlocks &blocks, const std::vector<Expect> &want)
{
    // A wrong count leaves this helper here, so the loop cannot index past the shorter list. It
    // leaves the helper alone: the calling test carries on.
    ASSERT_EQ(blocks.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(blocks[i].Pos, want[i].pos);
        EXPECT_EQ(blocks[i].Kind, want[i].kind);
        EXPECT_EQ(blocks[i].Text, want[i].text);
    }
}

TEST(EditorModel, MarksToBlocksCases)
{
    struct Case {
        const char *name;
        std::vector<TLyricMark> marks;
        std::vector<Expect> want;
    };
    // In the first case the zero time of "a" is valid because no real time precedes it. The zero
    // of "c" comes after 500 and ends the list, so "d" is lost too, although its own time is good.
    const std::vector<Case> cases = {
        {"a zero time after real times ends the list",
         {{0, "a"}, {500, "b"}, {0, "c"}, {900, "d"}},
         {{0, bkSyllable, "a"}, {500, bkSyllable, "b"}}},
        {"CR LF before a syllable: one break, then the syllable",
         {{2000, "\r\nLa"}},
         {{2000, bkNewLine, "$"}, {2000, bkSyllable, "La"}}},
        {"LF before a word", {{10, "\nword "}}, {{10, bkNewLine, "$"}, {10, bkSyllable, "word "}}},
        {"a syllable ending with CR", {{10, "La\r"}}, {{10, bkSyllable, "La"}, {10, bkNewLine, "$"}}},
        {"two lone CRs make two breaks", {{10, "\r\r"}}, {{10, bkNewLine, "$"}, {10, bkNewLine, "$"}}},
        {"LF CR is two breaks", {{10, "\n\r"}}, {{10, bkNewLine, "$"}, {10, bkNewLine, "$"}}},
        {"an empty text makes no block", {{10, ""}, {20, "x"}}, {{20, bkSyllable, "x"}}},
        {"blanks are kept", {{10, " a "}}, {{10, bkSyllable, " a "}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TEditorBlocks blocks;
        MarksToBlocks(c.marks, blocks);
        ExpectBlocks(blocks, c.want);
    }
}

TEST(EditorModel, ChordsTrimmedAndEmptySkipped)
{
    TEditorBlocks blocks;
    // The middle chord is blank, so trimming leaves nothing and it makes no block. Syllables
    // differ: their blanks are kept, as they separate words.
    const std::vector<TLyricMark> chords = {{100, " Am "}, {200, "  "}, {300, "G7"}};
    AppendChordBlocks(chords, blocks);
    ExpectBlocks(blocks, {{100, bkChord, "Am"}, {300, bkChord, "G7"}});
    EXPECT_FLOAT_EQ(blocks[0].H, kEditorChordLaneH - 6);
}

TEST(EditorModel, StableSortAndLineGroups)
{
    // Three blocks share 500 ms, so their order after sorting can come only from their order here.
    // The break is made with an empty text and still reads "$" below.
    TEditorBlocks blocks = {MakeEditorBlock(500, bkSyllable, "b"), MakeEditorBlock(100, bkSyllable, "a"),
                            MakeEditorBlock(500, bkNewLine, ""), MakeEditorBlock(500, bkChord, "C"),
                            MakeEditorBlock(900, bkSyllable, "c")};
    SortBlocks(blocks);
    AssignLineGroups(blocks);
    ExpectBlocks(blocks, {{100, bkSyllable, "a"},
                          {500, bkSyllable, "b"},
                          {500, bkNewLine, "$"},
                          {500, bkChord, "C"},
                          {900, bkSyllable, "c"}});
    // A break belongs to the line it ends.
    const std::vector<int> groups = {0, 0, 0, 1, 1};
    // The break at index 2 still has group 0. The chord after it, at the same 500 ms, is already
    // in group 1, so the numbering depends on a stable sort having run first.
    for (size_t i = 0; i < groups.size(); ++i)
        EXPECT_EQ(blocks[i].LineGroup, groups[i]) << i;
}

TEST(EditorModel, LengthTimeAndClamp)
{
    // One second is added to the whole seconds: (185 + 1) * 1000 = 186,000, which leaves room for
    // the fraction that was cut off.
    EXPECT_EQ(EditorLengthMs(185), 186000u); // a song of 185.4 s
    EXPECT_EQ(EditorLengthMs(0), 1000u);
    EXPECT_EQ(EditorLengthMs(0xFFFFFFFFu), 0xFFFFFFFFu); // never wraps
    EXPECT_EQ(ClampEditorTime(-5, 1000), 0u);
    EXPECT_EQ(ClampEditorTime(5000, 1000), 1000u);
    // The low 32 bits of this value are all zero, so narrowing it before the comparison would give
    // 0 instead of the upper limit.
    EXPECT_EQ(ClampEditorTime(Q_INT64_C(1) << 40, 1000), 1000u);
    EXPECT_EQ(FormatEditorTime(83456), "1:23.456");
    EXPECT_EQ(FormatEditorTime(0), "0:00.000");
    // Minutes run on past 59; there is no hour field.
    EXPECT_EQ(FormatEditorTime(3600000), "60:00.000");
}

TEST(EditorModel, BlocksBackToMarks)
{
    TEditorBlocks blocks;
    MarksToBlocks(std::vector<TLyricMark>{{100, "Ciao "}, {600, "\nbel"}, {5000, "la"}}, blocks);
    AppendChordBlocks(std::vector<TLyricMark>{{100, "C"}, {4000, "G"}}, blocks);
    SortBlocks(blocks);
    std::vector<TLyricMark> lyrics;
    std::vector<TLyricMark> chords;
    // The last argument is the end limit: "la" at 5000 lies past 4500 and is dropped, while "G" at
    // 4000 stays. The trip is not exact either, as "\nbel" returns as two marks at 600 ms.
    BlocksToMarks(blocks, lyrics, chords, 4500);
    const std::vector<TLyricMark> wantLyrics = {{100, "Ciao "}, {600, "\n"}, {600, "bel"}};
    const std::vector<TLyricMark> wantChords = {{100, "C"}, {4000, "G"}};
    EXPECT_EQ(lyrics, wantLyrics);
    EXPECT_EQ(chords, wantChords);
}

TEST(EditorGeometry, ZoomClampsAndLabel)
{
    TEditorGeometry g;
    EXPECT_DOUBLE_EQ(g.Zoom(), 0.15);
    // The label is relative to the largest zoom: 0.15 / 0.5 = 30%.
    EXPECT_EQ(g.ZoomLabel(), "30%");
    g.SetZoom(0.4);
    // The result tells whether the zoom changed. This step is clamped to 0.5 but still moves from
    // 0.4; the same step from 0.5 changes nothing and returns false.
    EXPECT_TRUE(g.SetZoom(g.Zoom() * TEditorGeometry::kZoomStep));
    EXPECT_DOUBLE_EQ(g.Zoom(), 0.5);
    EXPECT_FALSE(g.SetZoom(g.Zoom() * TEditorGeometry::kZoomStep));
    EXPECT_DOUBLE_EQ(g.Zoom(), 0.5);
    EXPECT_EQ(g.ZoomLabel(), "100%");
    EXPECT_EQ(g.ZoomTrackValue(), 100);
    g.SetZoom(0.0001);
    EXPECT_DOUBLE_EQ(g.Zoom(), 0.005);
    EXPECT_EQ(g.ZoomLabel(), "1%");
    // NaN fails every ordered comparison, so it needs its own handling; the previous zoom stays.
    g.SetZoom(std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ(g.Zoom(), 0.005);
    g.SetZoom(0.1);
    EXPECT_DOUBLE_EQ(g.WheelZoom(120), 0.1 * 1.15);
    // Still based on 0.1: WheelZoom returns the new value without applying it.
    EXPECT_DOUBLE_EQ(g.WheelZoom(-120), 0.1 / 1.15);
}

TEST(EditorGeometry, TimeAndX)
{
    TEditorGeometry g;
    g.SetZoom(0.1);
    // The 40 px left margin plus 1000 ms * 0.1 px.
    EXPECT_DOUBLE_EQ(g.TimeToX(1000), 140);
    EXPECT_EQ(g.XToTime(140), 1000u);
    EXPECT_EQ(g.XToTime(140.04), 1000u);
    EXPECT_EQ(g.XToTime(0), 0u); // left of the margin
    EXPECT_EQ(g.XToTime(-1e12), 0u);
    // The result saturates, because converting a double beyond the integer's range is undefined in
    // C++.
    EXPECT_EQ(g.XToTime(1e30), 0xFFFFFFFFu);
    // Snapping rounds down to 10 ms, not to the nearest step.
    EXPECT_EQ(TEditorGeometry::SnapTime(12349), 12340u);
    EXPECT_EQ(TEditorGeometry::SnapTime(5), 0u);
    const std::vector<std::pair<double, quint32>> steps = {
        {0.5, 100}, {0.2, 500}, {0.05, 1000}, {0.01, 5000}};
    for (const auto &[z, step] : steps) {
        g.SetZoom(z);
        EXPECT_EQ(g.RulerStepMs(), step) << z;
    }
}

TEST(EditorGeometry, SeventhOverlappingSyllableKeepsLaneZero)
{
    TEditorBlocks blocks;
    // Starts 1 ms apart are 0.15 px apart at the default zoom, far less than a 42 px block, so all
    // seven overlap. Six lanes fill up and the seventh falls back to lane 0.
    for (quint32 i = 0; i < 7; ++i)
        blocks.push_back(MakeEditorBlock(1000 + i, bkSyllable, "wide"));
    blocks.push_back(MakeEditorBlock(1003, bkChord, "Am"));
    SortBlocks(blocks);
    TEditorGeometry g;
    FixedPitch measure;
    g.MeasureBlocks(blocks, measure);
    std::vector<int> lanes;
    for (const TSylBlock &b : blocks)
        if (b.Kind == bkSyllable)
            lanes.push_back(b.Lane);
    EXPECT_EQ(lanes, (std::vector<int>{0, 1, 2, 3, 4, 5, 0}));
    EXPECT_EQ(g.LaneCount(), 6);
    EXPECT_TRUE(g.Measured());
    // Widths: text + 10 for syllables, + 8 for chords, never below 18.
    EXPECT_FLOAT_EQ(blocks[0].W, 42);
    // Sorting puts the chord behind the syllable also at 1003 ms, hence index 4. Its width is 2 *
    // 9 + 8 = 26, and it takes no syllable lane.
    const TSylBlock &chord = blocks[4];
    ASSERT_EQ(chord.Kind, bkChord);
    EXPECT_FLOAT_EQ(chord.W, 26);
    EXPECT_EQ(chord.Lane, 0);
}

TEST(EditorGeometry, LanesFreeAgainAfterTheGap)
{
    TEditorGeometry g;
    g.SetZoom(0.1);
    FixedPitch measure;
    // "ab" is 26 px wide, i.e. 260 ms: a block at 280 ms (28 px later) fits
    // lane 0 again only with the 2 px gap (28 >= 26 + 2).
    TEditorBlocks blocks = {MakeEditorBlock(0, bkSyllable, "ab"), MakeEditorBlock(270, bkSyllable, "x"),
                            MakeEditorBlock(280, bkSyllable, "y")};
    g.MeasureBlocks(blocks, measure);
    EXPECT_EQ(blocks[0].Lane, 0);
    EXPECT_EQ(blocks[1].Lane, 1);
    EXPECT_EQ(blocks[2].Lane, 0);
    EXPECT_EQ(g.LaneCount(), 2);
    EXPECT_DOUBLE_EQ(g.TimelineHeight(0), 28 + 32 + 2 * 34 + 16);
    EXPECT_DOUBLE_EQ(g.TimelineHeight(500), 450);
    EXPECT_DOUBLE_EQ(g.TimelineWidth(186000), 186000 * 0.1 + 40 + 40);
}

TEST(EditorGeometry, HitTestEarlierBlockWins)
{
    TEditorGeometry g;
    g.SetZoom(0.1);
    FixedPitch measure;
    TEditorBlocks blocks = {MakeEditorBlock(0, bkSyllable, "abcdef"), MakeEditorBlock(100, bkChord, "C"),
                            MakeEditorBlock(100, bkSyllable, "x")};
    g.MeasureBlocks(blocks, measure);
    // Measuring would have put "x" in lane 1. In lane 0 it spans 50 to 68 px, inside the first
    // block's 40 to 98, so x = 55 hits both.
    blocks[2].Lane = 0; // force an overlap in lane 0
    const double laneTop = TEditorGeometry::BlockTop(blocks[0]);
    EXPECT_EQ(TEditorGeometry::BlockAt(blocks, 55, laneTop + 1), 0);
    EXPECT_EQ(TEditorGeometry::BlockAt(blocks, 50, kEditorRulerHeight), 1); // the chord band, edge included
    EXPECT_EQ(TEditorGeometry::BlockAt(blocks, 50, 5), -1);                 // the ruler
}

TEST(EditorGeometry, FollowCursorAndEdges)
{
    // Cursor at 81 % of the width in page mode: back to 10 %.
    const double left = TEditorGeometry::FollowCursor(smPage, 1000 + 810, 1000, 1000);
    EXPECT_DOUBLE_EQ(1810 - left, 100);
    EXPECT_DOUBLE_EQ(TEditorGeometry::FollowCursor(smPage, 1500, 1000, 1000), 1000);
    // Ten percent before the cursor would be 50 - 100 = -50, so the view stops at 0.
    EXPECT_DOUBLE_EQ(TEditorGeometry::FollowCursor(smPage, 50, 1000, 1000), 0);
    // Scroller mode keeps the cursor in the middle: 1500 - 500.
    EXPECT_DOUBLE_EQ(TEditorGeometry::FollowCursor(smScroller, 1500, 0, 1000), 1000);
    EXPECT_DOUBLE_EQ(TEditorGeometry::FollowCursor(smNone, 5000, 7, 1000), 7);

    // A full 15 px step would pass the start, so the view moves only 10. X moves by the same
    // amount, keeping the pointer at the same spot in the viewport.
    EditorEdgeScroll s = TEditorGeometry::EdgeAutoScroll(15, 10, 500);
    EXPECT_DOUBLE_EQ(s.ViewportLeft, 0);
    EXPECT_DOUBLE_EQ(s.X, 5);
    s = TEditorGeometry::EdgeAutoScroll(490, 0, 500);
    EXPECT_DOUBLE_EQ(s.ViewportLeft, 15);
    EXPECT_DOUBLE_EQ(s.X, 505);
    s = TEditorGeometry::EdgeAutoScroll(250, 0, 500);
    EXPECT_FALSE(s.Scrolled);
}

} // namespace
