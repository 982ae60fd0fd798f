#pragma once
// What the main window's menu commands do, apart from their widgets: the
// switch to another audio output, in its fixed order over replaceable
// steps (the window and the remote link add theirs; tests record them).
//
// Thread: UI thread.

#include <functional>

struct AudioOutputSwitchSteps {
    // The host of the embedded mode hears that the song is over (only while
    // its connection is up).
    std::function<bool()> hostConnected;
    std::function<void()> sendHostFinish;
    std::function<void()> stopSong;
    std::function<void(bool reinit)> initBass;
    std::function<void()> loadSoundBanks;
    // The window's labels read "No song".
    std::function<void()> clearCurrentSong;
    std::function<void(bool keep)> resetInterface;
    std::function<void()> saveOptions;
    std::function<void(bool keepStopped)> applyVisualOption;
};

// The program's steps: the host link (remote_link.h), StopSong, InitBass,
// LoadSoundBanks, ResetInterface and SAVE_OPTIONS; the window's own
// (clearCurrentSong, applyVisualOption) are left for it to fill.
AudioOutputSwitchSteps EngineAudioOutputSwitchSteps();

// The audio-output menu's click: for a device item (tag >= 0) the host
// hears the finish line, ID_AUDIODEVICE := tag, the song stops, the devices
// are opened again, the sound banks loaded again (not with NoMidiMode),
// the song emptied, the view reset, the options saved and the visual
// options applied. A parent item (tag -1) does nothing and answers false.
bool SwitchAudioOutput(int tag, const AudioOutputSwitchSteps &steps);
