#pragma once
// An output of the sound system that a device's render thread writes to:
// ALSA's "default" PCM for the default output, opened straight away, and
// PortAudio's blocking streams for the numbered outputs its device list
// names. Opening the default output this way needs no PortAudio: its start
// opens every PCM the ALSA configuration names to list them (plugins that
// load their own libraries among them), which a start on the default output
// never uses. Only the device's render thread calls write(), writeAvailable(),
// waitForRoom(), abort() and start(); opening and closing happen without the
// layer lock.

#include <QtGlobal>

#include <memory>

namespace audio {

// The most blocks a render thread mixes ahead of one write: as many as the
// output has room for, so that a sound server that asks for a period at a
// time hears from the program once per request rather than once per block.
inline constexpr int kMaxBlocksPerWrite = 4;

class SoundOutput {
public:
    enum class Written { Ok, Underflowed, Failed };
    // Room: the output has room for its next period, or the wait failed (the
    // write tells how); TimedOut: neither within the time; CannotWait: the
    // output has no such wait (its write blocks instead).
    enum class Waited { Room, TimedOut, CannotWait };

    virtual ~SoundOutput() = default; // closes the output
    // Frames that can be written without blocking; negative when the output
    // cannot tell.
    virtual long writeAvailable() = 0;
    // Waits until the output has room for its next period, at most
    // `timeoutMs`.
    virtual Waited waitForRoom(int timeoutMs) = 0;
    // Writes `frames` interleaved stereo frames, blocking until they are
    // queued. Underflowed: the output ran out of sound before them.
    virtual Written write(const float *data, int frames) = 0;
    // Drops what is queued: the output is silent and stopped.
    virtual void abort() = 0;
    // Starts a stopped output again, empty.
    virtual bool start() = 0;
};

// An output opened and started, with what it reports of itself.
struct OpenedSoundOutput {
    std::unique_ptr<SoundOutput> output; // null when it did not open
    double latency = 0;                  // seconds, as the sound system reports it
};

// ALSA's "default" PCM, float stereo at `rate`, with a buffer of about
// `bufferMs`.
OpenedSoundOutput openAlsaDefaultOutput(quint32 rate, quint32 bufferMs);
// PortAudio's output `paIndex` (PortAudio initialised by the caller).
OpenedSoundOutput openPortAudioOutput(int paIndex, quint32 rate, quint32 bufferMs);

} // namespace audio
