/*
 * Drives the F10 list through its globals and real files: a test fills F10List, writes it, then
 * checks the raw bytes or reads them back and compares entries and F10ListChanged. Expected files
 * are put together by hand from little-endian numbers, so the layout is checked without relying on
 * the encoder. The list, its changed flag and the list names are globals, so the fixture clears
 * them before each test.
 */
#include "library_fixture.h"

#include "library/quick_lists.h"

#include <QtEndian>

namespace {

// The explicit length 4 keeps zero bytes that a C string would end at: le32(12) is 0C 00 00 00 on
// a host of either byte order.
QByteArray le32(qint32 v)
{
    char b[4];
    qToLittleEndian<qint32>(v, b);
    return QByteArray(b, 4);
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // ASSERT_TRUE needs a function returning void, and a failure leaves only this helper; the
    // calling test runs on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened reads as empty bytes, so comparing with a non-empty expectation
// also proves that the file exists.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class QuickListTest : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        F10List.clear();
        F10ListChanged = false;
        // Overwrites the slots without changing their number, so names listed by an earlier test
        // cannot linger.
        F10ListNames.fill(QString());
    }
};

} // namespace

TEST_F(QuickListTest, TwoEntryFileLayout)
{
    F10List = {{"C:\\Songs\\a.mid", 12}, {"D:\\b.mp3", 0}};
    ASSERT_TRUE(WriteF10ListFile(F10IniFile));
    // Count, then for each entry the name's length in bytes, the name and the identifier: 4 +
    // (4+14+4) + (4+8+4) = 42 bytes.
    const QByteArray expected =
        le32(2) + le32(14) + "C:\\Songs\\a.mid" + le32(12) + le32(8) + "D:\\b.mp3" + le32(0);
    EXPECT_EQ(readBytes(F10IniFile), expected);
    F10List.clear();
    // Set to true so that the EXPECT_FALSE below can only pass if the read itself resets the flag.
    F10ListChanged = true;
    ASSERT_TRUE(ReadF10ListFile(F10IniFile, false));
    EXPECT_EQ(F10List, Tf10ListArray({{"C:\\Songs\\a.mid", 12}, {"D:\\b.mp3", 0}}));
    EXPECT_FALSE(F10ListChanged);
}

TEST_F(QuickListTest, OldFormatHasNoIdentifiers)
{
    // The old form goes straight from one name to the next length. Lengths count bytes, and E8 is
    // è in Windows-1252, so the second name takes 5.
    writeBytes(F10OldIniFile, le32(2) + le32(5) + "a.kar" + le32(5) + "\xE8.mid");
    LoadStartupF10List();
    EXPECT_EQ(F10List, Tf10ListArray({{"a.kar", 0}, {QString::fromUtf8("è.mid"), 0}}));
    // Unlike a read of the current form, loading from the old file leaves the list marked as
    // changed.
    EXPECT_TRUE(F10ListChanged);
}

TEST_F(QuickListTest, DamagedFilesAreBoundedAndKept)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        int entries;   // entries after the read
        QString first; // file name of the first entry
    };
    // An impossible count gives no entries, while a believable one is kept and entries whose name
    // runs past the end stay empty. In the truncated case the second length is 9 with 3 bytes
    // left, so entry 1 exists with an empty name.
    const Case cases[] = {
        {"huge count", le32(0x7FFFFFFF) + le32(1) + "a", 0, ""},
        {"negative count", le32(-5), 0, ""},
        {"huge length", le32(1) + le32(0x7FFFFFF0) + "abcd", 1, ""},
        {"truncated second entry", le32(2) + le32(5) + "a.mid" + le32(7) + le32(9) + "b.m", 2, "a.mid"},
        {"short header", QByteArray("\x01\x00", 2), 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(F10IniFile, c.bytes);
        // Set again in each round, because a failed read must leave the flag as it was.
        F10ListChanged = true;
        EXPECT_FALSE(ReadF10ListFile(F10IniFile, false));
        // Fatal on purpose: the indexing below relies on this size.
        ASSERT_EQ(F10List.size(), c.entries);
        if (c.entries > 0) {
            EXPECT_EQ(F10List[0].filename, c.first);
        }
        if (c.entries > 1) {
            EXPECT_TRUE(F10List[1].filename.isEmpty());
        }
        EXPECT_TRUE(F10ListChanged);
        EXPECT_EQ(readBytes(F10IniFile), c.bytes); // never deleted
    }
}

TEST_F(QuickListTest, NamesOutsideWindows1252AreWrittenAsUtf8)
{
    const QString name = QString::fromUtf8("/songs/Привет.mid");
    const QString ansi = QString::fromUtf8("/songs/café.mid");
    F10List = {{name, 1}, {ansi, 2}};
    ASSERT_TRUE(WriteF10ListFile(F10IniFile));
    const QByteArray bytes = readBytes(F10IniFile);
    // The encoding is chosen for each name, not for the file: one file holds UTF-8 Cyrillic and é
    // as the single byte E9.
    EXPECT_TRUE(bytes.contains(name.toUtf8()));
    EXPECT_TRUE(bytes.contains(QByteArray("/songs/caf\xE9.mid")));
    F10List.clear();
    ASSERT_TRUE(ReadF10ListFile(F10IniFile, false));
    EXPECT_EQ(F10List, Tf10ListArray({{name, 1}, {ansi, 2}}));
}

