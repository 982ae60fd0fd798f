// Output devices: the catalogue (No sound, Default, the sound system's
// outputs), opening with fall-back, the render threads and the mix.

#include "audio/layer.h"
#include "audio/render_priority.h"

#include "common/log.h"

#include <alsa/asoundlib.h>
#include <portaudio.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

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
    // Once, whichever thread comes first: the default output opens without
    // the layer lock, the list of outputs is made under it.
    static const bool installed = [] {
        snd_lib_error_set_handler(&alsaLogHandler);
        return true;
    }();
    (void)installed;
}

int periodFrames(quint32 rate, quint32 periodMs)
{
    return std::max(16, static_cast<int>(static_cast<quint64>(rate) * periodMs / 1000));
}

namespace {
thread_local int tRenderDepth = 0;
thread_local bool tRenderThread = false;
thread_local Device *tRenderDevice = nullptr;
thread_local qint64 tChunkFrame = 0;

// The device's block: mix-time callbacks may run inside it. Its beginning
// counts the block (odd, before any channel's out-of-mix mark is read:
// Layer::handOver()) and records the layer's epoch (before anything is
// looked up in the published table); its end marks the device idle
// (Layer::passed()) and counts the block done.
struct RenderScope {
    explicit RenderScope(Device *d) : outer(tRenderDevice), outerFrame(tChunkFrame), device(d)
    {
        ++tRenderDepth;
        tRenderDevice = d;
        if (d != outer) {
            d->blockSeq.fetch_add(1);
            d->blockEpoch.store(Layer::get().epoch.load());
        }
    }
    ~RenderScope()
    {
        if (device != outer) {
            device->blockEpoch.store(Device::kIdle);
            device->blockSeq.fetch_add(1);
        }
        --tRenderDepth;
        tRenderDevice = outer;
        tChunkFrame = outerFrame;
    }
    Device *outer;
    qint64 outerFrame;
    Device *device;
};

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Run on the sync thread for a render thread that found commands waiting
// for room: the release of the lock moves them into the queues.
void moveWaitingCommands(AudioHandle, AudioHandle, quint32, void *)
{
    LayerLock lock;
    for (auto &[n, d] : Layer::get().devices)
        d->moveAsked.store(false);
}

// The notice of an output lost while playing, given on the sync thread.
void logLostOutput(AudioHandle, AudioHandle, quint32 device, void *)
{
    LogText(QStringLiteral("audio device"),
            QStringLiteral("%1 stopped while playing, playing on the clock").arg(device));
}
} // namespace

Device *renderingDevice()
{
    return tRenderDevice;
}

qint64 renderingChunkFrame()
{
    return tChunkFrame;
}

bool onRenderThread()
{
    return tRenderThread;
}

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
    const RenderScope scope(this);
    applyCommands();
    const bool heard = heardClock();
    if (heard)
        releaseHeldSyncs(heardFrame());
    std::fill(out, out + static_cast<size_t>(frames) * 2, 0.0f);
    // A mix-time callback may take channels out of this list: the cursor
    // moves past them (unlink()).
    Channel *next = nullptr;
    Channel **const outerCursor = mixCursor_;
    mixCursor_ = &next;
    for (int off = 0; off < frames; off += kMixChunk) {
        const int n = std::min(kMixChunk, frames - off);
        tChunkFrame = mixedFrames + off;
        for (Channel *c = mixHead; c; c = next) {
            next = c->mixNext;
            // Out of the mix while an API call works on its source: silence
            // for this channel only.
            if (c->mixState != StatePlaying || c->freePending || c->offMix())
                continue;
            if (heard)
                c->markHeard(tChunkFrame, true);
            c->rendering = true;
            c->mixInto(out + static_cast<size_t>(off) * 2, n, static_cast<int>(rate), mono);
            c->rendering = false;
            if (heard && c->mixDevice == this)
                c->markHeard(tChunkFrame + n, false);
            if (c->drained() && c->mixState == StatePlaying) {
                c->mixState = StateStopped;
                c->level = 0;
                c->drainFrame = heard ? tChunkFrame + n : -1;
                if (c->mixFlags & StreamAutoFree)
                    Layer::get().queueAutoFree(c);
            }
            c->publish();
        }
    }
    mixCursor_ = outerCursor;
    mixedFrames.store(mixedFrames.load(std::memory_order_relaxed) + frames, std::memory_order_relaxed);
    if (const float g = gain.load(std::memory_order_relaxed); g != 1.0f)
        for (int i = 0; i < frames * 2; ++i)
            out[i] *= g;
    if (capture.load(std::memory_order_acquire))
        keepCaptured(out, frames);
}

