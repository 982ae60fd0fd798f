#pragma once
// Opening the output devices and the table of the four routed outputs with
// which songs, the metronome, the second audio track, multitrack tracks and
// the pre-listening player go to other sound cards or to one side of a card.
//
// Threads: UI thread only (the start's open runs on a worker of its own,
// below). Re-opening the devices frees every stream; the
// callers stop playback first.

#include "common/options.h"
#include "common/player_state.h"

#include <QString>
#include <QStringList>

#include <array>

using TOutRoutingArray = std::array<TOutRouting, 4>;

class TAudioRouting {
public:
    TAudioRouting();
    // Index 0 to 3; another index throws std::out_of_range("AudioRouting index out of range").
    TOutRouting GetRouting(int index) const;
    void SetRouting(int index, const TOutRouting &value);
    TOutRoutingArray GetAudioRouting() const { return AudioROut; }
    void SetAudioRouting(const TOutRoutingArray &route) { AudioROut = route; }

    // Sends one stream to output channelOutValue (0 = the main device, 1 to 4).
    void ApplyChannelRouting(AudioHandle stream, int channelOutValue) const;
    // Places the song, background, metronome, multitrack and second-track
    // streams by METROAUDIO_MODE and SECONDAUDIO_MODE.
    void ApplyMasterAudioRouting() const;
    // A multitrack song: each track to its mixer output (`channelOutput` is
    // the mixer's per-channel output table).
    void ApplySongAudioRouting(const std::array<qint32, 16> &channelOutput) const;

    TOutRoutingArray AudioROut{};
};

// The one routing table; created at start-up (CreateAudioRouting), freed on exit.
extern TAudioRouting *AudioRoutingObj;
void CreateAudioRouting();
void FreeAudioRouting();

// Opens the main device, the "No sound" device and every routed output.
// At start-up (reinit false) a chosen device that moved to another number
// since the last run is found again by its name; with reinit every stream is
// stopped and freed and the devices are re-opened. A device that does not
// open plays elsewhere, with one notice.
void InitBass(bool reinit);

// The start's InitBass(false) in two halves, so the UI thread builds the
// windows while the sound system opens the devices (reading its
// configuration, reaching the sound server): StartOpeningOutputs opens them
// on a worker, with output buffer `bufferMs`; FinishOpeningOutputs waits for
// it, then gives the fall-back notice and saves the names, as InitBass does.
// Until then no stream plays: the devices are not there yet.
void StartOpeningOutputs(quint32 bufferMs);
void FinishOpeningOutputs();
// Waits for an open under way, keeping its report for FinishOpeningOutputs.
void WaitForOutputsOpened();
// The output buffer in ms (audio::ConfigBuffer). While the start's open is
// under way with the same buffer it returns at once, else after the open.
void SetOutputBuffer(quint32 ms);

// Device names in number order (entry i is device i) and the main device.
void ListAudioDevices(QStringList &list, int &deviceId);

// The texts of the main window's output choice list: "(Default out)", then
// "Out1: name -> L" and so on for outputs 1 to 4 of AUDIO_OUTPUTS.
QStringList ListOutputDevices();

// The audio layer's state of a stream: 0 stopped, 1 playing, 2 stalled, 3 paused.
int IsChannelActive(AudioHandle handle);

// The small file in the data folder that keeps the chosen devices' names
// beside their numbers.
QString AudioDeviceNamesFile();
