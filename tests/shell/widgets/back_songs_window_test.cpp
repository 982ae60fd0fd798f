// The background-songs window on its real widgets: adding through the file
// picker fills the grid, the clear question, the list saved when the window
// hides and read by the next window, and a missing file in the warning
// colour.

#include "common/notifier.h"
#include "common/options.h"
#include "common/paths.h"
#include "common/player_state.h"
#include "engine/player/back_songs.h"
#include "engine/player/playing_song.h"
#include "shell/mainwindow/player_hooks.h"
#include "shell/mainwindow/window_commands.h"
#include "shell/widgets/form_back_songs.h"
#include "test_env.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "scripted_prompter.h"

namespace {

// The options, the player state, the stage streams and the song list are shared by the whole
// process, so each test resets them first. The prompter and the file picker are replaced by
// answers the test sets in advance.
class BackSongsWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDefaultOptions();
        ResetPlayerState();
        StageStreams() = SongStreams();
        // The data paths point into an emptied home folder, so a list saved by an earlier run is
        // not read. This comes before the folders are created in it.
        SetupDataPaths(false, testenv::emptyHomeFolder(QStringLiteral("Documents")));
        ASSERT_TRUE(CreateDataFolders(false));
        TheBackSongs().reset();
        prompter.nextAnswer = true;
        SetPrompter(&prompter);
        // The picker answers at once, inside the click, with what picked holds at that moment; a
        // test therefore fills picked before it adds songs.
        TFormBackSongs::setFilePicker(
            [this](QWidget *, std::function<void(const QStringList &)> answer) { answer(picked); });
        testenv::notifier().clear();
    }
    void TearDown() override
    {
        // The picker's lambda and the prompter pointer refer to this fixture, so both are taken
        // out before its members are destroyed.
        TFormBackSongs::setFilePicker(nullptr);
        SetPrompter(nullptr);
        TheBackSongs().reset();
        ResetDataPaths();
    }
    // Reads the names in column 0 from top to bottom, so a comparison checks the order as well as
    // the content.
    static QStringList rows(const TFormBackSongs &w)
    {
        QStringList names;
        for (int r = 0; r < w.StringGridSongs->rowCount(); ++r)
            names << w.StringGridSongs->item(r, 0)->text();
        return names;
    }

    ScriptedPrompter prompter;
    QStringList picked;
};

// The inner block ends the first window's life, so that the second one can be checked against the
// saved file alone.
TEST_F(BackSongsWindow, AddedFilesFillTheGridAndAreSavedWhenHidden)
{
    {
        TFormBackSongs w;
        // Constructing the window is enough to fill these two entries; it has not been shown yet.
        EXPECT_TRUE(GlobalWindowCommands().showBackSongsWindow);
        EXPECT_TRUE(GlobalPlayerHooks().enableBackSongsTimer);
        w.show();
        picked = {QStringLiteral("/music/one.mp3"), QStringLiteral("/music/two.wav"),
                  QStringLiteral("/music/three.mp3")};
        QTest::mouseClick(w.AddSong, Qt::LeftButton);
        EXPECT_EQ(rows(w), (QStringList{QStringLiteral("one.mp3"), QStringLiteral("two.wav"),
                                        QStringLiteral("three.mp3")}));
        // Adding to an empty list makes the first entry current.
        EXPECT_EQ(w.StringGridSongs->currentRow(), 0);
        EXPECT_EQ(w.LabelNumSongs->text(), QStringLiteral("3"));

        // A click on a row selects the entry; "d" moves it down with it.
        w.StringGridSongs->setCurrentCell(1, 0);
        EXPECT_EQ(TheBackSongs().selected(), 1);
        QTest::mouseClick(w.ButtonMoveDown, Qt::LeftButton);
        // two.wav went from row 1 to row 2 and the selection went with it, so the delete below
        // removes two.wav and not three.mp3, which now stands in row 1.
        EXPECT_EQ(rows(w)[2], QStringLiteral("two.wav"));
        EXPECT_EQ(w.StringGridSongs->currentRow(), 2);
        QTest::mouseClick(w.DelSong, Qt::LeftButton);
        EXPECT_EQ(rows(w), (QStringList{QStringLiteral("one.mp3"), QStringLiteral("three.mp3")}));
        // The deleted row was the last one, so the selection falls back from row 2 to the new last
        // row.
        EXPECT_EQ(w.StringGridSongs->currentRow(), 1);

        // Hiding writes the list file, before the window is destroyed.
        w.hide();
        EXPECT_TRUE(QFileInfo::exists(BackSongsIniFile));
    }
    // The destructor takes the window's entry out again, so no caller reaches a window that is
    // gone.
    EXPECT_FALSE(GlobalWindowCommands().showBackSongsWindow);
    // The list in memory is emptied, so the rows in the second window can come from nowhere but
    // the file.
    TheBackSongs().reset();
    TFormBackSongs again;
    again.show();
    EXPECT_EQ(rows(again), (QStringList{QStringLiteral("one.mp3"), QStringLiteral("three.mp3")}));
    EXPECT_TRUE(testenv::notifier().infos.isEmpty());
}

