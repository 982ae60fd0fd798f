/*
 * Exercises the in-memory song cache on top of an SQLite database: building sort orders, loading
 * and filtering lists, and writing back songs, imports and new orders. The database tests start
 * with init_database, add songs through importRows or plain SQL, and compare what SongCache
 * returns with expected titles and stored values. Tests that change rows with plain SQL reload the
 * cache before they read it, since those changes do not pass through it. Slot 0 holds the songs of
 * all lists and each other slot the songs of one list, so a song appears twice in the cache.
 */
#include "library_fixture.h"

#include "library/songlist_view.h"

TEST(SongCacheOrder, SortOrderTexts)
{
    // Text columns are wrapped in UPPER so that case does not affect the order, while PROG is a
    // number and stays bare.
    EXPECT_EQ(SortOrderText("TITLE", "ASC", "PROG", "DESC", "", ""), "UPPER(TITLE) ASC, PROG DESC");
    // Field names and directions are trimmed and upper-cased. An empty second field is passed
    // over, and the unknown direction "x" becomes ASC.
    EXPECT_EQ(SortOrderText("singer", " desc ", "", "", "ID", "x"), "UPPER(SINGER) DESC, ID ASC");
    // An empty first field means no order at all, even though a valid second field follows. A
    // first field that is not a column name is only left out, and the second then leads.
    EXPECT_EQ(SortOrderText("", "ASC", "TITLE", "ASC", "", ""), "");
    // Only column names and ASC/DESC reach the SQL.
    EXPECT_EQ(SortOrderText("TITLE; DROP TABLE SONGS", "ASC", "PROG", "DESC; DELETE FROM SONGS", "", ""),
              "PROG ASC");
    EXPECT_EQ(SortOrderText("(SELECT 1)", "ASC", "", "", "", ""), "");
}

TEST(SongCacheOrder, SpecialCharacterOrder)
{
    TListSongs songs;
    for (const char *t : {"#1 Hit", "(Live)", "Abba", "-Remix", "'Round", "", "<Tag", "Zed"}) {
        TVonliraListSong s;
        s.Title = t;
        songs << s;
    }
    // Only titles that begin with a special character move to the front; Abba, the empty title and
    // Zed keep their relative order. The apostrophe and the hyphen lead, although "#" has a lower
    // character code than both.
    FixSpecialCharOrder(songs);
    QStringList t;
    for (const TVonliraListSong &s : songs)
        t << s.Title;
    EXPECT_EQ(t, QStringList({"'Round", "-Remix", "#1 Hit", "(Live)", "<Tag", "Abba", "", "Zed"}));
}

TEST_F(LibraryTest, ListsLoadInTheirOwnOrder)
{
    ASSERT_TRUE(init_database(false));
    // Each row gives the list, the title and then the singer. IDs follow the import order, so "b"
    // is 1 and "yy" is 5.
    importRows({{1, "b", "Zoe"}, {1, "a", "Yan"}, {1, "C", "Xu"}, {2, "zz"}, {2, "yy"}});
    exec("UPDATE SONGLISTS SET SORT_FIELD_1 = 'SINGER', SORT_ORDER_1 = 'ASC' WHERE ID = 1");
    ASSERT_TRUE(SongCache->InvalidateAll(true));
    // The order comes from the singers Xu, Yan and Zoe, not from the titles.
    EXPECT_EQ(titles(SongCache->songs(1)), QStringList({"C", "a", "b"}));
    // List 2 has no order of its own: the default order of row 0 (PROG).
    EXPECT_EQ(titles(SongCache->songs(2)), QStringList({"zz", "yy"}));
    exec("UPDATE SONGLISTS SET SORT_FIELD_1 = 'TITLE', SORT_ORDER_1 = 'ASC' WHERE ID = 0");
    ASSERT_TRUE(SongCache->InvalidateAll(true));
    EXPECT_EQ(titles(SongCache->songs(2)), QStringList({"yy", "zz"}));
    // "C" comes after "b" because titles are compared in upper case; by plain character code it
    // would lead.
    EXPECT_EQ(titles(SongCache->songs(0)), QStringList({"a", "b", "C", "yy", "zz"}));
    // A broken order of row 0 falls back to ID order instead of failing.
    exec("UPDATE SONGLISTS SET SORT_FIELD_1 = 'NOPE' WHERE ID = 0");
    ASSERT_TRUE(SongCache->InvalidateAll(true));
    EXPECT_EQ(titles(SongCache->songs(0)), QStringList({"b", "a", "C", "zz", "yy"}));
}

