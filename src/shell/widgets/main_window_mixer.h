#pragma once
// The main window's mixer: the panel beside the karaoke panel (covering the
// whole window with FULLSCREEN_MIXER), its button on the top bar, and the
// window-command entries that open and close it.
// Thread: UI thread.

#include <QStringList>

class MixerPanel;
class QPushButton;
class TwMainW;

class MainWindowMixer {
public:
    // Builds the panel and its button into the window's bars.
    explicit MainWindowMixer(TwMainW &window);

    MixerPanel *panel() const { return PanelMixer; }
    bool shown() const;
    // The mixer button, the panel's X and the keys X and I: the panel on or
    // off (filling the window with FULLSCREEN_MIXER).
    void ButtonMixerClick();
    // While set, the digit and letter keys switch the mixer's channels.
    bool FMixerInstrumentMode = false;

    // The panel's part of a tick, of the view reset and of the song start.
    void applyTick();
    void resetView();
    void prepareSong();
    void showOutputDevices(const QStringList &outputs);

private:
    void installCommands();

    TwMainW &w_;
    MixerPanel *PanelMixer = nullptr;
    QPushButton *ButtonMixer = nullptr;
};
