#pragma once
// The player's main loop without its window: every 100 ms tick reads the
// active channel, the shared player state and the lyric model, and computes
// what the main window shows (TimerViewState); the window applies it. The
// tick also runs the engine steps of the loop (held buttons, metronome
// re-align, timed events) through MainTimerHost, and the end-of-song
// countdown is a state machine driven by an injected scheduler, so nothing
// sleeps on the UI thread.
//
// Thread: UI thread.

#include "common/player_state.h"
#include "engine/player/playing_song.h"
#include "karaoke/lyric_model.h"
#include "karaoke/screen/lyric_timing_log.h"

#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <tuple>
#include <utility>

// The position read by the last tick (clamped at 0); 0 from the start of
// each song until its channel is read.
extern qint64 PlayPositionMs;
extern double PlayPositionSec;

// What the tick reads and does outside the shared state.
class MainTimerHost {
public:
    virtual ~MainTimerHost() = default;
    // State of the active main channel: 0 stopped, 1 playing, 2 stalled,
    // 3 paused (for a video song the video window's state).
    virtual int channelState() = 0;
    // Position of the active main channel in seconds.
    virtual double positionSeconds() = 0;
    virtual void seekRelative(double seconds) = 0;
    virtual void setPlaybackSpeed(double factor) = 0;
    virtual void alignMetronome() = 0;
    // Fires the song's timed events that are due at `positionMs`.
    virtual void runDueEvents(qint64 positionMs) = 0;
    // The melody channel (option TR4_NUMT) is switched off in the mixer.
    virtual bool melodyChannelOff() = 0;
    // Stops the video of a video song at its end.
    virtual void stopVideo() = 0;
    // Starts the background-songs timer.
    virtual void enableBackSongsTimer() = 0;
    // StartSongByPath(1, ""): the next song starts.
    virtual void startNextSong() = 0;
    // The waiting panel of the end-of-song countdown.
    virtual void showWait(const QString &text) = 0;
    virtual void hideWait() = 0;
    // The marker slots' positions in milliseconds (0: unused) and the slot
    // waiting for the next bar (1-based, 0 none).
    virtual std::array<quint32, 16> markerPositions() = 0;
    virtual int pendingMarkerJump() = 0;
};

// The window's own flags the tick reads.
struct TimerWindowFlags {
    bool showRemainingTime = false;
    bool seekBarHover = false;
    // A held control steps on every tick while it is down; the presses
    // counted since the last tick make sure that a quick tap, released
    // before any tick saw it held, still steps once per press.
    bool seekForwardHeld = false;
    bool seekBackHeld = false;
    bool tempoUpHeld = false;
    bool tempoDownHeld = false;
    bool nextTempoUpHeld = false;
    bool nextTempoDownHeld = false;
    int seekForwardPresses = 0;
    int seekBackPresses = 0;
    int tempoUpPresses = 0;
    int tempoDownPresses = 0;
    int nextTempoUpPresses = 0;
    int nextTempoDownPresses = 0;
    bool karaokeFullScreen = false;
    bool panelListsVisible = false;
    bool panelListsHover = false;
    // The pointer has been over the list panel since it opened: the panel
    // hides itself only once the pointer has been on it and left it, never
    // while the host is still on the way to a list button.
    bool panelListsVisited = false;
    bool fnPanelVisible = false;
    bool fnPanelHover = false;
    bool fnPanelAutoHide = false;
    int fnPanelMode = 0;
    bool fnPanelBlink = false;
    bool tabDown = false;
    bool karaokeMonitorVisible = false;
    bool mixerVisible = false;
    bool cuePanelVisible = false; // the pre-listening panel PanelPreascolto
    bool embedded = false;
    QString captionPrefix; // embedded mode: the host's client prefix
};

// What the window shows after a tick. Optional members are left as they
// are when unset.
struct TimerViewState {
    bool active = false; // false before the start-up finished: nothing changes
    QString tempo, tone, timeSig, met;
    QString toneNext, tempoNext, songListName;
    bool positionRead = false; // the channel's position was read this tick
    // The time labels (title, time, length) and the seek bar are set. A song
    // that plays or is paused shows its position; a stopped or ended song
    // shows 00:00 and its length; a stalled channel leaves them as they are.
    bool timeShown = false;
    QString timeTitle, timeText, lengthText;
    std::optional<double> seekPercent;
    std::optional<quint32> melodyProgress; // 0 hides the bar
    std::optional<quint32> chordProgress;
    bool chordsChanged = false;
    bool chordsSlide = false; // the chord list slides by one item first
    std::array<QString, 9> chords;
    bool drawLyrics = false;
    bool scrollLyrics = false; // a new line: scroll and stretch first
    // What the lyrics screens draw (set with drawLyrics): the song on
    // stage's lyrics at the tick's cursor; both outlive the tick.
    const LyricModel *lyrics = nullptr;
    const LyricCursor *cursor = nullptr;
    // Song-book mode (SONGBOOKMODE_MAINSCREEN): the song time in ms the main
    // screen's song book shows, in place of drawing the lyrics screen. The
    // karaoke monitor still follows drawLyrics and scrollLyrics.
    std::optional<quint32> songBookPosMs;
    bool renderCdg = false;
    std::optional<double> melodyIndicatorOpacity; // shown with it; hidden when unset in full screen
    bool hideMelodyIndicator = false;
    std::optional<QString> caption; // embedded mode
    bool showKaraokePanel = true;
    bool modeNextEnabled = true;
    bool endOfSong = false; // the countdown started this tick
    // Function-key panel: the marker to colour yellow (-1 none) in mode 0.
    std::optional<int> currentMarker;
    bool fnBlinkToggle = false;  // labels 2..16 (blink) or 17 (mode 2) toggle opacity
    bool fnBlinkModeKey = false; // the toggle is on the mode key (17th label)
    bool hidePanelLists = false;
    bool hideFnPanel = false;
    bool repaintBackSongsButton = false;
    bool runSearch = false;
    // The pre-listening position ("mm:ss:mmm") while the panel is shown
    // with its stream.
    std::optional<QString> preListenTime;
    // Something the tick follows moves: a song that is not stopped, an
    // online video, the pre-listening stream, the countdown, background
    // songs, a held control or a panel that hides by itself. Nothing moving, the next
    // ticks show what this one showed until something changes.
    bool moving = false;
};

