/*
 * Opens song lists of each kind through OPEN_SONGLIST and checks the songs and the calls that
 * reach the window side. A test sets the global CurrentSongList first, because the call takes just
 * a search text and a flag. The result appears in SongListSongs and, if a list is shown, as a
 * record passed to the registered host. These globals outlive a test, so the fixture resets them
 * before and after each one.
 */
#include "library_fixture.h"

#include "library/quick_lists.h"
#include "library/songlist_records.h"
#include "library/songlist_view.h"

namespace {

// Stands in for the window and keeps what it is told. Shown lists are appended, so the size counts
// the openings and last() is the newest, while the other calls are just counted.
class RecordingHost : public SongListHost {
public:
    void showSongList(const SongListViewInfo &info) override { shown << info; }
    void closeSongList() override { ++closed; }
    void clearSearchBox() override { ++cleared; }
    void showImportBrowser() override { ++browser; }
    QList<SongListViewInfo> shown;
    int closed = 0;
    int cleared = 0;
    int browser = 0;
};

class SongListViewTest : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        ResetSongListView();
        F10List.clear();
        // The host is a member of the fixture and is registered by address. TearDown must
        // unregister it before the fixture is destroyed.
        SetSongListHost(&host);
        ASSERT_TRUE(init_database(false));
        LOAD_SONGLISTS(-1);
    }
    void TearDown() override
    {
        SetSongListHost(nullptr);
        SetCatalogueSource(nullptr);
        ResetSongListView();
        F10List.clear();
        LibraryTest::TearDown();
    }
    // Creates an empty file, since these tests depend on names alone. A failed ASSERT leaves this
    // function but not the test that called it.
    void touch(const QString &folder, const QString &name)
    {
        QDir().mkpath(folder);
        QFile f(QDir(folder).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    RecordingHost host;
};

} // namespace

// Changes the tables in memory, saves them, clears one and loads list 4 again. The flag can then
// only have come from the database.
TEST_F(SongListViewTest, ListTablesFollowTheRecords)
{
    EXPECT_EQ(ListNames.get(0), "Songlist 1");
    EXPECT_EQ(ListNames.get(9), "F10 Custom list");
    EXPECT_EQ(ListNames.get(kDemoList), "Demo Songs");
    EXPECT_EQ(ListNames.get(kCatalogueList), "YouTube Catalogue");
    EXPECT_EQ(ListNames.get(kAllLists), "All Songlists");
    EXPECT_TRUE(ListFolders.get(kDemoList).endsWith("/SONGS/"));
    ListStopSong.set(4, true);
    ListLoop.set(4, true);
    ListNames.set(4, "Rock");
    SAVE_SONGLISTS();
    ListStopSong.clear();
    LOAD_SONGLISTS(4);
    EXPECT_TRUE(ListStopSong.get(4));
    EXPECT_EQ(ListNames.get(4), "Rock");
    // Each flag that is set adds its letter between spaces, and a list without flags shows "(!)"
    // instead.
    EXPECT_EQ(UpdateListFlagsButton(4), " S  L ");
    EXPECT_EQ(UpdateListFlagsButton(5), "(!)");
    ListMelodyOff.set(5, true);
    ListRandomNext.set(5, true);
    EXPECT_EQ(UpdateListFlagsButton(5), " M  R ");
}

// In the bottom layout songs run down the columns: with 4 rows, row 1 in column 2 + 3 is index 1 +
// 5 * 4 = 21. Otherwise the row is the index. A row of -1 uses the remembered position, here 4 * 2
// + 3 = 11.
TEST_F(SongListViewTest, SelectedSongIndexInBothLayouts)
{
    SONGLIST_BOTTOM = false;
    EXPECT_EQ(GetSelectedSongIndex(7, 3, 2), 7);
    SONGLIST_BOTTOM = true;
    SONGLIST_ROWS = 4;
    EXPECT_EQ(GetSelectedSongIndex(1, 2, 3), 1 + (2 + 3) * 4);
    SongGridRemembered = {2, 3, 0};
    EXPECT_EQ(GetSelectedSongIndex(-1, 0, 0), 4 * 2 + 3);
}

// Index 0 shows the songs imported for list 1, so Gamma from list 2 is not counted in the label.
TEST_F(SongListViewTest, DatabaseListOpensAsAModel)
{
    importRows({{1, "Alpha", "Ann"}, {1, "Beta", "Rosa"}, {2, "Gamma"}});
    CurrentSongList = 0;
    OPEN_SONGLIST("", false);
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_EQ(host.shown[0].label, "Songlist 1 - 1 (2 songs)");
    EXPECT_TRUE(host.shown[0].showAddF10);
    EXPECT_EQ(SongListViewModel()->rowCount(), 2);
    EXPECT_EQ(SongListViewModel()->index(1, 0).data().toString(), "Beta");
    EXPECT_TRUE(SongListViewShown);

    // Searching all lists by singer needs the extended search.
    CurrentSongList = kAllLists;
    CHECK_EXTDB = true;
    // "ros" occurs in no title, only in the singer Rosa, so the hit depends on the extended search
    // being switched on.
    OPEN_SONGLIST("ros", false);
    ASSERT_EQ(SongListSongs.size(), 1);
    EXPECT_EQ(SongListSongs[0].Title, "Beta");
    EXPECT_TRUE(host.shown.last().checkAllSonglist);
}

