// The player page's state machine: the page's answers and the 100 ms poll,
// driven through a fake page with tick() in place of the timer.

#include "common/options.h"
#include "online/player/player_page.h"
#include "player_fake_host.h"

#include <gtest/gtest.h>

namespace {

class Listener : public PlayerPageListener {
public:
    void pageReady() override { ++ready; }
    void playerStateShown(YtbPlayerState state) override { states << static_cast<int>(state); }
    int ready = 0;
    QList<int> states;
};

class PlayerPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NO_AUTOSTART = false;
        page.setHost(&host);
        page.startVideo();
    }
    void TearDown() override { NO_AUTOSTART = false; }

    FakePageHost host;
    Listener listener;
    YtbPlayerPage page{&listener};
};

TEST_F(PlayerPageTest, ReadyPlaysAsksDurationThenPolls)
{
    page.JresultAction(QStringLiteral("\"ytb_stat:-1\""));
    EXPECT_EQ(listener.ready, 1);
    EXPECT_EQ(host.lastScript(), QStringLiteral("playVideo()"));
    EXPECT_EQ(page.playerState(), YtbPlayerState::Ready);
    EXPECT_TRUE(page.requestDuration());

    // The next tick asks the duration, the following ones the status, every
    // fifth the current time.
    PlayerPageTick t = page.tick(false, false);
    EXPECT_FALSE(t.labelsUpdated);
    EXPECT_EQ(host.lastScript(), QStringLiteral("getDuration()"));
    ASSERT_TRUE(host.answer(QStringLiteral("ytb_cdur:200")));
    EXPECT_EQ(page.duration(), 200);
    for (int i = 2; i <= 5; ++i) {
        t = page.tick(false, false);
        EXPECT_EQ(host.lastScript(),
                  i == 5 ? QStringLiteral("getCurrentTime()") : QStringLiteral("getStatus()"));
        EXPECT_EQ(t.mainTimeLabel, i == 5);
    }
    while (!host.pending.isEmpty())
        host.answer(host.pending.first().first == QStringLiteral("getCurrentTime()")
                        ? QStringLiteral("ytb_ctme:50")
                        : QStringLiteral("ytb_stat:1"));
    EXPECT_EQ(page.playerState(), YtbPlayerState::Playing);
    EXPECT_EQ(page.currentTime(), 50);
    t = page.tick(false, false);
    EXPECT_EQ(t.timeText, QStringLiteral("00:50"));
    EXPECT_EQ(t.durationText, QStringLiteral("03:20"));
    ASSERT_TRUE(t.mainSeekPercent.has_value());
    EXPECT_DOUBLE_EQ(*t.mainSeekPercent, 25.0);
    // Hovering the seek bar leaves the main seek bar alone; remaining time counts down.
    t = page.tick(true, true);
    EXPECT_FALSE(t.mainSeekPercent.has_value());
    EXPECT_EQ(t.timeText, QStringLiteral("-02:30"));
}

TEST_F(PlayerPageTest, ReadyRepeatedByPendingPollsStartsOnce)
{
    for (int i = 0; i < 3; ++i)
        page.JresultAction(QStringLiteral("ytb_stat:-1"));
    EXPECT_EQ(listener.ready, 1);
    EXPECT_EQ(host.scripts.count(QStringLiteral("playVideo()")), 1);
    // The next video's page is ready again.
    page.JresultAction(QStringLiteral("ytb_stat:1"));
    page.markStopped();
    page.JresultAction(QStringLiteral("ytb_stat:-1"));
    EXPECT_EQ(listener.ready, 2);
}

TEST_F(PlayerPageTest, NoAutostartLeavesTheVideoWaiting)
{
    NO_AUTOSTART = true;
    page.JresultAction(QStringLiteral("ytb_stat:-1"));
    EXPECT_FALSE(host.scripts.contains(QStringLiteral("playVideo()")));
    EXPECT_TRUE(page.requestDuration());
}

