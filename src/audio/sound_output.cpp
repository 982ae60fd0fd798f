// The sound system's outputs: ALSA's default PCM and PortAudio's streams.

#include "audio/sound_output.h"

#include "audio/layer.h"
#include "common/log.h"

#include <alsa/asoundlib.h>
#include <portaudio.h>

#include <algorithm>

namespace audio {

namespace {

// Owns the PCM handle and closes it when destroyed. Samples are interleaved stereo floats, as
// openAlsaDefaultOutput sets up.
class AlsaOutput final : public SoundOutput {
public:
    AlsaOutput(snd_pcm_t *pcm, long bufferFrames) : pcm_(pcm), bufferFrames_(bufferFrames) {}
    ~AlsaOutput() override { snd_pcm_close(pcm_); }

    long writeAvailable() override
    {
        const snd_pcm_sframes_t n = snd_pcm_avail(pcm_);
        if (n == -EPIPE)
            return bufferFrames_; // ran out: the whole buffer is free
        return n < 0 ? -1 : static_cast<long>(n);
    }

    // The sound system's own wait: with a sound server, its request for the
    // next period wakes the thread.
    Waited waitForRoom(int timeoutMs) override
    {
        // Only a time-out returns 0. An error counts as room too, so the write that follows meets
        // it and recovers or fails.
        return snd_pcm_wait(pcm_, timeoutMs) == 0 ? Waited::TimedOut : Waited::Room;
    }

    // Returns once all frames are taken or the output has failed. An underrun on the way is
    // remembered, so the caller learns of it even though the rest was written.
    Written write(const float *data, int frames) override
    {
        bool underflowed = false;
        int idle = 0;
        while (frames > 0) {
            const snd_pcm_sframes_t n = snd_pcm_writei(pcm_, data, static_cast<snd_pcm_uframes_t>(frames));
            if (n < 0) {
                if (n == -EPIPE)
                    underflowed = true;
                // Recovers from an underrun, a suspend or a signal; any other
                // error (the server went away) ends the output.
                if (snd_pcm_recover(pcm_, static_cast<int>(n), 1) < 0)
                    return Written::Failed;
                // Nothing was taken, so the same frames are tried again after the recovery.
                continue;
            }
            if (n == 0) {
                // A blocking write that took nothing: wait for room, but not
                // for ever.
                if (++idle > 100)
                    return Written::Failed;
                // With 100 waits of up to 10 ms each, the output is given up after about a second
                // without progress; a write that takes something resets the count.
                snd_pcm_wait(pcm_, 10);
                continue;
            }
            idle = 0;
            // n counts frames of two floats: 256 frames taken move the pointer by 512.
            data += n * 2;
            frames -= static_cast<int>(n);
        }
        return underflowed ? Written::Underflowed : Written::Ok;
    }

    // Dropping discards what is queued and stops the PCM, which accepts no writes until start()
    // prepares it again. The sound itself resumes once the writes reach the start threshold.
    void abort() override { snd_pcm_drop(pcm_); }
    bool start() override { return snd_pcm_prepare(pcm_) == 0; }

private:
    snd_pcm_t *pcm_;
    long bufferFrames_;
};

// Owns a stream that is already started. It was opened without a callback, so data goes in through
// blocking writes.
class PortAudioOutput final : public SoundOutput {
public:
    explicit PortAudioOutput(PaStream *stream) : stream_(stream) {}
    ~PortAudioOutput() override
    {
        // Aborting drops the queued sound, so closing does not wait for it to play out.
        Pa_AbortStream(stream_);
        Pa_CloseStream(stream_);
    }

    long writeAvailable() override { return Pa_GetStreamWriteAvailable(stream_); }
    // A blocking stream has no wait of its own: its write waits.
    Waited waitForRoom(int) override { return Waited::CannotWait; }

    Written write(const float *data, int frames) override
    {
        const PaError err = Pa_WriteStream(stream_, data, static_cast<unsigned long>(frames));
        // The gap came before this data, which was still taken; the caller need not write it
        // again.
        if (err == paOutputUnderflowed)
            return Written::Underflowed;
        return err == paNoError ? Written::Ok : Written::Failed;
    }

