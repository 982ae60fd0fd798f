#pragma once
// Builds the online-video player, its searches and its window, and plugs
// them into the engine (SetOnlineVideoPlayer), the main window's command
// table (the onlineVideo* entries) and the song list -2 (the catalogue).
// The program's composition owns one; the addresses of the web services are
// read at start-up, once the data folder is known (configure), and the
// window is made when first wanted. The web view comes from the web-view
// module beside the program, loaded at the first video.
//
// Thread: UI thread.

#include "online/player/online_videos.h"
#include "online/player/web_view_module.h"
#include "online/player/ytb_search.h"
#include "online/widgets/form_youtube.h"

#include <QPointer>

#include <memory>

class BrowserPanel;
class QObject;
class QWidget;

class OnlineVideoWiring {
public:
    OnlineVideoWiring();
    ~OnlineVideoWiring();
    OnlineVideoWiring(const OnlineVideoWiring &) = delete;
    OnlineVideoWiring &operator=(const OnlineVideoWiring &) = delete;

    // Installs the player and the commands; `hooks` reach the main window.
    void install(FormYoutubeHooks hooks, OnlineVideos::Hooks playerHooks);
    // The main window's creation: reserves the browser panel over `stage`
    // (no web engine is loaded here).
    void reserveBrowser(QWidget *stage);
    // Reads the web-service addresses from the data folder (once; nothing
    // while the data folder is unknown).
    void configure();
    // The online-video window, made at its first use (configures first).
    TFormYoutube *window();

    OnlineVideos &videos() { return *videos_; }
    YtbSearch &search() { return *search_; }

private:
    bool configured_ = false;
    WebViewModule webViews_{WebViewModule::programFolder()};
    std::unique_ptr<OnlineVideos> videos_;
    std::unique_ptr<YtbSearch> search_;
    QPointer<BrowserPanel> browser_;
    QMetaObject::Connection browserGone_;
    QPointer<TFormYoutube> form_;
    FormYoutubeHooks hooks_;
};
