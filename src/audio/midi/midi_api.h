#pragma once
// MIDI streams of the audio layer: a stream plays a MIDI file, a list of
// events or nothing at all (a file-less stream of N channels that sounds only
// the events sent to it). Our sequencer times the file by its own tempo map,
// FluidSynth renders it (one synthesiser per stream, each MIDI channel into
// its own stereo pair) and the layer mixes the result like any stream.
// Positions are song time: bytes of the song's own timeline at the stream's
// rate, the same milliseconds the lyric marks carry, also after a tempo event.
//
// Event types follow the numbering below; a MIDI event sync's data is the
// parameter in bits 0-15 and the channel in bits 16-23 (a sync set for every
// type, param 0, also gets the type in bits 24-31).
//
// Threads: like every layer operation (any thread, serialised by the layer's
// lock). midiStreamEvent may be called from mix-time syncs and filters.

#include "audio/audio_api.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class TMidiFile2;

namespace audio {

// Stream creation flags besides the layer's (StreamDecode, StreamLoop,
// StreamAutoFree, StreamFloat).
inline constexpr quint32 MidiDecayEnd = 0x1000; // let the sound decay after the last event
inline constexpr quint32 MidiNoFx = 0x2000;     // no reverb and chorus
inline constexpr quint32 MidiSilent = 0x100000; // sequence in real time without synthesis (external port)

// Event types.
inline constexpr quint32 MidiEventEnd = 0;  // event lists: the end (its tick is the length)
inline constexpr quint32 MidiEventNote = 1; // param: key | velocity << 8 (velocity 0 ends the note)
inline constexpr quint32 MidiEventProgram = 2;
inline constexpr quint32 MidiEventChanPres = 3;
inline constexpr quint32 MidiEventPitch = 4;      // 0-16383, 8192 centre
inline constexpr quint32 MidiEventPitchRange = 5; // semitones
inline constexpr quint32 MidiEventDrums = 6;      // 1 makes the channel a drum channel
inline constexpr quint32 MidiEventFineTune = 7;   // 0-16383, 8192 = none, +-100 cents
inline constexpr quint32 MidiEventCoarseTune = 8; // 64 = none, semitones around it
inline constexpr quint32 MidiEventBank = 10;
inline constexpr quint32 MidiEventModulation = 11;
inline constexpr quint32 MidiEventVolume = 12;
inline constexpr quint32 MidiEventPan = 13;
inline constexpr quint32 MidiEventExpression = 14;
inline constexpr quint32 MidiEventSustain = 15;
inline constexpr quint32 MidiEventSoundOff = 16;
inline constexpr quint32 MidiEventResetCtrl = 17;
inline constexpr quint32 MidiEventNotesOff = 18;
inline constexpr quint32 MidiEventReverb = 23;
inline constexpr quint32 MidiEventChorus = 24;
inline constexpr quint32 MidiEventReverbTime = 32;  // ms
inline constexpr quint32 MidiEventReverbDelay = 33; // ms (kept; the reverb has no pre-delay)
inline constexpr quint32 MidiEventReverbLoCut = 34; // Hz (kept; the reverb has no low cut)
inline constexpr quint32 MidiEventReverbHiCut = 35; // hundreds of Hz
inline constexpr quint32 MidiEventChorusDepth = 38; // tenths of a ms
inline constexpr quint32 MidiEventChorusRate = 39;  // tenths of a Hz
inline constexpr quint32 MidiEventChorusLevel = 41; // percent
inline constexpr quint32 MidiEventSoft = 60;
inline constexpr quint32 MidiEventSystem = 61;  // reset: 1 GM, 2 GM2, 3 XG, 4 GS
inline constexpr quint32 MidiEventTempo = 62;   // microseconds per quarter note
inline constexpr quint32 MidiEventControl = 64; // other controllers: controller | value << 8
inline constexpr quint32 MidiEventBankLsb = 70;
inline constexpr quint32 MidiEventMixLevel = 0x10000;  // percent of the channel's level, 100 normal
inline constexpr quint32 MidiEventTranspose = 0x10001; // semitones + 100

inline constexpr quint32 MidiSystemGM1 = 1;
inline constexpr quint32 MidiSystemGM2 = 2;
inline constexpr quint32 MidiSystemXG = 3;
inline constexpr quint32 MidiSystemGS = 4;

// Mark types; MidiMarkTick or-ed in gives positions in ticks instead of bytes.
inline constexpr quint32 MidiMarkMarker = 0;
inline constexpr quint32 MidiMarkLyric = 2;
inline constexpr quint32 MidiMarkText = 3;
inline constexpr quint32 MidiMarkTimeSig = 4; // "N/D C B"
inline constexpr quint32 MidiMarkTick = 0x10000;

// midiFontInit flags.
inline constexpr quint32 MidiFontMemory = 0x10000;

struct MidiEvent {
    quint32 event = 0;
    quint32 param = 0;
    quint32 chan = 0;
    quint32 tick = 0;
    quint32 pos = 0; // bytes of the stream
};

struct MidiMark {
    int track = -1;
    quint32 pos = 0; // bytes, or ticks with MidiMarkTick
    QString text;
};

// One sound font of a stream's font list: preset -1 and bank 0 use every
// preset of the font at its own bank numbers (the only form supported).
struct MidiFont {
    quint32 font = 0;
    int preset = -1;
    int bank = 0;
};

// The filter of a stream's sequenced events: false drops the event. Runs
// inside the stream's rendering (mix time) and, when installed for it, while
// a seek replays the events before the new position.
using MidiFilterProc = bool (*)(AudioHandle stream, int track, const MidiEvent &event, bool seeking,
                                void *user);

// A stream from a Standard MIDI File; 0 with ErrFileOpen (not readable) or
// ErrFileForm (not a MIDI file, or over kMaxMidiFileBytes). freq 0 or 1:
// 44,100 Hz. The same as midiFileRead followed by midiStreamCreateModel.
AudioHandle midiStreamCreateFile(const QString &path, quint32 flags, quint32 freq);

// Reads a MIDI file into a model of its own, for a caller that needs the
// file's events besides its sound (the song start builds the lyrics and
// markers from the same read as the stream). Null with ErrFileOpen when the
// file cannot be read, with ErrFileForm when it is over kMaxMidiFileBytes
// (refused before it is read). A file that is no playable MIDI file still
// gives its model (maybe empty, or without tracks or length, lastError()
// saying why): midiStreamCreateModel refuses it. Nothing changes the model afterwards, so
// it may be kept and read from any thread.
std::shared_ptr<const TMidiFile2> midiFileRead(const QString &path);
// A stream from a model that midiFileRead gave: 0 with ErrFileForm when the
// model is not a playable MIDI file. The stream takes what it plays out of
// the model here, on the caller's thread; the render thread never reads the
// model. `name` is the stream's file name (channelGetInfo), and the file
// the song's kept loudness goes with: the model must be that file's.
AudioHandle midiStreamCreateModel(const TMidiFile2 &file, const QString &name, quint32 flags, quint32 freq);

// A stream of `channels` (1 to 16) MIDI channels without a file: it plays
// silence forever and sounds what midiStreamEvent sends.
AudioHandle midiStreamCreate(quint32 channels, quint32 flags, quint32 freq);
// A stream that plays a list of events at `ppqn` ticks per quarter note; the
// list ends at its first MidiEventEnd (whose tick is the length) or after
// its last event.
AudioHandle midiStreamCreateEvents(const std::vector<MidiEvent> &events, quint32 ppqn, quint32 flags,
                                   quint32 freq);

// Sends an event now. Channels outside the stream are refused (ErrIllegalParam).
bool midiStreamEvent(AudioHandle stream, quint32 chan, quint32 event, quint32 param);
// The value of an event type now in force on a channel (the tempo for
// MidiEventTempo, whatever the channel); -1 when the type keeps no value.
qint64 midiStreamGetEvent(AudioHandle stream, quint32 chan, quint32 event);
// The file's sequenced events of one track (-1: all, merged by tick) and of
// one type (0: all); their count, -1 on error. `out` may be null.
int midiStreamGetEvents(AudioHandle stream, int track, quint32 filter, std::vector<MidiEvent> *out);

// Marks of one type of all tracks (track -1); their count, -1 on error.
int midiStreamGetMarks(AudioHandle stream, int track, quint32 type, std::vector<MidiMark> *out);
bool midiStreamGetMark(AudioHandle stream, quint32 type, quint32 index, MidiMark &mark);

// Installs (or with a null proc removes) the filter of the sequenced events.
bool midiStreamSetFilter(AudioHandle stream, bool seeking, MidiFilterProc proc, void *user);

// A stream that stands for one MIDI channel of `stream`: effects set on it
// (channelSetFX) process that channel alone. It lives as long as `stream`.
AudioHandle midiStreamGetChannel(AudioHandle stream, quint32 chan);

// The loudness of a stream's song. A stream that plays a file or an event
// list measures its song on a worker thread when it is created (EBU R128
// integrated loudness of the song as rendered without makeup gain) and then
// moves its output gain smoothly to the gain that brings the song to about
// -16 LUFS (at most +24 dB; a peak limiter keeps every sample below full
// scale). Until then it plays at a fixed start gain. Seeks, loops, key and
// tempo changes keep the gain; the channel's volume scales the result.
// A stream of a file keeps the result in the user's cache folder: the next
// stream of the same file (unchanged size and modification time, the same
// fonts) takes it when it is made, plays at its gain from the first sample
// and measures nothing.
struct MidiLoudness {
    double lufs = 0;  // the song without makeup gain; -infinity when silent
    float peak = 0;   // its sample peak without makeup gain
    float gainDb = 0; // the makeup gain the stream moves to
};
// False with ErrNotAvailable when the stream measures nothing (file-less or
// silent streams, a measure stopped early) or, without `wait`, the measure
// has not finished. `wait` blocks until it has: never from a render thread
// or a mix-time callback.
bool midiStreamGetLoudness(AudioHandle stream, bool wait, MidiLoudness &out);

// --- Sound fonts ---------------------------------------------------------
// The largest SoundFont file read (1 GiB): the largest General MIDI banks are
// a few hundred MB, and a bank is held whole in memory while it is loaded.
inline constexpr qint64 kMaxSoundFontBytes = qint64(1) << 30;

// A font from a SoundFont 2 file, or (MidiFontMemory) from the bytes given;
// 0 with ErrFileOpen or ErrFileForm (also for a file over kMaxSoundFontBytes).
quint32 midiFontInit(const QString &path, quint32 flags);
quint32 midiFontInitMemory(const QByteArray &bytes);
bool midiFontFree(quint32 font);
// Preloads every sample (preset -1, bank -1 only), so new streams start fast:
// the samples load in the background; a font FluidSynth cannot load fails
// here with ErrFileForm.
bool midiFontLoad(quint32 font, int preset, int bank);
bool midiFontUnload(quint32 font, int preset, int bank);
// The name of a preset (bank 128: the drum kits), empty when the font has none.
QString midiFontGetPreset(quint32 font, int preset, int bank);
// Stream 0: the default fonts of streams created afterwards. A stream's
// fonts change at once; the first font in the list wins for a preset.
bool midiStreamSetFonts(AudioHandle stream, const std::vector<MidiFont> &fonts);
std::vector<MidiFont> midiStreamGetFonts(AudioHandle stream);

} // namespace audio
