// A progress bar swept to its end: it shows the start at once, moves in
// steps, ends on its end value and says so; a stopped sweep stays put; a
// sweep that gets its owner's ticks moves on them.

#include "common/widgets/stepped_progress.h"

#include <QProgressBar>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

TEST(SteppedProgress, SweepsTheBarInStepsToItsEndAndSaysSo)
{
    QProgressBar bar;
    bar.setRange(0, 100);
    bar.setValue(50);
    SteppedProgress sweep(&bar, 0, 100, nullptr);
    std::vector<int> values;
    QObject::connect(&bar, &QProgressBar::valueChanged, [&values](int v) { values.push_back(v); });
    QSignalSpy finished(&sweep, &SteppedProgress::finished);

    sweep.start(250);
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.front(), 0); // the start value is shown at once
    EXPECT_TRUE(sweep.running());
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_FALSE(sweep.running());
    EXPECT_EQ(bar.value(), 100);
    // 0 ms, then at most one value a step, then the end.
    EXPECT_LE(values.size(), 4u);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
}

TEST(SteppedProgress, AStoppedSweepKeepsItsValueAndNeverFinishes)
{
    QProgressBar bar;
    bar.setRange(0, 100);
    SteppedProgress stopped(&bar, 100, 0, nullptr);
    QSignalSpy stoppedFinished(&stopped, &SteppedProgress::finished);
    stopped.start(200);
    stopped.stop();
    EXPECT_EQ(bar.value(), 100);
    EXPECT_FALSE(stopped.running());

    // A second sweep of the same length, started after, finishing shows that
    // the stopped one's end has passed too.
    QProgressBar other;
    SteppedProgress witness(&other, 0, 100, nullptr);
    QSignalSpy witnessFinished(&witness, &SteppedProgress::finished);
    witness.start(200);
    ASSERT_TRUE(witnessFinished.wait(10000));
    EXPECT_EQ(stoppedFinished.count(), 0);
    EXPECT_EQ(bar.value(), 100);
}

// No event loop runs here, so the sweep's own wake never fires: every value
// comes from a tick, on a clock the test moves.
TEST(SteppedProgress, TicksShowTheValueDueWithinHalfAStep)
{
    qint64 now = 0;
    QProgressBar bar;
    bar.setRange(0, 100);
    SteppedProgress sweep(&bar, 100, 0, nullptr, [&now] { return now; });
    QSignalSpy finished(&sweep, &SteppedProgress::finished);
    sweep.start(1000);
    EXPECT_EQ(bar.value(), 100);

    struct Step {
        qint64 at;
        int value;
    };
    // Shown at 0, the next value is due at 100: a tick from 50 on shows it;
    // shown at 60, the next is due at 160, and so on; a late tick shows the
    // value of its own moment.
    const Step steps[] = {{40, 100}, {60, 94},  {100, 94}, {110, 89}, {150, 89},
                          {200, 80}, {230, 80}, {250, 75}, {990, 1}};
    for (const Step &s : steps) {
        now = s.at;
        sweep.tick();
        EXPECT_EQ(bar.value(), s.value) << "at " << s.at;
    }
    EXPECT_TRUE(sweep.running());
    EXPECT_EQ(finished.count(), 0);
    now = 1000;
    sweep.tick();
    EXPECT_EQ(bar.value(), 0);
    EXPECT_FALSE(sweep.running());
    EXPECT_EQ(finished.count(), 1);
    // Ticks after the end change nothing.
    now = 1200;
    sweep.tick();
    EXPECT_EQ(finished.count(), 1);
}

} // namespace
