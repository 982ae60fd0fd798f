#pragma once
// The main window's function-key panel: the panel widget floating at the
// bottom of the karaoke panel (PanelGridFn) and the FnPanel logic behind
// it, with what the logic reaches: the player's markers, the search box,
// the song grid and the status bar.
// Thread: UI thread.

#include "shell/mainwindow/fn_panel.h"

#include <memory>

class FnPanelWidget;
class KaraokePanel;
class TwMainW;
struct TimerViewState;
struct TimerWindowFlags;

class MainWindowFnKeys {
public:
    MainWindowFnKeys(TwMainW &w, KaraokePanel *panel);
    ~MainWindowFnKeys();

    FnPanel &panel() { return *panel_; }
    FnPanelWidget *widget() const { return widget_; }
    // Mode, labels and shows it (BuildFnGrid with Pinned).
    void ShowFnPanel(int mode, bool pinned);
    void HideFnPanel();
    bool shown() const;
    // The panel's state the main tick reads.
    void addFlags(TimerWindowFlags &f) const;
    // The tick's current marker, blink and auto-hide.
    void applyTick(const TimerViewState &v);

private:
    class Host;

    FnPanelWidget *widget_ = nullptr;
    std::unique_ptr<Host> host_;
    std::unique_ptr<FnPanel> panel_;
};
