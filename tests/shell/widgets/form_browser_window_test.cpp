// The file browser window on its real widgets, opened through the one
// opener: what a closing answers its caller, the captions by purpose, the
// key table on the grid and the callers' entries it fills.

#include "common/notifier.h"
#include "common/options.h"
#include "common/paths.h"
#include "common/player_state.h"
#include "engine/player/playing_song.h"
#include "library/db_window_hooks.h"
#include "library/songlist_view.h"
#include "shell/mainwindow/browser_opener.h"
#include "shell/mainwindow/player_hooks.h"
#include "shell/mainwindow/window_commands.h"
#include "shell/widgets/form_browser.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "scripted_prompter.h"

namespace {

// Makes the parent folders too, so a test can name a path in a folder that does not exist yet. A
// failed ASSERT leaves this helper but not its caller.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("text\n");
}

// Finds a row by its title, so the tests do not depend on how the listing is sorted. A title that
// is not listed gives -1.
int rowOf(BrowserModel &m, const QString &title)
{
    for (int i = 0; i < m.rowCount(); ++i)
        if (m.rows()[static_cast<std::size_t>(i)].title == title)
            return i;
    return -1;
}

// Each test gets a fresh folder tree, a window already pointed at its songs folder, and player
// hooks that write down their calls instead of playing. The window is reached through the same
// opener its callers use.
class BrowserWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        SetDefaultOptions();
        ResetPlayerState();
        StageStreams() = SongStreams();
        ResetBrowserState();
        testenv::notifier().clear();
        SetPrompter(&prompter);
        // The path is cleaned so that it can be compared as text with the paths the model returns.
        root = QDir::cleanPath(dir.path());
        touch(root + "/songs/words.txt");
        touch(root + "/songs/cover.jpg");
        touch(root + "/songs/one.kar");
        touch(root + "/songs/two.mp3");
        // A folder next to four files, so that the tests can tell marking files from marking rows.
        QDir().mkpath(root + "/songs/sub");
        MainWindowPlayerHooks &hooks = GlobalPlayerHooks();
        // The hooks are shared by the process; the copy is put back in TearDown, since the lambdas
        // below hold a pointer to this fixture.
        saved = hooks;
        hooks.setNextSongPath = [this](const QString &path) {
            booked << path;
            return QStringLiteral("next: ") + QFileInfo(path).fileName();
        };
        // The stop, reset and start hooks write into one list, which lets a test check their order
        // and not just that they were called.
        hooks.stopSong = [this] { calls << "stop"; };
        hooks.resetInterface = [this](bool keep) { calls << QStringLiteral("reset %1").arg(keep); };
        hooks.startSelectedSong = [this] { calls << "start selected"; };
        hooks.startSongByPath = [this](int mode, const QString &path) {
            calls << QStringLiteral("start %1 %2").arg(mode).arg(QFileInfo(path).fileName());
        };
        window = CreateFileBrowserWindow(nullptr);
        window->SetPath(root + "/songs");
    }
    void TearDown() override
    {
        // The window is deleted while the hooks are still in place, and its destructor must take
        // it out of the opener.
        delete window;
        EXPECT_FALSE(BrowserWindowInstalled());
        GlobalPlayerHooks() = saved;
        // These entries lead to the deleted window, so they are emptied before another test could
        // call them.
        GlobalWindowCommands().showImportBrowser = nullptr;
        DatabaseWindowServices().openBrowser = nullptr;
        SetPrompter(nullptr);
        ResetBrowserState();
    }
    // Hands the key straight to the grid's key table and returns whether the table took it.
    bool key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = QString())
    {
        return window->gridKey(k, mods, text);
    }

    QTemporaryDir dir;
    QString root;
    ScriptedPrompter prompter;
    MainWindowPlayerHooks saved;
    // booked holds full paths, calls the hook calls in the order they came.
    QStringList booked, calls;
    TFormBrowserIos *window = nullptr;
};

} // namespace

