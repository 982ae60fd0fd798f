// The song-list editor's custom-order routines as the main window's drag
// reorder reaches them, through the hooks the editor installs.

#include "../library/library_fixture.h"

#include "library/songlist_view.h"
#include "shell/mainwindow/song_grid.h"
#include "shell/mainwindow/window_commands.h"
#include "shell/widgets/form_songlist_editor.h"

namespace {

// Checks the drag reorder of a song list through the hooks that InstallSongListEditor fills, on a
// fresh test database. RequestSongListMove asks through the current prompter when the list has
// another sort order, and its callback reports whether the move took place. The tests hold the
// answer back with a PendingPrompter, then compare the stored sort fields and the shown titles
// before and after it.
class SonglistEditorHooks : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        ResetSongListView();
        ASSERT_TRUE(init_database(false));
        InstallSongListEditor(nullptr);
    }
    // The hooks and the window command are global and would reach into later tests. The prompter
    // is put back because the tests install one that lives on their own stack.
    void TearDown() override
    {
        GlobalSongListOrderHooks() = SongListOrderHooks();
        GlobalWindowCommands().showSongListEditor = nullptr;
        SetPrompter(&prompter);
        ResetSongListView();
        LibraryTest::TearDown();
    }
    // Joins the three columns with slashes. A NULL column would make the whole SQL text NULL, so a
    // result ending in "/" means an empty second field.
    static QString sortOf(int id)
    {
        return scalar(QStringLiteral("SELECT SORT_FIELD_1 || '/' || SORT_ORDER_1 || '/' || SORT_FIELD_2 FROM "
                                     "SONGLISTS WHERE ID = %1")
                          .arg(id))
            .toString();
    }
};

TEST_F(SonglistEditorHooks, DragInAListSortedByTitleAsksThenSwitchesToCustomOrder)
{
    // The sort order is written before LOAD_SONGLISTS, so that the loaded lists know it. ID 2 is
    // the list with index 1.
    exec(QStringLiteral("UPDATE SONGLISTS SET SORT_FIELD_1 = 'TITLE', SORT_ORDER_1 = 'ASC', SORT_FIELD_2 = "
                        "'SINGER' WHERE ID = 2"));
    importRows({{2, "C"}, {2, "A"}, {2, "B"}});
    LOAD_SONGLISTS(-1);
    CurrentSongList = 1;
    ASSERT_EQ(Read_SongListItems(QString(), QString(), false), 3);
    ASSERT_EQ(titles(SongListSongs), (QStringList{"A", "B", "C"}));

    PendingPrompter asker;
    SetPrompter(&asker);
    bool moved = false;
    // Takes row 2 to row 0: A, B, C becomes C, A, B.
    RequestSongListMove(1, SongMove{2, 0}, [&](bool m) { moved = m; });
    ASSERT_EQ(asker.questions.size(), 1);
    EXPECT_EQ(asker.questions[0],
              QStringLiteral("Do you want to enable custom order for this list? This will "
                             "replace the current sort order."));
    // Nothing may be stored while the question is still open.
    EXPECT_EQ(sortOf(2), QStringLiteral("TITLE/ASC/SINGER"));
    asker.pending(true);
    EXPECT_TRUE(moved);
    EXPECT_EQ(sortOf(2), QStringLiteral("PROG/ASC/"));
    EXPECT_EQ(titles(SongListSongs), (QStringList{"C", "A", "B"}));

    // The list keeps its new order when read again, and the next drag asks nothing.
    ASSERT_TRUE(SongCache->LoadLists(2, 2));
    ASSERT_EQ(Read_SongListItems(QString(), QString(), false), 3);
    EXPECT_EQ(titles(SongListSongs), (QStringList{"C", "A", "B"}));
    RequestSongListMove(1, SongMove{0, 1}, [&](bool m) { moved = m; });
    EXPECT_EQ(asker.questions.size(), 1);
    EXPECT_TRUE(moved);
}

TEST_F(SonglistEditorHooks, NoAnswerLeavesTheSortOrder)
{
    exec(QStringLiteral("UPDATE SONGLISTS SET SORT_FIELD_1 = 'TITLE', SORT_ORDER_1 = 'DESC' WHERE ID = 2"));
    importRows({{2, "A"}, {2, "B"}});
    LOAD_SONGLISTS(-1);
    CurrentSongList = 1;
    ASSERT_EQ(Read_SongListItems(QString(), QString(), false), 2);
    PendingPrompter asker;
    SetPrompter(&asker);
    // Starts as true, so the false below can come from nowhere but the callback.
    bool moved = true;
    RequestSongListMove(1, SongMove{0, 1}, [&](bool m) { moved = m; });
    ASSERT_EQ(asker.questions.size(), 1);
    asker.pending(false);
    EXPECT_FALSE(moved);
    EXPECT_EQ(sortOf(2), QStringLiteral("TITLE/DESC/"));
}

TEST_F(SonglistEditorHooks, WindowCommandIsFilled)
{
    // Checks that the command is set, without running it.
    EXPECT_TRUE(static_cast<bool>(GlobalWindowCommands().showSongListEditor));
}

} // namespace
