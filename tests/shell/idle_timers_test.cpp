// Timers that would wake the program for nothing: the tempo-gap tick has no
// gap to correct (positions are song time at any tempo), so no timer runs for
// it while a song plays, and the gap stays 0; the main tick slows down at
// rest, and input and a song start bring its pace back before the next tick.

#include "engine_window_world.h"

#include "common/options.h"
#include "common/player_state.h"
#include "library/songlist_view.h"
#include "shell/mainwindow/demo_songs.h"
#include "shell/mainwindow/player_hooks.h"
#include "shell/mainwindow/tick_pace.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/main_window_status_bar.h"
#include "shell/widgets/song_grid_view.h"
#include "test_env.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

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

// The tick of the test's window runs by hand; its timer's interval is the
// pace it would run at, and a stopped timer stays stopped.
TEST_F(IdleTimers, TheTickSlowsDownAtRestAndInputOrASongBringsItBack)
{
    QTimer &timer = window_->timerEvent();
    const auto rest = [&] {
        for (int i = 0; i < TickPace::kQuietTicks; ++i)
            window_->TimerEventTimer();
    };
    ASSERT_EQ(timer.interval(), TickPace::kFastMs);
    rest();
    EXPECT_EQ(timer.interval(), TickPace::kRestMs);
    EXPECT_FALSE(timer.isActive());

    // Input anywhere in the window: the next tick comes at the fast pace.
    const QPointF at(5, 5);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
    QMouseEvent press(QEvent::MouseButtonPress, at, window_->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QWheelEvent wheel(at, window_->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QEvent *const inputs[] = {&key, &press, &wheel};
    for (QEvent *input : inputs) {
        SCOPED_TRACE(input->type());
        QApplication::sendEvent(window_->status().StatusBar1, input);
        EXPECT_EQ(timer.interval(), TickPace::kFastMs);
        EXPECT_FALSE(timer.isActive());
        rest();
        ASSERT_EQ(timer.interval(), TickPace::kRestMs);
    }

    // A song starts at the fast pace and keeps it while it plays, however long.
    startDemo();
    EXPECT_EQ(timer.interval(), TickPace::kFastMs);
    play(3 * TickPace::kQuietTicks * TickPace::kFastMs);
    EXPECT_EQ(timer.interval(), TickPace::kFastMs);
    EXPECT_GT(PlayPositionMs, 5000);

    // Stopped, the window rests again after the quiet ticks.
    window_->ButtonStopClick();
    rest();
    EXPECT_EQ(timer.interval(), TickPace::kRestMs);
    EXPECT_FALSE(timer.isActive());
}

} // namespace
