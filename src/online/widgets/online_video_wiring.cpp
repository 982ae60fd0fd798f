/*
 * Owns the online-video player, its searches and its window, and connects them to the engine and
 * the main window's command table. install() publishes the player and fills the commands, whose
 * lambdas capture this object, so the destructor has to take them out again. The window is made on
 * demand by window(), which first has configure() load the service addresses. It receives the
 * browser panel and hooks held at that moment, so reserveBrowser() and install() belong before its
 * first use.
 */
#include "online/widgets/online_video_wiring.h"

#include "common/paths.h"
#include "engine/player/transport.h"
#include "library/songlist_view.h"
#include "online/web_service.h"
#include "online/widgets/browser_panel.h"
#include "shell/mainwindow/window_commands.h"

#include <QWidget>

// The player gets two ways to reach the window: the one given here creates it when needed, while
// setExistingWindow's returns null if there is none. Both searches and player start with an empty
// WebConfig until configure() runs.
OnlineVideoWiring::OnlineVideoWiring()
    : videos_(
          std::make_unique<OnlineVideos>(WebConfig(), [this]() -> OnlineVideoWindow * { return window(); })),
      search_(std::make_unique<YtbSearch>(WebConfig()))
{
    videos_->setExistingWindow([this]() -> OnlineVideoWindow * { return form_.data(); });
}

OnlineVideoWiring::~OnlineVideoWiring()
{
    // The panel belongs to its stage and may outlive this object, and the connected lambda uses
    // `this`.
    QObject::disconnect(browserGone_);
    // Another player may have been installed since; that one is left alone.
    if (CurrentOnlineVideoPlayer() == videos_.get())
        SetOnlineVideoPlayer(nullptr);
    SetCatalogueSource({});
    WindowCommands &cmd = GlobalWindowCommands();
    cmd.onlineVideoActive = nullptr;
    cmd.onlineVideoPlay = nullptr;
    cmd.onlineVideoStop = nullptr;
    cmd.onlineVideoSetKey = nullptr;
    cmd.onlineVideoPosition = nullptr;
    cmd.onlineVideoLength = nullptr;
    cmd.onlineVideoTimeText = nullptr;
    cmd.onlineVideoSeekPercent = nullptr;
    // The window holds references to *videos_ and *search_, so it must go before those members are
    // destroyed.
    delete form_.data();
}

void OnlineVideoWiring::configure()
{
    // An unknown data folder leaves configured_ false, so a later call tries again.
    if (configured_ || DataFolder.isEmpty())
        return;
    configured_ = true;
    const WebConfig config = WebConfig::load(DataFolder);
    videos_->setConfig(config);
    videos_->setSongsPageUrl(config.pageUrl(QString::fromLatin1(webservice::kYtbSongsPage)));
    search_->setConfig(config);
}

void OnlineVideoWiring::install(FormYoutubeHooks hooks, OnlineVideos::Hooks playerHooks)
{
    hooks_ = std::move(hooks);
    videos_->setHooks(std::move(playerHooks));
    SetOnlineVideoPlayer(videos_.get());
    search_->installAsCatalogueSource();
    WindowCommands &cmd = GlobalWindowCommands();
    cmd.onlineVideoActive = [this] { return form_ && form_->pollRunning(); };
    cmd.onlineVideoPlay = [this] {
        if (TFormYoutube *w = window())
            w->ButtonPlayClick();
    };
    // Stops through the player when there is no window, so a stop does not create one.
    cmd.onlineVideoStop = [this] {
        if (form_)
            form_->ButtonStopClick();
        else
            videos_->StopYoutube();
    };
    cmd.onlineVideoSetKey = [this](int keyShift) { videos_->setKey(keyShift); };
    cmd.onlineVideoPosition = [this] { return static_cast<double>(videos_->page().currentTime()); };
    cmd.onlineVideoLength = [this] { return static_cast<double>(videos_->page().duration()); };
    cmd.onlineVideoTimeText = [this] { return form_ ? form_->mainTimeText() : QString(); };
    cmd.onlineVideoSeekPercent = [this] { return form_ ? form_->mainSeekPercent() : -1.0; };
}

void OnlineVideoWiring::reserveBrowser(QWidget *stage)
{
    // The QPointer becomes null when the panel is destroyed, so a new stage can then get a panel
    // of its own.
    if (!stage || browser_)
        return;
    browser_ = new BrowserPanel(stage, webViews_, stage);
    // The panel goes with the main window: nothing may reach it afterwards.
    browserGone_ = QObject::connect(browser_, &QObject::destroyed, [this] {
        videos_->page().setHost(nullptr);
        if (form_)
            form_->setBrowser(nullptr);
    });
}

TFormYoutube *OnlineVideoWiring::window()
{
    if (!form_) {
        configure();
        form_ = new TFormYoutube(*videos_, *search_, browser_.data(), hooks_);
    }
    return form_;
}