// The steps one tick makes for a held control: one while it is held, and
// at least one for every press since the last tick.
int HeldControlSteps(bool held, int presses);
// A press of a held control: counted once, however often a held key repeats.
inline void PressHeldControl(bool &held, int &presses)
{
    if (!held)
        ++presses;
    held = true;
}

// The label texts of the current and the next song.
QString TempoLabelText(const MEDIA_FILE &media, qint32 tempoBpm, double tempoFactor);
QString ToneLabelText(qint32 keyShift);
QString NextToneLabelText(const MEDIA_FILE &next);
QString NextTempoLabelText(const MEDIA_FILE &next);
QString WaitLabelText(int secondsLeft);

// Runs a step after `ms` milliseconds; tests run the steps themselves.
using TimerScheduler = std::function<void(int ms, std::function<void()> step)>;

// The end-of-song countdown: for a video song a 500 ms wait after the video
// stopped, then "Wait seconds : -N" ... "-1", one second each, then the
// next song. Any song start and Stop cancel it.
class EndOfSongCountdown {
public:
    EndOfSongCountdown(MainTimerHost &host, TimerScheduler scheduler);
    void start(bool videoSong, int waitSeconds);
    void cancel();
    bool running() const { return running_; }

private:
    void count(int left, quint64 generation);
    void finish(quint64 generation);

    MainTimerHost &host_;
    TimerScheduler scheduler_;
    quint64 generation_ = 0;
    bool running_ = false;
};

// A text that is made again only when what it shows changes: the tick
// hands the window the same labels ten times a second, and making them
// (number formatting through the locale) was a good part of its own work.
template <typename Key> class TickText {
public:
    template <typename Make> const QString &get(const Key &key, Make make)
    {
        if (!key_ || !(*key_ == key)) {
            text_ = make();
            key_ = key;
        }
        return text_;
    }

private:
    std::optional<Key> key_;
    QString text_;
};

class MainTimerTick {
public:
    MainTimerTick(MainTimerHost &host, TimerScheduler scheduler);

    // One 100 ms tick.
    TimerViewState tick(const TimerWindowFlags &flags);
    // The 250 ms tempo-gap tick. Positions are song time, so the lyric
    // clock needs no correction: TempoGapSec stays 0.
    void tempoGapTick();

    // A song starts (the player view's song screen): the last song's
    // position is forgotten, so nothing of the new song is placed at it, and
    // the song's state is read at once.
    void songStarted();

    EndOfSongCountdown &countdown() { return countdown_; }
    // Where the singing is in the song on stage's lyrics.
    const LyricCursor &lyricCursor() { return cursor_.get(); }
    int tag() const { return tag_; }
    void resetChords();
    const std::array<QString, 9> &chords() const { return chords_; }

private:
    // The time labels and the seek bar; the seconds shown, none when the
    // channel is stalled.
    std::optional<double> showTime(const TimerWindowFlags &flags, TimerViewState &v);
    // The progress bars and the chord list at the position just read.
    void followPosition(TimerViewState &v);
    // Seek, tempo and next-tempo steps of the held controls.
    void runHeldControls(const TimerWindowFlags &flags);
    // With the developer log on, a change of the syllable sung on the main
    // lyrics screen goes to the log once, with the monotonic clock.
    void logSyllableChange(quint32 positionMs);
    // Tempo, key, bar and beat of the song and of the next song.
    void fillTransportLabels(TimerViewState &v);
    // A song that plays: its position, lyrics, CD+G, melody indicator,
    // timed events and the embedded mode's caption.
    void followSong(const TimerWindowFlags &flags, TimerViewState &v, std::optional<double> shownSeconds);
    // The lyrics screen's cursor at the position.
    void followLyrics(TimerViewState &v);
    // The marker shown and the blink of the function-key panel.
    void fnPanelState(const TimerWindowFlags &flags, TimerViewState &v);
    // The lists panel and the function-key panel hide a while after the
    // pointer left them.
    void autoHidePanels(const TimerWindowFlags &flags, TimerViewState &v);
    // What `moving` of the view state says.
    bool somethingMoves(const TimerWindowFlags &flags) const;

    MainTimerHost &host_;
    EndOfSongCountdown countdown_;
    int tag_ = 0;
    int listsTag_ = 0;
    int fnTag_ = 0;
    std::array<QString, 9> chords_;
    StageLyricCursor cursor_;
    SungSyllableWatch syllables_;
    // The label texts as the last ticks made them.
    TickText<std::tuple<int, qint32, double>> tempoText_;
    TickText<std::pair<qint32, qint32>> metText_;
    TickText<qint32> toneText_;
    TickText<qint32> toneNextText_;
    TickText<std::tuple<int, qint32, qint32>> tempoNextText_;
    TickText<std::pair<bool, qint64>> timeText_;
    TickText<qint64> lengthText_;
};