TEST_F(PlayerPageTest, TwoEndRepliesEndTheVideoOnce)
{
    page.JresultAction(QStringLiteral("ytb_stat:1"));
    // Two status answers "0" arrive before the next tick.
    page.JresultAction(QStringLiteral("ytb_stat:0"));
    page.JresultAction(QStringLiteral("ytb_stat:0"));
    EXPECT_TRUE(page.requestStop());
    PlayerPageTick t = page.tick(false, false);
    EXPECT_TRUE(t.videoEnded);
    EXPECT_EQ(host.lastScript(), QStringLiteral("stopVideo()"));
    // The stop's own answer and later polls still read "0": no second end.
    ASSERT_TRUE(host.answer(QStringLiteral("ytb_stat:0")));
    int ends = 0;
    for (int i = 0; i < 12; ++i) {
        ends += page.tick(false, false).videoEnded ? 1 : 0;
        while (host.answer(QStringLiteral("ytb_stat:0"))) {
        }
    }
    EXPECT_EQ(ends, 0);
    // A new run of the video (loop: it plays again) can end again.
    page.JresultAction(QStringLiteral("ytb_stat:1"));
    page.JresultAction(QStringLiteral("ytb_stat:0"));
    EXPECT_TRUE(page.tick(false, false).videoEnded);
}

TEST_F(PlayerPageTest, StatesAndCaptionsFollowTheReplies)
{
    for (const char *reply : {"ytb_stat:1", "ytb_stat:2", "\"ytb_stat:1\"", "ytb_stat:0"})
        page.JresultAction(QString::fromLatin1(reply));
    EXPECT_EQ(listener.states, (QList<int>{1, 2, 1, 0}));
    // A status before the page ever started ("0" while stopped) ends nothing.
    YtbPlayerPage fresh(&listener);
    fresh.JresultAction(QStringLiteral("ytb_stat:0"));
    EXPECT_FALSE(fresh.requestStop());
}

TEST(PlayerPageReplies, NumbersOfDurationAndTime)
{
    struct Case {
        const char *reply;
        qint64 duration;
    } cases[] = {
        {"ytb_cdur:215", 215}, {"\"ytb_cdur:215\"", 215}, {"ytb_cdur:215.9", 215}, {"ytb_cdur:abc", 0},
        {"ytb_cdur:", 0},      {"ytb_cdur:1e400", 0},     {"ytb_cdur: 42 ", 42},
    };
    for (const Case &c : cases) {
        YtbPlayerPage page;
        page.startVideo();
        page.JresultAction(QString::fromLatin1(c.reply));
        EXPECT_EQ(page.duration(), c.duration) << c.reply;
    }
    // A duration that is no number stops the main seek bar from moving.
    YtbPlayerPage page;
    page.JresultAction(QStringLiteral("ytb_cdur:xyz"));
    page.JresultAction(QStringLiteral("ytb_ctme:30"));
    EXPECT_EQ(page.currentTime(), 30);
    EXPECT_FALSE(page.tick(false, false).mainSeekPercent.has_value());
    // Anything unknown changes nothing.
    page.JresultAction(QStringLiteral("something else"));
    EXPECT_EQ(page.playerState(), YtbPlayerState::Stopped);
}

TEST_F(PlayerPageTest, SeekBarTurnsOffTwoSecondsAfterTheLastTouch)
{
    page.keepSeekBarOn();
    int ticksOn = 0;
    while (!page.tick(false, false).seekBarDisabled && ticksOn < 100)
        ++ticksOn;
    EXPECT_EQ(ticksOn, YtbPlayerPage::kSeekBarOnMs / YtbPlayerPage::kTimerIntervalMs);
}

TEST_F(PlayerPageTest, ScriptCalls)
{
    page.JresultAction(QStringLiteral("ytb_cdur:200"));
    page.Seek_YTBPERC(50);
    EXPECT_EQ(host.lastScript(), QStringLiteral("seekVideo(100)"));
    page.ToneSet(-3);
    EXPECT_EQ(host.lastScript(), QStringLiteral("setPitch(-3)"));
    page.VolumeSet(80);
    EXPECT_EQ(host.lastScript(), QStringLiteral("setPlayerVolume(80)"));
    page.pauseResumeVideo();
    EXPECT_EQ(host.lastScript(), QStringLiteral("pauseresumeVideo()"));
    // The cycle counter wraps after 101 ticks.
    for (int i = 0; i < 250; ++i) {
        page.tick(false, false);
        EXPECT_GE(page.timerCycles(), 1);
        EXPECT_LE(page.timerCycles(), 101);
    }
}

} // namespace
