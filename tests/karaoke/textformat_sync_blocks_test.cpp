// The program's synchronised-text blocks: writer, places and readers.

#include "common/fileblocks/file_blocks.h"
#include "karaoke/textformats/sync_text_blocks.h"
#include "textformat_fixture.h"

namespace {

// An audio song's files: the song plays its own file.
SongTextFiles audioSong(const QString &file, bool isWav = false)
{
    // A plain song is read and played from one file. The package test sets the two apart, with the
    // package as songFile and its main track as playFile.
    SongTextFiles song;
    song.songFile = file;
    song.playFile = file;
    song.isWav = isWav;
    return song;
}

// Fixture for round trips: a test fills `model`, writes it out as text blocks, then loads them
// back through `song`. The same model is the writer's input and the loaders' output, so tests
// empty it in between; otherwise marks left from writing could pass for marks that were read.
class SyncBlocks : public TextFormatTest {
protected:
    // An MP3-like song with the blocks of the test's model: audio bytes, the
    // blocks, a trailing ID3v1 tag. It becomes the song the loaders read.
    QString songWithBlocks(const QString &name, int audioBytes = 1000)
    {
        // The tag is already at the end when the blocks are added, so the append has to slip them
        // in before it.
        const QString file = write(name, QByteArray(audioBytes, '\xFB') + id3v1());
        QString text;
        BuildSyncTextBlock(model, text);
        EXPECT_TRUE(AppendTextBeforeId3v1(file, text, false, BlockTextEncoding::Ansi));
        song = audioSong(file);
        return file;
    }
    // 3 + 125 = 128 bytes, the fixed size of an ID3v1 tag.
    static QByteArray id3v1() { return "TAG" + QByteArray(125, 't'); }
    void setChords(const std::vector<AUDIO_MARK> &chords)
    {
        // Without this, a shorter list would leave chords of the previous one in the later slots.
        ClearChordMarks(model);
        for (size_t i = 0; i < chords.size(); ++i)
            model.ChordMarks.set(int(i), chords[i]);
        // The count is kept apart from the table and has to be set by hand. The writer goes by it:
        // with 0 it writes no chords, whatever the table still holds.
        model.ChordMarkCount = int(chords.size());
    }
    // Copies the slots up to the count and leaves out the unused rest of the table.
    std::vector<AUDIO_MARK> chordsRead() const
    {
        std::vector<AUDIO_MARK> out;
        for (int i = 0; i < model.ChordMarkCount; ++i)
            out.push_back(model.ChordMarks[i]);
        return out;
    }

