// The song-list selector's logic: the list buttons' pages and look, what a
// list choice opens (the quick list's panel or the list), the long tap, the
// information button, the search filter with its debounce, and the letter
// panel's buttons.

#include "../library/library_fixture.h"

#include "library/quick_lists.h"
#include "library/songlist_view.h"
#include "shell/mainwindow/song_list_selector.h"

#include <QDir>
#include <QFile>

namespace {

// Runs a SongListSelector, the list filter and the panels' layout helpers against two recording
// hosts. One host is installed globally through SetSongListHost and collects the lists that get
// opened or closed; the other is handed to the selector and logs what the selector asks of the
// window. A test sets globals such as CurrentSongList and F10List, makes a choice, then reads
// SongListSongs and the two records. The debounce and letter tests at the end need neither the
// database nor the hosts: they work on plain counters and computed rectangles.
class RecordingListHost : public SongListHost {
public:
    void showSongList(const SongListViewInfo &info) override { shown << info; }
    void closeSongList() override { ++closed; }
    void clearSearchBox() override {}
    void showImportBrowser() override {}
    QList<SongListViewInfo> shown;
    int closed = 0;
};

// Apart from the two getters, each override appends to one list, so a test can check the order of
// the calls as well as their presence.
class FakeSelectorHost : public SongListSelectorHost {
public:
    QString searchText() override { return search; }
    void clearSearchText() override
    {
        // The text is really emptied, so a searchText() call made after this one returns nothing
        // and the next list is read unfiltered.
        search.clear();
        calls << "clear search";
    }
    void resetGridSelection() override { calls << "reset grid"; }
    void hideListsPanel() override { calls << "hide panel"; }
    void showQuickListPanel() override { calls << "quick panel"; }
    void repaintGrid() override { calls << "repaint"; }
    bool gridVisible() override { return gridShown; }
    // Writes down CurrentSongList as it is at the moment of the call, which shows whether the list
    // was switched before the browser was asked for.
    void showImportBrowser() override { calls << QStringLiteral("browser %1").arg(CurrentSongList); }
    void openSongListEditor(int list) override { calls << QStringLiteral("editor %1").arg(list); }
    QString search;
    bool gridShown = false;
    QStringList calls;
};

class SongListsSelector : public LibraryTest {
protected:
    // The globals are emptied before the host is installed, and the database has to exist before
    // LOAD_SONGLISTS reads the lists from it.
    void SetUp() override
    {
        LibraryTest::SetUp();
        ResetSongListView();
        F10List.clear();
        SetSongListHost(&listHost);
        ASSERT_TRUE(init_database(false));
        LOAD_SONGLISTS(-1);
    }
    void TearDown() override
    {
        // The global pointer refers to a member of this fixture, so it is cleared before the
        // fixture goes away.
        SetSongListHost(nullptr);
        ResetSongListView();
        F10List.clear();
        LibraryTest::TearDown();
    }
    RecordingListHost listHost;
    FakeSelectorHost host;
    // Declared after host because members are built in order: the host exists before the selector
    // receives it and is destroyed after it.
    SongListSelector selector{host};
};

} // namespace

