// ID3v2 synchronised-lyrics frames: the writer's bytes, the reader, tag merging.

#include "karaoke/textformats/id3_tag.h"
#include "karaoke/textformats/sylt_reader.h"
#include "karaoke/textformats/sylt_writer.h"
#include "test_env.h"
#include "textformat_fixture.h"

namespace {

// A few bytes that look like MPEG audio frames.
QByteArray audioFrames()
{
    // Four blocks of 104 bytes, each opened by a frame sync, FF FB. The filler bytes are 1 to 4,
    // so no false sync turns up inside a block.
    QByteArray a;
    for (int i = 0; i < 4; ++i)
        a += hex("FFFB9064") + QByteArray(100, char(i + 1));
    return a;
}

QByteArray frame(const QByteArray &id, const QByteArray &data, int major = 3)
{
    // The size leaves out the 10 header bytes. Version 2.4 stores it with 7 bits per byte, 2.3 as
    // a plain number; they differ from 128 on, which is 00 00 01 00 in the one and 00 00 00 80 in
    // the other.
    const QByteArray size =
        major == 4 ? UInt32ToSyncsafe(quint32(data.size())) : UInt32ToBytesBE(quint32(data.size()));
    return id + size + QByteArray(2, '\0') + data;
}

QByteArray tag(const QByteArray &frames, int major = 3, int padding = 0)
{
    // The tag's own size is syncsafe in both versions and covers frames and padding, not these 10
    // bytes.
    return "ID3" + QByteArray(1, char(major)) + QByteArray(2, '\0') +
           UInt32ToSyncsafe(quint32(frames.size() + padding)) + frames + QByteArray(padding, '\0');
}

class Sylt : public TextFormatTest {
protected:
    int loadFrom(const QByteArray &bytes)
    {
        // The file is overwritten and the model made new, so nothing of an earlier load can pass
        // for a result of this one.
        const QString song = write("song.mp3", bytes);
        model = LyricModel();
        return LoadSyltLyrics(model, song);
    }
};

TEST(SyltWriter, GoldenBytes)
{
    const std::vector<TSyllableEntry> entries = {{1000, "Ka"}, {1500, "ra"}, {2000, "\n"}, {2500, "oke"}};
    QByteArray bytes;
    EXPECT_TRUE(BuildSyltTag(entries, true, bytes));
    // Text, a zero, then the time in four bytes: 1000 is 3E8. A line break is put in front of the
    // next text and its own time is lost, so 2000 is nowhere in the bytes.
    const QByteArray syllables =
        "Ka" + hex("00000003E8") + "ra" + hex("00000005DC") + hex("0A") + "oke" + hex("00000009C4");
    // The trailer's time is 99999999 ms, almost 28 hours, which sorts it behind the lyrics.
    const QByteArray tail = hex("0A") + "Syncro by Vonlira  " + hex("0005F5E0FF0A") + QByteArray(256, '\0');
    // The encoding byte, 31 bytes of fixed text and its closing zero. With 10 bytes each of tag
    // and frame header in front, the lyrics start at byte 53, which the checks below rely on.
    const quint32 frameSize = 1 + 31 + 1 + syllables.size() + tail.size();
    const QByteArray expected = "ID3" + hex("030000") + UInt32ToSyncsafe(frameSize + 10) + "SYLT" +
                                UInt32ToBytesBE(frameSize) + hex("0000") + hex("00") +
                                "XXXConverted from Vonlira vX.00" + hex("00") + syllables + tail;
    EXPECT_EQ(bytes.toHex(), expected.toHex());

    // A first entry at 0 ms is written at 1 ms; leading breaks write nothing.
    EXPECT_TRUE(BuildSyltTag({{0, "\n"}, {0, "a"}, {5, ""}}, false, bytes));
    // One letter, the zero and the time make six bytes. The empty text at 5 writes nothing, so the
    // tail follows at 59.
    EXPECT_EQ(bytes.mid(53, 6), "a" + hex("0000000001"));
    EXPECT_EQ(bytes.mid(59), hex("0A") + QByteArray(256, '\0'));
    // Only line breaks: the frame holds the descriptor and the tail.
    EXPECT_TRUE(BuildSyltTag({{10, "\n"}, {20, "\n"}}, true, bytes));
    EXPECT_EQ(bytes.mid(53, 2), hex("0A") + "S");

    // Texts Windows-1252 cannot hold are reported.
    QList<int> notAnsi;
    // The list gets indexes into the entries, not times. The Cyrillic letter is entry 1; the
    // accented e has a place in the code page.
    EXPECT_FALSE(BuildSyltTag({{10, "ok"}, {20, "\u0416"}, {30, "\u00e9"}}, true, bytes, &notAnsi));
    EXPECT_EQ(notAnsi, QList<int>{1});
}

TEST(Id3Tags, LengthsSyncsafeAndAudioStart)
{
    // Seven bits per byte: 2 x 128 + 113 = 369. The largest length that fits has 28 bits.
    EXPECT_EQ(SyncsafeToUInt32(hex("00000271").constData()), 369u);
    EXPECT_EQ(UInt32ToSyncsafe(0x0FFFFFFF), hex("7F7F7F7F"));
    // The flag announces a footer of 10 bytes, which the stored size of 128 leaves out, as it does
    // the header.
    const QByteArray header = "ID3" + hex("0400") + hex("10") + hex("00000100");
    EXPECT_EQ(Id3TagLength(header, 0), 128 + 20); // footer flagged
    EXPECT_EQ(Id3TagLength("xID3" + hex("030000") + hex("00000005"), 1), 15);
    EXPECT_EQ(Id3TagLength("ID3", 0), 0);
    EXPECT_EQ(FindAudioStart(hex("FFFB00")), 0);
    // The tag is 23 bytes long, and the FF FB inside its frame must not be taken for audio. After
    // it one zero is passed over, and the sync is at 24. FF E0 has just the eleven set bits that
    // make a sync.
    EXPECT_EQ(FindAudioStart(tag(frame("TIT2", hex("FFFB") + "x")) + hex("00FFE0")), 24);
    EXPECT_EQ(FindAudioStart("no sync"), -1);
}

TEST_F(Sylt, StripLeavesAudioOnly)
{
    const QString plain = write("plain.mp3", audioFrames());
    // 1 comes back whether or not there was a tag to remove, 0 for the missing file. A file
    // without any sync is left as it is, not emptied.
    EXPECT_EQ(StripId3Tag(plain), 1);
    EXPECT_EQ(read(plain), audioFrames());
    const QString none = write("none.mp3", "no frame sync at all");
    EXPECT_EQ(StripId3Tag(none), 1);
    EXPECT_EQ(read(none), "no frame sync at all");
    const QString tagged = write("tagged.mp3", tag(frame("TIT2", hex("00") + "Title")) + audioFrames());
    EXPECT_EQ(StripId3Tag(tagged), 1);
    EXPECT_EQ(read(tagged), audioFrames());
    EXPECT_EQ(StripId3Tag(path("missing.mp3")), 0);
}

TEST_F(Sylt, WrittenTagReadsBack)
{
    // The break at 2000 comes back as the first character of the text at 2500, so these five
    // entries become four, and the trailer makes five again.
    const std::vector<TSyllableEntry> entries = {
        {1000, "Ka"}, {1500, "ra"}, {2000, "\n"}, {2500, "oke"}, {3000, " \u00e9\u20ac"}};
    QByteArray bytes;
    ASSERT_TRUE(BuildSyltTag(entries, true, bytes));
    ASSERT_EQ(loadFrom(bytes + audioFrames()), 1);
    // The tail gives its trailer entry and nothing else: its closing line
    // feed and zero padding make no entries at 0 ms.
    const std::vector<AUDIO_MARK> expected = {{1000, "Ka"},
                                              {1500, "ra"},
                                              {2500, "\noke"},
                                              {3000, " \u00e9\u20ac"},
                                              {99999999, "\nSyncro by Vonlira  "}};
    EXPECT_EQ(model.AudioMarks, expected);
    EXPECT_EQ(model.AudioMarkCount, 5);
    EXPECT_EQ(lines(3), (QStringList{"Kara", "oke \u00e9\u20ac", "Syncro by Vonlira  ", ""}));

    // Without the trailer, and with a first syllable at 0 ms (written as 1).
    ASSERT_TRUE(BuildSyltTag({{0, "A"}, {500, "\n"}, {800, "B"}}, false, bytes));
    ASSERT_EQ(loadFrom(bytes + audioFrames()), 1);
    EXPECT_EQ(model.AudioMarks, (std::vector<AUDIO_MARK>{{1, "A"}, {800, "\nB"}}));
    EXPECT_EQ(model.AudioMarkCount, 2);
    EXPECT_EQ(lines(2), (QStringList{"A", "B", ""}));
    // Only line breaks: the tail alone gives no entries.
    ASSERT_TRUE(BuildSyltTag({{10, "\n"}}, false, bytes));
    // The frame counts as read though it holds no lyrics, so a result of 1 does not promise any
    // marks.
    ASSERT_EQ(loadFrom(bytes + audioFrames()), 1);
    EXPECT_TRUE(model.AudioMarks.empty());
}

TEST_F(Sylt, MergeKeepsOtherFrames)
{
    QByteArray sylt;
    ASSERT_TRUE(BuildSyltTag({{1000, "la"}, {2000, "\n"}, {2500, "li"}}, true, sylt));
    const QByteArray title = frame("TIT2", hex("00") + "My Title");
    const QByteArray artist = frame("TPE1", hex("00") + "Singer");
    const QByteArray picture =
        frame("APIC", hex("00") + "image/jpeg" + hex("0003") + hex("00") + QByteArray(300 * 1024, 'p'));
    const QByteArray oldSylt =
        frame("SYLT", hex("00") + "eng" + hex("0201") + hex("00") + "old" + hex("0000000001"));
    // The lyrics tag is built with a plain frame size. In the 2.4 pass that size has to be
    // rewritten as syncsafe: the 256 zeros alone take it past 127, where the two forms differ, and
    // the lyrics could not be read back.
    for (int major : {3, 4}) {
        SCOPED_TRACE(major);
        const QByteArray frames =
            major == 3 ? title + oldSylt + picture + artist
                       : frame("TIT2", hex("00") + "My Title", 4) + frame("TPE1", hex("00") + "Singer", 4);
        const QString song = write("merge.mp3", tag(frames, major, 500) + audioFrames());
        ASSERT_TRUE(MergeSyltTagIntoFile(song, sylt));
        const QByteArray out = read(song);
        Id3Tag parsed;
        ASSERT_TRUE(ParseId3Tag(out, parsed));
        EXPECT_EQ(parsed.major, major);
        QList<QByteArray> ids;
        for (const Id3Frame &f : parsed.frames)
            ids << f.id;
        // The old SYLT frame is replaced, not kept beside the new one, which goes last. The others
        // keep their order.
        EXPECT_EQ(ids, major == 3 ? (QList<QByteArray>{"TIT2", "APIC", "TPE1", "SYLT"})
                                  : (QList<QByteArray>{"TIT2", "TPE1", "SYLT"}));
        EXPECT_EQ(parsed.framesEnd, parsed.length); // no padding after the lyrics
        EXPECT_TRUE(out.mid(parsed.frames[0].offset + 10, parsed.frames[0].size).contains("My Title"));
        EXPECT_EQ(out.mid(parsed.length), audioFrames());
        // The lyrics read back, through the frame headers.
        model = LyricModel();
        ASSERT_EQ(LoadSyltLyrics(model, song), 1);
        EXPECT_EQ(model.AudioMarks[0], (AUDIO_MARK{1000, "la"}));
        EXPECT_EQ(model.AudioMarks[1], (AUDIO_MARK{2500, "\nli"}));
        EXPECT_EQ(model.LineTexts[1], "li");
    }
    // A v2.2 tag is replaced as a whole.
    const QString old = write("v22.mp3", "ID3" + hex("020000") + hex("00000010") + "TT2" + hex("000006") +
                                             hex("00") + "Title" + QByteArray(6, '\0') + audioFrames());
    // Version 2.2 has three-letter ids and shorter frame headers, so its frames can't be carried
    // over as they are, and the title goes with them.
    ASSERT_TRUE(MergeSyltTagIntoFile(old, sylt));
    EXPECT_EQ(read(old), sylt + audioFrames());
}

TEST_F(Sylt, ForeignFramesByTheirEncoding)
{
    struct Case {
        const char *name;
        QByteArray data;
        std::vector<AUDIO_MARK> expected;
        int result;
    };
    // A language, then 02 for times in milliseconds and 01 for lyrics. With 01 in the first of the
    // two places the times count MPEG frames, and the reader gives 0.
    const QByteArray head = "eng" + hex("0201");
    // UTF-16 texts end with two zeros, which have to be sought at even offsets: in FF FE 64 00 00
    // 00 the pair would otherwise be found one byte early, inside the letter d. A byte order mark
    // holds for its own text, so here the descriptor is little-endian and "AB" big-endian. "cut"
    // has no closing zero and no time, and is left out without harm to the entry before it.
    const Case cases[] = {
        {"Windows-1252",
         hex("00") + head + "d" + hex("00") + "\ncaf\xE9" + hex("00") + hex("000003E8") + "\x80" + hex("00") +
             hex("000007D0"),
         {{1000, "\ncaf\u00e9"}, {2000, "\u20ac"}},
         1},
        {"UTF-16 with BOM",
         hex("01") + head + hex("FFFE6400") + hex("0000") + hex("FEFF00410042") + hex("0000") +
             hex("00000064"),
         {{100, "AB"}},
         1},
        {"UTF-16BE",
         hex("02") + head + hex("0000") + hex("00410416") + hex("0000") + hex("00000064"),
         {{100, "A\u0416"}},
         1},
        {"UTF-8",
         hex("03") + head + hex("00") + "\xD0\x96x" + hex("00") + hex("00000064") + "cut",
         {{100, "\u0416x"}},
         1},
        {"MPEG frames as time stamps",
         hex("00") + "eng" + hex("0101") + hex("00") + "a" + hex("00") + hex("00000001"),
         {},
         0},
        {"unknown encoding", hex("07") + head + hex("00") + "a" + hex("00") + hex("00000001"), {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // With another frame in front and padding behind, the reader has to step over the one and
        // stop at the other.
        EXPECT_EQ(
            loadFrom(tag(frame("TIT2", hex("00") + "T") + frame("SYLT", c.data), 3, 100) + audioFrames()),
            c.result);
        EXPECT_EQ(model.AudioMarks, c.expected);
    }
    // A tag without any SYLT frame gives nothing.
    EXPECT_EQ(loadFrom(tag(frame("TIT2", hex("00") + "T")) + audioFrames()), 0);
    // A frame whose size runs past the tag is not read.
    QByteArray broken = tag(frame("SYLT", hex("00") + head + hex("00") + "a" + hex("00") + hex("00000001")));
    // The frame's size is at byte 14, after 10 bytes of tag header and 4 of id.
    broken.replace(14, 4, hex("00FFFFFF"));
    EXPECT_EQ(loadFrom(broken + audioFrames()), 0);
}

TEST_F(Sylt, FallbackSearchWithoutATag)
{
    QByteArray own;
    ASSERT_TRUE(BuildSyltTag({{1000, QString("x") + QChar(0xFF) + "y"}, {1500, "z"}}, false, own));
    // Leaves out the 10 bytes of tag header, so that the frame stands alone; "JUNK" then puts it
    // at offset 4.
    const QByteArray frameBytes = own.mid(10);
    // No ID3 header: the frame is searched in the bytes before the audio.
    ASSERT_EQ(loadFrom("JUNK" + frameBytes + audioFrames()), 1);
    EXPECT_EQ(model.AudioMarks[0], (AUDIO_MARK{1000, "y"})); // 0xFF empties the text before it
    EXPECT_EQ(model.AudioMarks[1], (AUDIO_MARK{1500, "z"}));
    // A frame at offset 0 is not read.
    EXPECT_EQ(loadFrom(frameBytes + audioFrames()), 0);
    EXPECT_EQ(loadFrom("no lyrics here"), 0);
}

TEST_F(Sylt, AFrameFarIntoTheFileIsFound)
{
    QByteArray own;
    ASSERT_TRUE(BuildSyltTag({{1000, "far"}, {1500, " away"}}, false, own));
    const QByteArray frameBytes = own.mid(10);
    // 71,680 bytes that hold neither a SYLT id nor a frame sync, so a search can't end inside
    // them.
    const QByteArray filler(70 * 1024, 'x');
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        // The tag is longer than the file's first bytes read at once.
        {"behind a long frame", tag(frame("PRIV", filler) + frameBytes) + audioFrames()},
        // No tag: the search goes on past them.
        {"after long junk", "JUNK" + filler + frameBytes + audioFrames()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(loadFrom(c.bytes), 1);
        EXPECT_EQ(model.AudioMarks, (std::vector<AUDIO_MARK>{{1000, "far"}, {1500, " away"}}));
    }
}

TEST_F(Sylt, CorpusFrameInUtf16)
{
    SKIP_WITHOUT_CORPUS();
    ASSERT_EQ(LoadSyltLyrics(model, testenv::corpusFile("rust-id3_SYLT.mp3")), 1);
    const std::vector<AUDIO_MARK> expected = {{0, "\nSample line"}, {1000, "\nAnother line"}};
    EXPECT_EQ(model.AudioMarks, expected);
    // Two lines made, after the empty line 0, and no third.
    EXPECT_EQ(lines(3), (QStringList{"", "Sample line", "Another line", ""}));
}

} // namespace
