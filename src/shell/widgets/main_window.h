#pragma once
// The main window of the player, as far as start-up needs it: its creation
// runs the interface language and the start-up initialisation in their
// order, its first showing opens the file named on the command line, and it
// comes to the front when a second start hands a file over. The window's
// content (panels, song-list grid, menus, timers) plugs in through the
// creation hooks. Thread: UI thread.

#include "shell/startup/startup.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>

class QLabel;
class QVBoxLayout;
class SingleInstance;

// The main window's title, which a second start looks for.
inline constexpr char kMainWindowTitle[] = "Vonlira Gold Desk";
inline constexpr char kEmbeddedWindowTitle[] = "VonliraDjAi Karaoke window";

class TwMainW : public QMainWindow {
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

    QWidget *karaokePanel() const { return PanelKaraoke; }
    QWidget *karaokeScreen() const { return karaokeScreen_; }
    quint16 VlDjAiPort = 0;
    bool FStartupFileDone = false;
    QString sysInfo() const { return sysInfo_; }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    StartupHooks startupHooks();

    QWidget *PanelKaraoke = nullptr;
    QVBoxLayout *karaokeLayout_ = nullptr;
    QLabel *Label9 = nullptr;
    QLabel *Label10 = nullptr;
    QPointer<QWidget> karaokeScreen_;
    QPointer<SingleInstance> singleInstance_;
    bool handOverInstalled_ = false;
    QString sysInfo_;
};

// The one main window (null before its creation).
extern TwMainW *wMainW;