namespace {

// Every slot of the cache, one line per song with every field it holds.
QStringList cacheContents()
{
    QStringList rows;
    // Slot 0 is included, so a difference in the combined list shows up as well as one in a single
    // list.
    for (int slot = 0; slot < kSongListSlots; ++slot)
        for (const TVonliraListSong &s : SongCache->songs(slot))
            rows << QStringLiteral("%1:%2|%3|%4|%5|%6|%7|%8%9%10")
                        .arg(slot)
                        .arg(s.ID)
                        .arg(s.SonglistId)
                        .arg(s.Title, s.Singer, s.Filename)
                        .arg(static_cast<int>(s.Mime))
                        .arg(s.Karaoke)
                        .arg(s.Chords)
                        .arg(s.Edited);
    return rows;
}

} // namespace

// The start loads the lists on a worker with an SQLite handle of its own;
// the first use of the cache sees the lists a load on the main connection
// makes, also when the worker cannot open the file. List 5 is sorted by the
// database (MIME is not a held column) through the connection's Unicode
// UPPER, under which "é" and "É" tie and stay in id order; SQLite's own
// UPPER would put "É" first.
TEST_F(LibraryTest, ABackgroundLoadGivesTheListsOfALoadHere)
{
    ASSERT_TRUE(init_database(false));
    importRows({{1, "b", "Zoe"},
                {1, "a", "Yan"},
                {1, "#1 Hit", "Xu"},
                {2, "zz"},
                {2, "yy"},
                {5, "(Live)"},
                {5, "small"},
                {5, "capital"}});
    exec("UPDATE SONGLISTS SET SORT_FIELD_1 = 'SINGER', SORT_ORDER_1 = 'ASC' WHERE ID = 1");
    exec("UPDATE SONGLISTS SET SORT_FIELD_1 = 'MIME', SORT_ORDER_1 = 'ASC' WHERE ID = 5");
    // "X" sorts before "É", which puts "(Live)" first. The other two compare as equal, so their
    // ids 7 and 8 decide.
    exec("UPDATE SONGS SET MIME = 'x' WHERE TITLE = '(Live)'");
    exec("UPDATE SONGS SET MIME = '\u00e9' WHERE TITLE = 'small'");
    exec("UPDATE SONGS SET MIME = '\u00c9' WHERE TITLE = 'capital'");
    // Gives two of the flags a value other than their default, so that a load which dropped them
    // would show in the comparison.
    exec("UPDATE SONGS SET KARAOKE = 'Y', EDITED = 'Y' WHERE TITLE = 'a'");
    ASSERT_TRUE(SongCache->InvalidateAll(true));
    const QStringList loadedHere = cacheContents();
    ASSERT_EQ(loadedHere.size(), 16); // every song in slot 0 and in its own list
    ASSERT_EQ(titles(SongCache->songs(5)), QStringList({"(Live)", "small", "capital"}));

    // DatabaseFile is shared by the whole program, so the real path is kept for putting back in
    // each pass.
    const QString databaseFile = DatabaseFile;
    for (const bool workerOpens : {true, false}) {
        SCOPED_TRACE(workerOpens ? "worker's connection" : "no connection for the worker");
        // SQLite creates a missing file but not a missing folder, so opening this path is sure to
        // fail.
        if (!workerOpens)
            DatabaseFile = QDir(DataFolder).filePath(QStringLiteral("no-such-folder/none.vlmdb"));
        SongCache->InvalidateAllInBackground();
        // This first use of the cache has to come before the path is put back. Otherwise the
        // worker might open the real file after all, and the failing case would go untested.
        const QStringList loaded = cacheContents();
        DatabaseFile = databaseFile;
        EXPECT_EQ(loaded.join('\n').toStdString(), loadedHere.join('\n').toStdString());
        EXPECT_FALSE(SongCache->initializing());
    }
}

TEST_F(LibraryTest, UnicodeTitlesSortWithoutRegardToCase)
{
    ASSERT_TRUE(init_database(false));
    importRows({{1, "Éb"}, {1, "éa"}, {1, "Ec"}});
    exec("UPDATE SONGLISTS SET SORT_FIELD_1 = 'TITLE' WHERE ID = 1");
    ASSERT_TRUE(SongCache->InvalidateAll(true));
    // In upper case these are "EC", "ÉA" and "ÉB". An UPPER that knows only ASCII would leave "é"
    // as it is and put "Éb" before "éa".
    EXPECT_EQ(titles(SongCache->songs(1)), QStringList({"Ec", "éa", "Éb"}));
    // Shows that the connection replaces SQLite's built-in UPPER, which would return "éA".
    EXPECT_EQ(scalar("SELECT UPPER('éa')").toString(), "ÉA");
}

