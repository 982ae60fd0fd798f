// TEMPORARY: placeholders until the MIDI and text-format modules land.
#include "engine/player/markers.h"
#include "engine/player/midi_player.h"
#include "engine/player/song_start_internal.h"
#include "engine/player/transport.h"

void MidiAfterSeek(qint64, int, bool, bool) {}
void SetMidiKey(AudioHandle, int) {}
void MidiVolumeChanged() {}
void SendMetronomeClick(bool, quint8) {}
void ApplyTimeSignatureMark(int) {}
// 100 percent is the level ResetInterface gives a channel; 0 would stand for a silent track.
int TrackLevel(int) { return 100; }
// CurrentTempoBpm is not touched, so 0 here is not a tempo to display.
qint32 ApplyMidiTempoAfterSeek() { return 0; }
qint32 SetMidiTempoFactor(double) { return 0; }
void StartMidiPlayback() {}
void SendGsResetEvent(AudioHandle) {}
void StartMidiBranch(SongStartContext &) {}
void StartMidiStream(bool) {}
// 0 is the handle of no stream; the TKarType argument keeps the caller's value.
AudioHandle CheckMidiFile(const QString &, TKarType &) { return 0; }
void ResetMultitrackMixer() {}
