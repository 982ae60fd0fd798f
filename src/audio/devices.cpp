// Output devices: the catalogue (No sound, Default, the sound system's
// outputs), opening with fall-back, the render threads and the mix.

#include "audio/layer.h"

#include "common/log.h"

#include <alsa/asoundlib.h>
#include <portaudio.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace audio {

namespace {

constexpr int kMixChunk = 256; // frames mixed between slide steps

void alsaLogHandler(const char *file, int line, const char *function, int err, const char *fmt, ...)
{
    (void)file;
    (void)line;
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    LogText(QStringLiteral("ALSA"),
            QStringLiteral("%1: %2 (%3)")
                .arg(QString::fromUtf8(function ? function : ""), QString::fromUtf8(text))
                .arg(err));
}

} // namespace

void installAlsaLogHandler()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    snd_lib_error_set_handler(&alsaLogHandler);
}

int periodFrames(quint32 rate, quint32 periodMs)
{
    return std::max(16, static_cast<int>(static_cast<quint64>(rate) * periodMs / 1000));
}

namespace {
thread_local int tRenderDepth = 0;

struct RenderScope {
    RenderScope() { ++tRenderDepth; }
    ~RenderScope() { --tRenderDepth; }
};
} // namespace

thread_local int tSynthDepth = 0;

bool isRendering()
{
    return tRenderDepth > 0;
}

RenderPhase renderPhase()
{
    if (tRenderDepth == 0)
        return RenderPhase::Outside;
    return tSynthDepth > 0 ? RenderPhase::Synthesising : RenderPhase::Mixing;
}

void Device::render(float *out, int frames)
{
    const RenderScope scope;
    std::fill(out, out + static_cast<size_t>(frames) * 2, 0.0f);
    for (int off = 0; off < frames; off += kMixChunk) {
        const int n = std::min(kMixChunk, frames - off);
        // Indexes: a mix-time callback may move or free channels of this device.
        for (size_t i = 0; i < channels.size(); ++i) {
            Channel *c = channels[i];
            if (c->state != StatePlaying || c->freePending)
                continue;
            c->rendering = true;
            c->mixInto(out + static_cast<size_t>(off) * 2, n, static_cast<int>(rate), mono);
            c->rendering = false;
            if (c->drained() && c->state == StatePlaying) {
                c->state = StateStopped;
                c->level = 0;
                if (c->flags & StreamAutoFree)
                    Layer::get().queueAutoFree(c);
            }
        }
    }
    if (gain != 1.0f)
        for (int i = 0; i < frames * 2; ++i)
            out[i] *= gain;
    if (capture)
        captured.insert(captured.end(), out, out + static_cast<size_t>(frames) * 2);
    Layer::get().freeDeferred();
}

void Layer::refreshCatalog()
{
    outputNames.clear();
    outputIndexes.clear();
    if (simulated) {
        outputNames = simulatedNames;
        for (int i = 0; i < simulatedNames.size(); ++i)
            outputIndexes << -1;
        catalogReady = true;
        return;
    }
    if (!portAudioUp) {
        installAlsaLogHandler();
        portAudioUp = Pa_Initialize() == paNoError;
        if (!portAudioUp)
            LogLine(QStringLiteral("PortAudio could not start"));
    }
    if (portAudioUp) {
        const int count = Pa_GetDeviceCount();
        for (int i = 0; i < count; ++i) {
            const PaDeviceInfo *info = Pa_GetDeviceInfo(i);
            if (!info || info->maxOutputChannels < 1)
                continue;
            outputNames << QString::fromUtf8(info->name);
            outputIndexes << i;
        }
    }
    catalogReady = true;
}

int Layer::deviceCount()
{
    if (!catalogReady)
        refreshCatalog();
    return 2 + static_cast<int>(outputNames.size());
}

QString Layer::deviceName(int device)
{
    if (device == 0)
        return QStringLiteral("No sound");
    if (device == 1)
        return QStringLiteral("Default");
    if (device < 0 || device >= deviceCount())
        return {};
    return outputNames.at(device - 2);
}

