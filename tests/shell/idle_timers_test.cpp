// Timers that would wake the program for nothing: the tempo-gap tick has no
// gap to correct (positions are song time at any tempo), so no timer runs for
// it while a song plays, and the gap stays 0.

#include "engine_window_world.h"

#include "common/options.h"
#include "common/player_state.h"
#include "library/songlist_view.h"
#include "shell/mainwindow/demo_songs.h"
#include "shell/mainwindow/player_hooks.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/song_grid_view.h"
#include "test_env.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

class IdleTimers : public enginewindow::EngineWindowTest {
protected:
    void SetUp() override
    {
        EngineWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        DemoSong song;
        ASSERT_TRUE(ParseDemoSong(DemoSongSource(), song));
        const QString folder = testenv::privateHome() + QStringLiteral("/SONGS");
        QDir().mkpath(folder);
        ASSERT_TRUE(
            WriteDemoKar(song, QDir(folder).filePath(DemoSongBaseName(song) + QStringLiteral(".kar"))));
        ListFolders.set(kDemoList, folder + QLatin1Char('/'));
    }

    void startDemo()
    {
        CurrentSongList = kDemoList;
        OPEN_SONGLIST(QString(), false);
        ASSERT_EQ(SongListSongs.size(), 1);
        window_->songGrid()->selectGridCell(GridCell{0, 0});
        window_->StringGrid1CellDblClick();
        ASSERT_EQ(CurrentMedia.tipo, mftMidi);
    }
};

TEST_F(IdleTimers, NoTempoGapTimerRunsWhileASongPlaysAtAnyTempo)
{
    EXPECT_FALSE(window_->timerTempoGap().isActive());
    TempoGapSec = 1.5; // a stale gap from before the song
    startDemo();
    EXPECT_FALSE(window_->timerTempoGap().isActive());
    EXPECT_EQ(TempoGapSec, 0.0);
    GlobalPlayerHooks().setPlaybackSpeed(1.2);
    play(1000);
    EXPECT_FALSE(window_->timerTempoGap().isActive());
    EXPECT_EQ(TempoGapSec, 0.0);
    EXPECT_GT(PlayPositionMs, 1000); // the song plays on, faster
}

} // namespace
