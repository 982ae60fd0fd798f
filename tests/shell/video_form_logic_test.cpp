// The video window's rules: the control panel's scale for CONTROLS_SIZE, the
// time text, the key steps and the seek bar.

#include "shell/mainwindow/video_form_logic.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Size 1 widens, 2 heightens, 3 does both by 1.5 and 4 doubles both. The values 5 and 99 lie
// outside the table and fall back to the plain scale of 0.
TEST(VideoFormLogic, PanelScaleTable)
{
    struct Case {
        quint32 size;
        double w;
        double h;
    };
    for (const Case &c : {Case{0, 1, 1}, Case{1, 1.5, 1}, Case{2, 1, 1.5}, Case{3, 1.5, 1.5}, Case{4, 2, 2},
                          Case{5, 1, 1}, Case{99, 1, 1}}) {
        const QSizeF s = VideoPanelScale(c.size);
        EXPECT_DOUBLE_EQ(s.width(), c.w) << c.size;
        EXPECT_DOUBLE_EQ(s.height(), c.h) << c.size;
    }
}

TEST(VideoFormLogic, TimeText)
{
    struct Case {
        double position;
        quint32 length;
        bool remaining;
        const char *text;
    };
    // The position loses its fraction before it is subtracted: 75.9 counts as 75, and 200 - 75 =
    // 125 seconds is 02:05, where cutting 124.1 would show 02:04. NaN counts as position 0, which
    // leaves the full 200 seconds, 03:20.
    for (const Case &c : {
             Case{0, 200, false, "00:00"}, Case{75.9, 200, false, "01:15"}, Case{75.9, 200, true, "-02:05"},
             Case{250, 200, true, "-00:00"}, // past the length
             Case{-3, 200, false, "00:00"},
             Case{std::numeric_limits<double>::quiet_NaN(), 200, true, "-03:20"},
             Case{10, 0, true, "-00:00"}, // length unknown
         })
        EXPECT_EQ(VideoTimeText(c.position, c.length, c.remaining), QString::fromLatin1(c.text))
            << c.position << " " << c.remaining;
}

TEST(VideoFormLogic, KeyStepsStopAtTheLimits)
{
    struct Case {
        int key;
        int delta;
        int after;
    };
    // The key stays within -12 to 12: a step past either end returns the end itself, and a delta
    // of 0 changes nothing.
    for (const Case &c : {Case{0, 1, 1}, Case{11, 1, 12}, Case{12, 1, 12}, Case{0, -1, -1},
                          Case{-11, -1, -12}, Case{-12, -1, -12}, Case{5, 0, 5}})
        EXPECT_EQ(VideoKeyStep(c.key, c.delta), c.after) << c.key << " " << c.delta;
}

TEST(VideoFormLogic, SeekBarPercent)
{
    struct Case {
        double position;
        quint32 length;
        int percent;
    };
    // 50 of 200 is 25 percent. A finite position past the end gives 100, but infinity gives 0, as
    // does a length of 0, which cannot be divided by.
    for (const Case &c : {Case{50, 200, 25}, Case{0, 200, 0}, Case{300, 200, 100}, Case{50, 0, 0},
                          Case{-1, 200, 0}, Case{std::numeric_limits<double>::infinity(), 200, 0}})
        EXPECT_EQ(VideoSeekBarPercent(c.position, c.length), c.percent) << c.position << " " << c.length;
}

} // namespace
