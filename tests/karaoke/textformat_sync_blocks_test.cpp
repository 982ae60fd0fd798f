// The program's synchronised-text blocks: writer, places and readers.

#include "common/fileblocks/file_blocks.h"
#include "karaoke/textformats/sync_text_blocks.h"
#include "textformat_fixture.h"

namespace {

class SyncBlocks : public TextFormatTest {
protected:
    // An MP3-like song: audio bytes, the blocks, a trailing ID3v1 tag.
    QString songWithBlocks(const QString &name, int audioBytes = 1000)
    {
        const QString song = write(name, QByteArray(audioBytes, '\xFB') + id3v1());
        QString text;
        BuildSyncTextBlock(text);
        EXPECT_TRUE(AppendTextBeforeId3v1(song, text, false, BlockTextEncoding::Ansi));
        CurrentMedia.filename = song;
        CurrentMedia.tipo = mftAudio;
        return song;
    }
    static QByteArray id3v1() { return "TAG" + QByteArray(125, 't'); }
    static void setChords(const std::vector<AUDIO_MARK> &chords)
    {
        ClearChordMarks();
        for (size_t i = 0; i < chords.size(); ++i)
            ChordMarks.set(int(i), chords[i]);
        ChordMarkCount = int(chords.size());
    }
    static std::vector<AUDIO_MARK> chordsRead()
    {
        std::vector<AUDIO_MARK> out;
        for (int i = 0; i < ChordMarkCount; ++i)
            out.push_back(ChordMarks[i]);
        return out;
    }
};

TEST_F(SyncBlocks, WriterOutput)
{
    AudioMarks = {{1000, "Hel"}, {1500, "lo\n"}, {2000, "\nWorld"}};
    setChords({{500, "C"}, {2500, "G7"}});
    QString text;
    BuildSyncTextBlock(text);
    EXPECT_EQ(text, "<VL5SYNCT>1000|Hel|1500|lo\n|2000|\nWorld|0||/<VL5SYNCT>"
                    "<VL5CHORD>0||500|C|2500|G7|/<VL5CHORD>");
    // No lyrics, two chords: the chord block alone.
    AudioMarks.clear();
    BuildSyncTextBlock(text);
    EXPECT_EQ(text, "<VL5CHORD>0||500|C|2500|G7|/<VL5CHORD>");
    // The package member always holds both blocks.
    ChordMarkCount = 0;
    EXPECT_EQ(BuildSyncTextBlocks(AudioMarks, ChordMarks, ChordMarkCount, true),
              "<VL5SYNCT>0||/<VL5SYNCT><VL5CHORD>0||/<VL5CHORD>");
    BuildSyncTextBlock(text);
    EXPECT_EQ(text, "");
}

TEST_F(SyncBlocks, LyricRoundTripsThroughAnAudioFile)
{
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
        ResetLyricModel();
        AudioMarks = c.written;
        const QString song = songWithBlocks(QString("song-%1.mp3").arg(c.name));
        EXPECT_TRUE(read(song).endsWith(id3v1())); // the ID3v1 tag stays last
        ResetLyricModel();
        ASSERT_EQ(LoadSyncTextBlock(false), 1);
        std::vector<AUDIO_MARK> expected = c.read;
        expected.push_back({0, ""});
        expected.resize(2 * expected.size()); // one entry per field, the rest empty
        EXPECT_EQ(AudioMarks, expected);
        EXPECT_EQ(lines(c.lines.size() - 1), c.lines);
        EXPECT_EQ(LoadSyncChordBlock(false), 0); // no chord block written
        EXPECT_EQ(ChordMarkCount, 0);
    }
}

TEST_F(SyncBlocks, ChordsOnlyRoundTrip)
{
    setChords({{500, "C"}, {2500, "G7|9"}, {4000, "Am"}});
    songWithBlocks("chords.mp3");
    setChords({});
    EXPECT_EQ(LoadSyncTextBlock(false), 0);
    ASSERT_EQ(LoadSyncChordBlock(false), 1);
    const std::vector<AUDIO_MARK> expected = {{0, ""}, {500, "C"}, {2500, "G7/9"}, {4000, "Am"}};
    EXPECT_EQ(chordsRead(), expected);
    EXPECT_EQ(ChordCount, 4);
}