TEST_F(SongListsSelector, PageTwoShowsListsTwentyToTwentyNineAndTheCurrentOneStandsOut)
{
    for (int i = 20; i < 30; ++i)
        ListNames.set(i, QStringLiteral("Name %1").arg(i));
    // Tags are ten times the page plus the index, so page 2 starts at 20. The width of 600 is
    // shared by six columns and the height of 100 by two rows, which gives the 100 x 50 cells
    // below.
    const auto b = LayoutSonglistButtons(2, 100, 600, 0, true);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(b[i].tag, 20 + i);
        EXPECT_EQ(b[i].text, QStringLiteral("Name %1").arg(20 + i));
        EXPECT_TRUE(b[i].visible);
    }
    // Two rows of five, each 100 x 50; the sixth column holds 42 and close.
    EXPECT_EQ(b[0].rect, QRect(0, 0, 100, 50));
    EXPECT_EQ(b[4].rect, QRect(400, 0, 100, 50));
    EXPECT_EQ(b[5].rect, QRect(0, 50, 100, 50));
    EXPECT_EQ(b[9].rect, QRect(400, 50, 100, 50));
    EXPECT_EQ(b[10].tag, kAllListsButtonTag);
    EXPECT_EQ(b[10].rect, QRect(500, 0, 100, 50));
    EXPECT_EQ(b[11].tag, kCloseListsButtonTag);
    EXPECT_EQ(b[11].rect, QRect(500, 50, 100, 50));
    // 10 * 3 + 9 = 39, the last of the forty lists.
    EXPECT_EQ(LayoutSonglistButtons(3, 100, 600, 0, true)[9].tag, 39);
    // Without the song database "all lists" and close are hidden.
    const auto noDb = LayoutSonglistButtons(0, 100, 600, 0, false);
    EXPECT_FALSE(noDb[10].visible);
    EXPECT_FALSE(noDb[11].visible);

    // List 23 sits at index 3 of page 2. The counter makes sure the loop met the current list
    // exactly once.
    const int current = 23;
    int highlighted = 0;
    for (int i = 0; i < 10; ++i) {
        const SongListButtonStyle s = SongListButtonStyleFor(b[i].tag, current);
        if (b[i].tag == current) {
            ++highlighted;
            // The outer parentheses keep the commas inside the braces from being taken as
            // separators between the macro's arguments.
            EXPECT_EQ(s, (SongListButtonStyle{14, true, true, 0xFFFFFAFA}));
        } else {
            EXPECT_EQ(s, (SongListButtonStyle{12, false, false, 0xFFA9A9A9}));
        }
    }
    EXPECT_EQ(highlighted, 1);
}

// The same list is chosen twice and just the source differs: the panel's button leads to the quick
// list's panel, the current-list control to the list itself.
TEST_F(SongListsSelector, ListNineFromThePanelOpensTheQuickListsPanelTheCurrentListButtonOpensTheList)
{
    F10List = {{QStringLiteral("/songs/a.kar"), 3}};
    CurrentSongList = 0;
    selector.choose(kQuickList, SongListChoiceSource::ListButton);
    EXPECT_EQ(CurrentSongList, kQuickList);
    EXPECT_TRUE(host.calls.contains("quick panel"));
    EXPECT_TRUE(listHost.shown.isEmpty());

    // Emptied so that the next check sees the second choice alone.
    host.calls.clear();
    selector.choose(kQuickList, SongListChoiceSource::CurrentListControl);
    EXPECT_FALSE(host.calls.contains("quick panel"));
    ASSERT_EQ(listHost.shown.size(), 1);
    EXPECT_TRUE(listHost.shown[0].quickList);
    ASSERT_EQ(SongListSongs.size(), 1);
    EXPECT_EQ(SongListSongs[0].ID, 3);
}