TEST_F(LibraryTest, SpecialCharacterTitlesLeadTheLoadedList)
{
    ASSERT_TRUE(init_database(false));
    importRows({{3, "#1 Hit"}, {3, "(Live)"}, {3, "Abba"}, {3, "-Remix"}, {3, "'Round"}});
    // The list has no order of its own and loads by PROG, yet the special titles still move ahead
    // of Abba. "#1 Hit" and "(Live)" keep their import order.
    EXPECT_EQ(titles(SongCache->songs(3)), QStringList({"'Round", "-Remix", "#1 Hit", "(Live)", "Abba"}));
}

TEST_F(LibraryTest, StoredKindsReadBack)
{
    ASSERT_TRUE(init_database(true));
    exec("INSERT INTO SONGS (ID, ID_SONGLIST, TITLE, MIME) VALUES (1, 1, 'a', 'WAVE')");
    exec("INSERT INTO SONGS (ID, ID_SONGLIST, TITLE, MIME) VALUES (2, 1, 'b', 'wav')");
    exec("INSERT INTO SONGS (ID, ID_SONGLIST, TITLE, MIME) VALUES (3, 1, 'c', 'OGG')");
    exec("INSERT INTO SONGS (ID, ID_SONGLIST, TITLE, MIME) VALUES (4, 1, 'd', NULL)");
    ASSERT_TRUE(SongCache->InvalidateAll(true));
    const TListSongs &s = SongCache->songs(1);
    ASSERT_EQ(s.size(), 4);
    EXPECT_EQ(s[0].Mime, TVonliraSongFormatMime::WAVE);
    EXPECT_EQ(s[1].Mime, TVonliraSongFormatMime::WAVE);
    // A stored name that is not recognised reads as 255, which keeps it apart from NONE, the value
    // for NULL.
    EXPECT_EQ(static_cast<int>(s[2].Mime), 255);
    EXPECT_EQ(s[3].Mime, TVonliraSongFormatMime::NONE);
}

TEST_F(LibraryTest, ReadSongsFilters)
{
    ASSERT_TRUE(init_database(false));
    importRows({{2, "Roses", "", "/x/1.mid"},
                {1, "Blue", "Ross", "/x/2.mid"},
                {1, "Green", "", "/x/PROSE.mid"},
                {1, "Red", "", "/x/3.mid"},
                {40, "ros", "", "/x/4.mid"}});
    TListSongs out;
    // The filter is trimmed and ignores case. With true it also looks at the singer and the file
    // name: Blue matches through "Ross" and Green through "PROSE.mid".
    EXPECT_EQ(SongCache->ReadSongs(0, " ros ", true, out), 4);
    EXPECT_EQ(titles(out), QStringList({"Blue", "Green", "Roses", "ros"})); // list by list
    // With false those two drop out, because only their singer or path contains the text.
    EXPECT_EQ(SongCache->ReadSongs(0, "ros", false, out), 2);
    EXPECT_EQ(titles(out), QStringList({"Roses", "ros"}));
    EXPECT_FALSE(SongCache->songs(1)[0].Add);
    // An empty filter lets the whole list through. Each call replaces the contents of out, which
    // is why out[0] below is the single match.
    EXPECT_EQ(SongCache->ReadSongs(1, "", false, out), 3);
    EXPECT_EQ(SongCache->ReadSongs(1, "RED", false, out), 1);
    EXPECT_EQ(out[0].Filename, "/x/3.mid");
}

TEST_F(LibraryTest, SingleSongReadAndSave)
{
    ASSERT_TRUE(init_database(false));
    importRows({{1, "Song", "Singer"}});
    const qint32 id = SongCache->songs(1)[0].ID;
    TVonliraSong s = SongCache->LoadSong(id);
    ASSERT_EQ(s.ID, id);
    EXPECT_EQ(s.Singer, "Singer");
    EXPECT_FALSE(s.Edited);
    s.Transpose = -3;
    s.Volume = "100,100,";
    s.Title = "Changed";
    EXPECT_TRUE(SongCache->SaveSong(s));
    const TVonliraSong back = SongCache->LoadSong(id);
    EXPECT_EQ(back.Transpose, -3);
    EXPECT_EQ(back.Volume, "100,100,");
    EXPECT_EQ(back.Title, "Song"); // titles are never written here
    // The song was read with Edited false and the test never sets it, so saving is what marks the
    // song as edited.
    EXPECT_TRUE(back.Edited);
    // An ID of -1 is how a song that does not exist is reported.
    EXPECT_EQ(SongCache->LoadSong(999).ID, -1);
    s.ID = 999;
    EXPECT_TRUE(SongCache->SaveSong(s)); // deleted row: nothing written
    EXPECT_EQ(CountSongs(), 1);
}

