#include "library_fixture.h"

#include "library/held_order.h"

namespace {

QList<qint32> ids(const TListSongs &songs)
{
    QList<qint32> out;
    for (const TVonliraListSong &s : songs)
        out << s.ID;
    return out;
}

QList<qint32> databaseIds(const QString &sql)
{
    QList<qint32> out;
    QSqlQuery q(SongDb());
    if (q.exec(sql))
        while (q.next())
            out << q.value(0).toInt();
    return out;
}

// Texts whose order is easy to get wrong: case, accents, ß (upper case
// "SS", equal to "ss"), ÿ and µ (capitals outside Latin-1), × and ÷, a character outside the BMP against one
// just below the surrogates' range, equal keys, empty text and NULL (titles are never NULL; file names and
// singers may be).
class HeldOrderTest : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        ASSERT_TRUE(init_database(false));
        importRows({{1, "éa", "Zoe"},
                    {1, "Éb", "zoe"},
                    {2, "Ec", "Ann"},
                    {1, "straße", "ann"},
                    {2, "STRASSE", ""},
                    {1, "b", "Émile"},
                    {2, "B", "Emile"},
                    {1, "\U0001F600 smile", "x"},
                    {2, "\uFFFD mark", "x"},
                    {1, "\uE000 private", "y"},
                    {2, "", "y"},
                    {1, "nul", "z"},
                    {2, "zz", "Zoe"},
                    {1, "ÿes a÷b", "µ"},
                    {2, "Ÿes a×b", "Μ"}});
        exec("UPDATE SONGS SET FILENAME = NULL WHERE TITLE = 'nul'");
        exec("UPDATE SONGS SET SINGER = NULL WHERE SINGER = 'y'");
        exec("UPDATE SONGS SET AUTHOR = SINGER");
        ASSERT_TRUE(SongCache->InvalidateAll(true));
    }
};

} // namespace

TEST_F(HeldOrderTest, SortsAsTheDatabaseDoes)
{
    for (const char *order : {"UPPER(TITLE) ASC", "UPPER(TITLE) DESC", "UPPER(SINGER) DESC, UPPER(TITLE) ASC",
                              "UPPER(SINGER) ASC", "UPPER(AUTHOR) DESC, ID DESC", "UPPER(FILENAME) ASC",
                              "ID DESC", "ID_SONGLIST ASC, UPPER(TITLE) DESC"}) {
        SCOPED_TRACE(order);
        TListSongs songs = SongCache->songs(0);
        ASSERT_EQ(songs.size(), 15);
        ASSERT_TRUE(SortByHeldOrder(order, songs));
        // Equal keys in id order, as a load's scan of the table gives them.
        EXPECT_EQ(ids(songs), databaseIds(QStringLiteral("SELECT ID FROM SONGS ORDER BY %1, ID").arg(order)));
    }
}

TEST_F(HeldOrderTest, OrdersOnOtherColumnsAreLeftToTheDatabase)
{
    for (const char *order : {"PROG ASC", "TRANSPOSE DESC", "UPPER(MIME) ASC", "UPPER(TITLE) ASC, PROG DESC",
                              "UPPER(TITLE)", "UPPER(TITLE) SIDEWAYS", ""}) {
        SCOPED_TRACE(order);
        TListSongs songs = SongCache->songs(0);
        const QList<qint32> before = ids(songs);
        EXPECT_FALSE(IsHeldOrder(order));
        EXPECT_FALSE(SortByHeldOrder(order, songs));
        EXPECT_EQ(ids(songs), before);
    }
}

TEST_F(HeldOrderTest, ListsLoadInTheOrderTheDatabaseGives)
{
    // Slot 0 and list 1 sorted in memory, list 2 by the database (PROG).
    exec("UPDATE SONGLISTS SET SORT_FIELD_1 = 'SINGER', SORT_ORDER_1 = 'DESC', SORT_FIELD_2 = 'TITLE', "
         "SORT_ORDER_2 = 'ASC' WHERE ID = 0");
    exec("UPDATE SONGLISTS SET SORT_FIELD_1 = 'TITLE', SORT_ORDER_1 = 'DESC' WHERE ID = 1");
    exec("UPDATE SONGLISTS SET SORT_FIELD_1 = 'PROG', SORT_ORDER_1 = 'DESC' WHERE ID = 2");
    exec("UPDATE SONGS SET TITLE = '#1 ' || TITLE WHERE TITLE = 'b'");
    ASSERT_TRUE(SongCache->InvalidateAll(true));
    auto expected = [](const QString &where, const QString &order) {
        QList<qint32> want = databaseIds("SELECT ID FROM SONGS " + where + " ORDER BY " + order + ", ID");
        // The special-character titles lead every list.
        const qint32 special = databaseIds("SELECT ID FROM SONGS WHERE TITLE LIKE '#%'").value(0);
        if (want.removeOne(special))
            want.prepend(special);
        return want;
    };
    EXPECT_EQ(ids(SongCache->songs(0)), expected("", "UPPER(SINGER) DESC, UPPER(TITLE) ASC"));
    EXPECT_EQ(ids(SongCache->songs(1)), expected("WHERE ID_SONGLIST = 1", "UPPER(TITLE) DESC"));
    const QList<qint32> list2 =
        databaseIds("SELECT ID FROM SONGS WHERE ID_SONGLIST = 2 ORDER BY PROG DESC, ID");
    EXPECT_EQ(ids(SongCache->songs(2)), list2);
}