TEST_F(BackSongsWindow, ClearingAsksFirst)
{
    TFormBackSongs w;
    w.show();
    picked = {QStringLiteral("/a.mp3"), QStringLiteral("/b.mp3")};
    w.AddSongClick();
    prompter.nextAnswer = false;
    // A refused question leaves both rows in place.
    QTest::mouseClick(w.ButtonRemove, Qt::LeftButton);
    EXPECT_EQ(w.StringGridSongs->rowCount(), 2);
    prompter.nextAnswer = true;
    QTest::mouseClick(w.ButtonRemove, Qt::LeftButton);
    EXPECT_EQ(w.StringGridSongs->rowCount(), 0);
    EXPECT_EQ(w.LabelNumSongs->text(), QStringLiteral("0"));
    // Two clicks asked two questions: the refusal is not remembered for the second click.
    ASSERT_EQ(prompter.questions.size(), 2);
    EXPECT_EQ(prompter.questions[0], QStringLiteral("Delete all song from this list ? "));
}

TEST_F(BackSongsWindow, AMissingFileIsShownInTheWarningColourAndStopExitSwitchesOff)
{
    TFormBackSongs w;
    w.show();
    // This file is never created, so starting it finds nothing on the disk.
    picked = {testenv::privateHome() + QStringLiteral("/gone.mp3")};
    w.AddSongClick();
    w.PlaySongClick();
    // A missing file does not switch the background songs off; the label reports it with "!" and
    // the colour, and the stop button below ends it.
    EXPECT_TRUE(BackSongsEnabled);
    EXPECT_EQ(w.LabelCurrent->text(), QStringLiteral(" !gone.mp3"));
    EXPECT_TRUE(w.LabelCurrent->styleSheet().contains(QStringLiteral("#ff6347")));
    QTest::mouseClick(w.ButtonStop, Qt::LeftButton);
    EXPECT_FALSE(BackSongsEnabled);
    EXPECT_TRUE(w.isHidden());
}

// The widgets are made when the window first shows; what the player did
// before then (songs added, one started and missing, the volume and resume
// options) is what they show.
TEST_F(BackSongsWindow, WidgetsMadeAtTheFirstShowShowWhatHappenedBefore)
{
    // Both options are set before the window is constructed: the constructor brings 140 down to
    // 100, and the widgets pick the values up later.
    BACK_VOLUME = 140;
    BACKTRACK_RESUME = true;
    TFormBackSongs w;
    EXPECT_EQ(w.StringGridSongs, nullptr);
    EXPECT_EQ(BACK_VOLUME, 100u); // clamped at once, as before
    picked = {QStringLiteral("/music/one.mp3"), testenv::privateHome() + QStringLiteral("/gone.mp3")};
    w.AddSongClick();
    // The row is selected in the list itself, because there is no grid yet; the grid must take
    // over this row when it is made.
    TheBackSongs().selectRow(1);
    w.PlaySongClick();
    ASSERT_TRUE(BackSongsEnabled);

    w.show();
    ASSERT_NE(w.StringGridSongs, nullptr);
    EXPECT_EQ(rows(w), (QStringList{QStringLiteral("one.mp3"), QStringLiteral("gone.mp3")}));
    EXPECT_EQ(w.StringGridSongs->currentRow(), 1);
    EXPECT_EQ(w.LabelNumSongs->text(), QStringLiteral("2"));
    EXPECT_EQ(w.LabelCurrent->text(), QStringLiteral(" !gone.mp3"));
    EXPECT_TRUE(w.LabelCurrent->styleSheet().contains(QStringLiteral("#ff6347")));
    EXPECT_EQ(w.TrackBackVolume->value(), 100);
    EXPECT_TRUE(w.CheckResume->isChecked());
    // The controls act on the list the player holds.
    QTest::mouseClick(w.ButtonMoveUp, Qt::LeftButton);
    // gone.mp3 was selected in row 1, so the button acts on it and it rises to row 0.
    EXPECT_EQ(rows(w)[0], QStringLiteral("gone.mp3"));
    // Moving the slider writes the option straight away, with no need to close the window.
    w.TrackBackVolume->setValue(30);
    EXPECT_EQ(BACK_VOLUME, 30u);
}

} // namespace