    void abort() override { Pa_AbortStream(stream_); }
    bool start() override { return Pa_StartStream(stream_) == paNoError; }

private:
    PaStream *stream_;
};

void logAlsaFailure(const char *what, int err)
{
    LogText(QStringLiteral("ALSA default output"),
            QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(snd_strerror(err))));
}

} // namespace

// Opens, sets the format, lowers the start threshold and prepares, each step running only if the
// one before succeeded. On failure the handle is closed here and the result has no output; on
// success AlsaOutput takes the handle over.
OpenedSoundOutput openAlsaDefaultOutput(quint32 rate, quint32 bufferMs)
{
    installAlsaLogHandler();
    OpenedSoundOutput opened;
    snd_pcm_t *pcm = nullptr;
    int err = snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0);
    if (err < 0) {
        logAlsaFailure("open", err);
        return opened;
    }
    // Two channels, with ALSA's resampling allowed (the 1), so a rate the device lacks can still
    // be opened. The latency is in microseconds: 40 ms becomes 40000.
    err = snd_pcm_set_params(pcm, SND_PCM_FORMAT_FLOAT, SND_PCM_ACCESS_RW_INTERLEAVED, 2, rate, 1,
                             bufferMs * 1000);
    // ALSA may choose other sizes than those asked for, so the real ones are read back for the
    // threshold and the latency.
    snd_pcm_uframes_t buffer = 0;
    snd_pcm_uframes_t period = 0;
    if (err >= 0)
        err = snd_pcm_get_params(pcm, &buffer, &period);
    if (err >= 0) {
        // The output plays from its first period on, as PortAudio's do; left
        // as set, it would wait for a full buffer.
        snd_pcm_sw_params_t *sw = nullptr;
        // Allocated on the stack, so there is nothing to free.
        snd_pcm_sw_params_alloca(&sw);
        err = snd_pcm_sw_params_current(pcm, sw);
        if (err >= 0)
            err = snd_pcm_sw_params_set_start_threshold(pcm, sw, std::max<snd_pcm_uframes_t>(period, 1));
        // The threshold takes effect only with this call; the other values are the current ones
        // read above.
        if (err >= 0)
            err = snd_pcm_sw_params(pcm, sw);
    }
    if (err >= 0)
        err = snd_pcm_prepare(pcm);
    if (err < 0) {
        logAlsaFailure("set up", err);
        snd_pcm_close(pcm);
        return opened;
    }
    opened.output = std::make_unique<AlsaOutput>(pcm, static_cast<long>(buffer));
    // The time a full buffer lasts: 1920 frames at 48000 Hz are 0.04 s.
    opened.latency = static_cast<double>(buffer) / rate;
    return opened;
}

OpenedSoundOutput openPortAudioOutput(int paIndex, quint32 rate, quint32 bufferMs)
{
    OpenedSoundOutput opened;
    const PaDeviceInfo *info = Pa_GetDeviceInfo(paIndex);
    PaStreamParameters out{};
    out.device = paIndex;
    out.channelCount = 2;
    out.sampleFormat = paFloat32;
    // The longer of the two wins: 20 ms asked of a device whose low latency is 35 ms gives 0.035
    // s.
    out.suggestedLatency = std::max(bufferMs / 1000.0, info ? info->defaultLowOutputLatency : 0.0);
    PaStream *stream = nullptr;
    PaError err =
        Pa_OpenStream(&stream, nullptr, &out, rate, paFramesPerBufferUnspecified, paNoFlag, nullptr, nullptr);
    if (err == paNoError)
        err = Pa_StartStream(stream);
    if (err != paNoError) {
        LogText(QStringLiteral("PortAudio"), QString::fromUtf8(Pa_GetErrorText(err)));
        // The stream is set when it opened but did not start, and must then be closed.
        if (stream)
            Pa_CloseStream(stream);
        return opened;
    }
    const PaStreamInfo *streamInfo = Pa_GetStreamInfo(stream);
    opened.latency = streamInfo ? std::max(0.0, streamInfo->outputLatency) : 0.0;
    opened.output = std::make_unique<PortAudioOutput>(stream);
    return opened;
}

} // namespace audio
