// The quick-list bar's logic: the name cleaning, "Add F10", "Del Song" on a
// shown (and filtered) quick list, "Clear F10", "Save F10 SongList",
// "Rename F10" (never over another list) and the demo folder's file
// deletion.

#include "../library/library_fixture.h"

#include "library/quick_lists.h"
#include "library/songlist_view.h"
#include "shell/mainwindow/quick_list_bar.h"

#include <QDir>
#include <QFile>

namespace {

// Takes the song list view's calls and does nothing with them; the tests read the result from the
// global SongListSongs instead of from a window.
class NullListHost : public SongListHost {
public:
    void showSongList(const SongListViewInfo &) override {}
    void closeSongList() override {}
    void clearSearchBox() override {}
    void showImportBrowser() override {}
};

// Records what the bar tells its window: how often the rows were reported as changed, and the last
// text put in the name box.
class FakeBarHost : public QuickListBarHost {
public:
    void songRowsChanged() override { ++rowsChanged; }
    void setNameBoxText(const QString &name) override { nameBox = name; }
    int rowsChanged = 0;
    // A start value that no test uses as a list name, so a box that was never written can be told
    // from one set back to the old name.
    QString nameBox = QStringLiteral("untouched");
};

// A file that can't be opened gives the same empty result as an empty file. Tests that care
// whether a file exists ask QFileInfo.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates missing parent folders first. A failed ASSERT ends just this function, not the calling
// test, which then goes on without the file.
void writeFile(const QString &path, const QByteArray &bytes = QByteArray())
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The bar works on global state: the quick list F10List, the shown rows SongListSongs, the list
// number CurrentSongList and the name F10_CURRENTNAME. The fixture resets the lists and the view
// around each test, so one test's entries don't reach the next; a test that needs a current name
// sets it itself.
class SongListsQuickBar : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        ResetSongListView();
        F10List.clear();
        F10ListChanged = false;
        F10ListNames.fill(QString());
        // Set before the lists are loaded, so that the view has its host from then on.
        SetSongListHost(&listHost);
        LOAD_SONGLISTS(-1);
    }
    void TearDown() override
    {
        // listHost is a member of the fixture and dies with it, so the global pointer to it is
        // cleared first.
        SetSongListHost(nullptr);
        ResetSongListView();
        F10List.clear();
        LibraryTest::TearDown();
    }
    // The quick list shown, filtered by `filter`.
    void showQuickList(const QString &filter = QString())
    {
        // The list number is set first because OPEN_SONGLIST takes no list argument and builds the
        // rows from the current one.
        CurrentSongList = kQuickList;
        OPEN_SONGLIST(filter, false);
    }
    static QString storeFile(const QString &name) { return QDir(StoreFolder).filePath(name + ".f10"); }

    NullListHost listHost;
    // Declared before `bar`, which is given a reference to it: members are built in this order and
    // destroyed in reverse, so the host outlives the bar.
    FakeBarHost host;
    QuickListBar bar{host};
};

} // namespace