void Device::keepCaptured(const float *out, int frames)
{
    Capture *ring = captured.load(std::memory_order_acquire);
    if (!ring)
        return;
    const size_t from = ring->written.load(std::memory_order_relaxed);
    const size_t room = ring->size - (from - ring->taken.load(std::memory_order_acquire));
    const size_t n = std::min(room, static_cast<size_t>(frames) * 2);
    for (size_t i = 0; i < n; ++i)
        ring->data[(from + i) % ring->size] = out[i];
    ring->written.store(from + n, std::memory_order_release);
}

Device::Device()
{
    // Room for what mix-time callbacks post when the queue is full.
    waiting.reserve(kCommandRoom);
}

bool Device::mixesAny() const
{
    for (const Channel *c = mixHead; c; c = c->mixNext)
        if (c->mixState == StatePlaying && !c->freePending)
            return true;
    return false;
}

void Device::link(Channel *c)
{
    if (c->mixDevice.load())
        return; // still in another device's list: the move applies that first (Layer::attach())
    c->mixDevice = this;
    c->mixPrev = mixTail;
    c->mixNext = nullptr;
    (mixTail ? mixTail->mixNext : mixHead) = c;
    mixTail = c;
}

void Device::unlink(Channel *c)
{
    if (c->mixDevice != this)
        return;
    if (mixCursor_ && *mixCursor_ == c)
        *mixCursor_ = c->mixNext;
    (c->mixPrev ? c->mixPrev->mixNext : mixHead) = c->mixNext;
    (c->mixNext ? c->mixNext->mixPrev : mixTail) = c->mixPrev;
    c->mixDevice = nullptr;
    c->mixPrev = nullptr;
    c->mixNext = nullptr;
}

void Device::unlinkAll()
{
    while (mixHead)
        unlink(mixHead);
}

void Device::applyCommand(const ChannelCommand &cmd)
{
    Channel *c = cmd.channel;
    if (cmd.kind == ChannelCommand::Kind::Attach) {
        link(c);
    } else if (cmd.kind == ChannelCommand::Kind::Detach) {
        unlink(c);
        if (c->freePending && onRenderThread()) {
            // Unless the thread that freed it still waits for it, the sync
            // thread destroys it (the channel is not touched after the store).
            c->applied.store(cmd.seq, std::memory_order_release);
            Layer::get().retiredDropped();
            return;
        }
    }
    // A freed channel waiting to be destroyed takes nothing more: it is out
    // of the mix, and counting it applied is all it needs.
    if (c->freePending) {
        if (cmd.kind == ChannelCommand::Kind::Unlink)
            c->letGo(*cmd.linked);
        // Its last command: the sync thread destroys it unless the thread
        // that freed it still waits (the channel is not touched after).
        const bool last = cmd.seq == c->posted.load(std::memory_order_acquire);
        c->applied.store(cmd.seq, std::memory_order_release);
        if (last && onRenderThread())
            Layer::get().retiredDropped();
    } else {
        c->apply(cmd);
    }
}

void Device::applyCommandsAtMix()
{
    const RenderScope scope(this);
    applyCommands();
    // Commands wait for room that the thread which posted them stopped
    // waiting for (or a mix-time callback posted): the sync thread moves
    // them in, once per ask.
    if (commandsWaiting.load(std::memory_order_relaxed) && !moveAsked.exchange(true) &&
        !Layer::get().dispatcher.push({0, 0, 0, &moveWaitingCommands, nullptr, false, false, true}))
        moveAsked.store(false);
}

void Device::applyWaiting()
{
    applyCommands();
    for (const ChannelCommand &cmd : waiting)
        applyCommand(cmd);
    waiting.clear();
    commandsWaiting.store(false, std::memory_order_relaxed);
}

void Device::applyCommands()
{
    applyWanted.store(false, std::memory_order_relaxed);
    ChannelCommand cmd;
    while (commands.pop(cmd))
        applyCommand(cmd);
}

bool Layer::playsOn(const Device &d) const
{
    for (const auto &[h, c] : channels)
        if (c->device == d.number && !c->isDecode() && !c->freePending && c->currentState() == StatePlaying)
            return true;
    return false;
}

void Layer::wakeParkedDevices()
{
    for (auto &[n, d] : devices) {
        if (d->parked.load(std::memory_order_relaxed) &&
            (d->applyWanted.load(std::memory_order_relaxed) ||
             d->commandsWaiting.load(std::memory_order_relaxed) || playsOn(*d))) {
            d->parked.store(false);
            d->parked.notify_all();
        } else if (d->playStarted.load(std::memory_order_relaxed)) {
            // Without the sleep mutex a wake can be missed: the clock then
            // mixes at its period, as it would have anyway.
            d->sleepCv.notify_all();
        }
    }
}

