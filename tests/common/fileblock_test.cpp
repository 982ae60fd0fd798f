// File block utilities: markers, blocks, rewrites that never lose the file.

#include "common/fileblocks/file_blocks.h"
#include "common/notifier.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

// Tests the helpers that search files for marked blocks, decode their text, and cut, insert or
// append bytes, mostly by comparing the bytes left on disk. The fixture gives each test its own
// temporary folder, deleted with the fixture: write creates the input and returns its path, the
// helper under test changes it, and read returns what remains. Where a call can fail for several
// reasons, a FileBlockStatus argument tells them apart. FileSizeLimit provokes real write errors
// through a process limit, and FakePrompter stands in for the folder dialog.
class FileBlocks : public ::testing::Test {
protected:
    QString path(const QString &name) const { return dir.filePath(name); }
    // The QFile is destroyed on return, which flushes and closes it, so the helper under test sees
    // all the bytes. The EXPECT only records a failed open; the test goes on.
    QString write(const QString &name, const QByteArray &bytes) const
    {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path(name);
    }
    static QByteArray read(const QString &p)
    {
        QFile f(p);
        // The placeholder keeps a file that is gone apart from one that is empty, a difference the
        // removal tests depend on.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QTemporaryDir dir;
};

// Limits the size of files this process may write, so that a rewrite fails.
class FileSizeLimit {
public:
    // Only the soft limit is lowered. The hard limit stays as it was, because an ordinary process
    // could not raise it again afterwards.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
        // write fail with an error the code can report, so this has to come before the limit is
        // set.
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim = old_;
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    // Undoes the limit before the signal handler, so the default action is not back while the low
    // limit still applies. Both affect the whole process, so an instance should live no longer
    // than the calls it is meant to break.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit old_{};
    void (*previous_)(int) = nullptr;
};

TEST(FindBytes, PositionsAndEdges)
{
    struct Case {
        QByteArray data, pattern;
        qint64 start, expected;
    };
    // The start is a zero-based offset but the result counts from one, and a miss is -1. In "abab"
    // a start of 1 skips the match at offset 0, finds the one at offset 2 and returns 3; a start
    // of 3 is past both. A negative start counts as 0, and an empty pattern is never found.
    const Case cases[] = {
        {"xab", "ab", 0, 2}, // a pattern ending at the last byte is found
        {"abab", "ab", 1, 3},
        {"abab", "ab", 3, -1},
        {"abc", "abcd", 0, -1},
        {"abc", "", 0, -1},
        {"abc", "a", -5, 1},
        {"", "a", 0, -1},
        {"abc", "c", 10, -1}, // a start past the end
        // Zero bytes, and a marker at the end of a long block (the search
        // takes another way through long data).
        {QByteArray("a\0\0b", 4), QByteArray("\0b", 2), 0, 3},
        {QByteArray(300000, '\xFF') + "SYLT", "SYLT", 1, 300001},
        {QByteArray(300000, 'S') + "SYL", "SYLT", 0, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FindBytes(c.data, c.pattern, c.start), c.expected) << c.data.constData() << " " << c.start;
}

TEST(IsValidUtf8, SequenceStructure)
{
    struct Case {
        QByteArray bytes;
        bool valid;
    };
    // The lead byte sets how many continuation bytes must follow: C3 asks for one, and 28 is not a
    // continuation byte. F8 would announce a five-byte form, which is refused even with four
    // continuation bytes after it.
    const Case cases[] = {
        {"", true},
        {"plain", true},
        {"\xC3\xA9", true},
        {"\xE2\x82\xAC", true},
        {"\xF0\x9F\x8E\xA4", true},
        {"\xC0\x80", true}, // overlong forms are not rejected
        {"\xC3\x28", false},
        {"\xC3", false}, // runs past the end
        {"\x80", false}, // a lone continuation byte
        {"\xF8\x80\x80\x80\x80", false},
        {"\xE9", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsValidUtf8(c.bytes, 0, c.bytes.size()), c.valid) << c.bytes.toHex().constData();
    // Only the range counts.
    const QByteArray mixed("\xE9"
                           "abc\xC3\xA9"
                           "\xE9");
    // The arguments are an offset and a length. Five bytes from offset 1 cover "abc" and the whole
    // C3 A9 pair, leaving out the stray E9 on each side; four bytes end after C3.
    EXPECT_TRUE(IsValidUtf8(mixed, 1, 5));
    EXPECT_FALSE(IsValidUtf8(mixed, 1, 4));  // cuts the sequence
    EXPECT_FALSE(IsValidUtf8(mixed, 5, 10)); // outside the bytes
}

TEST(DecodeUtf8OrAnsi, ValidUtf8ElseWindows1252)
{
    QString text;
    EXPECT_EQ(DecodeUtf8OrAnsi(QByteArray("\xC3\xA9"), 0, 2, text), QString(QChar(0xE9)));
    // E9 alone is an unfinished UTF-8 sequence, so the Windows-1252 reading is used and gives the
    // same letter as the two-byte form above.
    EXPECT_EQ(DecodeUtf8OrAnsi(QByteArray("\xE9"), 0, 1, text), QString(QChar(0xE9)));
    // Byte 80 tells Windows-1252, where it is the euro sign, from Latin-1, where it would be a
    // control character.
    EXPECT_EQ(DecodeUtf8OrAnsi(QByteArray("\x80"), 0, 1, text), QString(QChar(0x20AC)));
    EXPECT_EQ(text, QString(QChar(0x20AC)));
}

TEST(Utf8FromByteString, LowBytesAsUtf8)
{
    // Each character here carries one byte. Three characters go in and two come out, because C3
    // and A9 join into one letter.
    const QString bytes = QString(QChar(0xC3)) + QChar(0xA9) + "x";
    EXPECT_EQ(Utf8FromByteString(bytes), QString(QChar(0xE9)) + "x");
}

TEST_F(FileBlocks, TextBetweenMarkersInEveryWindow)
{
    // A block in a 100 KB file of binary data: found on its bytes, and decoded
    // as UTF-8 although the rest of the file is not UTF-8.
    QByteArray data(100 * 1024, '\xE9');
    const QByteArray block = "<VL5SYNCT>1000|caf\xC3\xA9|2000|\nla|0||/<VL5SYNCT>";
    // Overwrites as many bytes as the block has, so the file stays at 102400 bytes and the block
    // starts at offset 50000.
    data.replace(50000, block.size(), block);
    const QString file = write("song.mp3", data);
    // The character just before the closing marker is dropped: the block ends in two bars, the
    // result in one.
    const QString expected = QString::fromUtf8("1000|caf\xC3\xA9|2000|\nla|0|");
    QString text;
    EXPECT_EQ(ReadTextBetweenMarkers(file, "<VL5SYNCT>", "/<VL5SYNCT>", text, 0, 20, 256), expected);
    EXPECT_EQ(text, expected);
    // A last argument of 0 means no limit on the tail, so the whole file is searched, as it is
    // with 256 KB, which is more than the file holds.
    EXPECT_EQ(ReadTextBetweenMarkers(file, "<VL5SYNCT>", "/<VL5SYNCT>", text, 0, 20, 0), expected);
    // The first 40 KB do not reach the block; the last 40 KB do not either.
    EXPECT_EQ(ReadTextBetweenMarkers(file, "<VL5SYNCT>", "/<VL5SYNCT>", text, 40, 20, 0), "");
    // The last 40 KB begin at offset 61440, after the block has ended. The first 40 KB stop at
    // 40960, before it starts.
    EXPECT_EQ(ReadTextBetweenMarkers(file, "<VL5SYNCT>", "/<VL5SYNCT>", text, 0, 20, 40), "");
    EXPECT_EQ(ReadTextBetweenMarkers(file, "<VL5SYNCT>", "/<VL5SYNCT>", text, 60, 20, 0), expected);
    // A Windows-1252 block.
    const QString ansi = write("ansi.mp3", "xx<A>caf\xE9 ok ok ok ok ok|/<A>yy");
    // E9 followed by a blank is not valid UTF-8, so this block is read as Windows-1252. The bar
    // before the closing marker is dropped again.
    EXPECT_EQ(ReadTextBetweenMarkers(ansi, "<A>", "/<A>", text, 0, 20, 0),
              QString::fromUtf8("caf\xC3\xA9 ok ok ok ok ok"));
}

TEST_F(FileBlocks, TextBetweenMarkersMinimumAndMissingClose)
{
    QString text;
    // Markers 10 characters apart with a minimum of 20: nothing.
    const QString shortBlock = write("short.mp3", "<A>1234567/<A>");
    EXPECT_EQ(ReadTextBetweenMarkers(shortBlock, "<A>", "/<A>", text, 0, 20, 0), "");
    // The distance runs from the start of one marker to the start of the other, here 3 + 7 = 10,
    // and a distance equal to the minimum is enough. The 7 is missing because the character before
    // the closing marker is dropped.
    EXPECT_EQ(ReadTextBetweenMarkers(shortBlock, "<A>", "/<A>", text, 0, 10, 0), "123456");
    // A block without its closing marker is not found.
    const QString open = write("open.mp3", "<A>0123456789012345678901234567890");
    EXPECT_EQ(ReadTextBetweenMarkers(open, "<A>", "/<A>", text, 0, 20, 256), "");
    // Without a closing marker: from the opening marker to the end of the window.
    EXPECT_EQ(ReadTextBetweenMarkers(open, "<A>", "", text, 1, 20, 0), "<A>0123456789012345678901234567890");
    // A missing file gives the same empty string as a missing block, so the returned text alone
    // cannot tell the two apart.
    EXPECT_EQ(ReadTextBetweenMarkers(path("missing"), "<A>", "/<A>", text, 0, 20, 0), "");
}

TEST_F(FileBlocks, BytesBetweenMarkersAreExactlyTheBlock)
{
    const QByteArray inner = "0123456789abcdefghijklmnop";
    const QString file = write("k.mp3", "head LYRICSBEGIN" + inner + "LYRICS200 tail");
    QByteArray bytes;
    // Unlike the text reader, this one keeps the byte before the closing marker.
    EXPECT_EQ(ReadBytesBetweenMarkers(file, "LYRICSBEGIN", "LYRICS200", bytes, 0), inner);
    EXPECT_EQ(bytes, inner);
    // Without a closing marker: everything after the opening marker.
    EXPECT_EQ(ReadBytesBetweenMarkers(file, "LYRICSBEGIN", "", bytes, 0), inner + "LYRICS200 tail");
    // The size gate: only files larger than it are searched.
    EXPECT_EQ(ReadBytesBetweenMarkers(file, "LYRICSBEGIN", "LYRICS200", bytes, 1), "");
    // Starts 20 bytes apart or less: no block.
    const QString near = write("n.mp3", "<B>12345678901234567<C>");
    EXPECT_EQ(ReadBytesBetweenMarkers(near, "<B>", "<C>", bytes, 0), "");
    const QString enough = write("e.mp3", "<B>123456789012345678<C>");
    // 18 bytes plus the 3 of the opening marker put the starts 21 apart, just enough. The file
    // above has them exactly 20 apart and is refused, so this limit is strict, unlike the minimum
    // of the text reader.
    EXPECT_EQ(ReadBytesBetweenMarkers(enough, "<B>", "<C>", bytes, 0), "123456789012345678");
}

TEST_F(FileBlocks, RemoveMarkedBlocks)
{
    const QString end = write("end.mp3", "audio<S>block</S>");
    EXPECT_TRUE(RemoveMarkedBlock(end, "<S>", "</S>"));
    EXPECT_EQ(read(end), "audio");

    const QString all = write("all.mp3", "<S>x</S>");
    EXPECT_TRUE(RemoveMarkedBlock(all, "<S>", "</S>"));
    // The block was the whole file. The file stays, empty, instead of being deleted; otherwise
    // read would return its placeholder.
    EXPECT_EQ(read(all), "");

    const QString three = write("three.mp3", "a<S>1</S>b<S>2</S>c<S>3</S>d");
    FileBlockStatus status = FileBlockStatus::Ok;
    // The fourth argument caps the removals, which run from the front: blocks 1 and 2 go, block 3
    // stays. The result is the number removed.
    EXPECT_EQ(RemoveMarkedBlocks(three, "<S>", "</S>", 2, &status), 2);
    EXPECT_EQ(read(three), "abc<S>3</S>d");
    // Fewer blocks than the cap is no error: one is removed and the status is Ok. NotFound is for
    // a call that finds no complete block, such as the unclosed one below.
    EXPECT_EQ(RemoveMarkedBlocks(three, "<S>", "</S>", 3, &status), 1);
    EXPECT_EQ(read(three), "abcd");
    EXPECT_EQ(status, FileBlockStatus::Ok);

    const QString none = write("none.mp3", "a<S>1");
    EXPECT_FALSE(RemoveMarkedBlock(none, "<S>", "</S>", &status));
    EXPECT_EQ(status, FileBlockStatus::NotFound);
    EXPECT_EQ(read(none), "a<S>1");
    EXPECT_FALSE(RemoveMarkedBlock(path("missing"), "<S>", "</S>", &status));
    EXPECT_EQ(status, FileBlockStatus::ReadFailed);
}

TEST_F(FileBlocks, TruncateAtMarkerWithinTailLimits)
{
    const QByteArray tail19 = "LYRICSBEGIN12345678"; // 19 bytes from the marker
    const QString file = write("t.mp3", "audio" + tail19);
    // The last two arguments are the longest and shortest tail allowed, counted from the first
    // byte of the marker. With 19 bytes a minimum of 20 refuses and 19 accepts, and a refusal
    // leaves the file untouched.
    EXPECT_FALSE(TruncateFileAtMarker(file, "LYRICSBEGIN", 64000, 20));
    EXPECT_EQ(read(file), "audio" + tail19);
    EXPECT_TRUE(TruncateFileAtMarker(file, "LYRICSBEGIN", 64000, 19));
    EXPECT_EQ(read(file), "audio");
    const QString big = write("b.mp3", "audio" + QByteArray("LYRICSBEGIN") + QByteArray(100, 'x'));
    // The tail is 11 + 100 = 111 bytes, so a maximum of 110 refuses it and 111 accepts it: both
    // limits are inclusive.
    EXPECT_FALSE(TruncateFileAtMarker(big, "LYRICSBEGIN", 110, 20));
    EXPECT_TRUE(TruncateFileAtMarker(big, "LYRICSBEGIN", 111, 20));
    EXPECT_EQ(read(big), "audio");
}

TEST_F(FileBlocks, InsertBytes)
{
    const QString file = write("i.mp3", "abcd");
    EXPECT_TRUE(InsertBytesIntoFile(file, "XY", 2));
    EXPECT_EQ(read(file), "abXYcd");
    // The position is a zero-based offset, and one equal to the file size, here 6, appends.
    EXPECT_TRUE(InsertBytesIntoFile(file, "Z", 6));
    EXPECT_EQ(read(file), "abXYcdZ");
    FileBlockStatus status = FileBlockStatus::Ok;
    // The file now has 7 bytes, so 8 lies past the end. It is reported as NotFound, and the file
    // is not padded to reach it.
    EXPECT_FALSE(InsertBytesIntoFile(file, "Q", 8, &status));
    EXPECT_EQ(status, FileBlockStatus::NotFound);
    EXPECT_EQ(read(file), "abXYcdZ");
    // Nothing to insert: true, the file is not even read.
    EXPECT_TRUE(InsertBytesIntoFile(path("missing"), "", 0));
    EXPECT_FALSE(QFile::exists(path("missing")));
}

TEST_F(FileBlocks, AppendBeforeId3v1)
{
    // 100 bytes: appended at the end, no tag check below 128 bytes.
    const QByteArray small = "TAG" + QByteArray(97, 'a');
    // The 100 bytes begin with "TAG" on purpose: they are too few to hold a tag, so the text still
    // goes to the end.
    const QString s = write("s.mp3", small);
    EXPECT_TRUE(AppendTextBeforeId3v1(s, QByteArray("<T>"), false));
    EXPECT_EQ(read(s), small + "<T>");

    // 3 + 125 = 128 bytes, the fixed size of an ID3v1 tag. In the 328-byte file below the text
    // must go in at offset 200, ahead of the tag.
    QByteArray id3v1 = "TAG" + QByteArray(125, 't');
    const QString withTag = write("v1.mp3", QByteArray(200, 'm') + id3v1);
    EXPECT_TRUE(
        AppendTextBeforeId3v1(withTag, QString::fromUtf8("caf\xC3\xA9"), false, BlockTextEncoding::Ansi));
    EXPECT_EQ(read(withTag), QByteArray(200, 'm') + "caf\xE9" + id3v1);
    // With true the tag is ignored and the text goes to the very end, behind it.
    EXPECT_TRUE(AppendTextBeforeId3v1(withTag, QByteArray("!"), true));
    EXPECT_EQ(read(withTag).right(1), "!");

    // Text Windows-1252 cannot hold: reported, nothing written; UTF-8 on request.
    const QString other = write("o.mp3", "audio");
    const QString cyrillic = QString::fromUtf8("\xD0\x96");
    FileBlockStatus status = FileBlockStatus::Ok;
    // The text is encoded before the file is touched, so a character the code page lacks leaves no
    // half-written block or question mark behind.
    EXPECT_FALSE(AppendTextBeforeId3v1(other, cyrillic, false, BlockTextEncoding::Ansi, &status));
    EXPECT_EQ(status, FileBlockStatus::NotAnsi);
    EXPECT_EQ(read(other), "audio");
    EXPECT_TRUE(AppendTextBeforeId3v1(other, cyrillic, false, BlockTextEncoding::Utf8, &status));
    EXPECT_EQ(read(other), "audio\xD0\x96");
}

TEST_F(FileBlocks, FailedWriteLeavesTheFileIntact)
{
    // The file is 8012 bytes, and even cut at the marker it keeps 4000, well over the 1000-byte
    // limit below, so each rewrite is too big to succeed.
    const QByteArray original = QByteArray(4000, 'a') + "<S>block</S>" + QByteArray(4000, 'b');
    const QString file = write("w.mp3", original);
    FileBlockStatus status = FileBlockStatus::Ok;
    {
        // The limit covers only this inner block, so the checks after it run with the normal
        // settings again.
        FileSizeLimit limit(1000);
        EXPECT_FALSE(RemoveMarkedBlock(file, "<S>", "</S>", &status));
        EXPECT_EQ(status, FileBlockStatus::WriteFailed);
        EXPECT_FALSE(InsertBytesIntoFile(file, "x", 0, &status));
        EXPECT_EQ(status, FileBlockStatus::WriteFailed);
        EXPECT_FALSE(AppendTextBeforeId3v1(file, QByteArray("x"), true, &status));
        // The tail of 4012 bytes is within both length limits, so this call fails on the write and
        // not because the marker is refused.
        EXPECT_FALSE(TruncateFileAtMarker(file, "<S>", 10000, 1, &status));
    }
    EXPECT_EQ(read(file), original);
    // The exact list also catches a temporary file that a failed rewrite leaves next to the
    // original.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"w.mp3"}); // no temporary left
}

TEST_F(FileBlocks, FilesOverOneGibibyteAreRefused)
{
    QFile f(path("huge.wav"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One byte over the limit is the smallest size refused. Extending the file instead of writing
    // it takes almost no disk space.
    ASSERT_TRUE(f.resize(kMaxFileBlockBytes + 1)); // sparse
    f.close();
    FileBlockStatus status = FileBlockStatus::Ok;
    EXPECT_FALSE(InsertBytesIntoFile(path("huge.wav"), "x", 0, &status));
    EXPECT_EQ(status, FileBlockStatus::TooLarge);
    EXPECT_FALSE(RemoveMarkedBlock(path("huge.wav"), "<S>", "</S>", &status));
    EXPECT_EQ(status, FileBlockStatus::TooLarge);
    // The limit applies to rewriting, not to asking for the size.
    EXPECT_EQ(GetFileSizeBytes(path("huge.wav")), kMaxFileBlockBytes + 1);
    QFile::remove(path("huge.wav"));
}

TEST(LastFolderName, Paths)
{
    struct Case {
        QString path;
        bool withParent;
        QString expected;
    };
    // The last part of the path counts as the file name. A folder is reported only if a separator
    // stands before it, so "Rock/song.mp3" gives nothing. Both kinds of slash separate, but the
    // two names are joined with "/". When there is no parent, the folder comes alone, as in
    // "/Music/song.mp3".
    const Case cases[] = {
        {"C:\\Music\\Rock\\song.mp3", false, "Rock"},
        {"C:\\Music\\Rock\\song.mp3", true, "Music/Rock"},
        {"/home/u/Music/song.mp3", true, "u/Music"},
        {"/Music/song.mp3", true, "Music"},
        {"Rock/song.mp3", false, ""},
        {"song.mp3", false, ""},
        {"/song.mp3", false, ""},
        {"", true, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LastFolderName(c.path, c.withParent), c.expected) << c.path.toStdString();
}

TEST_F(FileBlocks, DiskHelpers)
{
    EXPECT_EQ(GetDiskFreeMB(""), -1);
    EXPECT_EQ(GetDiskSizeMB(""), -1);
    EXPECT_GE(GetDiskSizeMB(dir.path()), GetDiskFreeMB(dir.path()));
    // Needed beside the comparison above, which would also hold if both calls failed with -1.
    EXPECT_GE(GetDiskFreeMB(dir.path()), 0);
    const QString caption = GetDriveCaption(write("x", "x"));
    EXPECT_TRUE(caption.startsWith("/")) << caption.toStdString();
    EXPECT_EQ(GetDriveCaption(""), "");
    // -1 is a value no real size can have, so a missing file is not mistaken for an empty one.
    EXPECT_EQ(GetFileSizeBytes(path("missing")), -1);
}

// Answers at once, inside the call, so a test can check the outcome as soon as SelectFolder
// returns. It also records the titles and start folders it was given.
class FakePrompter : public Prompter {
public:
    void askYesNo(const QString &, std::function<void(bool)> answer) override { answer(true); }
    void pickFolder(const QString &title, const QString &start,
                    std::function<void(const QString &)> answer) override
    {
        titles << title;
        starts << start;
        answer(pick);
    }
    // The folder handed back as the user's choice. Left empty, it stands for a cancelled dialog.
    QString pick;
    QStringList titles, starts;
};

TEST_F(FileBlocks, SelectFolderThroughThePrompter)
{
    SetPrompter(nullptr);
    // Without a prompter nobody can be asked, so the result is false. With one it is true even
    // when no usable folder comes back: it says that the question was put, not that it was
    // answered.
    EXPECT_FALSE(SelectFolder("Pick", dir.path(), [](const QString &) {}));
    FakePrompter prompter;
    SetPrompter(&prompter);
    QStringList chosen;
    prompter.pick = dir.path();
    EXPECT_TRUE(SelectFolder("Pick", "/start", [&](const QString &f) { chosen << f; }));
    // A folder that does not exist is dropped before the caller's callback, just like a cancelled
    // choice.
    prompter.pick = path("not-there");
    EXPECT_TRUE(SelectFolder("Pick", "", [&](const QString &f) { chosen << f; }));
    prompter.pick.clear(); // cancelled
    EXPECT_TRUE(SelectFolder("Pick", "", [&](const QString &f) { chosen << f; }));
    // The prompter is a local of this test and must be unregistered before it is destroyed, or a
    // later question would reach a dead object.
    SetPrompter(nullptr);
    // Three questions were asked but only the existing folder reached the callback.
    EXPECT_EQ(chosen, QStringList{dir.path()});
    EXPECT_EQ(prompter.titles.first(), "Pick");
    EXPECT_EQ(prompter.starts.first(), "/start");
}

} // namespace
