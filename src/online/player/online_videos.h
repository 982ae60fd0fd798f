#pragma once
// The online-video player as the rest of the program sees it: starting a
// video (Youtube_PLAY: version gate, start offset, terms, the one-time pitch
// script), showing, seeking and stopping the player page, the key and the
// volume. It implements the engine's OnlineVideoPlayer, so the song start
// and the transport reach it, and drives the online-video window through the
// OnlineVideoWindow interface (TFormYoutube implements it; tests fake it).
// Requests to the web service are asynchronous; their answers continue the
// start where it stopped.
//
// Thread: UI thread.

#include "engine/player/media_players.h"
#include "online/player/player_page.h"
#include "online/web_config.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// What the module asks of the online-video window and the main window's
// browser panel.
class OnlineVideoWindow {
public:
    virtual ~OnlineVideoWindow() = default;
    // The main window's browser, made at the first video; null when no
    // browser can be made.
    virtual PageScriptHost *mainBrowser() = 0;
    // The main window's browser fills its panel and shows, or hides.
    virtual void showMainBrowser(bool show) = 0;
    // The window shows, asking for the terms while they are not accepted.
    virtual void showForTerms() = 0;
    // The search panel hides and the player panel shows.
    virtual void showPlayerPanel() = 0;
    // Before a video is shown: the ".ytb" save button is shown or hidden;
    // the window and its search panel hide.
    virtual void prepareForVideo(bool saveButtonVisible) = 0;
    // At a stop: the window's own browser goes to `songsPage` (unless it
    // shows it already) and hides; the window and its search panel hide.
    virtual void stopShown(const QUrl &songsPage) = 0;
    // The 100 ms poll.
    virtual void setPollRunning(bool running) = 0;
    // The main window's seek bar (0 to 100).
    virtual void setMainSeekPercent(double percent) = 0;
    // The page reported a state: the window's Play caption follows.
    virtual void playerStateShown(YtbPlayerState state) = 0;
};

class OnlineVideos : public OnlineVideoPlayer, public PlayerPageListener {
public:
    struct Hooks {
        // Opens a page in the user's browser (the update page).
        std::function<void(const QUrl &)> openUrl;
        // Ends the program after the user chose to update.
        std::function<void()> endProgram;
        // The ready page gets the song's volume (SetSongVolume).
        std::function<void()> applySongVolume;

        // The names of the empty entries.
        QStringList missingHooks() const;
    };

    // `window` returns the online-video window, creating it when needed.
    OnlineVideos(WebConfig config, std::function<OnlineVideoWindow *()> window, Hooks hooks = {});
    ~OnlineVideos() override;

    YtbPlayerPage &page() { return page_; }
    // The web-service addresses (read at start-up, once the data folder is known).
    void setConfig(WebConfig config) { config_ = std::move(config); }
    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }
    // The window only when it exists already (a stop never makes it);
    // unset, the window function above is used.
    void setExistingWindow(std::function<OnlineVideoWindow *()> existing) { existing_ = std::move(existing); }

    // The program's version as the gate reads it ("1.2.10").
    void setProgramVersion(const QString &version) { programVersion_ = version; }
    // The maker's video-songs page the window's own browser returns to.
    void setSongsPageUrl(const QUrl &url) { songsPageUrl_ = url; }
    QUrl songsPageUrl() const { return songsPageUrl_; }

    void Youtube_PLAY(const QString &code);
    void ShowYoutubePlayer();
    void StopYoutube();
    void SeekYoutube(qint64 seconds);
    void SeekYoutubeRelative(qint64 seconds);
    // Asks the second service for the minimum version; `done` gets whether
    // this program may play videos.
    void CheckYoutubeVersion(std::function<void(bool passed)> done);

    // The agree button: terms accepted, and a pending video shows.
    void acceptTerms();
    bool termsAccepted() const { return termsAccepted_; }
    bool playPending() const { return playPending_; }
    bool gatePassed() const { return gatePassed_; }
    bool versionCheckFailed() const { return versionError_; }
    bool pitchScriptInjected() const { return pitchInjected_; }
    QString currentCode() const { return currentCode_; }
    QUrl pageUrl() const { return pageUrl_; }
    qint64 startOffset() const { return startOffset_; }

    // The save button: the playing video as a ".ytb" song in the demo
    // list's folder, named after the current-song caption.
    void CreateYtbFile();

    // The end of a video: loop, or the next song, or the end of the show.
    // True when the window should hide (the next song takes over).
    bool YtbEnded();

    // OnlineVideoPlayer
    void play(const QString &videoCode) override;
    QString videoCodeOfFile(const QString &fileName) override;
    void stop() override;
    void seekBy(double seconds) override;
    void seekToPercent(double percent) override;
    void seekToSeconds(qint64 seconds) override;
    void setVolume(int volume) override;
    void setKey(int semitones) override;

    // PlayerPageListener
    void pageReady() override;
    void playerStateShown(YtbPlayerState state) override;

private:
    void afterGate(const QString &code, quint64 run);
    void afterPitchScript(quint64 run);
    void askForUpdate();

    WebConfig config_;
    OnlineVideoWindow *existingWindow() const
    {
        return existing_ ? existing_() : window_ ? window_() : nullptr;
    }

    std::function<OnlineVideoWindow *()> window_;
    std::function<OnlineVideoWindow *()> existing_;
    Hooks hooks_;
    YtbPlayerPage page_;
    QObject context_; // the transfers of this module end with it
    QString programVersion_;
    QUrl songsPageUrl_;

    bool gatePassed_ = false;
    bool versionError_ = false;
    bool termsAccepted_ = false;
    bool playPending_ = false;
    bool pitchInjected_ = false;
    bool pitchFetching_ = false;
    QString currentCode_;
    QUrl pageUrl_;
    qint64 startOffset_ = 0;
    // Each start counts; an answer that arrives for an older start is dropped.
    quint64 run_ = 0;
};