TEST_F(SongListsSelector, AnotherListClearsTheSearchTheSameListReopensFiltered)
{
    // The first value of a row is the list's database ID, one above its index: choose(0) shows the
    // rows marked 1, choose(1) those marked 2.
    importRows({{1, "Alpha"}, {1, "Beta"}, {2, "Gamma"}, {2, "Delta"}});
    CurrentSongList = 0;
    // Blanks on both sides and lower case must still find "Alpha".
    host.search = QStringLiteral(" alp ");
    selector.choose(0, SongListChoiceSource::ListButton);
    EXPECT_FALSE(host.calls.contains("clear search"));
    EXPECT_FALSE(host.calls.contains("reset grid"));
    ASSERT_EQ(SongListSongs.size(), 1);
    EXPECT_EQ(SongListSongs[0].Title, "Alpha");

    // Neither "Gamma" nor "Delta" contains "alp", so seeing both proves that the search was
    // dropped before the list was read.
    selector.choose(1, SongListChoiceSource::ListButton);
    EXPECT_TRUE(host.calls.contains("clear search"));
    EXPECT_TRUE(host.calls.contains("reset grid"));
    EXPECT_EQ(host.search, "");
    EXPECT_EQ(titles(SongListSongs), (QStringList{"Gamma", "Delta"}));
    EXPECT_FALSE(host.calls.contains("hide panel"));

    // With DONT_HIDE_SONGLIST a choice hides the panel; "x" only hides it.
    DONT_HIDE_SONGLIST = true;
    host.calls.clear();
    selector.choose(0, SongListChoiceSource::ListButton);
    // Going from list 1 to list 0 also clears the search and resets the grid, so just the last two
    // calls are compared.
    EXPECT_EQ(host.calls.mid(host.calls.size() - 2), (QStringList{"hide panel", "repaint"}));
    host.calls.clear();
    const int shownBefore = static_cast<int>(listHost.shown.size());
    selector.choose(kCloseListsButtonTag, SongListChoiceSource::ListButton);
    // Comparing the whole list also rules out a repaint or a cleared search.
    EXPECT_EQ(host.calls, QStringList{"hide panel"});
    EXPECT_EQ(CurrentSongList, 0);
    EXPECT_EQ(listHost.shown.size(), shownBefore);
}

TEST_F(SongListsSelector, ALongTapImportsIntoTheFortyListsOnly)
{
    CurrentSongList = 3;
    host.gridShown = true;
    // The two special buttons and the demo list are refused, and so is 40, the first number past
    // the forty lists.
    for (int tag : {kAllListsButtonTag, kCloseListsButtonTag, kDemoList, 40}) {
        EXPECT_FALSE(selector.longTap(tag)) << tag;
        EXPECT_FALSE(AcceptsSongListLongTap(tag));
    }
    EXPECT_EQ(CurrentSongList, 3);
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_EQ(listHost.closed, 0);

    EXPECT_TRUE(selector.longTap(39));
    EXPECT_EQ(CurrentSongList, 39);
    EXPECT_EQ(listHost.closed, 1);
    EXPECT_EQ(host.calls, QStringList{"browser 39"});
    // The fake does not change gridShown by itself. With the grid hidden there is nothing to
    // close, so the count stays at 1.
    host.gridShown = false;
    EXPECT_TRUE(selector.longTap(0));
    EXPECT_EQ(listHost.closed, 1);
}

TEST_F(SongListsSelector, TheInformationButtonByList)
{
    CurrentSongList = kDemoList;
    host.search = "abc";
    selector.infoClick();
    EXPECT_EQ(testenv::notifier().infos, QStringList{"(info) DEMO SONG LIST!"});
    EXPECT_EQ(host.search, "abc");
    EXPECT_TRUE(host.calls.isEmpty());
    CurrentSongList = kCatalogueList;
    selector.infoClick();
    EXPECT_EQ(testenv::notifier().infos.last(), "(info) Youtube SONG LIST!");
    CurrentSongList = 12;
    selector.infoClick();
    // The search is cleared before the editor opens, unlike for the demo list above, where "abc"
    // stayed.
    EXPECT_EQ(host.calls, (QStringList{"clear search", "editor 12"}));
    host.calls.clear();
    CurrentSongList = kAllLists;
    selector.infoClick();
    EXPECT_TRUE(host.calls.isEmpty());
    // Still the two messages of the demo and catalogue lists: list 12 and "all lists" added none.
    EXPECT_EQ(testenv::notifier().infos.size(), 2);
}

