#pragma once
// The audio layer's operations: devices, streams, channels, attributes and
// slides, syncs, effect slots and sample data.
//
// Every stream, sync and effect is an AudioHandle; 0 means failure and a
// freed handle is never given out again. Each operation records an error code
// for the calling thread (errorCode()); a call on 0, a freed or a wrong
// handle does nothing and reports ErrHandle.
//
// Devices are numbered: 0 "No sound" (a clock that plays silently, in real
// time or by pump() in tests), 1 the default output, 2.. the outputs of the
// sound system in order.
//
// Positions are as heard. On a sound-system output a channel's position
// (channelGetPosition, bytes and MIDI ticks) is that of the sample leaving the
// output now: the frames mixed less the output latency the sound system
// reports, so lyrics, pictures, markers and the end of the song follow the
// speakers. A seek (channelSetPosition, channelPlay with restart) reads its
// target at once and holds it until the new sound is heard; after a pause or
// a stop the position runs on until what was mixed before it has been heard.
// A channel that ends stays StatePlaying (channelIsActive) until its last
// sample is heard. On device 0 and every output playing on the clock the
// latency is 0: the position is the frames mixed. Syncs follow the same rule:
// a sync that is not mix-time is delivered when the sound at its position is
// heard (the end sync when the last sample is); a mix-time sync runs when its
// position is mixed, because it acts on that sound (a metronome click, a
// tempo change, the state chase), and channelGetPosition called from it reads
// the position being mixed. Callbacks that drive what the audience sees
// belong on the sync thread.
//
// An output that fails while playing (its sound server stops, its sink is
// removed) goes on playing on the clock, as device 0 does, with one notice in
// the debug log; deviceFellBack() then reports it.
//
// Threads: any thread may call any operation; calls are serialised by the
// layer's lock. Mix-time sync callbacks run on a device's render thread while
// it mixes (or inside channelGetData/pump); other sync callbacks run on the
// layer's sync thread. Both may call back into the layer, but a mix-time
// callback must not allocate, block or log: it may only use the calls marked
// "mix time" below (and read atomics). Work for other threads goes through
// deferToSyncThread().

#include "common/audio_types.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <any>
#include <functional>
#include <memory>
#include <vector>

