// Reordering the shown song list: the quick list keeps every entry and its
// file, database lists store their order, and the custom-order question.

#include "../library/library_fixture.h"

#include "library/quick_lists.h"
#include "library/songlist_view.h"
#include "shell/mainwindow/song_grid.h"

#include <QFile>

namespace {

// Moves songs within the shown list and checks every place the order is kept: the songs in memory,
// the quick list with its file, and the PROG column of the database. A test fills the database,
// chooses the current list and reads it before it moves anything, because move indexes refer to
// the shown songs. The view, the quick list and the order hooks are global, so they are reset
// around each test.
class GridReorderTest : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        ResetSongListView();
        F10List.clear();
        ASSERT_TRUE(init_database(false));
        LOAD_SONGLISTS(-1);
    }
    void TearDown() override
    {
        GlobalSongListOrderHooks() = SongListOrderHooks();
        ResetSongListView();
        F10List.clear();
        LibraryTest::TearDown();
    }
    static QByteArray fileBytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QList<int> progs(int list)
    {
        QList<int> out;
        QSqlQuery q(SongDb());
        // Rows come in ID order, not PROG order, so two results differ as soon as one song's PROG
        // has changed.
        q.exec(QStringLiteral("SELECT PROG FROM SONGS WHERE SONGLIST_ID = %1 ORDER BY ID").arg(list));
        while (q.next())
            out << q.value(0).toInt();
        return out;
    }
};

TEST_F(GridReorderTest, QuickListReorderWithAGapKeepsEveryEntryAndNoProg)
{
    importRows({{1, "Alpha"}, {1, "Beta"}, {5, "Gamma"}});
    const QList<int> progs1 = progs(1), progs5 = progs(5);
    F10List = {{"/songs/Alpha.mid", 1},
               {"/songs/notes.xyz", 0}, // not a song kind: not shown
               {"/songs/Beta.mid", 2},
               {"", 0}, // an entry left empty by a damaged file
               {"/songs/Gamma.mid", 3}};
    CurrentSongList = kQuickList;
    // Of five entries three are shown, so shown indexes 0, 1 and 2 stand for entries 0, 2 and 4.
    ASSERT_EQ(Read_SongListItems(QString(), QString(), false), 3);
    ASSERT_TRUE(PerformSonglistMove(kQuickList, 0, 2));

    // The shown songs trade places only among their own slots 0, 2 and 4. The hidden entries keep
    // slots 1 and 3 and are not lost.
    const Tf10ListArray expected = {{"/songs/Beta.mid", 2},
                                    {"/songs/notes.xyz", 0},
                                    {"/songs/Gamma.mid", 3},
                                    {"", 0},
                                    {"/songs/Alpha.mid", 1}};
    EXPECT_EQ(F10List, expected);
    EXPECT_EQ(fileBytes(F10IniFile), EncodeF10List(expected));
    EXPECT_TRUE(F10ListChanged);
    EXPECT_EQ(titles(SongListSongs), (QStringList{"Beta.mid", "Gamma.mid", "Alpha.mid"}));
    EXPECT_EQ(SongListSongs[2].ID, 1);
    // The quick list has its own order, so the songs' places in their home lists must stay as they
    // were.
    EXPECT_EQ(progs(1), progs1);
    EXPECT_EQ(progs(5), progs5);
}

TEST_F(GridReorderTest, DatabaseListStoresItsNewOrder)
{
    importRows({{2, "A"}, {2, "B"}, {2, "C"}});
    // List 1 of the view is list 2 in the database, where the rows were put.
    CurrentSongList = 1;
    ASSERT_EQ(Read_SongListItems(QString(), QString(), false), 3);
    ASSERT_TRUE(PerformSonglistMove(1, 2, 0));
    EXPECT_EQ(titles(SongListSongs), (QStringList{"C", "A", "B"}));
    // Reading again shows that the order came from the database and not just from memory.
    ASSERT_EQ(Read_SongListItems(QString(), QString(), false), 3);
    EXPECT_EQ(titles(SongListSongs), (QStringList{"C", "A", "B"}));
    // A move onto itself and a target past the last index, 2, are both refused.
    EXPECT_FALSE(PerformSonglistMove(1, 1, 1));
    EXPECT_FALSE(PerformSonglistMove(1, 0, 3));
}

TEST_F(GridReorderTest, CustomOrderQuestionAnswersLater)
{
    importRows({{2, "A"}, {2, "B"}, {2, "C"}});
    CurrentSongList = 1;
    Read_SongListItems(QString(), QString(), false);
    PendingPrompter asker;
    SetPrompter(&asker);
    QList<int> switched;
    GlobalSongListOrderHooks().needsCustomOrder = [](int list) { return list == 1; };
    GlobalSongListOrderHooks().setCustomOrder = [&](int list) { switched << list; };

    int done = 0;
    // Starts as true so that a false afterwards can only come from the callback.
    bool movedResult = true;
    RequestSongListMove(1, SongMove{0, 2}, [&](bool moved) {
        ++done;
        movedResult = moved;
    });
    ASSERT_EQ(asker.questions.size(), 1);
    EXPECT_EQ(asker.questions[0], "Do you want to enable custom order for this list? This will replace the "
                                  "current sort order.");
    EXPECT_EQ(done, 0); // nothing until the answer
    asker.pending(false);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(movedResult);
    EXPECT_EQ(titles(SongListSongs), (QStringList{"A", "B", "C"}));

    RequestSongListMove(1, SongMove{0, 2}, [&](bool moved) { movedResult = moved; });
    asker.pending(true);
    EXPECT_TRUE(movedResult);
    // Exactly one entry: the refusal before did not switch the list, and the consent switched it
    // once.
    EXPECT_EQ(switched, QList<int>{1});
    EXPECT_EQ(titles(SongListSongs), (QStringList{"B", "C", "A"}));

    // The list changed while the question waited: no move.
    RequestSongListMove(1, SongMove{0, 1}, [&](bool moved) { movedResult = moved; });
    CurrentSongList = 3;
    asker.pending(true);
    EXPECT_FALSE(movedResult);
    // The asker is local to this test, so the fixture's prompter is put back before it goes.
    SetPrompter(&prompter);
}

} // namespace