bool Layer::openDevice(int number, quint32 freq, quint32 flags)
{
    auto d = std::make_unique<Device>();
    d->number = number;
    d->rate = freq ? freq : 44100;
    d->mono = (flags & DeviceMono) != 0;
    d->backend = manual ? Device::Backend::ManualClock : Device::Backend::Clock;
    if (number > 0) {
        deviceCount();
        int index = -1;
        bool failing = false;
        if (simulated) {
            if (simulatedFailing.contains(number) || (number >= 2 && number - 2 >= simulatedNames.size())) {
                d->fellBack = true;
                failing = number == 1 || simulatedFailing.contains(1); // else plays on the default
            }
        } else if (portAudioUp) {
            index = number == 1 ? Pa_GetDefaultOutputDevice() : outputIndexes.value(number - 2, paNoDevice);
            if (index == paNoDevice && number != 1)
                index = Pa_GetDefaultOutputDevice(); // the chosen output is gone: use the default
            failing = index == paNoDevice;
            if (index != paNoDevice && number != 1 &&
                outputIndexes.value(number - 2, paNoDevice) == paNoDevice)
                d->fellBack = true;
        } else {
            failing = true;
        }
        if (!simulated && !failing) {
            d->backend = Device::Backend::PortAudio;
            d->paIndex = index;
        }
        if (failing) {
            d->fellBack = true;
            LogText(QStringLiteral("audio device"),
                    QStringLiteral("%1 did not open, playing on the clock").arg(number));
        }
    }
    Device &dev = *d;
    devices[number] = std::move(d);
    startDevice(dev);
    if (dev.backend == Device::Backend::PortAudio && !dev.pa) {
        // The sound system refused it: play on the clock instead.
        dev.backend = manual ? Device::Backend::ManualClock : Device::Backend::Clock;
        dev.fellBack = true;
        LogText(QStringLiteral("audio device"),
                QStringLiteral("%1 failed to start, playing on the clock").arg(number));
        startDevice(dev);
    }
    return true;
}

void Layer::startDevice(Device &d)
{
    d.stop = false;
    const int frames = periodFrames(d.rate, periodMs);
    d.block.assign(static_cast<size_t>(frames) * 2, 0.0f);
    if (d.backend == Device::Backend::ManualClock)
        return;
    if (d.backend == Device::Backend::PortAudio) {
        const PaDeviceInfo *info = Pa_GetDeviceInfo(d.paIndex);
        PaStreamParameters out{};
        out.device = d.paIndex;
        out.channelCount = 2;
        out.sampleFormat = paFloat32;
        out.suggestedLatency = std::max(bufferMs / 1000.0, info ? info->defaultLowOutputLatency : 0.0);
        PaStream *stream = nullptr;
        PaError err = Pa_OpenStream(&stream, nullptr, &out, d.rate, paFramesPerBufferUnspecified, paNoFlag,
                                    nullptr, nullptr);
        if (err == paNoError)
            err = Pa_StartStream(stream);
        if (err != paNoError) {
            LogText(QStringLiteral("PortAudio"), QString::fromUtf8(Pa_GetErrorText(err)));
            if (stream)
                Pa_CloseStream(stream);
            d.pa = nullptr;
            return;
        }
        d.pa = stream;
        d.thread = std::thread([&d, frames] {
            while (!d.stop.load()) {
                {
                    LayerLock lock;
                    d.render(d.block.data(), frames);
                }
                Pa_WriteStream(d.pa, d.block.data(), frames); // paces the loop; underflows are harmless
            }
        });
        return;
    }
    const auto period = std::chrono::microseconds(static_cast<qint64>(frames) * 1000000 / d.rate);
    d.thread = std::thread([&d, frames, period] {
        auto next = std::chrono::steady_clock::now();
        while (!d.stop.load()) {
            {
                LayerLock lock;
                d.render(d.block.data(), frames);
            }
            next += period;
            const auto now = std::chrono::steady_clock::now();
            if (now - next > std::chrono::seconds(1))
                next = now; // fell far behind (suspended): do not race to catch up
            std::unique_lock lk(d.sleepMutex);
            d.sleepCv.wait_until(lk, next, [&d] { return d.stop.load(); });
        }
    });
}

void Layer::stopDevice(Device &d)
{
    {
        std::lock_guard lk(d.sleepMutex);
        d.stop = true;
    }
    d.sleepCv.notify_all();
    if (d.thread.joinable())
        d.thread.join();
    if (d.pa) {
        Pa_AbortStream(d.pa);
        Pa_CloseStream(d.pa);
        d.pa = nullptr;
    }
}

void Layer::closeAllDevices()
{
    // Called with deviceMutex held and the layer lock not held: render
    // threads take the lock and must be able to finish their block.
    std::vector<Device *> open;
    {
        LayerLock lock;
        for (auto &[n, d] : devices)
            open.push_back(d.get());
    }
    for (Device *d : open)
        stopDevice(*d);
    {
        LayerLock lock;
        devices.clear();
        current = -1;
        catalogReady = false;
    }
    if (portAudioUp) {
        // The next listing starts afresh and sees re-plugged devices.
        Pa_Terminate();
        portAudioUp = false;
    }
}

} // namespace audio
