// The main window's browser and the online-video window without the web-view
// module: no view is made, nothing crashes, and both show the reason.

#include "online/player/online_videos.h"
#include "online/player/web_view_module.h"
#include "online/player/ytb_search.h"
#include "online/widgets/browser_panel.h"
#include "online/widgets/form_youtube.h"
#include "test_env.h"

#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

TEST(BrowserPanelWithoutModule, StageAndVideoWindowSayWhyNoVideoShows)
{
    WebViewModule module(testenv::emptyHomeFolder(QStringLiteral("no_webview")));
    QWidget stage;
    stage.resize(320, 180);
    BrowserPanel browser(&stage, module);

    EXPECT_EQ(browser.host(), nullptr);
    EXPECT_FALSE(browser.hasView());
    EXPECT_EQ(browser.makeOwnBrowser(&stage), nullptr);
    EXPECT_TRUE(browser.picture().isNull());
    EXPECT_EQ(module.state(), WebViewModule::State::Absent);
    ASSERT_FALSE(browser.problem().isEmpty());

    // The stage shows the reason where the video would play.
    browser.setShown(true);
    EXPECT_TRUE(browser.isShown());
    const auto *stageLabel = stage.findChild<QLabel *>(QStringLiteral("WebViewProblem"));
    ASSERT_NE(stageLabel, nullptr);
    EXPECT_EQ(stageLabel->text(), browser.problem());
    EXPECT_EQ(browser.host(), nullptr); // asked again: still one label, no view
    EXPECT_EQ(stage.findChildren<QLabel *>(QStringLiteral("WebViewProblem")).size(), 1);

    // The online-video window's own area says it too.
    WebConfig config;
    std::unique_ptr<TFormYoutube> form;
    OnlineVideos videos(config, [&form]() -> OnlineVideoWindow * { return form.get(); });
    YtbSearch search(config);
    form = std::make_unique<TFormYoutube>(videos, search, &browser);
    EXPECT_TRUE(form->browserProblemLabel()->isHidden());
    EXPECT_EQ(form->mainBrowser(), nullptr);
    EXPECT_EQ(form->ownBrowser(), nullptr);
    EXPECT_FALSE(form->browserProblemLabel()->isHidden());
    EXPECT_EQ(form->browserProblemLabel()->text(), browser.problem());
    form.reset();
}