TEST_F(BrowserWindow, ClosingWithoutAPickAnswersNothingAndLeavesTheSongsSideFile)
{
    // A value that matches no file in the folder, so a change made by the browser would show.
    SongExtraFile = QStringLiteral("/songs/playing.txt");
    QStringList answers;
    auto record = [&answers](const QString &picked) { answers << picked; };

    // The second argument sets BrowserIosMode for the time the window is open; closing clears it.
    OpenFileBrowser(BrowserPurposes::SideFile, true, record);
    ASSERT_TRUE(window->isVisible());
    EXPECT_TRUE(BrowserIosMode);
    EXPECT_EQ(window->windowModality(), Qt::ApplicationModal);
    window->close();
    // A list with one empty text, not an empty list: the caller is told exactly once that nothing
    // was picked.
    EXPECT_EQ(answers, QStringList{QString()});
    EXPECT_FALSE(BrowserIosMode);
    EXPECT_EQ(SongExtraFile, "/songs/playing.txt");

    // A pick answers with the file; the song's side file stays.
    answers.clear();
    OpenFileBrowser(BrowserPurposes::SideFile, false, record);
    window->model().setCurrentRow(rowOf(window->model(), "words.txt"));
    EXPECT_TRUE(key(Qt::Key_Return, Qt::NoModifier, "\r"));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(answers, QStringList{root + "/songs/words.txt"});
    EXPECT_EQ(SongExtraFile, "/songs/playing.txt");

    // An opening taken over by another caller answers its first caller
    // once, with nothing, and the earlier pick is never repeated.
    answers.clear();
    QStringList second;
    // The second opening comes while the first is still waiting, so the first caller gets its
    // empty answer at that moment and the second caller is left waiting until the close.
    OpenFileBrowser(BrowserPurposes::MultitrackMainTrack, false, record);
    OpenFileBrowser(BrowserPurposes::SideFile, false, [&second](const QString &p) { second << p; });
    EXPECT_EQ(answers, QStringList{QString()});
    EXPECT_TRUE(second.isEmpty());
    window->close();
    EXPECT_EQ(second, QStringList{QString()});
    // The close went to the second caller alone; the first still has its one answer.
    EXPECT_EQ(answers.size(), 1);
}

TEST_F(BrowserWindow, CaptionsByPurpose)
{
    // select and home are the captions of the two buttons, while search and selection say whether
    // the search edit and the selection button are offered for the purpose.
    struct Case {
        int purpose;
        const char *select;
        const char *home;
        bool search;
        bool selection;
    } cases[] = {
        {0, "Import all in Database", "Music folder", true, true},
        {1, "Import all in Database", "Music folder", true, true},
        {2, "Select this folder", "Gallery folder", false, false},
        {3, "Select", "Gallery folder", true, false},
        {5, "Select this folder", "Documents Folder", false, false},
        {6, "Select this folder", "Documents Folder", false, false},
        {7, "Select", "Gallery folder", true, false},
        {9, "Select this folder", "Gallery folder", false, false},
        {10, "Select", "Gallery folder", true, false},
    };
    for (const Case &c : cases) {
        // An empty callback is accepted, so closing the window without a listener does no harm.
        OpenFileBrowser(c.purpose, false, {});
        EXPECT_EQ(window->windowTitle(), "File Browser");
        EXPECT_EQ(window->selectButton()->text(), QString::fromLatin1(c.select)) << c.purpose;
        EXPECT_EQ(window->homeButton()->text(), QString::fromLatin1(c.home)) << c.purpose;
        // isVisibleTo asks whether the widget would show within the window, so the result rests on
        // how the purpose set it up.
        EXPECT_EQ(window->searchEdit()->isVisibleTo(window), c.search) << c.purpose;
        EXPECT_EQ(window->selectionButton()->isVisibleTo(window), c.selection) << c.purpose;
        EXPECT_FALSE(window->addF10Button()->isVisibleTo(window)) << c.purpose;
        window->close();
    }
    // Selection mode turns the import caption and shows "Add to F10".
    OpenFileBrowser(BrowserPurposes::ImportSongs, false, {});
    // One click on the button turns the mode on; the import caption loses its "all", because now
    // just the marked files are meant.
    window->selectionButton()->click();
    EXPECT_EQ(window->selectButton()->text(), "Import in Database");
    EXPECT_TRUE(window->addF10Button()->isVisibleTo(window));
    EXPECT_EQ(window->selectionButton()->text(), "Selection Mode ON");
    window->close();
}