double Device::heardFrame() const
{
    if (!heardClock())
        return static_cast<double>(mixedFrames.load(std::memory_order_relaxed));
    qint64 written = 0;
    qint64 at = 0;
    qint64 queued = 0;
    for (;;) {
        const quint64 before = writeSeq.load(std::memory_order_acquire);
        written = writtenFrames.load(std::memory_order_acquire);
        at = writtenAtNs.load(std::memory_order_acquire);
        queued = queuedFrames.load(std::memory_order_acquire);
        if (!(before & 1) && writeSeq.load(std::memory_order_acquire) == before)
            break;
    }
    // At the write, the frames still queued in the output were ahead of the
    // one leaving it (the reported output latency when the sound system
    // cannot tell); between writes the output plays on in real time.
    const double ahead = queued >= 0 ? static_cast<double>(queued) : outputLatency * rate;
    const double since = std::max<qint64>(0, steadyNs() - at) * 1e-9;
    const double frame =
        std::min(static_cast<double>(written) - ahead + since * rate, static_cast<double>(written));
    double floor = heardFloor.load(std::memory_order_relaxed);
    while (frame > floor && !heardFloor.compare_exchange_weak(floor, frame, std::memory_order_relaxed)) {
    }
    return std::max(floor, frame);
}

void Device::noteWritten(qint64 frames, qint64 queued)
{
    const quint64 seq = writeSeq.load(std::memory_order_relaxed);
    writeSeq.store(seq + 1, std::memory_order_release);
    writtenFrames.store(writtenFrames.load(std::memory_order_relaxed) + frames, std::memory_order_release);
    writtenAtNs.store(steadyNs(), std::memory_order_release);
    queuedFrames.store(queued, std::memory_order_release);
    writeSeq.store(seq + 2, std::memory_order_release);
}

bool Device::holdSync(const SyncDispatcher::Event &e, double frame)
{
    if (!heardClock() || heldCount == held.size())
        return false; // full: delivered now rather than lost
    held[(heldHead + heldCount) % held.size()] = HeldSync{e, frame};
    ++heldCount;
    return true;
}

void Device::releaseHeldSyncs(double heard)
{
    SyncDispatcher &dispatcher = Layer::get().dispatcher;
    while (heldCount > 0) {
        const HeldSync &h = held[heldHead];
        if (h.frame > heard)
            break;
        dispatcher.push(h.event);
        heldHead = (heldHead + 1) % held.size();
        --heldCount;
    }
}

void Device::loseOutput()
{
    // What was mixed but not heard is gone with the output: positions become
    // the frames mixed (readers stop reading the heard marks first), held
    // syncs go now, channels that drained are done.
    onOutput.store(false, std::memory_order_release);
    releaseHeldSyncs(std::numeric_limits<double>::infinity());
    for (Channel *c = mixHead; c; c = c->mixNext) {
        c->clearHeard();
        c->drainFrame = -1;
    }
    backend = Layer::get().manual ? Backend::ManualClock : Backend::Clock;
    fellBack = true;
    // pump() mixes it from now on: the list is its from here.
    if (backend == Backend::ManualClock)
        consuming = false;
    Layer::get().dispatcher.push(
        {0, 0, static_cast<quint32>(number), &logLostOutput, nullptr, false, false, true});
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
    if (device < 2 || device >= deviceCount())
        return {};
    return outputNames.at(device - 2);
}

std::unique_ptr<Device> Layer::planDevice(int number, quint32 freq, quint32 flags)
{
    auto d = std::make_unique<Device>();
    d->number = number;
    d->rate = freq ? freq : 44100;
    d->mono = (flags & DeviceMono) != 0;
    d->backend = manual ? Device::Backend::ManualClock : Device::Backend::Clock;
    if (number > 0) {
        // The default output opens without the list of outputs; a numbered
        // one is looked up in it.
        if (number > 1 || simulated)
            deviceCount();
        int index = -1;
        bool failing = false;
        if (simulated) {
            if (simulatedFailing.contains(number) || (number >= 2 && number - 2 >= simulatedNames.size())) {
                d->fellBack = true;
                failing = number == 1 || simulatedFailing.contains(1); // else plays on the default
            }
        } else if (number == 1) {
            index = -1; // ALSA's default PCM
        } else if (portAudioUp) {
            index = outputIndexes.value(number - 2, paNoDevice);
            if (index == paNoDevice) {
                // The chosen output is gone: play on the default output.
                index = -1;
                d->fellBack = true;
            }
        } else {
            index = -1; // no list of outputs: the default output
            d->fellBack = true;
        }
        if (!simulated && !failing) {
            d->backend = Device::Backend::SoundSystem;
            d->paIndex = index;
        }
        if (failing) {
            d->fellBack = true;
            LogText(QStringLiteral("audio device"),
                    QStringLiteral("%1 did not open, playing on the clock").arg(number));
        }
    }
    return d;
}