// Every name reads back as written, in both file forms: one that starts
// with U+FEFF (the UTF-8 byte-order mark's character), and Windows-1252
// names whose bytes would also be valid UTF-8.
TEST_F(QuickListTest, NamesReadBackExactly)
{
    const QString bom(QChar(0xFEFF)); // QString::fromUtf8 would drop it
    // As Windows-1252, Ã©c.mid would be C3 A9 63 and so on, which a reader trying UTF-8 first
    // would take for éc.mid.
    const Tf10ListArray list = {{bom + "/songs/a.mid", 1},
                                {bom, 2},
                                {bom + bom + QString::fromUtf8("/songs/Привет.mid"), 3},
                                {QString::fromUtf8("ï»¿b.mid"), 4},
                                {QString::fromUtf8("Ã©c.mid"), 5},
                                {QString::fromUtf8("/songs/café.mid"), 6}};
    F10List = list;
    ASSERT_TRUE(WriteF10ListFile(F10IniFile));
    F10List.clear();
    ASSERT_TRUE(ReadF10ListFile(F10IniFile, false));
    EXPECT_EQ(F10List, list);

    // The old form has no room for identifiers, so they are expected back as 0.
    Tf10ListArray old = list;
    for (Tf10list &e : old)
        e.IdOrList = 0;
    writeBytes(F10OldIniFile, EncodeF10List(list, true));
    ASSERT_TRUE(ReadF10ListFile(F10OldIniFile, true));
    EXPECT_EQ(F10List, old);
}

TEST_F(QuickListTest, FailedWriteReportsAndDeletesNothing)
{
    F10List = {{"a.mid", 1}};
    EXPECT_FALSE(WriteF10ListFile(QDir(DataFolder).filePath("missing/f10v2.ini")));
    EXPECT_EQ(testenv::notifier().infos, QStringList{"ERROR :Cannot save F10 list"});
    // A target that cannot be replaced (here a folder holding a file) is left
    // as it was, whoever runs the test.
    ASSERT_TRUE(QDir().mkpath(F10IniFile));
    // The file inside keeps the folder from being empty, so it cannot simply be removed to make
    // way.
    writeBytes(QDir(F10IniFile).filePath("keep"), "data");
    EXPECT_FALSE(WriteF10ListFile(F10IniFile));
    EXPECT_EQ(readBytes(QDir(F10IniFile).filePath("keep")), "data");
    EXPECT_EQ(testenv::notifier().infos.size(), 2);
}

TEST_F(QuickListTest, AddAndRemove)
{
    AddToF10List("/a.mid", false, 5);
    EXPECT_TRUE(F10ListChanged);
    EXPECT_TRUE(QFile::exists(F10IniFile));
    AddToF10List("/b.mid", true, 0);
    RemoveFromF10List(0);
    EXPECT_EQ(F10List, Tf10ListArray({{"/b.mid", 0}}));
    EXPECT_TRUE(F10ListChanged);
    // Removing the last entry clears the flag, whereas the removal above, which left one entry,
    // kept it set.
    RemoveFromF10List(0);
    EXPECT_FALSE(F10ListChanged);
    RemoveFromF10List(3); // out of range: nothing
}

TEST_F(QuickListTest, NamedListsInStore)
{
    // Created from 17 down to 1, so the order checked below does not follow creation order. Zero
    // padding makes name order match number order.
    for (int i = 17; i >= 1; --i)
        writeBytes(QDir(StoreFolder).filePath(QStringLiteral("list%1.f10").arg(i, 2, 10, QChar('0'))),
                   le32(0));
    ListF10Files();
    EXPECT_EQ(F10ListNames[0], "list01");
    EXPECT_EQ(F10ListNames[14], "list15");

    F10List = {{"/a.mid", 1}};
    F10ListChanged = true;
    // With the slots taken, a new name is refused with a message, but an existing one can still be
    // overwritten below.
    SalvaNuovaF10("brand new");
    EXPECT_FALSE(QFile::exists(QDir(StoreFolder).filePath("brand new.f10")));
    EXPECT_EQ(testenv::notifier().infos.value(0),
              "F10 lists space is full delete or overwrite a list before");

    prompter.nextAnswer = true;
    SalvaNuovaF10("list03");
    ASSERT_EQ(prompter.questions.size(), 1);
    EXPECT_EQ(prompter.questions[0], "list03\n\rF10 already exist, Overwrite?");
    EXPECT_FALSE(F10ListChanged);
    EXPECT_EQ(readBytes(QDir(StoreFolder).filePath("list03.f10")), EncodeF10List(F10List));
}

TEST_F(QuickListTest, NewNamedListAndRefusedNames)
{
    F10List = {{"/a.mid", 1}};
    F10ListChanged = true;
    SalvaNuovaF10("Party");
    EXPECT_TRUE(QFile::exists(QDir(StoreFolder).filePath("Party.f10")));
    EXPECT_EQ(testenv::notifier().infos.value(0), "New F10 list created :\r\nParty");
    // The save refreshes the names itself; ListF10Files is not called here.
    EXPECT_EQ(F10ListNames[0], "Party");
    EXPECT_FALSE(F10ListChanged);
    for (const char *bad : {"../escape", "a/b", "a\\b", "..", "  "}) {
        // Cleared for each name so that the count of 1 belongs to that name alone.
        testenv::notifier().clear();
        SalvaNuovaF10(bad);
        EXPECT_EQ(testenv::notifier().infos.size(), 1) << bad;
    }
    EXPECT_EQ(QDir(StoreFolder).entryList(QDir::Files), QStringList{"Party.f10"});
    EXPECT_FALSE(QFile::exists(QDir(DataFolder).filePath("escape.f10")));
}
