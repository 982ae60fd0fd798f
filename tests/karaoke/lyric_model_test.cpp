// The lyric model's timing queries.

#include "common/player_state.h"
#include "karaoke/lyric_model.h"

#include <gtest/gtest.h>

namespace {

// Checks the timing queries, the table builders and the clearing functions of the lyric model on
// small hand-made mark lists. This helper fills in the audio marks and their count and nothing
// else, so a test that asks for waiting times has to call BuildSyllableTimes first. The progress
// queries also read the global TempoFactor and move a cursor inside LyricCursor, so their result
// depends on earlier calls as well as on the position. Tests that change TempoFactor put it back
// to 1.0 at the end, because later tests share it.
LyricModel withMarks(std::vector<AUDIO_MARK> marks)
{
    LyricModel model;
    model.AudioMarks = std::move(marks);
    model.AudioMarkCount = static_cast<int>(model.AudioMarks.size());
    return model;
}

TEST(SungTextAt, LinesAndSungParts)
{
    const LyricModel model = withMarks(
        {{1000, "Hel"}, {1500, "lo "}, {2000, "\nWorld"}, {2500, " again"}, {3000, "\n"}, {3500, "x"}});
    struct Case {
        quint32 pos;
        int line;
        QString sung;
    };
    const Case cases[] = {
        {0, 0, ""},
        {1000, 0, ""}, // a mark at exactly the position is not sung yet
        {1001, 0, "Hel"},
        {1600, 0, "Hello "},
        {2000, 0, "Hello "},
        {2001, 1, "World"},
        {2600, 1, "World again"},
        {3001, 2, ""},
        {4000, 2, "x"},
        {1200, 0, "Hel"}, // a seek backwards needs nothing else
    };
    LyricCursor cursor;
    for (const Case &c : cases) {
        // Wrong values go in before each call, so a row passes only if SungTextAt writes both
        // fields itself, also where the sung text is empty.
        cursor.CurrentLine = 99;
        cursor.SungText = "stale";
        SungTextAt(model, c.pos, cursor);
        EXPECT_EQ(cursor.CurrentLine, c.line) << c.pos;
        EXPECT_EQ(cursor.SungText, c.sung) << c.pos;
    }
}

TEST(SungTextAt, FirstMarkIsALineBreak)
{
    const LyricModel model = withMarks({{5000, "\n"}, {5500, "la"}});
    LyricCursor cursor;
    SungTextAt(model, 4999, cursor);
    EXPECT_EQ(cursor.CurrentLine, 0);
    SungTextAt(model, 5001, cursor);
    EXPECT_EQ(cursor.CurrentLine, 1);
    EXPECT_EQ(cursor.SungText, "");
}

TEST(ChordIndexAt, ChordSoundingAtAPosition)
{
    ChordTrack chords;
    chords.ChordMarks.set(0, {1000, "C"});
    chords.ChordMarks.set(1, {3000, "G"});
    chords.ChordMarks.set(2, {5000, "Am"});
    chords.ChordMarkCount = 3;
    EXPECT_EQ(ChordIndexAt(chords, 4000), 1);
    // Before the first chord the answer is also 0, so index 0 does not tell whether the chord has
    // begun.
    EXPECT_EQ(ChordIndexAt(chords, 500), 0);
    EXPECT_EQ(ChordIndexAt(chords, 3000), 0);
    EXPECT_EQ(ChordIndexAt(chords, 5001), 2);
    EXPECT_EQ(ChordIndexAt(chords, 10000000), 2);

    // A table full of chords stops at its last index.
    for (int i = 0; i < kChordTableSize; ++i)
        chords.ChordMarks.set(i, {quint32(i), "C"});
    // ChordMarkCount is still 3 here, so the search goes by the positions in the table and not by
    // the count.
    EXPECT_EQ(ChordIndexAt(chords, 100000), 4095);
}

TEST(MelodyProgressTime, WaitingTimeToTheNextSyllable)
{
    LyricModel model = withMarks({{500, "la"}, {20000, "li"}});
    BuildSyllableTimes(model);
    ASSERT_EQ(model.SyllableTimes, (std::vector<quint32>{0, 500, 20000}));
    TempoFactor = 2.0;
    LyricCursor cursor;
    // One call passes both 0 and 500 and stops at the next syllable: (20,000 - 600) / 2.0 = 9,700
    // ms. The wait is reported just on the call that moves the cursor.
    EXPECT_EQ(MelodyProgressTime(model, 600, cursor), 9700u);
    EXPECT_EQ(cursor.SyllableCursor, 2);
    EXPECT_EQ(MelodyProgressTime(model, 700, cursor), 0u); // the cursor did not move
    EXPECT_EQ(MelodyProgressTime(model, 30000, cursor), 0u);

    // Nearer than 1 s or further than 120 s: 1.
    model = withMarks({{100, "a"}, {800, "b"}, {200000, "c"}});
    BuildSyllableTimes(model);
    TempoFactor = 1.0;
    // The new mark list needs a fresh cursor, as the old one stands at index 2 of the previous
    // table.
    cursor = LyricCursor();
    EXPECT_EQ(MelodyProgressTime(model, 50, cursor), 1u);  // 0 -> 100: 50 ms away
    EXPECT_EQ(MelodyProgressTime(model, 150, cursor), 1u); // 100 -> 800
    // The next syllable is 199,100 ms away, over the upper limit. The cursor still moves on, to 3.
    EXPECT_EQ(MelodyProgressTime(model, 900, cursor), 1u); // 800 -> 200,000: too far
    EXPECT_EQ(cursor.SyllableCursor, 3);
}

TEST(MelodyProgressTime, EmptyTableAndBadTempoFactor)
{
    LyricCursor cursor;
    EXPECT_EQ(MelodyProgressTime(LyricModel(), 1000, cursor), 0u);
    // Line breaks and empty marks add no syllable, so just the leading 0 is left and there is no
    // next time to wait for.
    LyricModel model = withMarks({{0, "\n"}, {10, ""}, {20, "\r"}});
    BuildSyllableTimes(model);
    EXPECT_EQ(model.SyllableTimes, std::vector<quint32>{0});
    cursor = LyricCursor();
    EXPECT_EQ(MelodyProgressTime(model, 1000, cursor), 0u);

    model = withMarks({{100, "a"}, {5100, "b"}});
    BuildSyllableTimes(model);
    for (double factor : {0.0, -2.0}) {
        // Without this the second factor would find the cursor already at the last syllable and
        // get 0.
        cursor.SyllableCursor = 0;
        TempoFactor = factor;
        // This call moves the cursor to 100, so that the next one crosses to 5,100. A factor of
        // zero or less counts as 1: 5,100 - 200 = 4,900.
        MelodyProgressTime(model, 50, cursor);
        EXPECT_EQ(MelodyProgressTime(model, 200, cursor), 4900u) << factor;
    }
    TempoFactor = 1.0;
}

TEST(ChordProgressTime, WaitingTimeToTheNextChord)
{
    ChordTrack chords;
    LyricCursor cursor;
    EXPECT_EQ(ChordProgressTime(chords, 1000, cursor), 0u);
    chords.ChordMarks.set(0, {1000, "C"});
    chords.ChordMarks.set(1, {4000, "G"});
    chords.ChordMarks.set(2, {4500, "D"});
    chords.ChordMarkCount = 3;
    TempoFactor = 1.5;
    EXPECT_EQ(ChordProgressTime(chords, 500, cursor), 0u);
    EXPECT_EQ(ChordProgressTime(chords, 1100, cursor), 1933u); // 2,900 / 1.5
    // The next chord is 400 ms away, so the answer is 1 and not a scaled time, as with syllables.
    EXPECT_EQ(ChordProgressTime(chords, 4100, cursor), 1u);
    EXPECT_EQ(cursor.ChordCursor, 2);
    EXPECT_EQ(ChordProgressTime(chords, 9000, cursor), 0u); // the last chord: nothing further
    TempoFactor = 0.0;
    // The cursor goes back so that the same step to the chord at 4,000 is reported again, now
    // undivided: 4,000 - 1,100.
    cursor.ChordCursor = 0;
    EXPECT_EQ(ChordProgressTime(chords, 1100, cursor), 2900u);
    TempoFactor = 1.0;
}

TEST(BuildSyllableTimes, SkipsLineBreaksAndEmptyMarks)
{
    LyricModel model = withMarks({{100, "Hel"}, {200, "lo"}, {300, "\n"}, {400, "there"}});
    BuildSyllableTimes(model);
    EXPECT_EQ(model.SyllableTimes, (std::vector<quint32>{0, 100, 200, 400}));
    model = withMarks({});
    BuildSyllableTimes(model);
    EXPECT_EQ(model.SyllableTimes, std::vector<quint32>{0});
}

TEST(LyricModel, ClearMarksAndRemoveLineBreaks)
{
    LyricModel model = withMarks({{100, "a"}, {200, "b"}});
    ClearAudioMarks(model);
    // Clearing blanks the entries but keeps the vector's length, and the index below relies on
    // that.
    ASSERT_EQ(model.AudioMarks.size(), 2u);
    EXPECT_EQ(model.AudioMarks[1], (AUDIO_MARK{0, ""}));

    LineTextTable &lines = model.LineTexts;
    lines.set(0, "a\r\nb");
    lines.set(1, "\rc\n");
    lines.set(2, "d\n");
    RemoveLineBreaks(lines, 2);
    EXPECT_EQ(lines[0], "ab");
    EXPECT_EQ(lines[1], "c");
    EXPECT_EQ(lines[2], "d\n");
    RemoveLineBreaks(lines, 1000000); // counts past the table are bounded
}

TEST(LyricModel, LineTableDropsWritesPastItsEnd)
{
    LyricModel model;
    LineTextTable &lines = model.LineTexts;
    EXPECT_TRUE(lines.set(kLineTextCount - 1, "last"));
    // A write outside the table is refused through the return value, and a read outside it gives
    // an empty text.
    EXPECT_FALSE(lines.set(kLineTextCount, "past"));
    EXPECT_FALSE(lines.set(-1, "before"));
    EXPECT_EQ(lines[kLineTextCount - 1], "last");
    EXPECT_EQ(lines[kLineTextCount], "");
    EXPECT_EQ(lines[-1], "");
}

TEST(LyricModel, ResetEmptiesLyricsAndChords)
{
    LyricModel model = withMarks({{100, "a"}, {200, "\nb"}});
    model.LineTexts.set(1, "b");
    BuildSyllableTimes(model);
    model.ChordMarks.set(0, {100, "DO"});
    model.ChordMarkCount = 1;
    model.ChordCount = 1;
    model.ChordNotationMode = 1;

    // Clearing the chords empties their table and keeps the counts.
    LyricModel cleared = model;
    ClearChordMarks(cleared);
    EXPECT_EQ(cleared.ChordMarks[0], (AUDIO_MARK{kUnusedChordPos, ""}));
    EXPECT_EQ(cleared.ChordMarkCount, 1);
    EXPECT_EQ(cleared.ChordNotationMode, 1);
    EXPECT_EQ(cleared.AudioMarks, model.AudioMarks);

    // Unlike ClearChordMarks, the full reset also zeroes the counts and sets the notation mode
    // back to -1.
    ResetLyricModel(model);
    EXPECT_TRUE(model.AudioMarks.empty());
    EXPECT_EQ(model.AudioMarkCount, 0);
    EXPECT_EQ(model.LineTexts[1], "");
    EXPECT_TRUE(model.SyllableTimes.empty());
    EXPECT_EQ(model.ChordMarks[0], (AUDIO_MARK{kUnusedChordPos, ""}));
    EXPECT_EQ(model.ChordMarkCount, 0);
    EXPECT_EQ(model.ChordCount, 0);
    EXPECT_EQ(model.ChordNotationMode, -1);
}

TEST(LyricModel, CopiesHoldTheirOwnTablesAndAMovedModelIsEmpty)
{
    LyricModel model = withMarks({{100, "a"}});
    model.LineTexts.set(0, "a");
    model.ChordMarks.set(0, {100, "C"});
    LyricModel copy = model;
    copy.LineTexts.set(0, "changed");
    copy.ChordMarks.set(0, {100, "G"});
    EXPECT_EQ(model.LineTexts[0], "a");
    EXPECT_EQ(model.ChordMarks[0].text, "C");

    // The copy has to be usable after the move, since its tables are read again below.
    LyricModel moved = std::move(copy);
    EXPECT_EQ(moved.LineTexts[0], "changed");
    EXPECT_EQ(moved.ChordMarks[0].text, "G");
    // The model moved from still has its tables, empty.
    EXPECT_EQ(copy.LineTexts[0], "");
    EXPECT_EQ(copy.ChordMarks[0], (AUDIO_MARK{kUnusedChordPos, ""}));
}

} // namespace
