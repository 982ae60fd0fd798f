// The logic of the stage and the next-song box: the mode cycle and its
// captions, the background-songs button's blink, which drops are songs, the
// text zoom, and the warning callout's timing on an injected timer.

#include "shell/mainwindow/stage_controls.h"
#include "shell/mainwindow/warning_callout.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

// Checks the stage's decisions as plain functions, with literal inputs and expected results: mode
// cycle, button look, file drops, zoom, presses and layout. The warning callout at the end keeps
// state over time, so it gets a scheduler whose clock the test moves by hand. Its show and hide
// callbacks write to the fixture's fields, which the tests read after each step of the clock.
TEST(StageControls, FivePressesGoThroughEveryModeBackToStart)
{
    const QStringList expected{"NextMode : FADE OUT", "NextMode : MIX1 (STD)", "NextMode : MIX2 (FAST)",
                               "NextMode : MIX3 (LONG)", "NextMode : START"};
    int mode = 0;
    for (const QString &caption : expected) {
        // Each result is fed back in, giving 1, 2, 3, 4 and then 0. The -1 stands for no fixed
        // type.
        mode = NextMixMode(mode, -1);
        EXPECT_EQ(NextModeCaption(mode), caption);
    }
    EXPECT_EQ(mode, 0);
    // A value past the last mode starts again at 0; a fixed type is taken
    // as it is, and past 4 it has no caption (the button keeps its own).
    EXPECT_EQ(NextMixMode(7, -1), 0);
    EXPECT_EQ(NextMixMode(1, 3), 3);
    EXPECT_TRUE(NextModeCaption(5).isEmpty());
    EXPECT_TRUE(NextModeCaption(-1).isEmpty());
}

TEST(StageControls, TheBackgroundButtonBlinksEveryHalfSecondWhileASongPlays)
{
    const QString name = QStringLiteral("Back Songs");
    // With the first flag off the tick has no influence, so tick 7 gives the plain name and
    // colour.
    EXPECT_EQ(BackSongsButtonLookFor(false, false, 7, name).caption, name);
    EXPECT_EQ(BackSongsButtonLookFor(false, false, 7, name).colour, 0xFFF5F5F5u);
    EXPECT_EQ(BackSongsButtonLookFor(true, false, 2, name).caption, "Back Songs ON");
    EXPECT_EQ(BackSongsButtonLookFor(true, false, 2, name).colour, 0xFFFFD700u);
    // Playing: five ticks light red, five gold.
    for (int tag = 0; tag < 20; ++tag)
        EXPECT_EQ(BackSongsButtonLookFor(true, true, tag, name).colour,
                  tag % 10 > 4 ? 0xFFFFD700u : 0xFFF08080u)
            << tag;
    EXPECT_EQ(CueButtonHint(false, "Headphone Cue"), "Headphone Cue [J]");
    EXPECT_EQ(CueButtonHint(true, "Headphone Cue"), "Headphone Cue [Enter] to close and set, [ESC] to close");
}

TEST(StageControls, OnlySongFilesCanBeDropped)
{
    // The suffix is compared without regard to case, as "b.KAR" shows, and a .txt file counts as a
    // song too.
    for (const char *name :
         {"/m/a.mp3", "/m/b.KAR", "/m/c.mid", "/m/d.wav", "/m/e.mp4", "/m/f.vmk", "/m/g.txt"})
        EXPECT_TRUE(IsDroppableSong(QString::fromLatin1(name))) << name;
    for (const char *name : {"/m/a.doc", "/m/b", "", "/m/c.exe"})
        EXPECT_FALSE(IsDroppableSong(QString::fromLatin1(name))) << name;
}

TEST(StageControls, ZoomStepsStayOnWholeTenthsBetweenTheLimits)
{
    // A step beyond either limit returns the limit itself.
    EXPECT_DOUBLE_EQ(ZoomStep(0.3, -1), 0.3);
    EXPECT_DOUBLE_EQ(ZoomStep(2.0, 1), 2.0);
    EXPECT_DOUBLE_EQ(ZoomStep(1.0, 1), 1.1);
    EXPECT_DOUBLE_EQ(ZoomStep(1.0, -1), 0.9);
    // Stored in single precision, down from 2.0 to the lower limit and back
    // up: every step lands on its tenth and shows its percentage.
    float z = 2.0f;
    for (int tenths = 19; tenths >= 3; --tenths) {
        z = static_cast<float>(ZoomStep(z, -1));
        // 1.9 in single precision is slightly below 1.9, so simply cutting a hundred times its
        // value could give 189. The label has to say 190 all the same.
        EXPECT_EQ(ZoomLabelText(z), QStringLiteral("Zoom %1%").arg(tenths * 10)) << tenths;
    }
    // The loop ended at the lower limit, and one more step down must stay there although the
    // stored value is not exactly 0.3.
    EXPECT_FLOAT_EQ(static_cast<float>(ZoomStep(z, -1)), 0.3f);
    for (int tenths = 4; tenths <= 20; ++tenths) {
        z = static_cast<float>(ZoomStep(z, 1));
        EXPECT_EQ(ZoomLabelText(z), QStringLiteral("Zoom %1%").arg(tenths * 10)) << tenths;
    }
    EXPECT_FLOAT_EQ(static_cast<float>(ZoomStep(z, 1)), 2.0f);
    // The percentage is cut, not rounded.
    EXPECT_EQ(ZoomLabelText(1.237), "Zoom 123%");
    // The size follows the zoom in proportion: 18 at 1.0, half of that at 0.5.
    EXPECT_EQ(ZoomFontSize(1.0), 18);
    EXPECT_EQ(ZoomFontSize(0.5), 9);
}

