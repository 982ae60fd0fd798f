#pragma once
// The main window of the player: its creation runs the interface language
// and the start-up initialisation in their order, its first showing opens
// the file named on the command line, and it comes to the front when a
// second start hands a file over. It shows the song-list grid, the karaoke
// panel with the lyrics screen and its overlays, the status labels and the
// function-key panel, and runs the main timer (TimerEvent, 100 ms) and the
// tempo-gap timer (250 ms) whose logic is MainTimerTick. Menus, the mixer
// and the other tool panels plug in through the creation hooks.
// Thread: UI thread.

#include "library/songlist_view.h"
#include "shell/mainwindow/fn_panel.h"
#include "shell/mainwindow/main_timer.h"
#include "shell/startup/startup.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>

class FnPanelWidget;
class KaraokePanel;
class MainWindowPlayerView;
class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPropertyAnimation;
class QPushButton;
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
        // Song-list grid: scrolling, key and mouse events, default font.
        std::function<void(TwMainW &)> setupSongListGrid;
        // The main timer and the window's other timers are started.
        std::function<void(TwMainW &)> startTimers;
        // Embedded mode: opens the host connection and its reader; false
        // (or an exception) when it cannot.
        std::function<bool(TwMainW &)> connectRemote;
        // Closing: true allows the close (the exit confirmation decides and
        // saves); unset, the options and song-list settings are saved.
        std::function<bool(TwMainW &)> closeQuery;
    };
    static CreationHooks &creationHooks();

    // Creates the lyrics screen (KaraokeScreen) inside `parent`, the
    // window's karaoke panel; called by the start-up initialisation.
    using KaraokeScreenFactory = std::function<QWidget *(QWidget *parent)>;
    static void setKaraokeScreenFactory(KaraokeScreenFactory factory);

    // The window's creation. Throws StartupError when start-up cannot go on.
    explicit TwMainW(QWidget *parent = nullptr);
    ~TwMainW() override;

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
    // The grid's place: docked at the left (list) or the bottom (tiles).
    void SetSongListPosition();
    // Row height, text size and width of the list by SONGLIST_SIZE.
    void ApplySongListSize();

    // Set by a gesture so that the click the same touch produces is
    // ignored; every click handler that tests it clears it.
    bool StopGesture = false;

    // ---- song start and transport (main_window_transport.cpp)
    // Double click or Enter on the grid: the selected song starts.
    void StringGrid1CellDblClick();
    void StartSelectedSong();
    // START / NEXT: the selected song at once in PLAYNEXT_MODE 0 or with
    // NO_AUTOSTART, else the next song with the mode's fade.
    void ButtonStartPlayClick();
    // The play button: pause, resume, or start a stopped song again.
    void ButtonPlayClick();
    void ButtonStopClick();
    // BOOK and Space in the song-list view: the selected song is next.
    void ButtonBookClick();
    // >>> transport and keys: public
    // Play/pause by the song's kind; JustPlay restarts a playing song.
    void PlayPause(bool JustPlay);
    // The seek bar in its big (on) or small form.
    void SetSeekMode(bool on);
    // <<< transport and keys: public

    // ---- song-list selector, search bar, letter panel, quick-list bar
    // (main_window_lists.cpp)
    void RunSearchCommand();
    // >>> song lists: public
    // "Add F10" and "Del Song" of the quick-list bar.
    void ButtonAddF10Click();
    void ButtonDelF10Click();
    // A letter typed in the song-list view: the next song whose title
    // begins with it is selected.
    void JumpToLetter(QChar letter);
    // <<< song lists: public

    // ---- next-song box, mix mode, stage controls, full screen, warning
    // callout (main_window_stage.cpp)
    // >>> stage: public
    // The next-song box's click (and key End): nothing follows the song.
    void RectangleNextClick();
    // Cycles (fixedType < 0) or sets the transition to the next song.
    void CycleMixTypes(int fixedType);
    // restore false: full-screen karaoke view; true: the normal layout.
    void SetKaraokeFullScreen(bool restore);
    bool karaokeFullScreen() const { return controlFlags_.karaokeFullScreen; }
    void ShowExtendedPanel(bool visible);
    // The cue button (key J) and whether its panel is shown.
    void ButtonPreClick();
    bool cuePanelShown() const;
    // The 3-second callout below the top bar.
    void Warning(const QString &text);
    // <<< stage: public

    // ---- player view
    void setNextSongText(const QString &caption);
    void setCurrentSongText(const QString &caption);
    // Colours of the current and next song labels by their kinds.
    void SetSongLabelColors();
    // The widget halves of the view reset and of the song start.
    void resetView(bool keep);
    void prepareSongScreen();
    void ShowBackgroundPicture(const QString &fileName, double opacity);
    void ShowRandomBackgroundPicture(const QString &folder);
    void OpenTxt(const QString &fileName);
    void setTextPanelVisible(bool visible);
    void setCdgImageVisible(bool visible);
    void setChordListVisible(bool visible);
    void setPlayButtonImage(int image);
    void setTempoGapTimerEnabled(bool enabled);
    void DRAWCDG();
    // Tempo, key, bar and beat labels after the engine moved them.
    void refreshTransportLabels();

    // ---- function-key panel
    FnPanel &fnPanel() { return *fnPanel_; }
    FnPanelWidget *fnPanelWidget() const { return PanelGridFn; }
    // Mode, labels and shows it (BuildFnGrid with Pinned).
    void ShowFnPanel(int mode, bool pinned);
    void HideFnPanel();

    // ---- timers
    void TimerEventTimer();
    void TimerTempoGapTimer();
    MainTimerTick &mainTimer() { return *timer_; }
    QTimer &timerEvent() { return TimerEvent; }
    QTimer &timerTempoGap() { return TimerTempoGap; }
    // Runs the countdown's steps; tests drive them by hand.
    void setCountdownScheduler(TimerScheduler scheduler) { scheduler_ = std::move(scheduler); }
    bool waitPanelShown() const;
    QString waitPanelText() const;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class TimerHost;
    class PanelHost;

    void FormCreate();
    void FormShow();
    StartupHooks startupHooks();
    void buildContent();
    // Each group of controls builds its widgets into the window's bars.
    void buildTransportControls();
    void buildSongListControls();
    void buildStageControls();
    // Each group applies its part of a tick.
    void applyTickTransport(const TimerViewState &v);
    void applyTickLists(const TimerViewState &v);
    void applyTickStage(const TimerViewState &v);
    void setLabelText(QLabel *label, const QString &text);
    void applyTick(const TimerViewState &v);
    void setProgressMelody(quint32 ms);
    void setProgressChord(quint32 ms);
    void UpdateChordLabels(const std::array<QString, 9> &chords);

    KaraokePanel *PanelKaraoke = nullptr;
    QVBoxLayout *karaokeLayout_ = nullptr;
    QVBoxLayout *mainLayout_ = nullptr;
    QHBoxLayout *topLayout_ = nullptr;
    SongGridView *StringGrid1 = nullptr;
    FnPanelWidget *PanelGridFn = nullptr;
    QLabel *PanelWait = nullptr;
    QLabel *ImageCDG = nullptr;
    QLabel *ImageLogo = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QWidget *ListChords = nullptr;
    std::array<QLabel *, 9> chordLabels_{};
    QProgressBar *ProgressMelody = nullptr;
    QProgressBar *Progresschord = nullptr;
    QPropertyAnimation *FMelodyAnim = nullptr;
    QPropertyAnimation *Panimationchord = nullptr;
    QProgressBar *ProgressSeek = nullptr;
    QWidget *StatusBar1 = nullptr;
    QLabel *LabelCurrent = nullptr;
    QLabel *LabelNext = nullptr;
    QLabel *LabelNextFullScreen = nullptr;
    QLabel *LabelTimeTitle = nullptr;
    QLabel *LabelTime = nullptr;
    QLabel *LabelDuration = nullptr;
    QLabel *LabelTempo = nullptr;
    QLabel *LabelTone = nullptr;
    QLabel *LabelTimeSig = nullptr;
    QLabel *LabelMet = nullptr;
    QLabel *LabelToneNext = nullptr;
    QLabel *LabelTempoNext = nullptr;
    QLabel *LabelSonglistName = nullptr;
    QLineEdit *EditSearch = nullptr;
    QPushButton *ButtonPlay = nullptr;
    QTimer TimerEvent;
    QTimer TimerTempoGap;
    std::unique_ptr<TimerHost> timerHost_;
    std::unique_ptr<PanelHost> panelHost_;
    std::unique_ptr<MainTimerTick> timer_;
    std::unique_ptr<FnPanel> fnPanel_;
    std::unique_ptr<MainWindowPlayerView> playerView_;
    TimerScheduler scheduler_;
    bool tabDown_ = false;
    // Bars the control groups fill: the top bar (hidden in full screen),
    // the extended panel below it (hidden until opened) and the status
    // bar's two rows.
    QWidget *PanelTop = nullptr;
    QHBoxLayout *panelTopLayout_ = nullptr;
    QWidget *PanelExtended = nullptr;
    QHBoxLayout *extendedLayout_ = nullptr;
    QHBoxLayout *statusRow1_ = nullptr;
    QHBoxLayout *statusRow2_ = nullptr;
    // The window's flags the main timer reads (held buttons, hover,
    // full screen, remaining time); the fn-panel members are filled per tick.
    TimerWindowFlags controlFlags_;

    // >>> transport and keys: private
    // <<< transport and keys: private

    // >>> song lists: private
    // <<< song lists: private

    // >>> stage: private
    // <<< stage: private

    QLabel *Label9 = nullptr;
    QLabel *Label10 = nullptr;
    QPointer<QWidget> karaokeScreen_;
    QPointer<SingleInstance> singleInstance_;
    bool handOverInstalled_ = false;
    QString sysInfo_;
};

// The one main window (null before its creation).
extern TwMainW *wMainW;
