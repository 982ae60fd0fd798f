// The video window: shown, it hides the main window; the full-screen button
// hides and shows its panels; a close with the panels hidden shows them
// instead, a second close goes through and shows the main window again.

#include "shell/widgets/form_video.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace {

TEST(FormVideo, CloseWhileFullScreenShowsThePanelsFirst)
{
    int hidden = 0;
    int shown = 0;
    TFormVideo form;
    TFormVideo::Hooks hooks;
    hooks.hideMainWindow = [&] { ++hidden; };
    hooks.showMainWindow = [&] { ++shown; };
    form.setHooks(hooks);
    form.show();
    EXPECT_EQ(hidden, 1);
    EXPECT_TRUE(form.panelsShown());

    auto *fullScreen = form.findChild<QPushButton *>(QStringLiteral("ButtonFullScreen"));
    ASSERT_NE(fullScreen, nullptr);
    EXPECT_EQ(fullScreen->text(), QStringLiteral("[Fullscreen]"));
    form.ButtonFullScreenClick();
    EXPECT_FALSE(form.panelsShown());
    EXPECT_EQ(fullScreen->text(), QStringLiteral("[ <-- ]"));

    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.panelsShown());
    EXPECT_EQ(shown, 0);

    EXPECT_TRUE(form.close());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(shown, 1);
}

TEST(FormVideo, StopClosesEvenInFullScreen)
{
    TFormVideo form;
    form.show();
    form.ButtonFullScreenClick();
    form.ButtonStopClick();
    EXPECT_FALSE(form.isVisible());
}

} // namespace
