// A bar set with SetProgressValue is painted with the window's next paint,
// not on the spot, and only when the filled part's length changes.

#include "common/widgets/progress_value.h"

#include <QApplication>
#include <QPaintEvent>
#include <QProgressBar>
#include <QTest>

#include <gtest/gtest.h>

#include <iterator>

namespace {

struct LengthCase {
    int min;
    int max;
    int width;
    int value;
    int filled;
};

TEST(ProgressValue, FilledLengthFollowsTheShareOfTheRange)
{
    const LengthCase cases[] = {
        {0, 100, 200, 0, 0},  {0, 100, 200, 50, 100}, {0, 100, 200, 100, 200}, {0, 1000, 300, 1, 0},
        {0, 1000, 300, 4, 1}, {-50, 50, 100, 0, 50},  {0, 100, 200, 250, 200}, {0, 100, 200, -5, 0},
        {5, 5, 200, 5, 0},    {0, 100, 0, 50, 0},
    };
    for (const LengthCase &c : cases) {
        QProgressBar bar;
        bar.resize(c.width, 8);
        bar.setRange(c.min, c.max);
        EXPECT_EQ(ProgressFilledLength(bar, c.value), c.filled)
            << c.min << ".." << c.max << " on " << c.width << " px at " << c.value;
    }
}

// Counts the paints a widget gets.
// A bar of 100 pixels for values 0 to 1000, without text, shown.
void showBar(QProgressBar &bar)
{
    bar.setTextVisible(false);
    bar.setRange(0, 1000);
    bar.resize(100, 8);
    bar.show();
}

class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

TEST(ProgressValue, PaintsWithTheNextPaintAndOnlyWhenTheBarMoves)
{
    QProgressBar bar;
    showBar(bar);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    QApplication::processEvents();
    PaintCounter counter;
    bar.installEventFilter(&counter);

    // A new length: nothing is painted during the call, once afterwards.
    SetProgressValue(bar, 500);
    EXPECT_EQ(bar.value(), 500);
    EXPECT_EQ(counter.paints, 0);
    EXPECT_TRUE(bar.updatesEnabled());
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 1);

    // The same length (a tenth of a pixel further): a new value, no paint.
    SetProgressValue(bar, 501);
    QApplication::processEvents();
    EXPECT_EQ(bar.value(), 501);
    EXPECT_EQ(counter.paints, 1);

    // Out of range: QProgressBar keeps its value, and nothing is painted.
    SetProgressValue(bar, 2000);
    QApplication::processEvents();
    EXPECT_EQ(bar.value(), 501);
    EXPECT_EQ(counter.paints, 1);

    // A bar whose owner turned updates off keeps them off.
    bar.setUpdatesEnabled(false);
    SetProgressValue(bar, 900);
    EXPECT_EQ(bar.value(), 900);
    EXPECT_FALSE(bar.updatesEnabled());
    bar.removeEventFilter(&counter);
}

TEST(ProgressValue, AShownValueAlwaysFillsTheLengthOfTheLastValueGiven)
{
    QProgressBar bar;
    showBar(bar);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    int sets = 0;
    QObject::connect(&bar, &QProgressBar::valueChanged, [&] { ++sets; });

    // A song's bar moving a few units a tick, a jump back, the ends.
    const int values[] = {0, 3, 7, 9, 10, 14, 19, 20, 21, 500, 495, 490, 1000, 999, 0};
    for (int v : values) {
        ShowProgressValue(bar, v);
        EXPECT_EQ(ProgressFilledLength(bar, bar.value()), ProgressFilledLength(bar, v)) << v;
    }
    EXPECT_LT(sets, static_cast<int>(std::size(values)) - 1); // values within a pixel were not set

    // A hidden bar takes every value: it shows the right one when it appears.
    bar.hide();
    ShowProgressValue(bar, 3);
    EXPECT_EQ(bar.value(), 3);
}

} // namespace