TEST_F(BrowserWindow, KeyTableOnTheGrid)
{
    OpenFileBrowser(BrowserPurposes::PlayFile, false, {});
    BrowserModel &m = window->model();

    // Letters jump, Ctrl+A marks every file, Ctrl+N clears, other Ctrl keys are taken.
    EXPECT_TRUE(key('T', Qt::NoModifier, "t"));
    // two.mp3 is the one title in this folder that starts with t.
    EXPECT_EQ(m.currentRow(), rowOf(m, "two.mp3"));
    QTest::keyClick(window->grid(), Qt::Key_A, Qt::ControlModifier);
    // The four files are marked; the sub folder is not counted.
    EXPECT_EQ(m.selectedCount(), 4);
    EXPECT_TRUE(m.selectionMode());
    // Clearing the marks also leaves the selection mode that Ctrl+A had switched on.
    QTest::keyClick(window->grid(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(m.selectedCount(), 0);
    EXPECT_FALSE(m.selectionMode());
    EXPECT_TRUE(key(Qt::Key_Z, Qt::ControlModifier));

    // Space books the current file; purpose 1 stays open.
    m.setCurrentRow(rowOf(m, "one.kar"));
    EXPECT_TRUE(key(Qt::Key_Space, Qt::NoModifier, " "));
    // The hook receives the full path, not the title shown in the row.
    EXPECT_EQ(booked, QStringList{root + "/songs/one.kar"});
    EXPECT_TRUE(window->isVisible());

    // Enter plays; Esc stops and resets; Ctrl+Enter starts the selected song.
    EXPECT_TRUE(key(Qt::Key_Return, Qt::NoModifier, "\r"));
    EXPECT_TRUE(key(Qt::Key_Escape));
    EXPECT_TRUE(key(Qt::Key_Return, Qt::ControlModifier));
    // The order matters: the old song is stopped before one.kar starts. Esc then adds "stop" and
    // "reset 1", and Ctrl+Enter adds "start selected" with no stop before it.
    EXPECT_EQ(calls,
              (QStringList{"reset 0", "stop", "start 0 one.kar", "stop", "reset 1", "start selected"}));

    // A file that is gone does not stop the song on stage.
    calls.clear();
    // The file goes from the disk while its row stays in the listing made earlier, so the row can
    // still be chosen.
    QFile::remove(root + "/songs/two.mp3");
    m.setCurrentRow(rowOf(m, "two.mp3"));
    EXPECT_TRUE(key(Qt::Key_Return, Qt::NoModifier, "\r"));
    // The file is looked for before the stage is touched; otherwise the list would hold at least a
    // "stop".
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(testenv::notifier().infos.value(0), "File Error!");

    // Ctrl+Backspace goes to the parent with the folder left current.
    EXPECT_TRUE(key(Qt::Key_Backspace, Qt::ControlModifier));
    EXPECT_EQ(m.path(), root);
    // Starting on the folder just left lets the user step straight back into it.
    EXPECT_EQ(m.currentRow(), rowOf(m, "songs"));
    window->close();

    // Booking from the import purpose closes the window.
    OpenFileBrowser(BrowserPurposes::ImportSongs, false, {});
    // The step to the parent moved the listing away from the files, so the folder is listed again
    // before its row is looked up.
    window->model().list(root + "/songs");
    window->model().setCurrentRow(rowOf(window->model(), "one.kar"));
    EXPECT_TRUE(key(Qt::Key_Space, Qt::NoModifier, " "));
    EXPECT_FALSE(window->isVisible());
}

TEST_F(BrowserWindow, PopupMenuFollowsTheRowAndThePurpose)
{
    OpenFileBrowser(BrowserPurposes::Picture, false, {});
    BrowserModel &m = window->model();
    m.setCurrentRow(rowOf(m, "cover.jpg"));
    // The entries are switched on or off here from the current row and purpose, so this is called
    // after the row is set. It is called directly, without opening a menu.
    window->PopupMenu1Popup();
    // An entry that is not found fails the test by itself; without that, the returned false would
    // let a check for a disabled entry pass.
    auto enabled = [&](const char *text) {
        for (QAction *a : window->popupMenu()->actions())
            if (a->text() == QLatin1String(text))
                return a->isEnabled();
        ADD_FAILURE() << text;
        return false;
    };
    // When picking a picture, one file is the answer, so marking many and booking are off while
    // the pick itself is on.
    EXPECT_FALSE(enabled("Select ALL"));
    EXPECT_FALSE(enabled("BOOK"));
    EXPECT_TRUE(enabled("Select / Play"));
    window->close();
    OpenFileBrowser(BrowserPurposes::ImportSongs, false, {});
    window->model().setCurrentRow(rowOf(window->model(), "sub"));
    window->PopupMenu1Popup();
    // "Select ALL" depends on the purpose and stays on while a folder is current; booking and
    // playing need a file and are off.
    EXPECT_TRUE(enabled("Select ALL"));
    EXPECT_FALSE(enabled("BOOK"));
    EXPECT_FALSE(enabled("Select / Play"));
    window->close();
}

TEST_F(BrowserWindow, CallersReachTheWindowThroughTheirEntries)
{
    // The entry is checked first, because calling an empty std::function throws.
    ASSERT_TRUE(GlobalWindowCommands().showImportBrowser);
    GlobalWindowCommands().showImportBrowser();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->model().purpose(), BrowserPurposes::ImportSongs);
    EXPECT_EQ(window->windowModality(), Qt::ApplicationModal);
    window->close();

    ASSERT_TRUE(DatabaseWindowServices().openBrowser);
    QStringList folders;
    DatabaseWindowServices().openBrowser(BrowserPurposes::OrphanSearchFolder,
                                         [&folders](const QString &f) { folders << f; });
    EXPECT_TRUE(window->isVisible());
    // For a folder purpose the answer is the folder being listed, so no row has to be chosen
    // first.
    window->ButtonSelectClick();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(folders, QStringList{root + "/songs"});
    // The picked folder is also kept in OrphanFolder, besides being handed to the caller.
    EXPECT_EQ(OrphanFolder, root + "/songs");

    // A database-window pick of a side file leaves the song's side file.
    SongExtraFile.clear();
    QStringList files;
    DatabaseWindowServices().openBrowser(BrowserPurposes::SideFile,
                                         [&files](const QString &f) { files << f; });
    window->model().setCurrentRow(rowOf(window->model(), "cover.jpg"));
    // The same button answers with the current row's file when the purpose asks for a file.
    window->ButtonSelectClick();
    EXPECT_EQ(files, QStringList{root + "/songs/cover.jpg"});
    EXPECT_TRUE(SongExtraFile.isEmpty());
}

// The widgets are made at the first opening; a listing the model made
// before (the tool that lists a folder and then opens the browser) is what
// the first opening shows.
TEST_F(BrowserWindow, WidgetsMadeAtTheFirstOpeningShowTheModelAsItIsThen)
{
    // The window exists and has its path, yet there is no grid: the model works without the
    // widgets.
    EXPECT_EQ(window->grid(), nullptr);
    // Two listings in a row, so the first opening must show the later one and not the sub folder.
    ASSERT_TRUE(window->model().list(root + "/songs/sub"));
    ASSERT_TRUE(window->model().list(root + "/songs"));
    OpenFileBrowser(BrowserPurposes::PlayFile, false, {});
    ASSERT_NE(window->grid(), nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "File Browser");
    EXPECT_EQ(window->grid()->model()->rowCount(), window->model().rowCount());
    // Two empty listings would also have equal row counts, so this makes sure that there was
    // something to show.
    EXPECT_GT(window->model().rowCount(), 0);
    EXPECT_EQ(window->infoLabel()->text(), window->model().infoText());
    window->close();
}
