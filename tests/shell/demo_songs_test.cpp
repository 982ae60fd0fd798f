// The demo song source and the karaoke MIDI file made from it: read back
// through the player's own reader and lyric builder, it has lines, sung
// syllables and chords in time order.

#include "chords/chord_marks.h"
#include "karaoke/lyric_model.h"
#include "karaoke/midi_lyric_builder.h"
#include "midifile/midi_file.h"
#include "midifile/midi_marks.h"
#include "shell/mainwindow/demo_songs.h"
#include "test_env.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// Takes the built-in song text along its whole path: the parser turns it into a DemoSong, the
// writer makes a MIDI file of that, and the file is loaded again and turned into lines, syllables
// and chord marks. The first two tests stop at the parser, one with the good text and one with
// broken texts. The last one needs a parsed song and a private folder before it can write and read
// back.
TEST(DemoSongs, TheShippedSourceParses)
{
    DemoSong song;
    QString error;
    ASSERT_TRUE(ParseDemoSong(DemoSongSource(), song, &error)) << error.toStdString();
    EXPECT_EQ(song.title, "Twinkle Twinkle Little Star");
    EXPECT_EQ(DemoSongBaseName(song), "Twinkle Twinkle Little Star");
    ASSERT_EQ(song.lines.size(), 6);
    EXPECT_EQ(song.lines[0].notes.size(), 7);
    EXPECT_EQ(song.lines[0].notes[0].pitch, 60);
    EXPECT_EQ(song.lines[0].notes[0].syllable, "Twin");
    // Syllables carry their own comma and trailing space, so joining them gives the line text
    // checked in the last test.
    EXPECT_EQ(song.lines[0].notes[1].syllable, "kle, ");
    EXPECT_EQ(song.lines[0].notes[6].syllable, "star,");
    EXPECT_EQ(song.lines[0].notes[6].beats, 2);
    EXPECT_EQ(song.lines[1].chords, (QStringList{"F", "C", "G", "C"}));
}

TEST(DemoSongs, BadSourcesAreRefusedWithTheirLine)
{
    const struct {
        const char *text;
        const char *error;
    } table[] = {
        {"title: x\nline: C4 D4 | one | C", "line 2: 2 notes for 1 syllables"},
        {"title: x\nline: H4 | one | C", "line 2: bad note H4"},
        {"title: x\nline: C4:0 | one | C", "line 2: bad length C4:0"},
        {"title: x\nline: C4 | one | X", "line 2: bad chord X"},
        {"title: x\nbpm: 0", "line 2: bad tempo"},
        {"title: x\nline: C4 | one", "line 2: notes | syllables | chords expected"},
        {"line: C4 | one | C", "a title and at least one line are needed"},
    };
    for (const auto &row : table) {
        DemoSong song;
        QString error;
        EXPECT_FALSE(ParseDemoSong(QString::fromLatin1(row.text), song, &error)) << row.text;
        EXPECT_EQ(error, row.error);
    }
}

TEST(DemoSongs, TheKarReadsBackWithLyricsAndChords)
{
    DemoSong song;
    ASSERT_TRUE(ParseDemoSong(DemoSongSource(), song));
    const QString path = QDir(testenv::privateHome()).filePath("demo.kar");
    QString error;
    ASSERT_TRUE(WriteDemoKar(song, path, &error)) << error.toStdString();

    TMidiFile2 file;
    ASSERT_TRUE(file.ReadFromFile(path));
    ASSERT_TRUE(file.isValid());
    // 4 beats of count-in and 6 lines of 8 beats at 96 bpm: 32.5 s.
    EXPECT_NEAR(file.duration(), 52 * 60000 / 96, 700);
    LyricModel model;
    EXPECT_EQ(BuildMidiLyrics(model, TMidiMarks(file)), ktLyrics);
    EXPECT_EQ(model.LineTexts[0], "Twinkle, twinkle, little star,");
    EXPECT_EQ(model.LineTexts[1], "How I wonder what you are!");
    // At four chords to a line, as the second line has, six lines give 24 marks.
    EXPECT_EQ(model.ChordMarkCount, 24);
    EXPECT_EQ(model.ChordMarks[0].text, "C");
    EXPECT_EQ(model.ChordMarks[0].pos, 4 * 60000u / 96);
    for (int i = 1; i < model.ChordMarkCount; ++i)
        EXPECT_GT(model.ChordMarks[i].pos, model.ChordMarks[i - 1].pos);
    // The first syllable is sung with the first note, after the count-in.
    LyricCursor cursor;
    // The count-in ends at 4 x 60000 / 96 = 2500 ms, so 2510 ms lies just inside the first note
    // and only its syllable counts as sung.
    SungTextAt(model, 4 * 60000u / 96 + 10, cursor);
    EXPECT_EQ(cursor.CurrentLine, 0);
    EXPECT_EQ(cursor.SungText, "Twin");
}

} // namespace
