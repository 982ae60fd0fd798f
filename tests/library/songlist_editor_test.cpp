// The song-list editor's model on a real database: sort normalisation,
// writing only what the user changed, the custom-order routines and OK's
// refresh rules.

#include "songlist_editor_fixture.h"

#include "library/browser_import_run.h"
#include "library/songlist_editor.h"

namespace {

class SonglistEditorTest : public SonglistEditorFixture {
protected:
    // Returns the three pairs as field, order, field, order and so on, or an empty list if the row
    // does not exist. Texts are trimmed because stored ones can be padded with spaces. NULL and an
    // empty text look the same in the result.
    static QStringList sortOf(int id)
    {
        QSqlQuery q(SongDb());
        q.exec(QStringLiteral("SELECT SORT_FIELD_1, SORT_ORDER_1, SORT_FIELD_2, SORT_ORDER_2, SORT_FIELD_3, "
                              "SORT_ORDER_3 FROM SONGLISTS WHERE ID = %1")
                   .arg(id));
        QStringList out;
        if (q.next())
            for (int i = 0; i < 6; ++i)
                out << q.value(i).toString().trimmed();
        return out;
    }
};

// Normalising moves the pairs that have a field to the front in their old sequence, takes each
// order along with its field, gives a missing order Asc and drops orders without a field.
TEST(SonglistSortChoice, NormalisationTable)
{
    // Items: fields 0 none 1 ID 2 Title 3 Singer 4 Author 5 Tempo 6 custom;
    // orders 0 none 1 Asc 2 Desc.
    struct Case {
        const char *name;
        SonglistSortChoice in;
        // The default order's row must always sort by something, so an empty choice becomes ID Asc
        // there. For an ordinary list the same choice stays empty.
        bool defaultRow;
        SonglistSortChoice out;
    };
    // In the second case pair 1 has an order but no field and disappears. Singer Desc moves to the
    // front and Title follows with Asc filled in, giving fields {3, 2, 0} and orders {2, 1, 0}.
    const Case cases[] = {
        {"title without order gets Asc", {{2, 0, 0}, {0, 0, 0}}, false, {{2, 0, 0}, {1, 0, 0}}},
        {"(empty, Singer Desc, Title) closes up", {{0, 3, 2}, {1, 2, 0}}, false, {{3, 2, 0}, {2, 1, 0}}},
        {"only the third pair moves to the first", {{0, 0, 4}, {0, 0, 2}}, false, {{4, 0, 0}, {2, 0, 0}}},
        {"a gap in the middle closes", {{5, 0, 1}, {2, 1, 0}}, false, {{5, 1, 0}, {2, 1, 0}}},
        {"orders without field are dropped", {{0, 0, 0}, {1, 2, 1}}, false, {{0, 0, 0}, {0, 0, 0}}},
        {"default order never empty", {{0, 0, 0}, {0, 0, 0}}, true, {{1, 0, 0}, {1, 0, 0}}},
        {"default order keeps its field", {{6, 0, 0}, {0, 0, 0}}, true, {{6, 0, 0}, {1, 0, 0}}},
        {"full choice unchanged", {{2, 3, 4}, {2, 1, 2}}, false, {{2, 3, 4}, {2, 1, 2}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SonglistSortChoice got = NormaliseSortChoice(c.in, c.defaultRow);
        EXPECT_EQ(got.field, c.out.field);
        EXPECT_EQ(got.order, c.out.order);
    }
}

// Unknown texts map to item 0, the same as empty ones, so the item alone cannot tell whether a row
// held something the editor does not know. The loops prove that each item survives the way to its
// text and back.
TEST(SonglistSortChoice, StoredTextsAndUnknownOnes)
{
    EXPECT_EQ(SortFieldItem(QStringLiteral("TEMPO_OLD")), 5);
    EXPECT_EQ(SortFieldItem(QStringLiteral("PROG      ")), 6);
    EXPECT_EQ(SortFieldItem(QStringLiteral("FILENAME")), 0);
    EXPECT_EQ(SortFieldItem(QString()), 0);
    EXPECT_EQ(SortOrderItem(QStringLiteral("DESC")), 2);
    EXPECT_EQ(SortOrderItem(QStringLiteral("sideways")), 0);
    for (int i = 0; i < kSortFieldItems; ++i)
        EXPECT_EQ(SortFieldItem(SortFieldOfItem(i)), i);
    for (int i = 0; i < kSortOrderItems; ++i)
        EXPECT_EQ(SortOrderItem(SortOrderOfItem(i)), i);
}

// The box has one default entry, one separator and forty lists, which makes 42. List index 4 is
// item 6, two further down, and belongs to table row 5, as rows of lists count from 1 and row 0 is
// the default order.
TEST_F(SonglistEditorTest, ListBoxHasDefaultOrderSeparatorAndFortyLists)
{
    SonglistEditorModel model;
    ASSERT_TRUE(model.load());
    ASSERT_EQ(model.itemCount(), 42);
    EXPECT_EQ(model.itemCaption(0), QStringLiteral("Default Order"));
    EXPECT_EQ(model.itemCaption(1), QStringLiteral("--------------------------"));
    EXPECT_FALSE(model.itemSelectable(1));
    EXPECT_EQ(model.itemCaption(2), QStringLiteral("F1 - Songlist 1 (0 songs)"));
    EXPECT_EQ(model.itemCaption(41), QStringLiteral("Shft+Ctrl F10 - Songlist 40 (0 songs)"));
    EXPECT_EQ(SonglistEditorModel::itemOfList(4), 6);
    EXPECT_EQ(SonglistEditorModel::itemOfList(-2), 0);
    EXPECT_EQ(model.rowOfItem(6), 5);
    // Item 42 is one past the end and gives -1, not a row number.
    EXPECT_EQ(model.rowOfItem(42), -1);
}

// Row 3 gets a sort field the editor cannot show. If saving wrote back what is displayed, that
// field would be lost just by looking at the row, so the whole table is compared before and after.
TEST_F(SonglistEditorTest, ViewingEveryRowWritesNothingEvenUnknownFields)
{
    exec(
        QStringLiteral("UPDATE SONGLISTS SET SORT_FIELD_1 = 'FILENAME', SORT_ORDER_1 = 'DESC' WHERE ID = 3"));
    const QStringList before = table();
    SonglistEditorModel model;
    ASSERT_TRUE(model.load());
    // The separator is visited too: asking for its row must not mark anything as changed.
    for (int item = 0; item < model.itemCount(); ++item)
        (void)model.shownRow(item);
    EXPECT_EQ(model.shownRow(4).sort.field[0], 0); // shown as empty
    EXPECT_FALSE(model.anyChanged());
    ASSERT_TRUE(model.save());
    EXPECT_EQ(table(), before);
}

// Edits row 5 and the default order and leaves row 3 alone with its unknown field. The sort
// choices are given unnormalised, and the stored texts show that saving puts them in order.
TEST_F(SonglistEditorTest, SavesOnlyTheChangedRowsNormalised)
{
    exec(QStringLiteral("UPDATE SONGLISTS SET SORT_FIELD_1 = 'FILENAME' WHERE ID = 3"));
    SonglistEditorModel model;
    ASSERT_TRUE(model.load());
    const int item = SonglistEditorModel::itemOfList(4); // row 5
    model.setName(item, QStringLiteral("Rock"));
    model.setFlags(item, true, false, true, false);
    model.setSort(item, SonglistSortChoice{{0, 3, 2}, {1, 2, 0}});
    // An empty choice for the default order is stored as ID ASC.
    model.setSort(0, SonglistSortChoice{{0, 0, 0}, {0, 0, 0}});
    ASSERT_TRUE(model.save());

    EXPECT_EQ(sortOf(5), (QStringList{"SINGER", "DESC", "TITLE", "ASC", "", ""}));
    EXPECT_EQ(sortOf(0), (QStringList{"ID", "ASC", "", "", "", ""}));
    // sortOf() shows NULL as an empty text, so unused pairs are checked for NULL separately, over
    // the whole table.
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM SONGLISTS WHERE SORT_FIELD_2 IS NULL OR SORT_ORDER_2 IS "
                              "NULL OR SORT_FIELD_3 IS NULL OR SORT_ORDER_3 IS NULL"))
            .toInt(),
        0);
    // The flags follow the name in column order: stop Y, random N, melody Y, loop N, and N for
    // USE_DEFAULT. The untouched row 3 still has Y there.
    EXPECT_EQ(scalar(QStringLiteral("SELECT NAME || STOP_AFTER || RANDOM || MELODY || LOOP || USE_DEFAULT "
                                    "FROM SONGLISTS WHERE ID = 5"))
                  .toString(),
              QStringLiteral("RockYNYNN"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT SORT_FIELD_1 FROM SONGLISTS WHERE ID = 3")).toString(),
              QStringLiteral("FILENAME"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT USE_DEFAULT FROM SONGLISTS WHERE ID = 3")).toString(),
              QStringLiteral("Y"));
    EXPECT_TRUE(model.nameChanged());
}

// The routines take a list index, one less than the row's ID: rows 2 and 10 are indexes 1 and 9.
// Indexes outside the forty lists give false.
TEST_F(SonglistEditorTest, CustomOrderRoutines)
{
    exec(QStringLiteral("UPDATE SONGLISTS SET SORT_FIELD_1 = 'TITLE', SORT_ORDER_1 = 'ASC', SORT_FIELD_2 = "
                        "'SINGER', SORT_ORDER_2 = 'DESC' WHERE ID IN (2, 10)"));
    EXPECT_TRUE(SonglistNeedsCustomOrder(1));
    EXPECT_FALSE(SonglistNeedsCustomOrder(9)); // the quick list, whatever its row holds
    EXPECT_FALSE(SonglistNeedsCustomOrder(40));
    EXPECT_FALSE(SonglistNeedsCustomOrder(-1));
    EXPECT_TRUE(SonglistNeedsCustomOrder(0)); // a fresh list has no sort field

    EXPECT_FALSE(SetSonglistCustomOrder(9));
    // The refused call leaves the row as it was. The last ASC has no field beside it and is part
    // of the untouched row.
    EXPECT_EQ(sortOf(10), (QStringList{"TITLE", "ASC", "SINGER", "DESC", "", "ASC"}));
    ASSERT_TRUE(SetSonglistCustomOrder(1));
    // Custom order replaces the whole choice. The former second pair is emptied, so Singer no
    // longer takes part in the sort.
    EXPECT_EQ(sortOf(2), (QStringList{"PROG", "ASC", "", "", "", ""}));
    EXPECT_FALSE(SonglistNeedsCustomOrder(1));
}

// Runs OK with the settings of both callers. The second block depends on the first, which has
// already stored the title sort and the new name.
TEST_F(SonglistEditorTest, OkRefreshRules)
{
    importRows({{2, "B"}, {2, "A"}});
    CurrentSongList = 1;
    OPEN_SONGLIST(QString(), false);
    ASSERT_EQ(titles(SongListSongs), (QStringList{"B", "A"}));

    int dbReloads = 0;
    SonglistEditorRefresh fromDb{false, true, [&] { ++dbReloads; }};
    {
        // From the database window: the player's lists stay as they were,
        // and the window reloads only after a name was typed.
        SonglistEditorModel model;
        ASSERT_TRUE(model.load());
        model.setSort(SonglistEditorModel::itemOfList(1), SonglistSortChoice{{2, 0, 0}, {1, 0, 0}});
        QString error;
        ASSERT_TRUE(SonglistEditorOk(model, fromDb, &error)) << error.toStdString();
        EXPECT_EQ(dbReloads, 0);
        EXPECT_EQ(titles(SongListSongs), (QStringList{"B", "A"}));
        // The same model is used again after a successful OK. The earlier sort change caused no
        // reload, so the count of 1 comes from the name.
        model.setName(SonglistEditorModel::itemOfList(1), QStringLiteral("Two"));
        ASSERT_TRUE(SonglistEditorOk(model, fromDb, &error));
        EXPECT_EQ(dbReloads, 1);
    }
    {
        // From the main window: the cache is rebuilt and the list reopened
        // in its new order.
        SonglistEditorModel model;
        ASSERT_TRUE(model.load());
        QString error;
        // Nothing is edited in this model. The new order and name appear because OK reads the
        // stored rows again and reopens the current list.
        ASSERT_TRUE(SonglistEditorOk(model, SonglistEditorRefresh{true, false, {}}, &error));
        EXPECT_EQ(titles(SongListSongs), (QStringList{"A", "B"}));
        EXPECT_EQ(ListNames.get(1), QStringLiteral("Two"));
        EXPECT_EQ(LastOpenedSongList, 1);
    }
}

// The run is started but not driven yet, so it counts as running even though its one file does not
// exist.
TEST_F(SonglistEditorTest, OkWaitsWhileABrowserImportRuns)
{
    BrowserImportRun run(MakeSongCacheImporter());
    BrowserImportHooks hooks;
    hooks.message = [](const QString &) {};
    run.setHooks(hooks);
    ASSERT_TRUE(run.start({QStringLiteral("/nowhere/missing.mid")}, 0, false));

    SonglistEditorModel model;
    ASSERT_TRUE(model.load());
    model.setName(2, QStringLiteral("Changed"));
    QString error;
    EXPECT_FALSE(SonglistEditorOk(model, SonglistEditorRefresh{}, &error));
    EXPECT_EQ(error, QStringLiteral("An import is running. Try again when it has ended."));
    run.runToEnd();
    // The refused OK keeps the typed name in the model, so the user can simply try again. Item 2
    // is the first list, row 1.
    EXPECT_TRUE(SonglistEditorOk(model, SonglistEditorRefresh{}, &error));
    EXPECT_EQ(scalar(QStringLiteral("SELECT NAME FROM SONGLISTS WHERE ID = 1")).toString(),
              QStringLiteral("Changed"));
}

} // namespace
