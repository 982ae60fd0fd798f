#pragma once
// The options dialog's behaviour apart from its widgets: applying the
// controls (what each change mark re-initialises, in order), the hidden
// reset and the developer-log switch behind the shared click counter, the
// enabled and visible states that follow the controls, and the texts the
// dialog computes (version label, slider labels, fine-tune entries).
//
// Thread: UI thread.

#include "shell/mainwindow/options_dialog_values.h"

#include <QString>
#include <QStringList>

#include <functional>

// Set by clicks on the controls whose change needs more than a new value.
struct OptionsChangeMarks {
    bool midi = false;  // synthesiser or port boxes, MFX, MIDI effects, port list
    bool audio = false; // devices, modes, drum FX mode, routing, cue output
    bool video = false; // the legacy video box
};

// What applying and resetting call in the engine and the main window. An
// empty entry is skipped.
struct OptionsApplyHooks {
    // The options that code at mix time reads are published to it.
    std::function<void()> publishMixOptions;
    std::function<void()> stopSong;
    std::function<void()> midiAllNotesOff;
    std::function<void()> loadSoundBanks;
    // The four stored routings handed to the live routing table.
    std::function<void(const std::array<TOutRouting, 4> &routing)> setAudioRouting;
    std::function<void()> reinitAudio; // the devices opened again
    std::function<void()> clearCurrentSong;
    std::function<void()> listOutputDevices; // the main window's output list refilled
    std::function<void(bool keep)> resetInterface;
    std::function<void(bool legacy)> setVideoLegacyMode;
    std::function<bool()> saveOptions;
    std::function<void()> saveSongLists;
    std::function<void(bool keepStopped)> applyVisualOptions;
    std::function<void(int index)> openMidiOut;
    std::function<void()> closeDialog;
    // The hidden reset: the options file deleted, every option to its
    // default.
    std::function<void()> deleteOptionsFile;
    std::function<void()> setDefaultOptions;
    std::function<void(const QString &text)> showMessage;
};

// Stores the controls into the options (publishing the ones read at mix
// time) and re-initialises what the marks ask for: with the MIDI mark the song stops and the port falls
// silent first and the sound banks reload after the copies; with the audio mark the routing, the devices, the
// banks, the current song, the output list and the player view are renewed; with the video mark the legacy
// mode is switched. Then the options and song lists are saved, the visual options applied, the MIDI port
// opened when the synthesiser is not used, and the dialog closed.
void ApplyOptionsDialog(const OptionsDialogValues &values, const OptionsChangeMarks &marks,
                        const OptionsApplyHooks &hooks);

// Every option back to its default, saved, and the dialog closed with the
// message "OPTION RESET".
void ResetOptionsToDefaults(const OptionsApplyHooks &hooks);

// The click counter shared by the version label (the hidden reset) and the
// "Controls Size" label and its companions (the developer log). Cleared each
// time the dialog is shown.
class OptionsClickCounter {
public:
    void clear() { clicks_ = 0; }
    int clicks() const { return clicks_; }
    // A click on the version label: true when it is the one that resets
    // (more than ten clicks); the counter then starts again.
    bool versionClick();
    // The reset button's Yes: the next version-label click resets.
    void armReset() { clicks_ = 11; }
    // A click on a log label: LOG_ON turned off when it was on (the counter
    // cleared), on after more than ten clicks. Returns the message to show,
    // "" when nothing changed.
    QString logLabelClick();

private:
    int clicks_ = 0;
};

// The version label: "Vonlira Gold v." + version, the word size, " LOG ON"
// with the debug log on, then " OSv." and the system's version when known.
QString OptionsVersionText(const QString &programVersion, int wordBits, bool logOn, const QString &osVersion);

// Enabled and visible states that follow the controls' values.
struct OptionsControlStates {
    bool remapEnabled = false;    // the synthesiser with 3 or more sound banks
    bool midiPortEnabled = false; // the port list and its label
    bool scrollSpeedVisible = false;
    bool scrollSpeedMonitorVisible = false;
    bool pictureEnabled = false;  // the picture button and the picture mode
    bool gridSizeEnabled = false; // rows, columns and their labels
    bool videoSettingsEnabled = false;
};
OptionsControlStates OptionsStatesFor(const OptionsDialogValues &values, int soundBankCount);

// The labels of the three sliders.
QString BufferLabelText(int ms);
QString OpacityLabelText(int percent);
QString AvSyncLabelText(int ms);

// The 201 fine-tune entries, -100 to 100, four of them named.
QStringList FineTuneEntries();
