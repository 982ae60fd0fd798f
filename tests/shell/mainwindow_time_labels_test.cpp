// The time labels of the main window on the real engine, audio device 0
// with the manual clock: after Stop and after the end of the demo KAR they
// read 00:00 and the song's length, and a song that starts shows its own
// time from its first tick, never the elapsed time of the song before.

#include "engine_window_world.h"

#include "audio/audio_api.h"
#include "common/helpers.h"
#include "common/options.h"
#include "common/player_state.h"
#include "engine/player/player_core.h"
#include "karaoke/widgets/karaoke_screen_widget.h"
#include "library/songlist_view.h"
#include "shell/mainwindow/demo_songs.h"
#include "shell/mainwindow/player_hooks.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/main_window_overlays.h"
#include "shell/widgets/song_grid_view.h"
#include "test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>

namespace {

// The demo KAR (about 32 s) and a short cut of it (its first two lines,
// about 12 s), so that each song's length shows whose time a label holds.
class MainWindowTimeLabels : public enginewindow::EngineWindowTest {
protected:
    void SetUp() override
    {
        EngineWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        DONT_HIDE_SONGLIST = true;

        DemoSong song;
        ASSERT_TRUE(ParseDemoSong(DemoSongSource(), song));
        QDir folder(testenv::privateHome() + QStringLiteral("/TimeLabelSongs"));
        folder.removeRecursively();
        QDir().mkpath(folder.path());
        ASSERT_TRUE(WriteDemoKar(song, folder.filePath(QStringLiteral("Long.kar"))));
        song.title = QStringLiteral("Short");
        song.lines = song.lines.mid(0, 2);
        ASSERT_TRUE(WriteDemoKar(song, folder.filePath(QStringLiteral("Short.kar"))));
        ListFolders.set(kDemoList, folder.path() + QLatin1Char('/'));
        CurrentSongList = kDemoList;
        OPEN_SONGLIST(QString(), false);
        ASSERT_EQ(SongListSongs.size(), 2);
    }

    int indexOf(const QString &name) const
    {
        for (int i = 0; i < SongListFileNames.size(); ++i)
            if (SongListFileNames[i].contains(name))
                return i;
        ADD_FAILURE() << name.toStdString();
        return 0;
    }

    // Starts a song from the grid (which stops the song playing first);
    // returns its length as the labels show it.
    std::string start(const QString &name)
    {
        const std::optional<GridCell> cell = window_->songGrid()->gridState().cellOfIndex(indexOf(name));
        EXPECT_TRUE(cell);
        window_->songGrid()->selectGridCell(cell.value_or(GridCell{}));
        window_->StringGrid1CellDblClick();
        EXPECT_EQ(CurrentMedia.tipo, mftMidi);
        EXPECT_EQ(audio::channelIsActive(ActiveSongStream()), audio::StatePlaying);
        return FormatMinSec(SongSeconds).toStdString();
    }

    // The song that plays comes next.
    void announceNext(const QString &name)
    {
        ASSERT_TRUE(GlobalPlayerHooks().selectNextSong);
        GlobalPlayerHooks().selectNextSong(indexOf(name));
        ASSERT_FALSE(NextIsStop);
    }

    // Renders `ms` of sound in 100 ms blocks, each followed by the posted
    // steps and one timer tick.

    // Plays on until the engine reports the song's end, then runs the tick
    // that sees it.
    void playToTheEnd()
    {
        for (int ms = 0; ms < 60000 && !SongEnded; ms += 100) {
            audio::pump(static_cast<quint32>(100 * kRate / 1000));
            QCoreApplication::processEvents();
            if (!SongEnded)
                window_->TimerEventTimer();
        }
        ASSERT_TRUE(SongEnded);
        window_->TimerEventTimer();
    }

    // "time / length" as the status bar shows them.
    std::string timeLabels() const
    {
        return (label("LabelTime") + QStringLiteral(" / ") + label("LabelDuration")).toStdString();
    }

};

TEST_F(MainWindowTimeLabels, AfterStopTheSongsLengthAndZero)
{
    const std::string length = start("Long");
    play(5000);
    EXPECT_EQ(timeLabels(), "00:05 / " + length);

    window_->ButtonStopClick();
    play(100);
    EXPECT_EQ(label("LabelTimeTitle"), "Current");
    EXPECT_EQ(timeLabels(), "00:00 / " + length);
    play(1000); // stopped, the labels stay
    EXPECT_EQ(timeLabels(), "00:00 / " + length);
}

TEST_F(MainWindowTimeLabels, ASongStartedOverAnotherShowsItsOwnTimeFromItsFirstTick)
{
    const std::string longLength = start("Long");
    play(7000);
    EXPECT_EQ(timeLabels(), "00:07 / " + longLength);
    const std::string shortLength = start("Short");
    ASSERT_NE(shortLength, longLength);
    EXPECT_EQ(PlayPositionMs, 0); // the old song's position is gone with it
    window_->TimerEventTimer();
    EXPECT_EQ(timeLabels(), "00:00 / " + shortLength);
    EXPECT_LT(PlayPositionMs, 1000);
    play(1000);
    EXPECT_EQ(timeLabels(), "00:01 / " + shortLength);
}

TEST_F(MainWindowTimeLabels, AtTheEndWithNothingNextTheSongsLengthAndZero)
{
    const std::string length = start("Short");
    ASSERT_TRUE(NextIsStop);
    playToTheEnd();
    EXPECT_FALSE(window_->overlays().waitShown());
    EXPECT_EQ(timeLabels(), "00:00 / " + length);
    play(1000);
    EXPECT_EQ(timeLabels(), "00:00 / " + length);
}

TEST_F(MainWindowTimeLabels, AtTheEndTheWaitShowsTheSongsLengthAndZeroThenTheNextSongsOwnTime)
{
    const std::string shortLength = start("Short");
    WAIT_BEFORE = 1;
    announceNext("Long");
    playToTheEnd();
    ASSERT_TRUE(window_->overlays().waitShown());
    EXPECT_EQ(timeLabels(), "00:00 / " + shortLength);
    play(500); // the waiting time: the labels stay
    EXPECT_EQ(timeLabels(), "00:00 / " + shortLength);

    ASSERT_EQ(steps_.size(), 1u);
    steps_.front().second(); // the wait is over: the next song starts
    steps_.pop_front();
    ASSERT_FALSE(SongEnded);
    ASSERT_EQ(audio::channelIsActive(ActiveSongStream()), audio::StatePlaying);
    const std::string longLength = FormatMinSec(SongSeconds).toStdString();
    ASSERT_NE(longLength, shortLength);
    window_->TimerEventTimer();
    EXPECT_EQ(timeLabels(), "00:00 / " + longLength);
    play(3000);
    EXPECT_EQ(timeLabels(), "00:03 / " + longLength);
}

TEST_F(MainWindowTimeLabels, WithoutAWaitTheTickThatStartsTheNextSongShowsItsTime)
{
    const std::string shortLength = start("Short");
    ASSERT_EQ(WAIT_BEFORE, 0u);
    announceNext("Long");
    playToTheEnd(); // this tick starts the next song
    ASSERT_FALSE(SongEnded);
    ASSERT_EQ(audio::channelIsActive(ActiveSongStream()), audio::StatePlaying);
    const std::string longLength = FormatMinSec(SongSeconds).toStdString();
    ASSERT_NE(longLength, shortLength);
    EXPECT_EQ(timeLabels(), "00:00 / " + longLength);
    play(2000);
    EXPECT_EQ(timeLabels(), "00:02 / " + longLength);
}

} // namespace
