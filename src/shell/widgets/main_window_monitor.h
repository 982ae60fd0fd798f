#pragma once
// The main window's song book and karaoke monitor: the song book's place in
// the karaoke panel and which of it and the lyrics screen is shown, the
// monitor's button and the lyrics editor's, the monitor's Ctrl+K entry in
// the window-command table, and what each tick gives the monitor.
// Thread: UI thread.

#include <memory>

class KaraokeMonitorController;
class QPushButton;
class QWidget;
class TFormKaraokeMonitor;
class TwMainW;
struct TimerViewState;

class MainWindowMonitor {
public:
    // Builds the song book's place and the buttons into the window.
    explicit MainWindowMonitor(TwMainW &window);
    ~MainWindowMonitor();

    // The karaoke-monitor button and Ctrl+K: the monitor window is made on
    // first use, shown when hidden (with this window's logo and CD+G
    // visibility) and hidden when shown; this window gets the focus back.
    void ButtonKarMonClick();
    // The monitor window, null before its first use.
    TFormKaraokeMonitor *karaokeMonitor() const;
    // The song book's place in the karaoke panel (shown in song-book mode).
    QWidget *songBookLayout() const { return LayoutSongBook; }
    // The song book in place of the lyrics screen in song-book mode
    // (SONGBOOKMODE_MAINSCREEN), the lyrics screen otherwise.
    void showSongBookMode();
    // The monitor's part of a tick: lyrics, melody bar and button state.
    void applyTick(const TimerViewState &v);

private:
    TwMainW &w_;
    QWidget *LayoutSongBook = nullptr;
    QPushButton *ButtonKarMon = nullptr;
    std::unique_ptr<KaraokeMonitorController> karMon_;
};