namespace audio {

// Error codes (errorCode()); messages quote the number.
enum Error : int {
    ErrOk = 0,
    ErrMemory = 1,      // out of memory
    ErrFileOpen = 2,    // the file could not be opened or read
    ErrDriver = 3,      // the output device failed
    ErrHandle = 4,      // 0, freed or wrong handle
    ErrFormat = 5,      // unsupported sample format
    ErrPosition = 6,    // position outside the stream
    ErrInit = 7,        // the device is not initialised
    ErrAlready = 8,     // already initialised / already owned
    ErrIllegalType = 9, // operation not available for this kind of stream or sync
    ErrIllegalParam = 10,
    ErrDevice = 11, // no such device
    ErrNotPlaying = 12,
    ErrEmpty = 13, // the file holds no sound
    ErrNotAvailable = 14,
    ErrDecode = 15,   // needs (or refuses) a decoding channel
    ErrFileForm = 16, // unknown or broken file format
    ErrCodec = 17,    // no decoder for the sound
    ErrEnded = 18,    // the channel has ended
    ErrUnknown = 99,
};

// Stream creation flags.
inline constexpr quint32 StreamLoop = 0x4;
inline constexpr quint32 StreamFloat = 0x100;         // 32-bit float samples instead of 16-bit
inline constexpr quint32 StreamAutoFree = 0x40000;    // freed when it stops or ends
inline constexpr quint32 StreamDecode = 0x200000;     // decoding only: read with channelGetData
inline constexpr quint32 StreamUnicode = 0x80000000u; // accepted; paths are always Unicode
inline constexpr quint32 TempoFreeSource = 0x10000;   // tempoCreate: free the source with the stream

// Device flags of init().
inline constexpr quint32 DeviceMono = 0x2; // every stream is mixed down to mono, then panned

// Position modes; PosScan may be or-ed in (seeking is always sample-exact).
inline constexpr quint32 PosByte = 0;
inline constexpr quint32 PosMidiTick = 2; // MIDI streams
inline constexpr quint32 PosScan = 0x40000000;

// Attributes.
inline constexpr quint32 AttribVolume = 2;           // 0 to 1
inline constexpr quint32 AttribPan = 3;              // -1 (left) to +1 (right)
inline constexpr quint32 AttribTempo = 0x10000;      // tempo streams: change in percent (-95 to 5000)
inline constexpr quint32 AttribTempoPitch = 0x10001; // tempo streams: semitones (-60 to 60)
inline constexpr quint32 AttribMidiPpqn = 0x12000;   // MIDI streams: ticks per quarter note

// Sync kinds, optionally with SyncMixtime and SyncOnetime.
inline constexpr quint32 SyncEnd = 2;             // end of the stream, also at each loop wrap
inline constexpr quint32 SyncSlide = 5;           // an attribute slide ended (data: the attribute)
inline constexpr quint32 SyncMidiMark = 0x10000;  // MIDI streams: mark of type `param`
inline constexpr quint32 SyncMidiEvent = 0x10004; // MIDI streams: event of type `param` (0 = all)
inline constexpr quint32 SyncMidiTick = 0x10005;  // MIDI streams: reaching tick `param`
inline constexpr quint32 SyncMixtime = 0x40000000;
inline constexpr quint32 SyncOnetime = 0x80000000u;
inline constexpr quint32 SyncKindMask = 0x00FFFFFF;

// Channel states (channelIsActive).
inline constexpr int StateStopped = 0;
inline constexpr int StatePlaying = 1;
inline constexpr int StateStalled = 2;
inline constexpr int StatePaused = 3;

// Configuration options.
inline constexpr quint32 ConfigBuffer = 0;       // output buffer in ms; applies to open devices
inline constexpr quint32 ConfigUpdatePeriod = 1; // render period in ms

// channelGetData: or-ed into the byte count for float samples.
inline constexpr quint32 DataFloat = 0x40000000;

struct DeviceInfo {
    QString name;
    QString driver;
    bool isDefault = false;
    bool initialised = false;
};

struct ChannelInfo {
    quint32 freq = 0;
    quint32 chans = 0;
    quint32 flags = 0;
    quint32 origres = 0; // bits of the original samples, 0 when unknown
    QString typeName;    // "wav", "mp3", "tempo", ...
    QString filename;
};

// Reading callbacks of a user file stream. `close` runs once when the stream
// is freed (not when creation fails: the caller then still owns the data).
struct FileProcs {
    std::function<void()> close;
    std::function<quint64()> length;                         // total bytes, 0 when unknown
    std::function<qint64(void *buffer, qint64 length)> read; // bytes read, 0 at the end, -1 error
    std::function<bool(quint64 offset)> seek;
};

// Sync callback: the sync, the channel it sits on, the kind's data, the
// caller's pointer given to channelSetSync.
using SyncProc = void (*)(AudioHandle sync, AudioHandle channel, quint32 data, void *user);

// An effect in a stream's DSP slot. process() runs on the thread that pulls
// the stream (its device's render thread, or the caller of channelGetData):
// no blocking, no waiting, no allocation. setParameters() runs on that same
// thread, between two process() calls, with what fxSetParameters() was
// given. The effect is destroyed on another thread, never a render thread.
class AudioEffect {
public:
    virtual ~AudioEffect() = default;
    // Interleaved float frames of the stream's own rate and channel count.
    virtual void process(float *samples, int frames, int channels, int rate) = 0;
    // Whether `params` is the effect's own parameter record. Asked by
    // fxSetParameters() on its caller's thread while process() may run:
    // it reads nothing process() changes.
    virtual bool acceptsParameters(const std::any &params) const = 0;
    // Takes a record acceptsParameters() accepted.
    virtual bool setParameters(const std::any &params) = 0;
};

// --- Devices -----------------------------------------------------------
bool init(int device, quint32 freq, quint32 flags);
// Stops and frees every stream and closes every device.
bool free();
// The device that new streams play on (the first one initialised).
bool setDevice(int device);
int currentDevice();
bool setConfig(quint32 option, quint32 value);
quint32 config(quint32 option);
// false (ErrDevice) past the last device.
bool deviceInfo(int device, DeviceInfo &info);
// Output gain of the current device, 0 to 1.
bool setVolume(float volume);
float volume();
bool channelSetDevice(AudioHandle handle, int device);
int channelGetDevice(AudioHandle handle);
// True when the last init() of `device` could not open it and plays
// elsewhere (on the default output, or silently on the clock), or when the
// output failed while playing and the device plays on the clock.
bool deviceFellBack(int device);

// --- Streams -----------------------------------------------------------
// offset and length select a byte range of the file (0, 0 = whole file).
AudioHandle streamCreateFile(const QString &path, quint64 offset, quint64 length, quint32 flags);
AudioHandle streamCreateMemory(const QByteArray &data, quint32 flags);
// `system` is accepted for the shape of the call; reading is always buffered.
AudioHandle streamCreateFileUser(quint32 system, quint32 flags, const FileProcs &procs);
bool streamFree(AudioHandle handle);
// A tempo and pitch stream over a decoding stream; positions stay in the
// source's time.
AudioHandle tempoCreate(AudioHandle source, quint32 flags);
AudioHandle tempoGetSource(AudioHandle tempo);

// --- Channels ----------------------------------------------------------
bool channelPlay(AudioHandle handle, bool restart);
bool channelPause(AudioHandle handle);
bool channelStop(AudioHandle handle);
int channelIsActive(AudioHandle handle);
// Sets the bits of `flags` selected by `mask` (only StreamLoop and
// StreamAutoFree change); returns the new flags, or -1 on error.
qint64 channelFlags(AudioHandle handle, quint32 flags, quint32 mask);
qint64 channelGetPosition(AudioHandle handle, quint32 mode); // -1 on error
bool channelSetPosition(AudioHandle handle, qint64 pos, quint32 mode);
qint64 channelGetLength(AudioHandle handle, quint32 mode);       // -1 on error or when unknown
double channelBytes2Seconds(AudioHandle handle, qint64 bytes);   // < 0 on error
qint64 channelSeconds2Bytes(AudioHandle handle, double seconds); // -1 on error
bool channelGetAttribute(AudioHandle handle, quint32 attrib, float &value);
bool channelSetAttribute(AudioHandle handle, quint32 attrib, float value);
// Moves the attribute to `value` over `ms` of the stream's playing time; a
// SyncSlide sync fires when it arrives.
bool channelSlideAttribute(AudioHandle handle, quint32 attrib, float value, quint32 ms);
bool channelIsSliding(AudioHandle handle, quint32 attrib);
// Peak levels of the last rendered block: left in the low word, right in the
// high word, 0 to 32768; 0xFFFFFFFF on error.
quint32 channelGetLevel(AudioHandle handle);
// Decoding channels: decodes `length` bytes (or-ed with DataFloat for float
// samples, else the stream's format) and returns how many were delivered,
// -1 at the end or on error. Playing channels: the most recent samples.
qint64 channelGetData(AudioHandle handle, void *buffer, quint32 length);
bool channelGetInfo(AudioHandle handle, ChannelInfo &info);

// --- Syncs and effects -------------------------------------------------
AudioHandle channelSetSync(AudioHandle handle, quint32 type, quint64 param, SyncProc proc, void *user);
bool channelRemoveSync(AudioHandle handle, AudioHandle sync);
// Mix time. Moves a live sync to another param (a tick sync to another tick):
// a repeating tick sync re-arms itself this way without allocating.
bool channelSetSyncParam(AudioHandle sync, quint64 param);
// Mix time. Queues proc(0, channel, data, user) for the sync thread, behind
// the syncs raised before it: how a mix-time callback hands work (posting to
// the UI thread, logging) to a thread that may allocate. Lock-free and
// allocation-free; false when the queue is full or the sync thread has not
// been started (init() starts it).
bool deferToSyncThread(SyncProc proc, AudioHandle channel, quint32 data, void *user);
// True while the calling thread mixes a device's block (a render thread, or
// pump() in tests): the code that runs then must not allocate, block or log.
bool isRendering();
// Finer: Synthesising while inside the MIDI synthesiser's own render call.
// Debian's FluidSynth runs that in an OpenMP region, whose runtime allocates
// a small team record per call; that one allocation is outside our control.
enum class RenderPhase { Outside, Mixing, Synthesising };
RenderPhase renderPhase();
// Puts an effect in the stream's DSP slot; higher priorities run first.
AudioHandle channelSetFX(AudioHandle handle, std::unique_ptr<AudioEffect> effect, int priority);
bool channelRemoveFX(AudioHandle handle, AudioHandle fx);
bool fxSetParameters(AudioHandle fx, const std::any &params);

int errorCode();

// --- The "No sound" clock ----------------------------------------------
// With the manual clock, device 0 (and every device that falls back to the
// clock) renders only in pump(); set it before init(). Tests use it.
void setManualClock(bool manual);
bool manualClock();
// Renders `frames` frames on every manual-clock device, then waits until the
// sync thread has delivered every sync raised so far.
bool pump(quint32 frames);
// Waits (bounded) until every sync raised so far has been delivered.
void flushSyncs();
// Keeps the mix of `device` rendered by pump() (interleaved stereo float).
void setCapture(int device, bool on);
std::vector<float> takeCaptured(int device);

// Test hook: outputs 2.. are these names instead of the sound system's,
// played on the clock; devices listed in `failing` do not open. An empty
// list of names restores the sound system.
void setSimulatedDevices(const QStringList &names, const QList<int> &failing = {});

} // namespace audio
