#pragma once
// The sixteen-channel MIDI mixer: for each MIDI channel (or multitrack
// track) the instrument, level, pan and effect sends the song set so far and
// the values the user locked. The event syncs follow the song while it plays
// (and answer locked values with the user's); ApplyMidiStateAt reads the
// state at a new position back from the song after a start or a seek.
//
// Threads: the tables are atomic; the event syncs run at mix time on the
// audio layer's render thread and only set table entries and send events to
// the same stream. Everything else runs on the UI thread.

#include "audio/audio_api.h"
#include "common/audio_types.h"
#include "engine/mixer/channel_table.h"

#include <atomic>

extern ChannelTable<quint8> ChannelProgram; // 255 none
extern ChannelTable<quint8> ChannelLevel;   // percent; 0 mutes
extern ChannelTable<quint8> ChannelBankMsb;
extern ChannelTable<quint8> ChannelBankLsb;
extern ChannelTable<quint8> ChannelMfx;
extern ChannelTable<quint8> ChannelReverb;
extern ChannelTable<quint8> ChannelChorus;
extern ChannelTable<quint8> ChannelPan;    // 64 centre
extern ChannelTable<quint8> ChannelOutput; // multitrack: 0 default, 1-4 routed outputs
extern ChannelTable<quint8> ChannelVolume; // last controller 7
extern ChannelTable<quint8> ChannelMeter;  // velocity of the last note-on
extern ChannelTable<bool> ChannelProgramLocked;
extern ChannelTable<bool> ChannelPanLocked;
extern ChannelTable<bool> ChannelChorusLocked;
extern ChannelTable<bool> ChannelReverbLocked;
// A channel the song made a drum channel; -1 none.
extern std::atomic<int> ExtraDrumChannel;
// The tempo factor as the tempo sync reads it (TempoFactor's copy for the
// render thread; SetMidiTempoFactor sets both).
extern std::atomic<double> MidiSyncTempoFactor;

// The event-sync callbacks (mix time).
void NoteEventSync(AudioHandle sync, AudioHandle stream, quint32 data, void *user);
void ProgramEventSync(AudioHandle sync, AudioHandle stream, quint32 data, void *user);
void TempoEventSync(AudioHandle sync, AudioHandle stream, quint32 data, void *user);
void AllEventsSync(AudioHandle sync, AudioHandle stream, quint32 data, void *user);

// The MIDI song stream's syncs that the song start keeps in step with the
// lyrics: removeSongSyncs removes the syncs whose handles were kept from the
// previous song; installSongSyncs installs the mix-time event syncs above
// (note, program, tempo and all events) in SongSyncHandles[2..5] and the
// time-signature mark sync, whose handler the song start installs
// (SetTimeSignatureSyncHandler).
class SongMidiSyncs {
public:
    void removeSongSyncs(AudioHandle stream);
    void installSongSyncs(AudioHandle stream);
};
SongMidiSyncs &TheSongMidiSyncs();
void SetTimeSignatureSyncHandler(audio::SyncProc handler);
bool TimeSignatureSyncHandlerInstalled();
extern AudioHandle TimeSignatureSyncHandle;

// Later modules plug in here; null: no remap, no automatic channel effect.
// The remap gives program | bank << 8 (it may run at mix time).
void SetSoundRemapLookup(quint16 (*lookup)(int program, int bank, bool drum));
bool SoundRemapLookupInstalled();
// Sets ChannelMfx of the channel from its instrument and applies the effect.
void SetAutoMfxHandler(void (*handler)(AudioHandle stream, int channel));
bool AutoMfxHandlerInstalled();

// The parameter of the last event of a type on a channel at or before a
// byte position (all tracks), or -1.
qint64 MidiEventValueAt(AudioHandle stream, quint32 eventType, qint64 position, int channel);
qint64 FirstNotePosition(AudioHandle stream);  // -1 without notes
quint32 GetFirstMidiTempo(AudioHandle stream); // 500,000 without tempo events

// Re-applies every channel's state at a byte position of the active song
// stream; mode 0 start, 1 seek (the port's quick chase).
void ApplyMidiStateAt(qint64 position, int mode);
void SendQuequeMIDIEVENT(AudioHandle stream, qint64 position, bool quick);

void ApplySongMixerSettings();
void ApplyChannelLevels();
void ApplyChannelProgram(int channel);
void ApplyChannelVolumeOut(int channel);
void ApplyChannelReverbOut(int channel);
void ApplyChannelChorusOut(int channel);
void ApplyChannelPanOut(int channel);
void ApplyTrackPan(int track);
void Set_Global_MidiReverbAndCho(AudioHandle stream);
void DrumChannelFxOff(AudioHandle stream);
void ResetMixerChannels();
void ResetVmkTrackMixer();

// The MIDI side of a key change: the transpose event (semitones + 100) on
// every channel but 9 (and ExtraDrumChannel when skipExtraDrum), and the
// fine-tune event on all channels when FINE_PITCH is set.
void SendMidiKey(AudioHandle stream, int semitones, bool skipExtraDrum);
// The fine-tune value of FINE_PITCH.
quint32 FinePitchEventValue();
// Changes the tempo of the active MIDI song; returns the new beats per minute.
qint32 SetMidiTempoFactor(double factor);
// velocity x 256 + key.
quint32 MakeNoteParam(int key, int velocity);