TEST_F(SyncBlocks, FiveThousandChordsFillTheTable)
{
    std::vector<AUDIO_MARK> many;
    for (int i = 0; i < 5000; ++i)
        many.push_back({quint32(1000 + i), QString("C%1").arg(i)});
    const std::vector<AUDIO_MARK> none;
    const QString text = BuildSyncTextBlocks(none, ChordMarkTable({kUnusedChordPos, QString()}), 0, false);
    EXPECT_EQ(text, "");
    QString blocks = "<VL5CHORD>0||";
    for (const AUDIO_MARK &m : many)
        blocks += QString::number(m.pos) + "|" + m.text + "|";
    blocks += "/<VL5CHORD>";
    CurrentMedia.filename = write("many.mp3", QByteArray(100, 'a') + blocks.toLatin1());
    ASSERT_EQ(LoadSyncChordBlock(false), 1);
    EXPECT_EQ(ChordCount, 4096);
    EXPECT_EQ(ChordMarks[0].text, "");
    EXPECT_EQ(ChordMarks[4095].text, "C4094");
    EXPECT_EQ(ChordMarks[4095].pos, 5094u);
}

TEST_F(SyncBlocks, BlockInALargeFileTail)
{
    AudioMarks = {{1000, "deep"}, {2000, " down"}};
    songWithBlocks("large.mp3", 600 * 1024);
    ResetLyricModel();
    EXPECT_EQ(LoadSyncTextBlock(false), 1);
    EXPECT_EQ(LineTexts[0], "deep down");
    // Outside the last 256 KB it is not searched.
    QByteArray data = read(CurrentMedia.filename);
    data.append(QByteArray(300 * 1024, 'z'));
    writeTo(CurrentMedia.filename, data);
    ResetLyricModel();
    EXPECT_EQ(LoadSyncTextBlock(false), 0);
}

TEST_F(SyncBlocks, WavSideFileAsUtf8AndItsFallback)
{
    AudioMarks = {{1000, "\u0416\u0438"}, {2000, "\nzn"}}; // not Windows-1252
    setChords({{700, "D"}, {1700, "Em"}});
    const QString song = write("Big Song.wav", QByteArray(2000, 'w'));
    QString text;
    BuildSyncTextBlock(text);
    const QString side = SyncTextSideFileName(song);
    EXPECT_EQ(side, StoreFolder + "/Big Song.wav.vtx");
    // Written in a different letter case: found all the same.
    ASSERT_TRUE(WriteSyncTextFile(StoreFolder + "/big song.WAV.vtx", text));
    EXPECT_TRUE(read(StoreFolder + "/big song.WAV.vtx").startsWith("\xEF\xBB\xBF<VL5SYNCT>"));
    CurrentMedia.filename = song;
    CurrentMedia.tipo = mftAudio;
    ResetLyricModel();
    ASSERT_EQ(LoadSyncTextBlock(true), 1);
    EXPECT_EQ(LineTexts[0], "\u0416\u0438");
    EXPECT_EQ(LineTexts[1], "zn");
    ASSERT_EQ(LoadSyncChordBlock(true), 1);
    EXPECT_EQ(ChordMarks[1].text, "D");
    // Not WAV: the side file is not looked at.
    ResetLyricModel();
    EXPECT_EQ(LoadSyncTextBlock(false), 0);

    // A side file with too short a block: the song file's tail is searched.
    ASSERT_TRUE(WriteSyncTextFile(StoreFolder + "/big song.WAV.vtx", "<VL5SYNCT>1|a|/<VL5SYNCT>"));
    AudioMarks = {{1000, "tail"}, {1200, " text"}};
    BuildSyncTextBlock(text);
    ASSERT_TRUE(AppendTextBeforeId3v1(song, text, false, BlockTextEncoding::Ansi));
    ResetLyricModel();
    ASSERT_EQ(LoadSyncTextBlock(true), 1);
    EXPECT_EQ(LineTexts[0], "tail text");
}

