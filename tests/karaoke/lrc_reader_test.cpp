// LRC side files.

#include "karaoke/textformats/lrc_reader.h"
#include "test_env.h"
#include "textformat_fixture.h"

#include <algorithm>
#include <vector>

namespace {

// An information line long enough for the shortest text that is parsed.
const QString kHeader = QStringLiteral("[ti:A title long enough to be parsed at all]\n");

class Lrc : public TextFormatTest {
protected:
    // The timed marks of a text handed as the protected-lyrics loader does,
    // parsed into a fresh model; lineCount gets the number of lines made.
    std::vector<AUDIO_MARK> parsed(const QString &lines)
    {
        model = LyricModel();
        lineCount = -1;
        EXPECT_TRUE(ParseTimedLyricLines(model, kHeader + lines, false, &lineCount));
        return model.AudioMarks;
    }
    // The number of lines the side file of the song makes when parsed.
    int sideFileLines(const QString &song)
    {
        LyricModel counted;
        int lines = -1;
        EXPECT_TRUE(ParseTimedLyricLines(counted, FindLrcSideFile(song), true, &lines));
        return lines;
    }

    int lineCount = -1;
};

TEST_F(Lrc, TimeTagsOffsetsAndSkippedLines)
{
    struct Case {
        QString text;
        std::vector<AUDIO_MARK> marks;
    };
    const Case cases[] = {
        // Fractions of a second are kept, as decimal fractions.
        {"[01:02.50]Hello", {{62500, "\nHello"}}},
        {"[01:02.5]Hello", {{62500, "\nHello"}}},
        {"[01:02.505]Hello", {{62505, "\nHello"}}},
        {"[00:07.125]thousandths", {{7125, "\nthousandths"}}},
        {"[00:05:50]colon before the fraction", {{5500, "\ncolon before the fraction"}}},
        {"[00:05]ab", {{5000, "\nab"}}},
        {"[100:00.00]long song", {{6000000, "\nlong song"}}},
        {"  [00:09.00]lead blanks", {{9000, "\nlead blanks"}}},
        {"[00:10.00] blank kept", {{10000, "\n blank kept"}}},
        {"[00:10.00]", {{10000, "\n"}}}, // an empty line clears the screen line
        // Every tag at the start of a line shows it, in time order.
        {"[00:20.00][00:11.00]two tags", {{11000, "\ntwo tags"}, {20000, "\ntwo tags"}}},
        {"[00:20.00] [00:11.00]blank between", {{11000, "\nblank between"}, {20000, "\nblank between"}}},
        {"[00:11.00]x[00:20.00]", {{11000, "\nx[00:20.00]"}}}, // only tags at the start count
        {"[00:02.00]later\n[00:01.00]earlier\n[00:02.00]same time",
         {{1000, "\nearlier"}, {2000, "\nlater"}, {2000, "\nsame time"}}},
        // The offset moves every line, wherever the tag stands; positive is
        // earlier, and no line goes before the start.
        {"[00:01.00]line\n[offset:250]", {{750, "\nline"}}},
        {"[OFFSET:+250]\n[00:01.00]line", {{750, "\nline"}}},
        {"[Offset: -100]\n[00:01.00]line", {{1100, "\nline"}}},
        {"[offset:5000]\n[00:01.00]line\n[00:09.00]next", {{0, "\nline"}, {4000, "\nnext"}}},
        {"[offset:soon]\n[00:01.00]line", {{1000, "\nline"}}},
        // Lines without a valid time tag are skipped.
        {"[ar:Some Artist]", {}},
        {"[00:05]x", {}}, // 8 characters
        {"[-1:05.00]negative", {}},
        {"[0a:05.00]letter in the minutes", {}},
        {"[00:60.00]sixty seconds", {}},
        {"[00:5.00]one digit of seconds", {}},
        {"[00:05.]no fraction digits", {}},
        {"[00:05.00 unclosed", {}},
        {"words without any tag", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(parsed(c.text), c.marks);
        EXPECT_EQ(lineCount, int(c.marks.size()));
        for (size_t i = 0; i < c.marks.size(); ++i)
            EXPECT_EQ("\n" + model.LineTexts[int(i) + 1], c.marks[i].text);
    }
}

TEST_F(Lrc, WordStampsTimeTheSyllables)
{
    struct Case {
        QString text;
        std::vector<AUDIO_MARK> marks;
        QString line; // the first line as shown
    };
    const Case cases[] = {
        {"[00:01.00]<00:01.00>one <00:01.50>two<00:02.00>", {{1000, "\none "}, {1500, "two"}}, "one two"},
        // Text before the first stamp is sung with the line; a first stamp
        // after the line's time leaves the line's mark bare.
        {"[00:01.00]Oh <00:01.50>yes", {{1000, "\nOh "}, {1500, "yes"}}, "Oh yes"},
        {"[00:01.00]<00:01.20>late", {{1000, "\n"}, {1200, "late"}}, "late"},
        // A stamp never goes back, nor before its line, nor past the next line.
        {"[00:01.00]<00:00.50>early <00:03.00>b <00:02.00>c",
         {{1000, "\nearly "}, {3000, "b "}, {3000, "c"}},
         "early b c"},
        {"[00:01.00]<00:01.00>a <00:09.00>b\n[00:05.00]next",
         {{1000, "\na "}, {5000, "b"}, {5000, "\nnext"}},
         "a b"},
        // A line with several tags sings its words at the same distances
        // from each of them.
        {"[00:10.00][00:30.00]<00:30.00>la <00:30.40>lo",
         {{10000, "\nla "}, {10400, "lo"}, {30000, "\nla "}, {30400, "lo"}},
         "la lo"},
        {"[offset:500]\n[00:01.00]<00:01.00>a <00:01.60>b", {{500, "\na "}, {1100, "b"}}, "a b"},
        // Only well-formed stamps are taken out of the text.
        {"[00:01.00]I <3 you <00:02.00>so<00:61.00>",
         {{1000, "\nI <3 you "}, {2000, "so<00:61.00>"}},
         "I <3 you so<00:61.00>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(parsed(c.text), c.marks);
        EXPECT_EQ(model.LineTexts[1], c.line);
    }
}

// One file as such files are written: repeated tags, fractions, an offset,
// word stamps, a bad minute and a line without a tag.
TEST_F(Lrc, WrittenFile)
{
    const QByteArray file = "[ti:Written as meant]\r\n"
                            "[ar:Someone]\r\n"
                            "[OffSet:500]\r\n"
                            "[00:00.20]count in\r\n"
                            "[00:12.00][01:20.00]chorus line\r\n"
                            "[00:15.5]<00:15.50>word <00:16.00>by <00:16.75>word<00:17.10>\r\n"
                            "[0x:18.00]bad minute\r\n"
                            "just words without a tag\r\n"
                            "[00:20.05]thousandths\r\n"
                            "[01:20.00]same time as the chorus\r\n";
    const QString song = write("Written.mp3", "audio");
    write("Written.lrc", file);
    ASSERT_EQ(LoadLrcSideFile(model, song), 1);
    const std::vector<AUDIO_MARK> marks{
        {0, "\ncount in"},        {11500, "\nchorus line"},
        {15000, "\nword "},       {15500, "by "},
        {16250, "word"},          {19550, "\nthousandths"},
        {79500, "\nchorus line"}, {79500, "\nsame time as the chorus"},
    };
    EXPECT_EQ(model.AudioMarks, marks);
    EXPECT_EQ(sideFileLines(song), 6);
    EXPECT_EQ(lines(7), QStringList({"", "count in", "chorus line", "word by word", "thousandths",
                                     "chorus line", "same time as the chorus", ""}));

    // The sung part moves word by word; each word is a syllable.
    BuildSyllableTimes(model);
    EXPECT_EQ(model.SyllableTimes,
              (std::vector<quint32>{0, 0, 11500, 15000, 15500, 16250, 19550, 79500, 79500}));
    struct Sung {
        quint32 pos;
        int line;
        QString text;
    };
    const Sung sung[] = {
        {14000, 2, "chorus line"},
        {15100, 3, "word "},
        {15600, 3, "word by "},
        {17000, 3, "word by word"},
        {80000, 6, "same time as the chorus"},
    };
    for (const Sung &s : sung) {
        SCOPED_TRACE(s.pos);
        LyricCursor cursor;
        SungTextAt(model, s.pos, cursor);
        EXPECT_EQ(cursor.CurrentLine, s.line);
        EXPECT_EQ(cursor.SungText, s.text);
    }
}

// A small file whose one line repeats thousands of tags and word stamps
// would multiply into millions of marks; it gives its earliest showings,
// each whole, and stops.
TEST_F(Lrc, RepeatedTagsTimesStampsAreBounded)
{
    QString line;
    for (int i = 0; i < 3000; ++i)
        line += QStringLiteral("[%1:%2.00]")
                    .arg(i / 60, 2, 10, QLatin1Char('0'))
                    .arg(i % 60, 2, 10, QLatin1Char('0'));
    for (int i = 0; i < 3000; ++i)
        line += QStringLiteral("<00:00.%1>w").arg(i % 1000, 3, 10, QLatin1Char('0'));
    const std::vector<AUDIO_MARK> marks = parsed(line);
    ASSERT_GT(lineCount, 0);
    EXPECT_LE(marks.size(), 100000u);
    EXPECT_EQ(marks.size(), size_t(lineCount) * 3000);
    EXPECT_EQ(marks.front(), (AUDIO_MARK{0, "\nw"}));
    EXPECT_LT(marks.back().pos, quint32(lineCount) * 1000); // the earliest showings
}

TEST_F(Lrc, ShortFilesAndSideFileNames)
{
    const QString song = write("Track.MP3", "audio");
    EXPECT_EQ(LoadLrcSideFile(model, song), 0); // none
    // Found case-insensitively; 40 characters give no lyrics, 41 do.
    write("track.LRC", QByteArray("[00:01.00]123456789012345678901234567890"));
    EXPECT_EQ(FindLrcSideFile(song), path("track.LRC"));
    EXPECT_EQ(LoadLrcSideFile(model, song), 0);
    write("track.LRC", QByteArray("[00:01.00]1234567890123456789012345678901"));
    EXPECT_EQ(LoadLrcSideFile(model, song), 1);
    EXPECT_EQ(model.LineTexts[1], "1234567890123456789012345678901");
    // The protected-lyrics loader hands its text directly.
    LyricModel handed;
    EXPECT_TRUE(ParseTimedLyricLines(handed, "[00:02.00]first line of text\n[00:04.00]second line", false));
    EXPECT_EQ(handed.AudioMarks[1], (AUDIO_MARK{4000, "\nsecond line"}));
}

TEST(LrcIsNumeric, Rules)
{
    EXPECT_TRUE(IsNumeric("0"));
    EXPECT_TRUE(IsNumeric("705"));
    EXPECT_FALSE(IsNumeric("07"));
    EXPECT_FALSE(IsNumeric(" 7 "));
    EXPECT_FALSE(IsNumeric(""));
    EXPECT_FALSE(IsNumeric("7a"));
}

TEST_F(Lrc, CorpusFileWithByteOrderMark)
{
    SKIP_WITHOUT_CORPUS();
    const QString song = path("example_credits_ex_bom.mp3");
    write("example_credits_ex_bom.mp3", "audio");
    ASSERT_TRUE(QFile::copy(testenv::corpusFile("lrcparser_example_credits_ex_bom.lrc"),
                            path("example_credits_ex_bom.lrc")));
    ASSERT_EQ(LoadLrcSideFile(model, song), 1);
    const std::vector<AUDIO_MARK> &marks = model.AudioMarks;
    for (const AUDIO_MARK &m : marks) {
        EXPECT_TRUE(m.text.startsWith(QLatin1Char('\n')));
        EXPECT_FALSE(m.text.contains(QChar(0xFEFF)));
        EXPECT_FALSE(m.text.contains("[by:")); // tag lines are skipped
        EXPECT_FALSE(m.text.contains("OFFset"));
    }
    // Every one of its 783 timed lines, moved 5,020 ms earlier by its
    // "[OFFset:5020]" tag and put in time order.
    ASSERT_EQ(marks.size(), 783u);
    EXPECT_EQ(sideFileLines(song), 783);
    EXPECT_TRUE(std::is_sorted(marks.begin(), marks.end(),
                               [](const AUDIO_MARK &a, const AUDIO_MARK &b) { return a.pos < b.pos; }));
    EXPECT_EQ(marks[0], (AUDIO_MARK{340, "\nNow for official natonal weather service forecast for Eastern "
                                         "Massachusetts inside of 1-495."}));
    EXPECT_EQ(marks[1].pos, 340u); // same-time lines both kept, in file order
    EXPECT_EQ(model.LineTexts[1],
              "Now for official natonal weather service forecast for Eastern Massachusetts inside of 1-495.");
    EXPECT_EQ(marks.back().pos, 250060u); // [04:15.08]
    // Its line stamped 00:46.01 among 00:46.93 and 00:47.09 plays at its time.
    const auto high =
        std::find_if(marks.begin(), marks.end(), [](const AUDIO_MARK &m) { return m.text == "\nHigh"; });
    ASSERT_NE(high, marks.begin());
    ASSERT_NE(high, marks.end());
    EXPECT_EQ(*(high - 1), (AUDIO_MARK{40990, "\nigh---"}));
    EXPECT_EQ(high->pos, 41740u);
}

} // namespace
