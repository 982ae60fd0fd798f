// The sweep behind the beat, bar and melody progress bars: which value it
// shows when, and that it wakes only when the bar moves, at most once a step,
// and always ends on its end value.

#include "common/bar_sweep.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct ValueCase {
    int from;
    int to;
    qint64 durationMs;
    qint64 atMs;
    int value;
};

TEST(BarSweep, ValueMovesLinearlyTowardsTheEndRoundedDown)
{
    const ValueCase cases[] = {
        {100, 0, 1000, -5, 100},  {100, 0, 1000, 0, 100},     {100, 0, 1000, 5, 99},
        {100, 0, 1000, 10, 99},   {100, 0, 1000, 11, 98},     {100, 0, 1000, 999, 0},
        {100, 0, 1000, 1000, 0},  {100, 0, 1000, 5000, 0},    {0, 100, 1000, 9, 0},
        {0, 100, 1000, 10, 1},    {0, 100, 1000, 995, 99},    {0, 100, 1000, 1000, 100},
        {0, 100, 3000, 1500, 50}, {100, 0, 120000, 1199, 99}, {100, 0, 120000, 1201, 98},
        {0, 100, 0, 0, 100},
    };
    for (const ValueCase &c : cases)
        EXPECT_EQ(BarSweep(c.from, c.to, c.durationMs).valueAt(c.atMs), c.value)
            << c.from << "->" << c.to << " over " << c.durationMs << " at " << c.atMs;
}

// The moments a timer that fires on time shows a value, from the start on.
std::vector<qint64> showMoments(const BarSweep &sweep, qint64 lateByMs = 0)
{
    std::vector<qint64> shown{0};
    for (qint64 next = sweep.nextShowMs(0); next >= 0; next = sweep.nextShowMs(shown.back()))
        shown.push_back(next + lateByMs);
    return shown;
}

TEST(BarSweep, WakesOnlyWhenTheValueChangesAtMostOnceAStepAndEndsOnTheEnd)
{
    struct Case {
        int from;
        int to;
        qint64 durationMs;
        size_t maxShows;
    };
    // A one-second beat moves every step; a two-minute gap moves once per
    // unit of the bar (a frame-driven animation would wake 7200 times), plus
    // the start and the end.
    for (const Case &c : {Case{100, 0, 1000, 11}, Case{0, 100, 1000, 11}, Case{100, 0, 120000, 102},
                          Case{0, 100, 120000, 102}, Case{100, 0, 1050, 12}, Case{0, 100, 250, 4}}) {
        const BarSweep sweep(c.from, c.to, c.durationMs);
        const std::vector<qint64> shown = showMoments(sweep);
        SCOPED_TRACE(testing::Message() << c.from << "->" << c.to << " over " << c.durationMs);
        EXPECT_LE(shown.size(), c.maxShows);
        EXPECT_EQ(shown.back(), c.durationMs);
        EXPECT_EQ(sweep.valueAt(shown.back()), c.to);
        // Before the end, every wake is a step or more after the last and
        // shows a new value; the end is shown when it comes in any case.
        for (size_t i = 1; i + 1 < shown.size(); ++i) {
            EXPECT_GE(shown[i] - shown[i - 1], BarSweep::kStepMs) << "show " << i;
            EXPECT_NE(sweep.valueAt(shown[i]), sweep.valueAt(shown[i - 1])) << "show " << i;
        }
    }
}

TEST(BarSweep, LateWakesStillReachTheEnd)
{
    const BarSweep sweep(100, 0, 1000);
    const std::vector<qint64> shown = showMoments(sweep, 37);
    EXPECT_GE(shown.back(), 1000);
    EXPECT_EQ(sweep.valueAt(shown.back()), 0);
    EXPECT_EQ(sweep.nextShowMs(shown.back()), -1);
}

TEST(BarSweep, EmptySweepShowsItsEndAtOnce)
{
    const BarSweep sweep(100, 0, 0);
    EXPECT_EQ(sweep.valueAt(0), 0);
    EXPECT_EQ(sweep.nextShowMs(0), -1);
}

} // namespace
