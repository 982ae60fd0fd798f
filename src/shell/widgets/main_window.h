#pragma once
// The main window of the player: its creation runs the interface language
// and the start-up initialisation in their order, its first showing opens
// the file named on the command line, and it comes to the front when a
// second start hands a file over. It shows the song-list grid and the
// karaoke panel with the lyrics screen, and runs the main timer (TimerEvent,
// 100 ms, once a second at rest: TickPace) and the tempo-gap timer (250 ms)
// whose logic is MainTimerTick. It
// owns its parts: the status bar, the karaoke panel's overlays, the
// function-key panel, the transport, the song lists, the stage, the song book
// and monitor, the mixer and the keyboard, each of which builds its widgets
// into the bars the window lays out. Menus and the other tool panels plug in
// through the creation hooks.
// Thread: UI thread.

#include "library/songlist_view.h"
#include "shell/mainwindow/main_timer.h"
#include "shell/mainwindow/tick_pace.h"
#include "shell/startup/startup.h"
#include "shell/widgets/main_window_fn_keys.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class BarFlowLayout;
class KaraokePanel;
class MainWindowOverlays;
class MainWindowPlayerView;
class MainWindowStatusBar;
class QHBoxLayout;
class QVBoxLayout;
class SingleInstance;
class SongGridView;

// The main window's title, which a second start looks for.
inline constexpr char kMainWindowTitle[] = "Vonlira Gold Desk";
inline constexpr char kEmbeddedWindowTitle[] = "VonliraDjAi Karaoke window";

class TwMainW : public QMainWindow, public SongListHost {
    Q_OBJECT
public:
    // Parts of the window's creation that its other modules provide, in the
    // order the creation calls them. Empty hooks are skipped.
    struct CreationHooks {
        // Embedded mode: the karaoke-screen layout (panels hidden). The
        // window caption is set in any case.
        std::function<void(TwMainW &)> setInKaraokeScreenMode;
        // The embedded web browser of the karaoke panel.
        std::function<void(TwMainW &)> createWebBrowser;
        // Main menu and the language texts of its items and hints.
        std::function<void(TwMainW &)> buildMenu;
        // Embedded mode: opens the host connection and its reader; false
        // (or an exception) when it cannot.
        std::function<bool(TwMainW &)> connectRemote;
        // Closing: true allows the close (the exit confirmation decides and
        // saves); unset, the options and song-list settings are saved.
        std::function<bool(TwMainW &)> closeQuery;
        // The names of the empty hooks.
        QStringList missingHooks() const;
    };
    static CreationHooks &creationHooks();

    // Creates the lyrics screen (KaraokeScreen) inside `parent`, the
    // window's karaoke panel; called by the start-up initialisation.
    using KaraokeScreenFactory = std::function<QWidget *(QWidget *parent)>;
    static void setKaraokeScreenFactory(KaraokeScreenFactory factory);
    static bool karaokeScreenFactoryInstalled();

    // The window's creation. Throws StartupError when start-up cannot go on.
    explicit TwMainW(QWidget *parent = nullptr);
    ~TwMainW() override;

    // The start-up steps this window hands to InitializeAll: the global ones
    // with the window's own filled in.
    StartupHooks startupHooks();

    // Hand-overs of a second start reach this window once it is first shown.
    void setSingleInstance(SingleInstance *instance);

    // Restores the window when minimized (keeping full screen or maximized),
    // shows it, raises it and gives it the focus.
    void bringToFront();
    // A second start's request: come to the front and play `path` when it
    // names an existing file.
    void handOver(const QString &path);

    QWidget *karaokePanel() const;
    QWidget *karaokeScreen() const { return karaokeScreen_; }
    quint16 VlDjAiPort = 0;
    bool FStartupFileDone = false;
    QString sysInfo() const { return sysInfo_; }

    // ---- song-list view (SongListHost)
    void showSongList(const SongListViewInfo &info) override;
    void closeSongList() override;
    void clearSearchBox() override;
    void showImportBrowser() override;
    SongGridView *songGrid() const { return StringGrid1; }
    // Set by a gesture so that the click the same touch produces is
    // ignored; every click handler that tests it clears it.
    bool StopGesture = false;

    // ---- transport: start, play, stop, seek, key, tempo, start point
    class MainWindowTransport &transport() { return *transport_; }
    // The handlers the engine's windows, the menus and the editor call.
    void StringGrid1CellDblClick();
    void ButtonStartPlayClick();
    void ButtonPlayClick();
    void ButtonStopClick();
    void PlayPause(bool JustPlay);
    void ButtonSaveClick();
    // The keyboard: the key map's decisions and the actions they run.
    class MainWindowKeys &keys() { return *keys_; }
    const TimerWindowFlags &controlFlags() const { return controlFlags_; }

    // ---- song lists, search and the quick-list bar
    class MainWindowSongLists &songLists() { return *songLists_; }
    // "Song Lists" (the video search's list button too).
    void ButtonSongListClick();

    // ---- the stage: song boxes, their buttons, images and the callout
    class MainWindowStage &stage() { return *stage_; }
    // The next-song box's click (the editor and the browser clear it too).
    void RectangleNextClick();
    bool karaokeFullScreen() const { return controlFlags_.karaokeFullScreen; }
    // The 3-second callout below the top bar.
    void Warning(const QString &text);
    // The idle logo is shown (no song on the stage).
    bool idleLogoShown() const;
    class PreviewPanel *previewPanel() const { return PanelPreascolto; }