TEST_F(SongListsSelector, SearchingTheEntireDatabaseSwitchesToAllLists)
{
    importRows({{1, "Love Me"}, {2, "Lovely"}, {3, "Other"}});
    CurrentSongList = 0;
    // The leading blank is ignored. "Lovely" matches too but belongs to the second list, so one
    // song is left.
    SongListFilterResult r = FilterShownSongList(QStringLiteral(" love"), false);
    EXPECT_EQ(r.list, 0);
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(r.label, "Songlist 1 - 1 (1 songs)");

    // The flag moves CurrentSongList itself, not just the result. Two of the three imported titles
    // contain "love".
    r = FilterShownSongList(QStringLiteral("love"), true);
    EXPECT_EQ(CurrentSongList, kAllLists);
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(r.label, "All Songlists - 43 (2 songs)");
    EXPECT_EQ(SongListViewModel()->rowCount(), 2);
}

TEST_F(SongListsSelector, AnEmptiedQuickListFiltersToNoRows)
{
    F10List = {{QStringLiteral("/songs/a.kar"), 1}};
    CurrentSongList = kQuickList;
    OPEN_SONGLIST(QString(), false);
    ASSERT_EQ(SongListSongs.size(), 1);
    // SongListSongs still holds the row read before, so the filter has to read the quick list anew
    // instead of narrowing what is shown.
    F10List.clear();
    const SongListFilterResult r = FilterShownSongList(QString(), false);
    EXPECT_EQ(r.count, 0);
    EXPECT_TRUE(SongListSongs.isEmpty());
}

TEST(SongListsDebounce, TypingRunsOnceAfterThePauseEnterFlushesAListChangeCancels)
{
    QList<int> starts;
    int stops = 0, runs = 0;
    // The first argument pairs the timer's start and stop functions, the second is the filter run.
    // No real timer is involved: the test calls timeout() itself.
    SongListFilterDebounce d({[&](int ms) { starts << ms; }, [&] { ++stops; }}, [&] { ++runs; });

    d.edited();
    d.edited();
    // Each edit starts the timer again with the full delay, and nothing runs until the timeout.
    EXPECT_EQ(starts, (QList<int>{SongListFilterDebounce::kDelayMs, SongListFilterDebounce::kDelayMs}));
    EXPECT_TRUE(d.pending());
    EXPECT_EQ(runs, 0);
    d.timeout();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(d.pending());
    d.timeout(); // a late single shot runs nothing
    EXPECT_EQ(runs, 1);

    // Enter runs a pending filter at once and stops the timer.
    d.edited();
    // The result tells whether something was pending, which is why the second flush below returns
    // false and runs nothing.
    EXPECT_TRUE(d.flush());
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(d.flush());
    d.timeout();
    EXPECT_EQ(runs, 2);

    // A list change or closing the view drops it.
    d.edited();
    // After a cancel both a late timeout and Enter find nothing pending, so the count stays at 2.
    d.cancel();
    EXPECT_FALSE(d.pending());
    d.timeout();
    EXPECT_FALSE(d.flush());
    EXPECT_EQ(runs, 2);
}

TEST(SongListsLetters, TwentySevenButtonsInThreeRowsOfNine)
{
    // 270 / 9 and 90 / 3 give cells of 30 x 30. Index i lies in column i % 9 and row i / 9, so
    // index 26 is column 8, row 2, at (240, 60).
    const auto b = LayoutLetterButtons(270, 90);
    QStringList texts;
    for (const LetterButtonSpec &s : b)
        texts << s.text;
    // X comes before W here, so a letter cannot be worked out from its index: 22 is X and 23 is W.
    EXPECT_EQ(texts.join(' '), "A B C D E F G H I J K L M N O P Q R S T U V X W Y Z <--");
    for (int i = 0; i < 26; ++i)
        EXPECT_EQ(b[i].tag, 0);
    // The tag tells "<--" from the letters, which all carry 0.
    EXPECT_EQ(b[26].tag, 1);
    EXPECT_EQ(b[0].rect, QRect(0, 0, 30, 30));
    EXPECT_EQ(b[8].rect, QRect(240, 0, 30, 30));
    EXPECT_EQ(b[9].rect, QRect(0, 30, 30, 30));
    EXPECT_EQ(b[26].rect, QRect(240, 60, 30, 30));
}
