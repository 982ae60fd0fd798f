// The lyric model's timing queries.

#include "common/player_state.h"
#include "karaoke/lyric_model.h"

#include <gtest/gtest.h>

namespace {

void setMarks(std::vector<AUDIO_MARK> marks)
{
    ResetLyricModel();
    AudioMarks = std::move(marks);
    AudioMarkCount = static_cast<int>(AudioMarks.size());
}

TEST(SungTextAt, LinesAndSungParts)
{
    setMarks({{1000, "Hel"}, {1500, "lo "}, {2000, "\nWorld"}, {2500, " again"}, {3000, "\n"}, {3500, "x"}});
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
    for (const Case &c : cases) {
        QString text = "stale";
        SungTextAt(c.pos, text);
        EXPECT_EQ(CurrentLine, c.line) << c.pos;
        EXPECT_EQ(text, c.sung) << c.pos;
    }
}

TEST(SungTextAt, FirstMarkIsALineBreak)
{
    setMarks({{5000, "\n"}, {5500, "la"}});
    QString text;
    SungTextAt(4999, text);
    EXPECT_EQ(CurrentLine, 0);
    SungTextAt(5001, text);
    EXPECT_EQ(CurrentLine, 1);
    EXPECT_EQ(text, "");
}

TEST(ChordIndexAt, ChordSoundingAtAPosition)
{
    ResetLyricModel();
    ChordMarks.set(0, {1000, "C"});
    ChordMarks.set(1, {3000, "G"});
    ChordMarks.set(2, {5000, "Am"});
    ChordMarkCount = 3;
    EXPECT_EQ(ChordIndexAt(4000), 1);
    EXPECT_EQ(ChordIndexAt(500), 0);
    EXPECT_EQ(ChordIndexAt(3000), 0);
    EXPECT_EQ(ChordIndexAt(5001), 2);
    EXPECT_EQ(ChordIndexAt(10000000), 2);

    // A table full of chords stops at its last index.
    for (int i = 0; i < kChordTableSize; ++i)
        ChordMarks.set(i, {quint32(i), "C"});
    EXPECT_EQ(ChordIndexAt(100000), 4095);
}

TEST(MelodyProgressTime, WaitingTimeToTheNextSyllable)
{
    setMarks({{500, "la"}, {20000, "li"}});
    BuildSyllableTimes();
    ASSERT_EQ(SyllableTimes, (std::vector<quint32>{0, 500, 20000}));
    TempoFactor = 2.0;
    EXPECT_EQ(MelodyProgressTime(600), 9700u);
    EXPECT_EQ(SyllableCursor, 2);
    EXPECT_EQ(MelodyProgressTime(700), 0u); // the cursor did not move
    EXPECT_EQ(MelodyProgressTime(30000), 0u);

    // Nearer than 1 s or further than 120 s: 1.
    setMarks({{100, "a"}, {800, "b"}, {200000, "c"}});
    BuildSyllableTimes();
    TempoFactor = 1.0;
    EXPECT_EQ(MelodyProgressTime(50), 1u);  // 0 -> 100: 50 ms away
    EXPECT_EQ(MelodyProgressTime(150), 1u); // 100 -> 800
    EXPECT_EQ(MelodyProgressTime(900), 1u); // 800 -> 200,000: too far
    EXPECT_EQ(SyllableCursor, 3);
}

TEST(MelodyProgressTime, EmptyTableAndBadTempoFactor)
{
    ResetLyricModel();
    EXPECT_EQ(MelodyProgressTime(1000), 0u);
    setMarks({{0, "\n"}, {10, ""}, {20, "\r"}});
    BuildSyllableTimes();
    EXPECT_EQ(SyllableTimes, std::vector<quint32>{0});
    EXPECT_EQ(MelodyProgressTime(1000), 0u);

    setMarks({{100, "a"}, {5100, "b"}});
    BuildSyllableTimes();
    for (double factor : {0.0, -2.0}) {
        SyllableCursor = 0;
        TempoFactor = factor;
        MelodyProgressTime(50);
        EXPECT_EQ(MelodyProgressTime(200), 4900u) << factor;
    }
    TempoFactor = 1.0;
}

TEST(ChordProgressTime, WaitingTimeToTheNextChord)
{
    ResetLyricModel();
    EXPECT_EQ(ChordProgressTime(1000), 0u);
    ChordMarks.set(0, {1000, "C"});
    ChordMarks.set(1, {4000, "G"});
    ChordMarks.set(2, {4500, "D"});
    ChordMarkCount = 3;
    TempoFactor = 1.5;
    EXPECT_EQ(ChordProgressTime(500), 0u);
    EXPECT_EQ(ChordProgressTime(1100), 1933u); // 2,900 / 1.5
    EXPECT_EQ(ChordProgressTime(4100), 1u);
    EXPECT_EQ(ChordCursor, 2);
    EXPECT_EQ(ChordProgressTime(9000), 0u); // the last chord: nothing further
    TempoFactor = 0.0;
    ChordCursor = 0;
    EXPECT_EQ(ChordProgressTime(1100), 2900u);
    TempoFactor = 1.0;
}

TEST(BuildSyllableTimes, SkipsLineBreaksAndEmptyMarks)
{
    setMarks({{100, "Hel"}, {200, "lo"}, {300, "\n"}, {400, "there"}});
    BuildSyllableTimes();
    EXPECT_EQ(SyllableTimes, (std::vector<quint32>{0, 100, 200, 400}));
    setMarks({});
    BuildSyllableTimes();
    EXPECT_EQ(SyllableTimes, std::vector<quint32>{0});
}

TEST(LyricModel, ClearMarksAndRemoveLineBreaks)
{
    setMarks({{100, "a"}, {200, "b"}});
    ClearAudioMarks();
    ASSERT_EQ(AudioMarks.size(), 2u);
    EXPECT_EQ(AudioMarks[1], (AUDIO_MARK{0, ""}));

    LineTexts.set(0, "a\r\nb");
    LineTexts.set(1, "\rc\n");
    LineTexts.set(2, "d\n");
    RemoveLineBreaks(LineTexts, 2);
    EXPECT_EQ(LineTexts[0], "ab");
    EXPECT_EQ(LineTexts[1], "c");
    EXPECT_EQ(LineTexts[2], "d\n");
    RemoveLineBreaks(LineTexts, 1000000); // counts past the table are bounded
}

TEST(LyricModel, LineTableDropsWritesPastItsEnd)
{
    ResetLyricModel();
    EXPECT_TRUE(LineTexts.set(kLineTextCount - 1, "last"));
    EXPECT_FALSE(LineTexts.set(kLineTextCount, "past"));
    EXPECT_FALSE(LineTexts.set(-1, "before"));
    EXPECT_EQ(LineTexts[kLineTextCount - 1], "last");
    EXPECT_EQ(LineTexts[kLineTextCount], "");
    EXPECT_EQ(LineTexts[-1], "");
}

} // namespace