TEST(StageControls, APressOnTheStageClosesTheListOrOpensTheSeekBar)
{
    EXPECT_EQ(StagePressAction(false, false, true), StagePress::CloseSongList);
    EXPECT_EQ(StagePressAction(false, false, false), StagePress::SeekMode);
    EXPECT_EQ(StagePressAction(false, true, false), StagePress::Ignore);
    // The first flag outweighs an open list: the press is ignored and the list stays.
    EXPECT_EQ(StagePressAction(true, false, true), StagePress::Ignore);
}

TEST(StageControls, LeavingFullScreenRestoresTheExtendedPanelOnlyWhenItWasOpen)
{
    // The last argument is true here, yet the extended panel is off: full screen hides it in any
    // case.
    const StageLayout full = StageLayoutFor(false, false, true, false, true);
    EXPECT_TRUE(full.fullScreen);
    EXPECT_FALSE(full.statusBar || full.panelTop || full.seekBar || full.extendedArrow || full.extendedPanel);
    EXPECT_TRUE(full.fullScreenImages);
    EXPECT_TRUE(full.nextLabel);
    EXPECT_FALSE(full.timeLabels);
    EXPECT_FALSE(StageLayoutFor(false, true, true, true, false).fullScreenImages); // a video
    EXPECT_TRUE(StageLayoutFor(true, false, true, true, true).extendedPanel);
    // Differs from the call above in the last argument alone, which decides whether the extended
    // panel comes back.
    const StageLayout normal = StageLayoutFor(true, false, true, true, false);
    EXPECT_FALSE(normal.fullScreen || normal.extendedPanel || normal.nextLabel || normal.timeLabels);
    EXPECT_TRUE(normal.statusBar && normal.panelTop && normal.seekBar && normal.extendedArrow);
}

namespace {

// A one-shot timer on a clock the test moves.
struct FakeTimers {
    struct Pending {
        qint64 due;
        std::function<void()> step;
    };
    qint64 now = 0;
    std::vector<Pending> pending;
    TimerScheduler scheduler()
    {
        // The due time is fixed when the step is scheduled. The function keeps a pointer to this
        // object, so the object must stay in place as long as the scheduler is used.
        return [this](int ms, std::function<void()> step) { pending.push_back({now + ms, std::move(step)}); };
    }
    void advance(qint64 ms)
    {
        now += ms;
        for (size_t i = 0; i < pending.size();) {
            if (pending[i].due <= now) {
                // The step is moved out and its entry erased before it runs, because it may
                // schedule another one and so reallocate the vector. The index stays put, as the
                // next entry has slid into this place.
                auto step = std::move(pending[i].step);
                pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
                step();
            } else {
                ++i;
            }
        }
    }
};

struct StageWarningCallout : ::testing::Test {
    FakeTimers timers;
    QString shown;
    bool visible = false;
    // Must come after timers, whose scheduler it receives on construction.
    WarningCallout callout{[this](const QString &t) {
                               shown = t;
                               visible = true;
                           },
                           [this] { visible = false; }, timers.scheduler()};
    // The flag is global, so it is reset even when a test fails halfway.
    void TearDown() override { BrowserImportRunning = false; }
};

} // namespace

// The warnings come at 0 and 2000 ms, so their hide steps fall due at 3000 and 5000. The first
// must not hide the second warning's text: it is still visible at 4999 and gone at 5000.
TEST_F(StageWarningCallout, TwoWarningsTwoSecondsApartHideThreeSecondsAfterTheSecond)
{
    EXPECT_TRUE(callout.warn("Inserted in F10"));
    timers.advance(2000);
    EXPECT_TRUE(callout.warn("Saved"));
    timers.advance(1000); // the first one's time is up
    EXPECT_TRUE(visible);
    EXPECT_EQ(shown, "Saved");
    timers.advance(1999);
    EXPECT_TRUE(visible);
    timers.advance(1);
    EXPECT_FALSE(visible);
    EXPECT_EQ(callout.sequence(), 2u);
}

TEST_F(StageWarningCallout, NothingShowsWhileTheBrowserImports)
{
    BrowserImportRunning = true;
    EXPECT_FALSE(callout.warn("Inserted in F10"));
    EXPECT_FALSE(visible);
    // A refused warning leaves no hide step behind that could fire later.
    EXPECT_TRUE(timers.pending.empty());
}