TEST_F(SyncBlocks, MultitrackMemberThenMainTrack)
{
    ASSERT_TRUE(QDir().mkpath(TempFolder + "/vmkmp"));
    const QString mainTrack = write("main.wav", QByteArray(3000, 'm'));
    CurrentMedia.filename = path("song.vmk");
    CurrentMedia.tipo = mftVMK;
    VmkTrackPaths[0] = mainTrack;

    AudioMarks = {{1000, "from"}, {1100, " the track"}};
    QString text;
    BuildSyncTextBlock(text);
    ASSERT_TRUE(AppendTextBeforeId3v1(mainTrack, text, true, BlockTextEncoding::Ansi));
    ResetLyricModel();
    ASSERT_EQ(LoadSyncTextBlock(false), 1);
    EXPECT_EQ(LineTexts[0], "from the track");

    AudioMarks = {{1000, "from"}, {1100, " the member"}};
    ASSERT_TRUE(WriteSyncTextFile(VmkWorkFolder() + "/" + kVmkSyncTextMember,
                                  BuildSyncTextBlocks(AudioMarks, ChordMarks, 0, true)));
    ResetLyricModel();
    ASSERT_EQ(LoadSyncTextBlock(false), 1);
    EXPECT_EQ(LineTexts[0], "from the member");
    EXPECT_EQ(LoadSyncChordBlock(false), 0); // "<VL5CHORD>0||/<VL5CHORD>" is too short to count
}

TEST_F(SyncBlocks, MarkersBlockFinderAndFields)
{
    const QByteArray block = "<VL5LOCAT>0|Start|15000|Verse|abc|Bad|32000|Chorus|/<VL5LOCAT>";
    CurrentMedia.filename = write("markers.mp3", QByteArray(500, 'a') + block);
    CurrentMedia.tipo = mftAudio;
    const QString text = FindSyncTextBlock(kSyncMarkersOpenTag, kSyncMarkersCloseTag, false);
    EXPECT_EQ(text, "0|Start|15000|Verse|abc|Bad|32000|Chorus");
    const QStringList fields = SplitSyncTextFields(text + "|\"x\"");
    EXPECT_EQ(fields,
              (QStringList{"0", "Start", "15000", "Verse", "abc", "Bad", "32000", "Chorus", "''x''"}));
    EXPECT_EQ(SyncTextTime("15000"), 15000u);
    EXPECT_EQ(SyncTextTime("abc"), 0u);
    EXPECT_EQ(SyncTextTime("-5"), 0u);
    EXPECT_EQ(SyncTextTime(""), 0u);
}

TEST_F(SyncBlocks, TextOutsideWindows1252IsReportedForAudioFiles)
{
    AudioMarks = {{1000, "\u0416"}, {2000, "x"}};
    const QString song = write("cyr.mp3", QByteArray(300, 'a'));
    QString text;
    BuildSyncTextBlock(text);
    FileBlockStatus status = FileBlockStatus::Ok;
    EXPECT_FALSE(AppendTextBeforeId3v1(song, text, false, BlockTextEncoding::Ansi, &status));
    EXPECT_EQ(status, FileBlockStatus::NotAnsi);
    EXPECT_EQ(read(song), QByteArray(300, 'a'));
    // Appended as UTF-8 after asking, it reads back whole.
    ASSERT_TRUE(AppendTextBeforeId3v1(song, text, false, BlockTextEncoding::Utf8));
    CurrentMedia.filename = song;
    ResetLyricModel();
    ASSERT_EQ(LoadSyncTextBlock(false), 1);
    EXPECT_EQ(LineTexts[0], "\u0416x");
}

} // namespace
