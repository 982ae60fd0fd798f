#pragma once
// The MIDI side of the transport and of the song start: the song stream's
// key, tempo and state after a seek, the metronome click and the time
// signature of the playing song.
//
// Thread: UI thread, except SendMetronomeClick (the metronome's tick
// callback, which may run at mix time).

#include "audio/midi/midi_api.h"
#include "common/player_state.h"

#include <atomic>

// MetronomeChannel as the metronome's tick callback reads it.
extern std::atomic<AudioHandle> MetronomeStreamForCallbacks;

// After a seek of a MIDI song to byte position `pos`: the channel state at
// that point (mode 0 at a start, 1 after a user seek), with reapplyTempo the
// tempo factor again, the metronome aligned, and with reSync the lyric
// re-sync.
void MidiAfterSeek(qint64 pos, int mode, bool reapplyTempo, bool reSync);
// Transposes every channel but the drum channels; fine tuning on all.
void SetMidiKey(AudioHandle stream, int semitones);
// The song volume changed (the MIDI output port resends channel volumes).
void MidiVolumeChanged();
// One metronome click on MetronomeChannel: the bell on beat 1, else the stick.
void SendMetronomeClick(bool accent, quint8 velocity);
// Reads the time-signature mark `index` of the playing song.
void ApplyTimeSignatureMark(int index);
// The mixer level (percent) of multitrack track `track`.
int TrackLevel(int track);
// Re-applies TempoFactor to the stream's current tempo; the new BPM.
qint32 ApplyMidiTempoAfterSeek();
// The filter of the song stream's sequenced events: a system reset of the
// song becomes a GS reset (built-in synthesiser) and is dropped.
bool MidiSystemEventFilter(AudioHandle stream, int track, const audio::MidiEvent &event, bool seeking,
                           void *user);