    // The song the loaders read.
    SongTextFiles song;
};

TEST_F(SyncBlocks, WriterOutput)
{
    // Each mark becomes "time|text|" and line feeds stay where they are in the text. The empty
    // pair "0||" closes the lyric block but opens the chord block, which is why chords read back
    // start with an empty entry.
    model.AudioMarks = {{1000, "Hel"}, {1500, "lo\n"}, {2000, "\nWorld"}};
    setChords({{500, "C"}, {2500, "G7"}});
    QString text;
    BuildSyncTextBlock(model, text);
    EXPECT_EQ(text, "<VL5SYNCT>1000|Hel|1500|lo\n|2000|\nWorld|0||/<VL5SYNCT>"
                    "<VL5CHORD>0||500|C|2500|G7|/<VL5CHORD>");
    // No lyrics, two chords: the chord block alone.
    model.AudioMarks.clear();
    // An empty list leaves out its whole block, tags included.
    BuildSyncTextBlock(model, text);
    EXPECT_EQ(text, "<VL5CHORD>0||500|C|2500|G7|/<VL5CHORD>");
    // The package member always holds both blocks.
    model.ChordMarkCount = 0;
    // The last argument true keeps both blocks even when empty, each with just its "0||" pair. The
    // same empty model through BuildSyncTextBlock gives no text at all.
    EXPECT_EQ(BuildSyncTextBlocks(model.AudioMarks, model.ChordMarks, model.ChordMarkCount, true),
              "<VL5SYNCT>0||/<VL5SYNCT><VL5CHORD>0||/<VL5CHORD>");
    BuildSyncTextBlock(model, text);
    EXPECT_EQ(text, "");
}

TEST_F(SyncBlocks, LyricRoundTripsThroughAnAudioFile)
{
    // `written` and `read` differ where the format changes a text: a bar becomes a slash because
    // bars separate the fields, a double quote becomes two apostrophes, and a line feed at the end
    // of a syllable moves to its front.
    struct Case {
        const char *name;
        std::vector<AUDIO_MARK> written;
        std::vector<AUDIO_MARK> read; // the marks before the block's closing (0, "") pair
        QStringList lines;
    };
    const Case cases[] = {
        {"syllable", {{1200, "Hel"}, {1400, "lo "}}, {{1200, "Hel"}, {1400, "lo "}}, {"Hello "}},
        {"line break with a syllable",
         {{1000, "One"}, {2000, "\nTwo"}, {2500, " more"}},
         {{1000, "One"}, {2000, "\nTwo"}, {2500, " more"}},
         {"One", "Two more"}},
        {"syllable ending in a line feed",
         {{1000, "a"}, {2000, "end\n"}},
         {{1000, "a"}, {2000, "\nend"}},
         {"a", "end"}},
        {"bare line break",
         {{1000, "x"}, {1500, "\n"}, {2000, "y"}},
         {{1000, "x"}, {1500, "\n"}, {2000, "y"}},
         {"x", "y"}},
        {"bar in a text", {{1000, "a|b"}, {2000, "c"}}, {{1000, "a/b"}, {2000, "c"}}, {"a/bc"}},
        {"quote in a text",
         {{1000, "say \"hi\""}, {2000, "!"}},
         {{1000, "say ''hi''"}, {2000, "!"}},
         {"say ''hi''!"}},
        {"Windows-1252 text",
         {{1000, "caf\u00e9 "}, {2000, "\u20ac5"}},
         {{1000, "caf\u00e9 "}, {2000, "\u20ac5"}},
         {"caf\u00e9 \u20ac5"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh model for each case, and again before loading, so nothing carries over.
        model = LyricModel();
        model.AudioMarks = c.written;
        const QString file = songWithBlocks(QString("song-%1.mp3").arg(c.name));
        EXPECT_TRUE(read(file).endsWith(id3v1())); // the ID3v1 tag stays last
        model = LyricModel();
        ASSERT_EQ(LoadSyncTextBlock(model, song), 1);
        std::vector<AUDIO_MARK> expected = c.read;
        expected.push_back({0, ""});
        // The loader sizes the list by fields, not by pairs. Two marks and the closing pair make 3
        // entries with 6 fields, so the list has 6 entries and the last 3 are empty.
        expected.resize(2 * expected.size()); // one entry per field, the rest empty
        EXPECT_EQ(model.AudioMarks, expected);
        EXPECT_EQ(lines(c.lines.size() - 1), c.lines);
        EXPECT_EQ(LoadSyncChordBlock(model, song), 0); // no chord block written
        EXPECT_EQ(model.ChordMarkCount, 0);
    }
}

TEST_F(SyncBlocks, ChordsOnlyRoundTrip)
{
    setChords({{500, "C"}, {2500, "G7|9"}, {4000, "Am"}});
    songWithBlocks("chords.mp3");
    // Emptied so that the chords checked below can come from the file alone.
    setChords({});
    EXPECT_EQ(LoadSyncTextBlock(model, song), 0);
    ASSERT_EQ(LoadSyncChordBlock(model, song), 1);
    // The block's opening "0||" is read as a chord of its own, so three chords come back as four
    // entries. The bar in "G7|9" returns as a slash.
    const std::vector<AUDIO_MARK> expected = {{0, ""}, {500, "C"}, {2500, "G7/9"}, {4000, "Am"}};
    EXPECT_EQ(chordsRead(), expected);
    EXPECT_EQ(model.ChordCount, 4);
}

TEST_F(SyncBlocks, FiveThousandChordsFillTheTable)
{
    std::vector<AUDIO_MARK> many;
    for (int i = 0; i < 5000; ++i)
        many.push_back({quint32(1000 + i), QString("C%1").arg(i)});
    const std::vector<AUDIO_MARK> none;
    // A table of unused slots with a count of 0 gives no text when empty blocks are not asked for.
    const QString text = BuildSyncTextBlocks(none, ChordMarkTable({kUnusedChordPos, QString()}), 0, false);
    EXPECT_EQ(text, "");
    // Put together by hand, so the loader meets more chords than its table holds. At no more than
    // 11 bytes a chord the block stays under 55 KB, well inside the searched tail.
    QString blocks = "<VL5CHORD>0||";
    for (const AUDIO_MARK &m : many)
        blocks += QString::number(m.pos) + "|" + m.text + "|";
    blocks += "/<VL5CHORD>";
    song = audioSong(write("many.mp3", QByteArray(100, 'a') + blocks.toLatin1()));
    ASSERT_EQ(LoadSyncChordBlock(model, song), 1);
    // The opening pair takes slot 0 and C0 slot 1, so the last slot, 4095, holds C4094 at 1000 +
    // 4094 = 5094. The other 905 chords are dropped without failing the load.
    EXPECT_EQ(model.ChordCount, 4096);
    EXPECT_EQ(model.ChordMarks[0].text, "");
    EXPECT_EQ(model.ChordMarks[4095].text, "C4094");
    EXPECT_EQ(model.ChordMarks[4095].pos, 5094u);
}

TEST_F(SyncBlocks, BlockInALargeFileTail)
{
    model.AudioMarks = {{1000, "deep"}, {2000, " down"}};
    // 600 KB of audio before the block does no harm, since the distance to the end of the file is
    // what counts.
    const QString file = songWithBlocks("large.mp3", 600 * 1024);
    model = LyricModel();
    EXPECT_EQ(LoadSyncTextBlock(model, song), 1);
    EXPECT_EQ(model.LineTexts[0], "deep down");
    // Outside the last 256 KB it is not searched.
    QByteArray data = read(file);
    // 300 KB more at the end pushes the block out of the 256 KB tail.
    data.append(QByteArray(300 * 1024, 'z'));
    writeTo(file, data);
    model = LyricModel();
    EXPECT_EQ(LoadSyncTextBlock(model, song), 0);
}

TEST_F(SyncBlocks, WavSideFileAsUtf8AndItsFallback)
{
    model.AudioMarks = {{1000, "\u0416\u0438"}, {2000, "\nzn"}}; // not Windows-1252
    setChords({{700, "D"}, {1700, "Em"}});
    const QString file = write("Big Song.wav", QByteArray(2000, 'w'));
    QString text;
    BuildSyncTextBlock(model, text);
    // The ending .vtx is added to the full file name, so "Big Song.wav" keeps its .wav.
    const QString side = SyncTextSideFileName(file);
    EXPECT_EQ(side, StoreFolder + "/Big Song.wav.vtx");
    // Written in a different letter case: found all the same.
    ASSERT_TRUE(WriteSyncTextFile(StoreFolder + "/big song.WAV.vtx", text));
    // The side file opens with the UTF-8 byte order mark, which lets it hold the Cyrillic text
    // that Windows-1252 can't.
    EXPECT_TRUE(read(StoreFolder + "/big song.WAV.vtx").startsWith("\xEF\xBB\xBF<VL5SYNCT>"));
    // isWav makes the loaders look for the side file. The song file itself has no block yet, so
    // the same song without the flag gives 0 below.
    song = audioSong(file, true);
    model = LyricModel();
    ASSERT_EQ(LoadSyncTextBlock(model, song), 1);
    EXPECT_EQ(model.LineTexts[0], "\u0416\u0438");
    EXPECT_EQ(model.LineTexts[1], "zn");
    ASSERT_EQ(LoadSyncChordBlock(model, song), 1);
    // Slot 0 holds the block's empty opening pair, so the first real chord is in slot 1.
    EXPECT_EQ(model.ChordMarks[1].text, "D");
    // Not WAV: the side file is not looked at.
    model = LyricModel();
    EXPECT_EQ(LoadSyncTextBlock(model, audioSong(file, false)), 0);

    // A side file with too short a block: the song file's tail is searched.
    ASSERT_TRUE(WriteSyncTextFile(StoreFolder + "/big song.WAV.vtx", "<VL5SYNCT>1|a|/<VL5SYNCT>"));
    // A different text from the side file's, so the line read shows which of the two was used.
    model.AudioMarks = {{1000, "tail"}, {1200, " text"}};
    BuildSyncTextBlock(model, text);
    ASSERT_TRUE(AppendTextBeforeId3v1(file, text, false, BlockTextEncoding::Ansi));
    model = LyricModel();
    ASSERT_EQ(LoadSyncTextBlock(model, song), 1);
    EXPECT_EQ(model.LineTexts[0], "tail text");
}

TEST_F(SyncBlocks, MultitrackMemberThenMainTrack)
{
    const QString folder = path("unpacked");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString mainTrack = write("main.wav", QByteArray(3000, 'm'));
    // The package itself is never created here. The text has to come from the unpacked folder or
    // the main track.
    song.songFile = path("song.vmk");
    song.playFile = mainTrack;
    song.isPackage = true;
    song.packageFolder = folder;

    // The folder is still empty at this point, so the loader falls back to the main track.
    model.AudioMarks = {{1000, "from"}, {1100, " the track"}};
    QString text;
    BuildSyncTextBlock(model, text);
    ASSERT_TRUE(AppendTextBeforeId3v1(mainTrack, text, true, BlockTextEncoding::Ansi));
    model = LyricModel();
    ASSERT_EQ(LoadSyncTextBlock(model, song), 1);
    EXPECT_EQ(model.LineTexts[0], "from the track");

    model.AudioMarks = {{1000, "from"}, {1100, " the member"}};
    // The main track keeps its own block, so reading this text proves that the member goes first.
    ASSERT_TRUE(WriteSyncTextFile(folder + "/" + kVmkSyncTextMember,
                                  BuildSyncTextBlocks(model.AudioMarks, model.ChordMarks, 0, true)));
    model = LyricModel();
    ASSERT_EQ(LoadSyncTextBlock(model, song), 1);
    EXPECT_EQ(model.LineTexts[0], "from the member");
    EXPECT_EQ(LoadSyncChordBlock(model, song), 0); // "<VL5CHORD>0||/<VL5CHORD>" is too short to count

    // Without its unpacked folder only the main track is read.
    song.packageFolder.clear();
    model = LyricModel();
    ASSERT_EQ(LoadSyncTextBlock(model, song), 1);
    EXPECT_EQ(model.LineTexts[0], "from the track");
}

TEST_F(SyncBlocks, MarkersBlockFinderAndFields)
{
    const QByteArray block = "<VL5LOCAT>0|Start|15000|Verse|abc|Bad|32000|Chorus|/<VL5LOCAT>";
    song = audioSong(write("markers.mp3", QByteArray(500, 'a') + block));
    // The block comes back without its tags and without the bar before the closing tag.
    const QString text = FindSyncTextBlock(song, kSyncMarkersOpenTag, kSyncMarkersCloseTag);
    EXPECT_EQ(text, "0|Start|15000|Verse|abc|Bad|32000|Chorus");
    // Splitting also turns double quotes into two apostrophes. The unreadable time "abc" stays as
    // a field, since times are converted separately.
    const QStringList fields = SplitSyncTextFields(text + "|\"x\"");
    EXPECT_EQ(fields,
              (QStringList{"0", "Start", "15000", "Verse", "abc", "Bad", "32000", "Chorus", "''x''"}));
    EXPECT_EQ(SyncTextTime("15000"), 15000u);
    // Text that is no number, a negative number and an empty field all give 0, which a caller
    // can't tell from a real time of 0.
    EXPECT_EQ(SyncTextTime("abc"), 0u);
    EXPECT_EQ(SyncTextTime("-5"), 0u);
    EXPECT_EQ(SyncTextTime(""), 0u);
}

TEST_F(SyncBlocks, TextOutsideWindows1252IsReportedForAudioFiles)
{
    model.AudioMarks = {{1000, "\u0416"}, {2000, "x"}};
    const QString file = write("cyr.mp3", QByteArray(300, 'a'));
    QString text;
    BuildSyncTextBlock(model, text);
    // Starts as Ok, so NotAnsi below must have been set by the call.
    FileBlockStatus status = FileBlockStatus::Ok;
    EXPECT_FALSE(AppendTextBeforeId3v1(file, text, false, BlockTextEncoding::Ansi, &status));
    EXPECT_EQ(status, FileBlockStatus::NotAnsi);
    // The refusal leaves the file as it was, with no part of the block appended.
    EXPECT_EQ(read(file), QByteArray(300, 'a'));
    // Appended as UTF-8 after asking, it reads back whole.
    ASSERT_TRUE(AppendTextBeforeId3v1(file, text, false, BlockTextEncoding::Utf8));
    model = LyricModel();
    ASSERT_EQ(LoadSyncTextBlock(model, audioSong(file)), 1);
    // The loader is not told the encoding, so it has to recognise the UTF-8 text itself.
    EXPECT_EQ(model.LineTexts[0], "\u0416x");
}

} // namespace