// A search without a hit clears the search box and shows the list once with both songs, not first
// as an empty view.
TEST_F(SongListViewTest, SearchWithoutHitShowsTheWholeListAgain)
{
    importRows({{1, "Alpha"}, {1, "Beta"}});
    CurrentSongList = 0;
    OPEN_SONGLIST("zzz", false);
    EXPECT_EQ(host.cleared, 1);
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_EQ(host.shown[0].count, 2);
}

TEST_F(SongListViewTest, EmptyDatabaseListAsksForAnImport)
{
    CurrentSongList = 6;
    ListNames.set(6, QStringLiteral("Songlist 7"));
    prompter.nextAnswer = true;
    OPEN_SONGLIST("", false);
    ASSERT_EQ(prompter.questions.size(), 1);
    // A list without a folder of its own is named by its name.
    EXPECT_EQ(prompter.questions[0],
              "No files available in songlist: \"Songlist 7\"\r\nDo you want import files?");
    // The list is closed whichever answer is given, but the import browser opens only after Yes.
    EXPECT_EQ(host.closed, 1);
    EXPECT_EQ(host.browser, 1);
    prompter.nextAnswer = false;
    OPEN_SONGLIST("", false);
    EXPECT_EQ(host.closed, 2);
    EXPECT_EQ(host.browser, 1);
}

// Opening the empty quick list must undo the switch: the list number, the songs and the remembered
// row stay as they were, and the host gets no second call.
TEST_F(SongListViewTest, EmptyQuickListKeepsThePreviousView)
{
    importRows({{1, "Alpha"}, {1, "Beta"}});
    CurrentSongList = 0;
    OPEN_SONGLIST("", false);
    SongGridRemembered = {0, 1, 0};
    CurrentSongList = kQuickList;
    OPEN_SONGLIST("", false);
    EXPECT_EQ(testenv::notifier().warnings, QStringList{"Song list F10 (custom) is empty!"});
    EXPECT_EQ(CurrentSongList, 0);
    EXPECT_EQ(LastOpenedSongList, 0);
    EXPECT_EQ(SongListSongs.size(), 2);
    EXPECT_EQ(SongGridRemembered.row, 1);
    EXPECT_EQ(host.shown.size(), 1);
}

// The .doc entry is left out and the others keep their own identifiers. Had they been numbered by
// position, the second would not be 13. The title is the file name, also for a path with
// backslashes.
TEST_F(SongListViewTest, QuickListEntriesKeepTheirIdentifiers)
{
    F10List = {{"/s/one.mid", 11}, {"/s/two.doc", 12}, {"C:\\s\\three.kar", 13}};
    CurrentSongList = kQuickList;
    OPEN_SONGLIST("", false);
    ASSERT_EQ(SongListSongs.size(), 2);
    EXPECT_EQ(SongListSongs[0].ID, 11);
    EXPECT_EQ(SongListSongs[0].Title, "one.mid");
    EXPECT_EQ(SongListSongs[1].ID, 13);
    EXPECT_EQ(SongListSongs[1].Title, "three.kar");
    EXPECT_EQ(SongListSongs[1].Mime, TVonliraSongFormatMime::KAR);
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_TRUE(host.shown[0].quickList);
    EXPECT_FALSE(host.shown[0].showAddF10);
    EXPECT_EQ(host.shown[0].f10Name, F10_CURRENTNAME);
}

// song.mp3 and song.CDG become one entry, titled after the .mp3 but marked CDG, whatever the case
// of the extension. other.mp3 has no partner and stays MP3, and notes.doc is not a known kind.
TEST_F(SongListViewTest, DemoFolderShowsKnownKinds)
{
    const QString folder = QDir(DataFolder).filePath("demo");
    ListFolders.set(kDemoList, folder + '/');
    touch(folder, "song.mp3");
    touch(folder, "song.CDG");
    touch(folder, "other.mp3");
    touch(folder, "notes.doc");
    touch(folder, "b.kar");
    CurrentSongList = kDemoList;
    OPEN_SONGLIST("", false);
    QStringList t;
    for (const TVonliraListSong &s : SongListSongs)
        t << s.Title + ':' + MimeName(s.Mime);
    EXPECT_EQ(t, QStringList({"b.kar:KAR", "other.mp3:MP3", "song.mp3:CDG"}));
    EXPECT_TRUE(host.shown.last().showDeleteSong);
    // Reopening keeps the files read before; a filter works on them.
    touch(folder, "new.mid");
    CurrentSongList = kDemoList;
    OPEN_SONGLIST("song", false);
    ASSERT_EQ(SongListSongs.size(), 1);
    EXPECT_EQ(SongListSongs[0].Title, "song.mp3");
}

// The second text of a catalogue entry arrives in Filename. The search compares titles without
// regard to case, so "first" finds "First Video".
TEST_F(SongListViewTest, CatalogueEntries)
{
    SetCatalogueSource([] { return QList<CatalogueEntry>{{"First Video", "abc"}, {"Second", "def"}}; });
    CurrentSongList = kCatalogueList;
    OPEN_SONGLIST("", false);
    ASSERT_EQ(SongListSongs.size(), 2);
    EXPECT_EQ(SongListSongs[1].Filename, "def");
    EXPECT_EQ(SongListSongs[1].Mime, TVonliraSongFormatMime::YTC);
    EXPECT_TRUE(host.shown.last().catalogue);
    EXPECT_FALSE(host.shown.last().showSearchOptions);
    OPEN_SONGLIST("first", false);
    ASSERT_EQ(SongListSongs.size(), 1);
    EXPECT_EQ(SongListSongs[0].Filename, "abc");
}
