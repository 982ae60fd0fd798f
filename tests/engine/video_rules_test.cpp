// The video engine's decisions without an engine: the draw timer for a frame
// rate, where a seek and a play put the picture and the sound, when the
// picture is pulled back into step, and what the end of a video does.

#include "engine/video/ff_engine.h"
#include "engine/video/video_rules.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// The expected intervals are whole milliseconds rounded down: 1000 / 60 gives 16 and 1000 / 30
// gives 33. Limiting the rate to 10 to 60 first is what turns 100 into 16 ms and both 5 and -3
// into 100 ms. Zero must be told apart before that limit, or it would come out as 100 ms without
// frame sync.
TEST(VideoRules, FrameRateTable)
{
    struct Case {
        int fps;
        int intervalMs;
        bool frameSync;
    };
    for (const Case &c : {
             Case{100, 16, false}, // limited to 60
             Case{60, 16, false}, Case{30, 33, false}, Case{25, 40, false}, Case{10, 100, false},
             Case{5, 100, false},  // limited to 10
             Case{-3, 100, false}, // a negative rate is limited as well
             Case{0, 5, true},     // frame-skip tracking
         }) {
        const DrawTimerSetting s = DrawTimerSettingFor(c.fps);
        EXPECT_EQ(s.intervalMs, c.intervalMs) << c.fps;
        EXPECT_EQ(s.frameSync, c.frameSync) << c.fps;
    }
}

TEST(VideoRules, SeekPutsThePictureTheDelayAfterTheSound)
{
    // Positions and sound are in units of 100 ns (100000000 is 10 s), the delay is in milliseconds
    // and the picture is in seconds.
    struct Case {
        qint64 position;
        int delayMs;
        double picture;
        qint64 sound;
    };
    // The two targets are limited to the start separately. Position -5000000 puts the picture at
    // -0.5 + 0.15 = -0.35 s, so both become 0; position 5000000 with a delay of -1000 puts only
    // the picture below zero, at -0.5 s, and the sound keeps its 0.5 s.
    for (const Case &c : {
             Case{100000000, 150, 10.15, 100000000},
             Case{0, 150, 0.15, 0},
             Case{100000000, 0, 10.0, 100000000},
             Case{-5000000, 150, 0.0, 0}, // never before the start
             Case{5000000, -1000, 0.0, 5000000},
         }) {
        const VideoSeekTargets t = VideoSeekTargetsFor(c.position, c.delayMs);
        EXPECT_NEAR(t.pictureSeconds, c.picture, 1e-9) << c.position << " " << c.delayMs;
        EXPECT_EQ(t.soundPosition, c.sound) << c.position << " " << c.delayMs;
    }
}

// The inverse of the seek rule: (10.15 - 0.15) s is 100000000 units, and 0.1 - 0.15 is held at 0.
// A picture position that is not a number has to give 0 too, because C++ leaves its conversion to
// an integer undefined.
TEST(VideoRules, PlayStartsTheSoundTheDelayBeforeThePicture)
{
    struct Case {
        double picture;
        int delayMs;
        qint64 sound;
    };
    for (const Case &c : {
             Case{10.15, 150, 100000000},
             Case{0.0, 150, 0},
             Case{0.1, 150, 0}, // not below the start
             Case{2.5, 0, 25000000},
             Case{std::numeric_limits<double>::quiet_NaN(), 150, 0},
         })
        EXPECT_EQ(VideoPlaySoundPosition(c.picture, c.delayMs), c.sound) << c.picture;
}

// The shift is the picture time less the sound time less the delay, divided by the speed: 30400 -
// 30000 - 150 = 250 ms, or 500 ms at half speed.
TEST(VideoRules, ReAlignOnlyEveryFiveSecondsWhilePlayingAwayFromTheEnd)
{
    VideoReAlignInput base;
    base.tick = 25;
    base.picturePlaying = true;
    base.picturePositionSeconds = 30.4;
    base.soundPositionMs = 30000;
    base.songSeconds = 60;
    base.audioDelayMs = 150;
    struct Case {
        const char *what;
        VideoReAlignInput in;
        bool due;
        qint64 shift;
    };
    // Works on a copy of the base, so one case's change cannot leak into the next.
    auto with = [&](auto change) {
        VideoReAlignInput in = base;
        change(in);
        return in;
    };
    // The end zone includes its first millisecond: 59500 of 60000 is not due, 59499 is. That last
    // case also shows that due and shift are separate answers, since 59649 - 59499 - 150 = 0 is
    // still due.
    const Case cases[] = {
        {"due: 400 ms ahead, 150 of them the delay", base, true, 250},
        {"picture behind", with([](auto &in) { in.picturePositionSeconds = 29.9; }), true, -250},
        {"tick 24", with([](auto &in) { in.tick = 24; }), false, 0},
        {"tick 50", with([](auto &in) { in.tick = 50; }), true, 250},
        {"tick 0", with([](auto &in) { in.tick = 0; }), false, 0},
        {"paused", with([](auto &in) { in.picturePlaying = false; }), false, 0},
        {"fading", with([](auto &in) { in.fading = true; }), false, 0},
        {"sound at 0", with([](auto &in) { in.soundPositionMs = 0; }), false, 0},
        {"last 500 ms", with([](auto &in) { in.soundPositionMs = 59500; }), false, 0},
        {"just before the last 500 ms", with([](auto &in) {
             in.soundPositionMs = 59499;
             in.picturePositionSeconds = 59.649;
         }),
         true, 0},
        {"length unknown", with([](auto &in) { in.songSeconds = 0; }), false, 0},
        {"half speed: the clock shift doubles", with([](auto &in) { in.speed = 0.5; }), true, 500},
    };
    for (const Case &c : cases) {
        const VideoReAlign r = VideoReAlignFor(c.in);
        EXPECT_EQ(r.due, c.due) << c.what;
        EXPECT_EQ(r.shiftMs, c.shift) << c.what;
    }
}

TEST(VideoRules, EndTable)
{
    struct Case {
        const char *what;
        VideoEndInput in;
        bool restart;
        bool resetStopped;
        bool handOver;
    };
    // The rows pass five bare bools, so their order matters: loop, STOP, settings, fade, wait.
    auto in = [](bool loop, bool stop, bool settings, bool fade, bool wait) {
        VideoEndInput i;
        i.loop = loop;
        i.nextIsStop = stop;
        i.settingsOpen = settings;
        i.fadeStop = fade;
        i.waitAlways = wait;
        return i;
    };
    const Case cases[] = {
        {"next song", in(false, false, false, false, false), false, false, true},
        {"loop", in(true, false, false, false, false), true, false, false},
        {"loop wins over STOP", in(true, true, false, false, true), true, false, false},
        {"STOP", in(false, true, false, false, false), false, true, false},
        {"wait always", in(false, false, false, false, true), false, true, false},
        {"song settings open", in(false, false, true, false, false), false, false, false},
        {"fading to stop", in(false, false, false, true, false), false, false, false},
    };
    for (const Case &c : cases) {
        const VideoEndDecision d = VideoEndDecisionFor(c.in);
        EXPECT_EQ(d.restart, c.restart) << c.what;
        EXPECT_EQ(d.resetStopped, c.resetStopped) << c.what;
        EXPECT_EQ(d.handOver, c.handOver) << c.what;
    }
}

} // namespace
