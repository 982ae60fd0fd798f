// LRC side files.

#include "karaoke/textformats/lrc_reader.h"
#include "test_env.h"
#include "textformat_fixture.h"

namespace {

class Lrc : public TextFormatTest {};

TEST_F(Lrc, TimedLines)
{
    struct Case {
        QString line;
        bool timed;
        quint32 pos;
        QString text;
    };
    const Case cases[] = {
        {"[01:02.50]Hello", true, 62000, "Hello"},
        {"[00:05]ab", true, 5000, "ab"},
        {"[00:07.125]thousandths", true, 7000, "thousandths"},
        {"  [00:09.00]lead blanks", true, 9000, "lead blanks"},
        {"[00:11.00][00:20.00]two tags", true, 11000, "[00:20.00]two tags"},
        {"[ar:Some Artist]", false, 0, ""},
        {"[00:05]x", false, 0, ""}, // 8 characters: skipped
        {"[-1:05.00]negative", false, 0, ""},
    };
    QByteArray file;
    for (const Case &c : cases)
        file += c.line.toUtf8() + "\r\n";
    const QString song = write("Song.mp3", "audio");
    write("Song.lrc", file);
    CurrentMedia.filename = song;
    ASSERT_EQ(LoadLrcSideFile(), 1);
    ASSERT_EQ(AudioMarks.size(), std::size(cases) + 1); // one entry per line
    int line = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.line.toStdString());
        if (c.timed) {
            ++line;
            EXPECT_EQ(AudioMarks[i], (AUDIO_MARK{c.pos, "\n" + c.text}));
            EXPECT_EQ(LineTexts[line], c.text);
        } else {
            EXPECT_EQ(AudioMarks[i], AUDIO_MARK());
        }
    }
    EXPECT_EQ(CurrentLine, line);
}

TEST_F(Lrc, ShortFilesAndSideFileNames)
{
    const QString song = write("Track.MP3", "audio");
    CurrentMedia.filename = song;
    EXPECT_EQ(LoadLrcSideFile(), 0); // none
    // Found case-insensitively; 40 characters give no lyrics, 41 do.
    write("track.LRC", QByteArray("[00:01.00]123456789012345678901234567890"));
    EXPECT_EQ(FindLrcSideFile(song), path("track.LRC"));
    EXPECT_EQ(LoadLrcSideFile(), 0);
    write("track.LRC", QByteArray("[00:01.00]1234567890123456789012345678901"));
    EXPECT_EQ(LoadLrcSideFile(), 1);
    EXPECT_EQ(LineTexts[1], "1234567890123456789012345678901");
    // The protected-lyrics loader hands its text directly.
    ResetLyricModel();
    EXPECT_TRUE(ParseTimedLyricLines("[00:02.00]first line of text\n[00:04.00]second line", false));
    EXPECT_EQ(AudioMarks[1], (AUDIO_MARK{4000, "\nsecond line"}));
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
    CurrentMedia.filename = song;
    ASSERT_EQ(LoadLrcSideFile(), 1);
    int timed = 0;
    for (const AUDIO_MARK &m : AudioMarks) {
        EXPECT_FALSE(m.text.contains(QChar(0xFEFF)));
        EXPECT_FALSE(m.text.contains("[by:")); // tag lines are skipped
        EXPECT_FALSE(m.text.contains("OFFset"));
        if (!m.text.isEmpty())
            ++timed;
    }
    ASSERT_GT(timed, 10);
    EXPECT_EQ(AudioMarks[6],
              (AUDIO_MARK{5000, "\nNow for official natonal weather service forecast for Eastern "
                                "Massachusetts inside of 1-495."}));
    EXPECT_EQ(AudioMarks[7].pos, 5000u); // same-time lines both kept, in file order
    EXPECT_EQ(LineTexts[1],
              "Now for official natonal weather service forecast for Eastern Massachusetts inside of 1-495.");
    EXPECT_EQ(CurrentLine, timed);
}

} // namespace