    // ---- the engine's view of the window
    class MainWindowPlayerView &playerView() { return *playerView_; }

    // The song book and the karaoke monitor.
    class MainWindowMonitor &monitor() { return *monitor_; }
    // The monitor window, null before its first use.
    class TFormKaraokeMonitor *karaokeMonitor() const;

    // The mixer panel and its button.
    class MainWindowMixer &mixer() { return *mixer_; }
    class MixerPanel *mixerPanel() const;
    // ---- window helpers (main_window_helpers.cpp)
    // The visual options on the whole window; keepStopped leaves the lyrics
    // screens of a stopped song as they are.
    void APPLY_VISUAL_OPTION(bool keepStopped);
    void ApplyMainWindowTexts();
    void ApplyTextZoomAndStart();
    void ApplyControlsScale();
    // The loaded song emptied; the labels read "No song".
    void ClearCurrentSong();
    void SetControlsRef();

    // ---- embedded mode and exit (main_window_remote.cpp)
    // The embedded mode's karaoke-screen layout: status bar, top bar,
    // extended panel, its arrow, the File and Tools menus and the logo go.
    void SetInKaraokeScreenMode();

    // ---- the status bar, the karaoke panel's overlays, the function keys
    MainWindowStatusBar &status() { return *status_; }
    MainWindowOverlays &overlays() { return *overlays_; }
    MainWindowFnKeys &fnKeys() { return *fnKeys_; }
    FnPanel &fnPanel() { return fnKeys_->panel(); }
    FnPanelWidget *fnPanelWidget() const { return fnKeys_->widget(); }

    // ---- timers
    void TimerEventTimer();
    void TimerTempoGapTimer();
    MainTimerTick &mainTimer() { return *timer_; }
    QTimer &timerEvent() { return TimerEvent; }
    QTimer &timerTempoGap() { return TimerTempoGap; }
    // Something may have changed what the tick shows (input, a song start,
    // a remote command): a main timer at its rest pace runs at its fast one
    // again. A stopped timer stays stopped.
    void wakeTick();
    const TickPace &tickPace() const { return tickPace_; }
    // Runs the countdown's steps; tests drive them by hand.
    void setCountdownScheduler(TimerScheduler scheduler) { scheduler_ = std::move(scheduler); }
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class TimerHost;

    void FormCreate();
    void FormShow();
    // Before the first show: the bars may shrink and the window fits the screen.
    void fitToScreen();
    void buildContent();
    void applyTick(const TimerViewState &v);

    KaraokePanel *PanelKaraoke = nullptr;
    QVBoxLayout *karaokeLayout_ = nullptr;
    QVBoxLayout *mainLayout_ = nullptr;
    QHBoxLayout *topLayout_ = nullptr;
    SongGridView *StringGrid1 = nullptr;
    std::unique_ptr<MainWindowOverlays> overlays_;
    std::unique_ptr<MainWindowFnKeys> fnKeys_;
    std::unique_ptr<MainWindowStatusBar> status_;
    QTimer TimerEvent;
    TickPace tickPace_;
    QTimer TimerTempoGap;
    std::unique_ptr<TimerHost> timerHost_;
    std::unique_ptr<MainTimerTick> timer_;
    std::unique_ptr<MainWindowPlayerView> playerView_;
    TimerScheduler scheduler_;
    // Bars the control groups fill: the top bar (hidden in full screen),
    // the extended panel below it (hidden until opened) and the status
    // bar's two rows.
    QWidget *PanelTop = nullptr;
    BarFlowLayout *panelTopLayout_ = nullptr;
    QWidget *PanelExtended = nullptr;
    BarFlowLayout *extendedLayout_ = nullptr;
    // The window's flags the main timer reads (held buttons, hover, full
    // screen, remaining time); the fn-panel members are filled per tick.
    TimerWindowFlags controlFlags_;

    // ---- pre-listening panel (main_window_cue.cpp)
    void buildPreviewPanel();
    void applyTickPreview(const TimerViewState &v);
    class PreviewPanel *PanelPreascolto = nullptr;

    // The panels that lay their widgets into the window's bars and layouts.
    friend class MainWindowKeys;
    friend class MainWindowTransport;
    friend class MainWindowSongLists;
    friend class MainWindowPlayerView;
    friend class MainWindowMenus;
    friend class MainWindowStage;
    friend class MainWindowMonitor;
    friend class MainWindowMixer;
    std::unique_ptr<class MainWindowKeys> keys_;
    std::unique_ptr<class MainWindowTransport> transport_;
    std::unique_ptr<class MainWindowSongLists> songLists_;
    std::unique_ptr<class MainWindowStage> stage_;
    std::unique_ptr<class MainWindowMonitor> monitor_;
    std::unique_ptr<class MainWindowMixer> mixer_;

    QPointer<QWidget> karaokeScreen_;
    QPointer<SingleInstance> singleInstance_;
    bool handOverInstalled_ = false;
    bool fittedToScreen_ = false;
    QString sysInfo_;
};

// The one main window (null before its creation).
extern TwMainW *wMainW;
