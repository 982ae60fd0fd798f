#pragma once
// The state of the online-video player page as the program follows it: the
// page's answers to the status, duration and time queries (JresultAction) and
// the 100 ms poll that asks them (tick). The page itself is reached only
// through a PageScriptHost; what the answers mean for the windows is told to
// a PlayerPageListener. No widget here: tests drive it with a fake host and
// call tick() in place of the timer.
//
// Thread: UI thread.

#include "online/player/page_script_host.h"

#include <QString>

#include <optional>

// Player states the page reports.
enum class YtbPlayerState { Ready = -1, Stopped = 0, Playing = 1, Paused = 2 };

class PlayerPageListener {
public:
    virtual ~PlayerPageListener() = default;
    // The page is ready: the key and volume of the song go to it now (the
    // listener calls ToneSet / VolumeSet), before it is asked to play.
    virtual void pageReady() = 0;
    // Ready, playing, paused or ended: the Play captions and the main play
    // button's picture follow.
    virtual void playerStateShown(YtbPlayerState state) = 0;
};

// What one tick did, for the window to show.
struct PlayerPageTick {
    bool videoEnded = false;    // the end reported earlier is acted on: YtbEnded
    bool labelsUpdated = false; // timeText / durationText are new
    QString timeText;
    QString durationText;
    bool mainTimeLabel = false;            // every fifth tick: the main window's time label too
    std::optional<double> mainSeekPercent; // the main window's seek bar (0 to 100)
    bool seekBarDisabled = false;          // the seek bar's enabled time ran out
};

class YtbPlayerPage {
public:
    static constexpr int kTimerIntervalMs = 100;
    static constexpr int kSeekBarOnMs = 2000;

    explicit YtbPlayerPage(PlayerPageListener *listener = nullptr) : listener_(listener) {}
    void setListener(PlayerPageListener *listener) { listener_ = listener; }
    // The page the scripts run in; null while no browser exists.
    void setHost(PageScriptHost *host) { host_ = host; }
    PageScriptHost *host() const { return host_; }

    // Handles one answer of the page (status, duration or current time).
    void JresultAction(const QString &reply);

    // One 100 ms step of the poll. `seekBarHover`: the mouse is over the
    // window's seek bar (the main seek bar is then left alone);
    // `showRemainingTime`: the time label counts down.
    PlayerPageTick tick(bool seekBarHover, bool showRemainingTime);

    // Script calls into the page.
    void run(const QString &expression);
    void playVideo();
    void pauseVideo();
    void pauseResumeVideo();
    void stopVideo();
    void seekVideo(qint64 seconds);
    void ToneSet(int semitones);
    void VolumeSet(int percent);
    // Seeks to a percentage of the duration.
    void Seek_YTBPERC(double percent);

    // A new video is shown: duration 1, current time 0, no request pending.
    void startVideo();
    // The video was stopped by the program (StopYoutube).
    void markStopped();
    // The seek bar was touched: it stays usable for another two seconds.
    void keepSeekBarOn() { timeToSeekOffMs_ = kSeekBarOnMs; }

    YtbPlayerState playerState() const { return state_; }
    qint64 duration() const { return duration_; }
    qint64 currentTime() const { return currentTime_; }
    bool requestDuration() const { return requestDuration_; }
    bool requestStop() const { return requestStop_; }
    int timerCycles() const { return timerCycles_; }

    // The time label's text: the current time, or "-" + the time left.
    QString timeText(bool showRemainingTime) const;

private:
    void setState(YtbPlayerState state);
    void query(const QString &expression);

    PlayerPageListener *listener_ = nullptr;
    PageScriptHost *host_ = nullptr;
    YtbPlayerState state_ = YtbPlayerState::Stopped;
    qint64 duration_ = 0;
    qint64 currentTime_ = 0;
    bool requestDuration_ = false;
    bool requestStop_ = false;
    int timerCycles_ = 0;
    int timeToSeekOffMs_ = 0;
};

// The whole number of a page answer from its 10th character on
// ("ytb_cdur:215"); a decimal is truncated, anything else reads as 0.
qint64 YtbReplyNumber(const QString &reply);