OpenedOutput openOutput(const Device &d, quint32 bufferMs)
{
    OpenedOutput opened;
    if (d.backend != Device::Backend::SoundSystem)
        return opened;
    OpenedSoundOutput output = d.paIndex < 0 ? openAlsaDefaultOutput(d.rate, bufferMs)
                                             : openPortAudioOutput(d.paIndex, d.rate, bufferMs);
    if (!output.output)
        return opened;
    opened.out = std::move(output.output);
    opened.latency = output.latency;
    // Started and empty: the room to write is the whole buffer. What is
    // queued there later is the delay before a written frame is heard (with
    // a sound server, its stream buffer), which the latency the stream
    // reports only approximates.
    const long room = opened.out->writeAvailable();
    opened.bufferFrames = room > 0 ? room : 0;
    return opened;
}

void Layer::installDevice(std::unique_ptr<Device> dev, OpenedOutput opened)
{
    Device &d = *dev;
    devices[d.number] = std::move(dev);
    startDevice(d, std::move(opened));
}

void Layer::startDevice(Device &d, OpenedOutput opened)
{
    d.stop = false;
    const int frames = periodFrames(d.rate, periodMs);
    // A sound-system output mixes up to kMaxBlocksPerWrite blocks for one write.
    d.block.assign(static_cast<size_t>(frames) * 2 * kMaxBlocksPerWrite, 0.0f);
    if (d.backend == Device::Backend::SoundSystem && !opened.out) {
        // The sound system refused it: play on the clock instead.
        d.backend = manual ? Device::Backend::ManualClock : Device::Backend::Clock;
        d.fellBack = true;
        LogText(QStringLiteral("audio device"),
                QStringLiteral("%1 failed to start, playing on the clock").arg(d.number));
    }
    if (d.backend == Device::Backend::ManualClock)
        return;
    d.consuming = true;
    if (d.backend == Device::Backend::SoundSystem) {
        d.out = std::move(opened.out);
        d.outputLatency = opened.latency;
        d.bufferFrames = opened.bufferFrames;
        d.writtenFrames.store(d.mixedFrames);
        d.writtenAtNs.store(steadyNs());
        d.queuedFrames.store(-1);
        d.heardFloor = 0;
        d.onOutput.store(true, std::memory_order_release);
        d.thread = std::thread([this, &d, frames] {
            tRenderThread = true;
            RaiseRenderThreadPriority();
            runSoundSystemOutput(d, frames);
        });
        LogRenderPriorityOnce();
        return;
    }
    const auto period = std::chrono::microseconds(static_cast<qint64>(frames) * 1000000 / d.rate);
    // The clock paces a device nobody hears: it keeps normal priority, so a
    // mix slower than its period (a sanitizer build, a small machine) cannot
    // hold a processor away from everything else.
    d.thread = std::thread([&d, frames, period] {
        tRenderThread = true;
        auto next = std::chrono::steady_clock::now();
        while (!d.stop.load()) {
            bool idle = false;
            {
                LayerLock lock;
                // Nothing to hear: the clock stops until a channel plays
                // (Layer::wakeParkedDevices) rather than mixing silence.
                d.applyCommandsAtMix();
                idle = !d.mixesAny();
                d.playStarted.store(false);
                if (idle)
                    d.parked.store(true);
                else
                    d.render(d.block.data(), frames);
            }
            if (idle) {
                d.parked.notify_all(); // for whoever waits to see it parked
                // stopDevice() sets `stop`, then clears `parked`: a stop seen
                // here came before this park; one not seen yet clears it later.
                if (!d.stop.load())
                    d.parked.wait(true);
                next = std::chrono::steady_clock::now();
                continue;
            }
            next += period;
            const auto now = std::chrono::steady_clock::now();
            if (now - next > std::chrono::seconds(1))
                next = now; // fell far behind (suspended): do not race to catch up
            std::unique_lock lk(d.sleepMutex);
            d.sleepCv.wait_until(lk, next, [&d] { return d.stop.load() || d.playStarted.load(); });
            if (d.playStarted.load())
                next = std::chrono::steady_clock::now();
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
    d.parked.store(false);
    d.parked.notify_all();
    if (d.thread.joinable())
        d.thread.join();
    std::unique_ptr<SoundOutput> out;
    {
        // What was held for the output is delivered now (a restart throws
        // the buffered sound away). Only the render thread, joined above,
        // touched the output; position queries read the atomics it wrote.
        LayerLock lock;
        d.releaseHeldSyncs(std::numeric_limits<double>::infinity());
        d.onOutput.store(false, std::memory_order_release);
        out = std::move(d.out);
        // Lock holders apply its commands until it starts again.
        d.consuming = false;
    }
    out.reset(); // closed without the lock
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
        // What waits is applied (freed channels are dropped), and the
        // channels still on a device leave its list before it goes.
        for (Device *d : open) {
            d->applyWaiting();
            d->unlinkAll();
        }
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