TEST_F(LibraryTest, ImportBatchesAndDuplicates)
{
    ASSERT_TRUE(init_database(false));
    importRows({{1, "a", "", "/m/a.mid"}});
    // Returns the number of songs already stored, here the one imported above.
    EXPECT_EQ(SongCache->StartImport(true), 1);
    // File names are compared without regard to case.
    EXPECT_TRUE(SongCache->CheckDuplicate("/M/A.MID"));
    TVonliraSong s;
    s.SonglistId = 2;
    s.Title = "a";
    s.Filename = "/m/a.mid";
    // Refused although the target is list 2 and the existing song is in list 1: the check covers
    // the file name across lists.
    EXPECT_FALSE(SongCache->ImportSong(s));
    s.Filename = "/m/b.mid";
    EXPECT_TRUE(SongCache->ImportSong(s));
    EXPECT_TRUE(SongCache->ImportSong(s)); // only what existed at the start counts
    EXPECT_TRUE(SongCache->EndImport(false, false));
    EXPECT_EQ(CountSongs(), 3);
    // A new song gets ten times its ID as its position key, so the third song has 30.
    EXPECT_EQ(scalar("SELECT PROG FROM SONGS WHERE ID = 3").toInt(), 30);
    EXPECT_EQ(SongCache->songs(2).size(), 2);
    // A stopped import writes nothing.
    ASSERT_EQ(SongCache->StartImport(false), 3);
    s.Filename = "/m/c.mid";
    EXPECT_TRUE(SongCache->ImportSong(s));
    SongCache->AbortImport();
    EXPECT_EQ(CountSongs(), 3);
}

TEST_F(LibraryTest, FailedOrderSaveChangesNothing)
{
    ASSERT_TRUE(init_database(false));
    importRows({{1, "a"}, {1, "b"}});
    // Only the update of song 2 fails, so song 1 may already have its new key by then. Its old key
    // of 10 can survive only if both updates are undone together.
    exec("CREATE TRIGGER NO_PROG BEFORE UPDATE OF PROG ON SONGS WHEN NEW.ID = 2 BEGIN SELECT RAISE(ABORT, "
         "'no'); END");
    EXPECT_FALSE(SongCache->SaveOrder(1, {1, 2}, {20, 10}, {2, 1}));
    EXPECT_EQ(scalar("SELECT PROG FROM SONGS WHERE ID = 1").toInt(), 10);
    EXPECT_EQ(titles(SongCache->songs(1)), QStringList({"a", "b"}));
}

TEST_F(LibraryTest, DragReorderRenumbersTheWholeList)
{
    ASSERT_TRUE(init_database(false));
    importRows({{4, "a"}, {4, "b"}, {4, "c"}, {4, "d"}});
    // SaveSonglistMoveOrder works on the shared SongListSongs, so the list is read into it and the
    // move made there before each save.
    ASSERT_TRUE(SongCache->ReadSongs(4, "", false, SongListSongs) == 4);
    // "d" dragged from position 3 to 1.
    SongListSongs.move(3, 1);
    ASSERT_TRUE(SaveSonglistMoveOrder(3, 3, 1));
    EXPECT_EQ(titles(SongCache->songs(4)), QStringList({"a", "d", "b", "c"}));
    ASSERT_TRUE(SongCache->InvalidateAll(true));
    // The first check sees the cache as the move left it; after the reload, the same order has to
    // come from the stored keys.
    EXPECT_EQ(titles(SongCache->songs(4)), QStringList({"a", "d", "b", "c"}));
    EXPECT_EQ(scalar("SELECT GROUP_CONCAT(PROG) FROM (SELECT PROG FROM SONGS ORDER BY PROG)").toString(),
              "10,20,30,40");
    // A filtered view reorders only its songs inside their places.
    ASSERT_EQ(SongCache->ReadSongs(4, "b", false, SongListSongs), 1);
    SongListSongs.clear();
    SongCache->ReadSongs(4, "", false, SongListSongs);
    // Removing "a" by hand imitates a filter that hides it. The hidden song keeps the first place,
    // and c, d and b share out the three places that d, b and c held.
    SongListSongs.removeAt(0); // d, b, c shown (a filtered away)
    SongListSongs.move(2, 0);  // c, d, b
    ASSERT_TRUE(SaveSonglistMoveOrder(3, 2, 0));
    EXPECT_EQ(titles(SongCache->songs(4)), QStringList({"a", "c", "d", "b"}));
}