// One refused character gives exactly one underscore, so the length stays the same and runs are
// not merged: the 17 signs of the second row become 17 underscores. Spaces, dots, hyphens and
// accented letters are kept.
TEST(SongListsNames, EachRefusedCharacterBecomesAnUnderscore)
{
    const struct {
        const char *typed;
        const char *shown;
    } cases[] = {
        {"Party/Mix:2@home", "Party_Mix_2_home"},
        {"#<$+%>!'&*|{}/:\\@", "_________________"},
        {"Rock & Roll", "Rock _ Roll"},
        {"plain name-1.v2", "plain name-1.v2"},
        {"", ""},
        {"caf\u00e9 \u00e0 l'\u00e9t\u00e9", "caf\u00e9 \u00e0 l_\u00e9t\u00e9"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CleanF10ListName(QString::fromUtf8(c.typed)), QString::fromUtf8(c.shown)) << c.typed;
}

// Rows count from zero: with two songs, 1 is the last row and 2 is already outside. A row outside
// gives an empty text and leaves the list as it was. A successful add also writes the ini file at
// once.
TEST_F(SongListsQuickBar, AddAppendsTheSongWithItsIdAndSaysSo)
{
    SongListSongs.resize(2);
    SongListSongs[1].Filename = QStringLiteral("/songs/b.kar");
    SongListSongs[1].ID = 44;
    EXPECT_EQ(bar.add(1), "/songs/b.kar\r\nInserted in F10");
    EXPECT_EQ(F10List, (Tf10ListArray{{"/songs/b.kar", 44}}));
    EXPECT_TRUE(F10ListChanged);
    EXPECT_EQ(readBytes(F10IniFile), EncodeF10List(F10List));
    EXPECT_EQ(bar.add(2), "");
    EXPECT_EQ(bar.add(-1), "");
    EXPECT_EQ(F10List.size(), 1);
}

TEST_F(SongListsQuickBar, DelRemovesTheEntryTheRowWasBuiltFrom)
{
    // A file of no song kind is not shown and the filter shows only "c":
    // row 0 is entry 3, not entry 0.
    F10List = {{"/s/a.kar", 1}, {"/s/notes.doc", 0}, {"/s/b.kar", 2}, {"/s/c.kar", 3}, {"/s/a.kar", 1}};
    showQuickList();
    // Five entries, but the .doc has no row, so row numbers and entry numbers already differ
    // before any filter is set.
    ASSERT_EQ(SongListSongs.size(), 4);
    showQuickList(QStringLiteral("c.kar"));
    ASSERT_EQ(SongListSongs.size(), 1);
    EXPECT_EQ(QuickListEntryOfRow(SongListSongs, 0, F10List), 3);
    EXPECT_TRUE(bar.removeRow(0));
    EXPECT_EQ(F10List,
              (Tf10ListArray{{"/s/a.kar", 1}, {"/s/notes.doc", 0}, {"/s/b.kar", 2}, {"/s/a.kar", 1}}));
    // The list is shown again without the filter.
    EXPECT_EQ(SongListSongs.size(), 3);
    EXPECT_EQ(host.rowsChanged, 1);
    EXPECT_EQ(readBytes(F10IniFile), EncodeF10List(F10List));

    // The second of two equal rows is the second equal entry.
    EXPECT_EQ(QuickListEntryOfRow(SongListSongs, 2, F10List), 3);
    EXPECT_TRUE(bar.removeRow(2));
    EXPECT_EQ(F10List, (Tf10ListArray{{"/s/a.kar", 1}, {"/s/notes.doc", 0}, {"/s/b.kar", 2}}));
}

TEST_F(SongListsQuickBar, DelOnTheLastRowAndOnAnEmptyList)
{
    F10List = {{"/s/a.kar", 1}, {"/s/b.kar", 2}};
    showQuickList();
    // Removing the last row leaves no row at that index, so the list has to be rebuilt without
    // relying on it.
    EXPECT_TRUE(bar.removeRow(1));
    EXPECT_EQ(F10List, (Tf10ListArray{{"/s/a.kar", 1}}));
    EXPECT_EQ(readBytes(F10IniFile), EncodeF10List(F10List));
    EXPECT_TRUE(bar.removeRow(0));
    EXPECT_TRUE(F10List.isEmpty());
    EXPECT_TRUE(SongListSongs.isEmpty()); // the grid shows no stale song
    // Emptying the list by single removals ends with the change flag off, just as "Clear F10"
    // does.
    EXPECT_FALSE(F10ListChanged);

    // No entries: only f10v2.ini is written.
    QFile::remove(F10IniFile);
    // The result is false since no row was removed, yet the ini file, deleted just before, is
    // written again.
    EXPECT_FALSE(bar.removeRow(0));
    EXPECT_EQ(readBytes(F10IniFile), EncodeF10List({}));
    // Two from the successful removals; the call on the empty list reported nothing.
    EXPECT_EQ(host.rowsChanged, 2);

    // Another list shown: its rows are no quick-list entries.
    F10List = {{"/s/a.kar", 1}};
    // The row gets the same path and ID as the quick-list entry, so only the list number can tell
    // that it must not be removed.
    CurrentSongList = 0;
    SongListSongs.resize(1);
    SongListSongs[0].Filename = "/s/a.kar";
    SongListSongs[0].ID = 1;
    EXPECT_FALSE(bar.removeRow(0));
    EXPECT_EQ(F10List.size(), 1);
}

TEST_F(SongListsQuickBar, ClearAsksFirst)
{
    F10List = {{"/s/a.kar", 1}};
    F10ListChanged = true;
    showQuickList();
    // The fake prompter answers NO, and the list, the rows and the change flag must all stay as
    // they are.
    prompter.nextAnswer = false;
    bar.clear();
    ASSERT_EQ(prompter.questions, QStringList{"Clear F10 custom list?"});
    EXPECT_EQ(F10List.size(), 1);
    EXPECT_EQ(SongListSongs.size(), 1);
    EXPECT_TRUE(F10ListChanged);

    prompter.nextAnswer = true;
    bar.clear();
    EXPECT_TRUE(F10List.isEmpty());
    EXPECT_TRUE(SongListSongs.isEmpty());
    EXPECT_FALSE(F10ListChanged);
    // One report for two calls: the refused one changed no rows.
    EXPECT_EQ(host.rowsChanged, 1);
    EXPECT_EQ(readBytes(F10IniFile), EncodeF10List({}));
}

// An empty list or an empty name makes save() do nothing, and without a message. The check for the
// missing file comes after both calls, so it covers both.
TEST_F(SongListsQuickBar, SaveNeedsAListAndAName)
{
    bar.save(QStringLiteral("Party"));
    F10List = {{"/s/a.kar", 1}};
    bar.save(QString());
    EXPECT_FALSE(QFileInfo::exists(storeFile("Party")));
    EXPECT_TRUE(testenv::notifier().infos.isEmpty());
    bar.save(QStringLiteral("Party"));
    EXPECT_EQ(readBytes(storeFile("Party")), EncodeF10List(F10List));
}

// The current name has no file in the store, so there is nothing to rename. This is found before
// the question is asked.
TEST_F(SongListsQuickBar, RenameBeforeSavingSaysSo)
{
    F10_CURRENTNAME = QStringLiteral("F10-List1");
    bar.rename(QStringLiteral("Party"));
    EXPECT_EQ(testenv::notifier().infos, QStringList{"List do not exist. Save before"});
    EXPECT_TRUE(prompter.questions.isEmpty());
}

TEST_F(SongListsQuickBar, RenameMovesTheFileOrKeepsTheOldName)
{
    writeFile(storeFile("Old"), EncodeF10List({{"/s/old.kar", 1}}));
    F10_CURRENTNAME = QStringLiteral("Old");

    prompter.nextAnswer = false;
    // After NO the name box is set back to the old name, as the user's typed text would otherwise
    // stand there for a list that doesn't have it.
    bar.rename(QStringLiteral("New"));
    ASSERT_EQ(prompter.questions, QStringList{"Rename the F10 list :\n\rOld.f10 to :New.f10"});
    EXPECT_EQ(host.nameBox, "Old");
    EXPECT_TRUE(QFileInfo::exists(storeFile("Old")));

    prompter.nextAnswer = true;
    bar.rename(QStringLiteral("New"));
    EXPECT_EQ(F10_CURRENTNAME, "New");
    EXPECT_FALSE(QFileInfo::exists(storeFile("Old")));
    EXPECT_EQ(readBytes(storeFile("New")), EncodeF10List({{"/s/old.kar", 1}}));
    // The names are read again after the move, so the first slot holds the new name.
    EXPECT_EQ(F10ListNames[0], "New");
    EXPECT_TRUE(testenv::notifier().infos.isEmpty());
}

// The two files differ in content, so an overwrite in either direction would show. The refusal
// holds although the prompter would answer YES; afterwards the current name and the name box still
// say "Mine".
TEST_F(SongListsQuickBar, RenameOntoAnExistingListKeepsBothFiles)
{
    const QByteArray mine = EncodeF10List({{"/s/mine.kar", 1}});
    const QByteArray theirs = EncodeF10List({{"/s/theirs.kar", 2}});
    writeFile(storeFile("Mine"), mine);
    writeFile(storeFile("Theirs"), theirs);
    F10_CURRENTNAME = QStringLiteral("Mine");
    prompter.nextAnswer = true;
    bar.rename(QStringLiteral("Theirs"));
    EXPECT_EQ(readBytes(storeFile("Mine")), mine);
    EXPECT_EQ(readBytes(storeFile("Theirs")), theirs);
    EXPECT_EQ(F10_CURRENTNAME, "Mine");
    EXPECT_EQ(host.nameBox, "Mine");
    ASSERT_EQ(testenv::notifier().infos.size(), 1);
    EXPECT_EQ(testenv::notifier().infos[0], "The F10 list could not be renamed:\r\nTheirs");
    EXPECT_EQ(F10ListNames[0], "Mine");
    EXPECT_EQ(F10ListNames[1], "Theirs");
}

// Cleaning keeps dots, so ".." passes through it unchanged and has to be refused separately. That
// happens before the question, and the message ends with the refused name.
TEST_F(SongListsQuickBar, RenameToARefusedNameAsksNothing)
{
    writeFile(storeFile("Mine"), EncodeF10List({{"/s/mine.kar", 1}}));
    F10_CURRENTNAME = QStringLiteral("Mine");
    bar.rename(QStringLiteral(".."));
    EXPECT_TRUE(prompter.questions.isEmpty());
    EXPECT_EQ(F10_CURRENTNAME, "Mine");
    EXPECT_EQ(host.nameBox, "Mine");
    ASSERT_EQ(testenv::notifier().infos.size(), 1);
    EXPECT_TRUE(testenv::notifier().infos[0].endsWith("\r\n.."));
    EXPECT_TRUE(QFileInfo::exists(storeFile("Mine")));
}

TEST_F(SongListsQuickBar, TheDemoFolderDeletesAFileAndReadsTheFolderAgain)
{
    // The trailing slash is needed because the file paths below are made by plain concatenation.
    const QString folder = testenv::emptyHomeFolder(QStringLiteral("demo")) + '/';
    ListFolders.set(kDemoList, folder);
    writeFile(folder + "a.kar");
    writeFile(folder + "b.kar");
    CurrentSongList = kDemoList;
    OPEN_SONGLIST(QString(), false);
    ASSERT_EQ(SongListSongs.size(), 2);
    // Row 0 is a.kar. After the deletion the folder is read again, which leaves b.kar as the one
    // row.
    EXPECT_TRUE(bar.deleteSongFile(0, QString()));
    EXPECT_FALSE(QFileInfo::exists(folder + "a.kar"));
    EXPECT_EQ(titles(SongListSongs), QStringList{"b.kar"});
    EXPECT_EQ(testenv::notifier().infos, QStringList{"File deleted"});
    EXPECT_EQ(host.rowsChanged, 1);

    // A file already gone: the error, nothing changes.
    QFile::remove(folder + "b.kar");
    // b.kar was removed behind the view's back. The failed deletion doesn't read the folder again,
    // so its row is still there.
    EXPECT_FALSE(bar.deleteSongFile(0, QString()));
    EXPECT_EQ(testenv::notifier().infos.last(), "Error when deleting file");
    EXPECT_EQ(SongListSongs.size(), 1);
    // With one row left, 5 is outside the list and must be refused without touching a file.
    EXPECT_FALSE(bar.deleteSongFile(5, QString()));

    // Only the demo folder's files are deleted here.
    writeFile(folder + "c.kar");
    // The file lies in the demo folder, but the shown list is another one. The list number
    // decides, not the path, so the file stays.
    CurrentSongList = 0;
    SongListSongs.resize(1);
    SongListSongs[0].Filename = folder + "c.kar";
    EXPECT_FALSE(bar.deleteSongFile(0, QString()));
    EXPECT_TRUE(QFileInfo::exists(folder + "c.kar"));
}
