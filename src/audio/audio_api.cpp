// The public operations: each takes the layer's lock, checks its handle and
// records an error code for the calling thread.

#include "audio/audio_api.h"

#include "audio/decoder_source.h"
#include "audio/layer.h"
#include "audio/tempo_source.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace audio {

namespace {

constexpr int kMaxDevice = 255;

bool fail(int code)
{
    setError(code);
    return false;
}

bool ok()
{
    setError(ErrOk);
    return true;
}

// The sound-system output a playing channel is on, null on the clocks (where
// the frame mixed is the frame heard) and for decoding channels.
const Device *heardDevice(const Channel *c)
{
    if (c->isDecode())
        return nullptr;
    const Layer &layer = Layer::get();
    auto it = layer.devices.find(c->device);
    if (it == layer.devices.end() || !it->second->heardClock())
        return nullptr;
    return it->second.get();
}

// The channel of `h` once no other thread works on it (Layer::settled()),
// or null with ErrHandle.
Channel *find(AudioHandle h)
{
    return Layer::get().settled(h);
}

Channel *findAtMix(AudioHandle h)
{
    return Layer::get().atMix(h);
}

// Moves the source of `c` with the layer lock released (a file stream waits
// for its reader, a MIDI stream replays the song's state), then sets the
// channel around it to the new place.
bool seekChannel(Channel &c, const std::function<bool()> &seek)
{
    return Layer::get().workOffMix(c, seek, Channel::MoveRestart | Channel::MoveUnheard);
}

// Runs `fn` on the channel of `h` under the layer's lock and returns its
// result; `bad`, with ErrHandle, when `h` is no live stream.
template <typename Fn>
std::invoke_result_t<Fn, Channel &> withChannel(AudioHandle h, std::invoke_result_t<Fn, Channel &> bad,
                                                Fn &&fn)
{
    if (refusedOnRenderThread())
        return bad;
    LayerLock lock;
    Channel *c = find(h);
    return c ? fn(*c) : bad;
}

AudioHandle createDecoded(const QString &path, std::unique_ptr<ByteInput> input, quint32 flags,
                          std::function<void()> onClose)
{
    if (refusedOnRenderThread())
        return 0;
    int error = ErrOk;
    // Opening reads and probes the file: done outside the lock.
    std::unique_ptr<DecoderSource> src = DecoderSource::open(path, std::move(input), error);
    if (!src) {
        setError(error);
        return 0;
    }
    if (onClose)
        src->setOnClose(std::move(onClose));
    LayerLock lock;
    const AudioHandle h = Layer::get().addChannel(std::move(src), flags);
    return h;
}

} // namespace

AudioHandle registerStream(std::unique_ptr<StreamSource> source, quint32 flags)
{
    if (!source) {
        setError(ErrIllegalParam);
        return 0;
    }
    if (refusedOnRenderThread())
        return 0;
    LayerLock lock;
    return Layer::get().addChannel(std::move(source), flags);
}

bool withSource(AudioHandle handle, const std::function<void(StreamSource &)> &fn)
{
    return withChannel(handle, false, [&](Channel &c) -> bool {
        setError(ErrOk);
        fn(*c.source);
        return true;
    });
}

// --- Devices -----------------------------------------------------------

bool init(int device, quint32 freq, quint32 flags)
{
    Layer &layer = Layer::get();
    std::lock_guard dm(layer.deviceMutex);
    if (LayerLock::heldByThisThread())
        return fail(ErrIllegalParam); // not from a mix-time callback
    std::unique_ptr<Device> dev;
    quint32 bufferMs = 0;
    {
        LayerLock lock;
        // Numbers past the list are outputs that are not plugged in: they
        // open on the fall-back like any output that fails.
        if (device < 0 || device > kMaxDevice)
            return fail(ErrDevice);
        if (layer.devices.count(device))
            return fail(ErrAlready);
        if (freq == 0 || freq > 384000)
            return fail(ErrIllegalParam);
        // Mix-time callbacks hand their work to the sync thread: it runs from
        // the first device on (started here, never on a render thread).
        layer.dispatcher.ensureRunning();
        dev = layer.planDevice(device, freq, flags);
        bufferMs = layer.bufferMs;
    }
    // Opening a sound-system output may block for a while: the render
    // threads of other devices and API calls keep running meanwhile.
    OpenedOutput opened = openOutput(*dev, bufferMs);
    LayerLock lock;
    layer.installDevice(std::move(dev), std::move(opened));
    if (layer.current < 0)
        layer.current = device;
    return ok();
}

bool free()
{
    Layer &layer = Layer::get();
    if (LayerLock::heldByThisThread() || layer.dispatcher.onSyncThread())
        return fail(ErrIllegalParam);
    std::lock_guard dm(layer.deviceMutex);
    {
        LayerLock lock;
        // By handle: freeing a stream may free others it owns (a tempo
        // stream's source), so pointers gathered first could dangle.
        std::vector<AudioHandle> all;
        for (auto &[h, c] : layer.channels)
            all.push_back(h);
        for (AudioHandle h : all)
            if (Channel *c = layer.settled(h))
                layer.freeChannel(c);
        layer.freeDeferred();
    }
    layer.closeAllDevices();
    return ok();
}

bool setDevice(int device)
{
    if (refusedOnRenderThread())
        return false;
    LayerLock lock;
    Layer &layer = Layer::get();
    if (!layer.devices.count(device))
        return fail(ErrInit);
    layer.current = device;
    return ok();
}

int currentDevice()
{
    if (refusedOnRenderThread())
        return -1;
    LayerLock lock;
    Layer &layer = Layer::get();
    if (layer.current < 0) {
        setError(ErrInit);
        return -1;
    }
    setError(ErrOk);
    return layer.current;
}

bool setConfig(quint32 option, quint32 value)
{
    Layer &layer = Layer::get();
    if (option == ConfigUpdatePeriod) {
        LayerLock lock;
        layer.periodMs = std::clamp<quint32>(value, 5, 100);
        return ok();
    }
    if (option != ConfigBuffer)
        return fail(ErrIllegalParam);
    if (LayerLock::heldByThisThread())
        return fail(ErrIllegalParam);
    std::lock_guard dm(layer.deviceMutex);
    std::vector<Device *> restart;
    const quint32 ms = std::clamp<quint32>(value, 10, 5000);
    {
        LayerLock lock;
        if (ms == layer.bufferMs)
            return ok();
        layer.bufferMs = ms;
        for (auto &[n, d] : layer.devices)
            if (d->backend == Device::Backend::SoundSystem)
                restart.push_back(d.get());
    }
    // The new buffer takes effect at once: reopen the sound-system outputs
    // (the open without the layer lock; the device's number, rate and
    // output index do not change while it is open).
    for (Device *d : restart) {
        layer.stopDevice(*d);
        OpenedOutput opened = openOutput(*d, ms);
        LayerLock lock;
        layer.startDevice(*d, std::move(opened));
    }
    return ok();
}

quint32 config(quint32 option)
{
    if (refusedOnRenderThread())
        return 0;
    LayerLock lock;
    Layer &layer = Layer::get();
    setError(ErrOk);
    if (option == ConfigBuffer)
        return layer.bufferMs;
    if (option == ConfigUpdatePeriod)
        return layer.periodMs;
    setError(ErrIllegalParam);
    return 0;
}

bool deviceInfo(int device, DeviceInfo &info)
{
    if (refusedOnRenderThread())
        return false;
    LayerLock lock;
    Layer &layer = Layer::get();
    // No sound and the default output are there without listing the outputs.
    if (device < 0 || (device > 1 && device >= layer.deviceCount()))
        return fail(ErrDevice);
    info = DeviceInfo{};
    info.name = layer.deviceName(device);
    info.driver = device == 0       ? QStringLiteral("clock")
                  : layer.simulated ? QStringLiteral("simulated")
                  : device == 1     ? QStringLiteral("ALSA")
                                    : QStringLiteral("PortAudio");
    info.isDefault = device == 1;
    info.initialised = layer.devices.count(device) > 0;
    return ok();
}

bool setVolume(float v)
{
    if (refusedOnRenderThread())
        return false;
    LayerLock lock;
    Layer &layer = Layer::get();
    auto it = layer.devices.find(layer.current);
    if (it == layer.devices.end())
        return fail(ErrInit);
    if (!std::isfinite(v))
        return fail(ErrIllegalParam);
    it->second->gain = std::clamp(v, 0.0f, 1.0f);
    return ok();
}

float volume()
{
    if (refusedOnRenderThread())
        return -1.0f;
    LayerLock lock;
    Layer &layer = Layer::get();
    auto it = layer.devices.find(layer.current);
    if (it == layer.devices.end()) {
        setError(ErrInit);
        return -1.0f;
    }
    setError(ErrOk);
    return it->second->gain.load();
}

bool channelSetDevice(AudioHandle h, int device)
{
    return withChannel(h, false, [&](Channel &c) -> bool {
        Layer &layer = Layer::get();
        if (c.isDecode())
            return fail(ErrDecode);
        if (!layer.devices.count(device))
            return fail(ErrInit); // stays where it is
        if (c.device != device && !layer.attach(&c, device))
            return false;
        return ok();
    });
}

int channelGetDevice(AudioHandle h)
{
    return withChannel(h, -1, [&](Channel &c) -> int {
        setError(ErrOk);
        return c.isDecode() ? 0 : c.device;
    });
}

bool deviceFellBack(int device)
{
    if (refusedOnRenderThread())
        return false;
    LayerLock lock;
    Layer &layer = Layer::get();
    auto it = layer.devices.find(device);
    return it != layer.devices.end() && it->second->fellBack;
}

// --- Streams -----------------------------------------------------------

AudioHandle streamCreateFile(const QString &path, quint64 offset, quint64 length, quint32 flags)
{
    if (offset == 0 && length == 0)
        return createDecoded(path, nullptr, flags, {});
    auto input = fileRangeInput(path, offset, length);
    if (!input) {
        setError(ErrFileOpen);
        return 0;
    }
    return createDecoded(path, std::move(input), flags, {});
}

AudioHandle streamCreateMemory(const QByteArray &data, quint32 flags)
{
    return createDecoded(QString(), memoryInput(data), flags, {});
}

AudioHandle streamCreateFileUser(quint32 system, quint32 flags, const FileProcs &procs)
{
    (void)system;
    if (!procs.read) {
        setError(ErrIllegalParam);
        return 0;
    }
    return createDecoded(QString(), userInput(procs), flags, procs.close);
}

bool streamFree(AudioHandle h)
{
    return withChannel(h, false, [&](Channel &c) -> bool {
        Layer::get().freeChannel(&c);
        return ok();
    });
}

AudioHandle tempoCreate(AudioHandle source, quint32 flags)
{
    if (refusedOnRenderThread())
        return 0;
    LayerLock lock;
    Layer &layer = Layer::get();
    Channel *src = find(source);
    if (!src)
        return 0;
    if (!src->isDecode()) {
        setError(ErrDecode);
        return 0;
    }
    if (src->ownerTempo) {
        setError(ErrAlready);
        return 0;
    }
    const quint32 streamFlags = (flags & ~StreamFloat) | (src->flags & StreamFloat) | (flags & StreamFloat);
    // Setting up the time stretcher takes a while: done with the lock
    // released, the source held back meanwhile.
    std::unique_ptr<TempoSource> tempo;
    layer.workOffMix(*src, [&] {
        tempo = std::make_unique<TempoSource>(*src);
        return true;
    });
    const AudioHandle h = layer.addChannel(std::move(tempo), streamFlags);
    if (h)
        src->ownerTempo = h;
    return h;
}

AudioHandle tempoGetSource(AudioHandle tempo)
{
    return withChannel(tempo, 0, [&](Channel &c) -> AudioHandle {
        auto *t = dynamic_cast<TempoSource *>(c.source.get());
        if (!t) {
            setError(ErrIllegalType);
            return 0;
        }
        setError(ErrOk);
        return t->sourceHandle();
    });
}

// --- Channels ----------------------------------------------------------

bool channelPlay(AudioHandle h, bool restart)
{
    return withChannel(h, false, [&](Channel &c) -> bool {
        if (c.isDecode())
            return fail(ErrDecode);
        if (restart || c.currentPlace().ended) {
            if (!seekChannel(c, [&] { return c.source->seekFrames(0); }))
                return fail(ErrPosition);
        }
        // Checked after the seek, which releases the lock.
        if (c.device < 0 || !Layer::get().devices.count(c.device))
            return fail(ErrInit);
        c.drainFrame = -1;
        Device &d = *Layer::get().devices.at(c.device);
        if (c.currentState() != StatePlaying && d.backend == Device::Backend::Clock)
            d.playStarted.store(true);
        Layer::get().post(c, {nullptr, 0, ChannelCommand::Kind::Play});
        c.autoFreeQueued = false;
        return ok();
    });
}

bool channelPause(AudioHandle h)
{
    return withChannel(h, false, [&](Channel &c) -> bool {
        if (c.isDecode())
            return fail(ErrDecode);
        if (c.currentState() != StatePlaying)
            return fail(ErrNotPlaying);
        Layer::get().post(c, {nullptr, 0, ChannelCommand::Kind::Pause});
        return ok();
    });
}

bool channelStop(AudioHandle h)
{
    return withChannel(h, false, [&](Channel &c) -> bool {
        if (c.isDecode())
            return fail(ErrDecode);
        Layer::get().post(c, {nullptr, 0, ChannelCommand::Kind::Stop});
        c.drainFrame = -1;
        if (c.flags & StreamAutoFree)
            Layer::get().queueAutoFree(&c);
        return ok();
    });
}

int channelIsActive(AudioHandle h)
{
    if (isRendering()) {
        // Without the lock: the mix's own state where this thread mixes the
        // channel, else what its device's mix published.
        const Channel *c = findAtMix(h);
        if (!c)
            return StateStopped;
        setError(ErrOk);
        if (c->isDecode())
            return (mixedOnThisThread(*c) ? c->ended : c->shownPlace().ended) ? StateStopped : StatePlaying;
        const int state = mixedOnThisThread(*c) ? c->mixState : c->currentState();
        const Device *d = c->mixDevice.load();
        if (state == StateStopped && c->drainFrame >= 0 && d && d->heardClock() &&
            d->heardFrame() < static_cast<double>(c->drainFrame.load()))
            return StatePlaying;
        return state;
    }
    return withChannel(h, StateStopped, [&](Channel &c) -> int {
        setError(ErrOk);
        // A decoding channel ends where its reader published the end (the
        // reader may be a render thread pulling it for a tempo stream),
        // unless this thread reads it now (a callback inside its pull).
        if (c.isDecode())
            return (mixedOnThisThread(c) ? c.ended : c.shownPlace().ended) ? StateStopped : StatePlaying;
        // Drained at the feed, it plays until its last sound leaves the output.
        const int state = c.currentState();
        if (state == StateStopped && c.drainFrame >= 0) {
            const Device *d = heardDevice(&c);
            if (d && d->heardFrame() < static_cast<double>(c.drainFrame.load()))
                return StatePlaying;
        }
        return state;
    });
}

qint64 channelFlags(AudioHandle h, quint32 flags, quint32 mask)
{
    return withChannel(h, -1, [&](Channel &c) -> qint64 {
        const quint32 changeable = (StreamLoop | StreamAutoFree) & mask;
        c.flags = (c.flags & ~changeable) | (flags & changeable);
        Layer::get().post(c, {nullptr, 0, ChannelCommand::Kind::Flags, c.flags});
        setError(ErrOk);
        return c.flags;
    });
}

namespace {
// The place of the source itself: that of the sound a callback inside the
// channel's mix or pull works on (its thread mixes or pulls the channel).
Channel::Place ownPlace(const Channel &c)
{
    Channel::Place place;
    place.pos = c.positionFrames();
    if (!c.source->getPosition(PosMidiTick, place.tick))
        place.tick = -1;
    return place;
}

qint64 placeIn(const Channel::Place &place, quint32 mode, int blockAlign)
{
    if (mode == PosByte) {
        setError(ErrOk);
        return place.pos * blockAlign;
    }
    if (mode != PosMidiTick || place.tick < 0) {
        setError(ErrNotAvailable);
        return -1;
    }
    setError(ErrOk);
    return place.tick;
}
} // namespace

qint64 channelGetPosition(AudioHandle h, quint32 mode)
{
    mode &= ~PosScan;
    if (isRendering()) {
        // Without the lock. The sound this thread mixes, unless a move waits
        // for the mix; else what the mix of its device (or the reader of a
        // decoding channel) published, or the place a move waiting there
        // asked for.
        const Channel *c = findAtMix(h);
        if (!c)
            return -1;
        const bool own = mixedOnThisThread(*c) && !c->placePending();
        return placeIn(own ? ownPlace(*c) : c->currentPlace(), mode, c->blockAlign());
    }
    return withChannel(h, -1, [&](Channel &c) -> qint64 {
        // A decoding channel is where its reader published it after its
        // last pull or move (the reader may be a render thread pulling it
        // for a tempo stream), unless this thread reads it now (a callback
        // inside its pull). Else, on a sound-system output, the position
        // of the sound leaving it now, or what the mix published
        // (Channel::placeHeard()).
        if (c.isDecode())
            return placeIn(mixedOnThisThread(c) ? ownPlace(c) : c.shownPlace(), mode, c.blockAlign());
        const Device *d = heardDevice(&c);
        return placeIn(c.placeHeard(d ? d->heardFrame() : -1.0), mode, c.blockAlign());
    });
}

namespace {
// On the sync thread: a mix-time position set of a channel the callback's
// thread does not mix.
void setPositionLater(AudioHandle, AudioHandle channel, quint32 mode, void *pos)
{
    channelSetPosition(channel, static_cast<qint64>(reinterpret_cast<quintptr>(pos)), mode);
}

// At mix time, without the lock: the thread that mixes `c` moves its source
// and follows at once (the seek of a MIDI stream chases its state here, as
// it does at any mix-time set); another thread's channel is handed to the
// sync thread, which sets it as an API call does.
bool setPositionAtMix(AudioHandle h, qint64 pos, quint32 mode)
{
    Channel *c = findAtMix(h);
    if (!c)
        return false;
    if (mode == PosByte && pos < 0)
        return fail(ErrPosition);
    if (!mixedOnThisThread(*c))
        return deferToSyncThread(&setPositionLater, h, mode,
                                 reinterpret_cast<void *>(static_cast<quintptr>(pos)));
    quint32 move = Channel::MoveUnheard;
    if (mode == PosByte) {
        if (!c->source->seekFrames(pos / c->blockAlign()))
            return fail(ErrPosition);
        move |= Channel::MoveRestart;
    } else if (!c->source->setPosition(mode, pos)) {
        return fail(ErrNotAvailable);
    }
    c->apply({c, 0, ChannelCommand::Kind::Moved, move});
    return ok();
}
} // namespace

bool channelSetPosition(AudioHandle h, qint64 pos, quint32 mode)
{
    mode &= ~PosScan;
    if (isRendering())
        return setPositionAtMix(h, pos, mode);
    return withChannel(h, false, [&](Channel &c) -> bool {
        if (mode == PosByte) {
            if (pos < 0)
                return fail(ErrPosition);
            const qint64 frame = pos / c.blockAlign();
            if (!seekChannel(c, [&] { return c.source->seekFrames(frame); }))
                return fail(ErrPosition);
            return ok();
        }
        if (!Layer::get().workOffMix(
                c, [&] { return c.source->setPosition(mode, pos); }, Channel::MoveUnheard))
            return fail(ErrNotAvailable);
        return ok();
    });
}

qint64 channelGetLength(AudioHandle h, quint32 mode)
{
    return withChannel(h, -1, [&](Channel &c) -> qint64 {
        mode &= ~PosScan;
        qint64 len = -1;
        if (mode == PosByte) {
            const qint64 frames = c.source->lengthFrames();
            if (frames >= 0)
                len = frames * c.blockAlign();
        } else if (!c.source->getLength(mode, len)) {
            len = -1;
        }
        setError(len < 0 ? ErrNotAvailable : ErrOk);
        return len;
    });
}

namespace {
// Runs `fn` on the channel of `h`: at mix time without the layer lock (the
// channel from the published table), else under it; `bad` when `h` is no
// live stream. For what stays the same while a channel lives.
template <typename Fn>
std::invoke_result_t<Fn, const Channel &> withFixed(AudioHandle h,
                                                    std::invoke_result_t<Fn, const Channel &> bad, Fn &&fn)
{
    if (isRendering()) {
        const Channel *c = findAtMix(h);
        return c ? fn(*c) : bad;
    }
    return withChannel(h, bad, [&](Channel &c) { return fn(c); });
}
} // namespace

double channelBytes2Seconds(AudioHandle h, qint64 bytes)
{
    return withFixed(h, -1.0, [&](const Channel &c) -> double {
        if (bytes < 0) {
            setError(ErrIllegalParam);
            return -1.0;
        }
        setError(ErrOk);
        return static_cast<double>(bytes / c.blockAlign()) / c.rate();
    });
}

qint64 channelSeconds2Bytes(AudioHandle h, double seconds)
{
    return withFixed(h, qint64{-1}, [&](const Channel &c) -> qint64 {
        if (!std::isfinite(seconds) || seconds < 0) {
            setError(ErrIllegalParam);
            return -1;
        }
        setError(ErrOk);
        return static_cast<qint64>(std::floor(seconds * c.rate() + 1e-9)) * c.blockAlign();
    });
}

bool channelGetAttribute(AudioHandle h, quint32 attrib, float &value)
{
    if (isRendering()) {
        // Without the lock: the mix's own values where this thread mixes
        // the channel, else what API calls asked of its device's mix, or
        // what that mix published (the source's own attributes are read
        // from the source).
        const Channel *c = findAtMix(h);
        if (!c)
            return false;
        const bool got =
            mixedOnThisThread(*c) ? c->getAttribute(attrib, value) : c->currentAttribute(attrib, value);
        return got ? ok() : fail(ErrIllegalType);
    }
    return withChannel(h, false, [&](Channel &c) -> bool {
        return c.currentAttribute(attrib, value) ? ok() : fail(ErrIllegalType);
    });
}

namespace {
// The value `attrib` keeps when set to `value`, false when it cannot be set.
bool settableValue(const Channel &c, quint32 attrib, float &value)
{
    if (attrib == AttribVolume) {
        value = std::clamp(value, 0.0f, 1.0f);
        return true;
    }
    if (attrib == AttribPan) {
        value = std::clamp(value, -1.0f, 1.0f);
        return true;
    }
    return c.source->acceptsAttribute(attrib, value);
}

// A tempo stream set back to neither tempo nor key change goes on from
// what was heard: it seeks the stream it reads, which waits for that
// stream's reader. That is done here with the layer lock released, the
// stream out of the mix (as a seek), never on a render thread.
bool returnsToUntouched(const Channel &c, quint32 attrib, float value)
{
    if (attrib != AttribTempo && attrib != AttribTempoPitch)
        return false;
    if (!dynamic_cast<const TempoSource *>(c.source.get()))
        return false;
    float tempo = 0;
    float pitch = 0;
    c.currentAttribute(AttribTempo, tempo);
    c.currentAttribute(AttribTempoPitch, pitch);
    if (tempo == 0.0f && pitch == 0.0f)
        return false;
    (attrib == AttribTempo ? tempo : pitch) = value;
    return tempo == 0.0f && pitch == 0.0f;
}

// On the sync thread: a mix-time set of a channel the callback's thread does
// not mix.
void setAttributeLater(AudioHandle, AudioHandle channel, quint32 bits, void *attrib)
{
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    channelSetAttribute(channel, static_cast<quint32>(reinterpret_cast<quintptr>(attrib)), value);
}

// At mix time, without the lock: the thread that mixes `c` is its writer and
// sets it at once, after what its device's queue holds; another thread's
// channel is handed to the sync thread, which posts it to that mix.
bool setAttributeAtMix(AudioHandle h, quint32 attrib, float value)
{
    Channel *c = findAtMix(h);
    if (!c)
        return false;
    if (!std::isfinite(value))
        return fail(ErrIllegalParam);
    if (!settableValue(*c, attrib, value))
        return fail(ErrIllegalType);
    if (!mixedOnThisThread(*c)) {
        quint32 bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        return deferToSyncThread(&setAttributeLater, h, bits, reinterpret_cast<void *>(quintptr{attrib}));
    }
    if (Device *d = renderingDevice(); d && c->mixDevice.load() == d)
        d->applyCommands();
    c->apply({c, 0, ChannelCommand::Kind::Set, attrib, value});
    return ok();
}
} // namespace

bool channelSetAttribute(AudioHandle h, quint32 attrib, float value)
{
    if (isRendering())
        return setAttributeAtMix(h, attrib, value);
    return withChannel(h, false, [&](Channel &c) -> bool {
        if (!std::isfinite(value))
            return fail(ErrIllegalParam);
        if (!settableValue(c, attrib, value))
            return fail(ErrIllegalType);
        Layer &layer = Layer::get();
        if (!c.isDecode() && !isRendering() && returnsToUntouched(c, attrib, value))
            layer.workOffMix(c, [&] { return c.source->setAttribute(attrib, value); });
        // Setting an attribute ends its slide (the mix's side of the set).
        layer.post(c, {nullptr, 0, ChannelCommand::Kind::Set, attrib, value});
        return ok();
    });
}

bool channelSlideAttribute(AudioHandle h, quint32 attrib, float value, quint32 ms)
{
    return withChannel(h, false, [&](Channel &c) -> bool {
        if (!std::isfinite(value))
            return fail(ErrIllegalParam);
        float from = 0;
        if (!c.currentAttribute(attrib, from))
            return fail(ErrIllegalType);
        // An attribute that can be read but not set (a MIDI stream's ticks
        // per quarter) slides without moving.
        const bool settable = settableValue(c, attrib, value);
        if (ms == 0) {
            // At once: the value is set and the slide's end raised now.
            if (settable)
                Layer::get().post(c, {nullptr, 0, ChannelCommand::Kind::Set, attrib, value});
            c.raise(SyncSlide, attrib, attrib);
            return ok();
        }
        Layer::get().post(c, {nullptr, 0, ChannelCommand::Kind::Slide, attrib, value, ms});
        return ok();
    });
}

bool channelIsSliding(AudioHandle h, quint32 attrib)
{
    return withChannel(h, false, [&](Channel &c) -> bool {
        setError(ErrOk);
        return c.currentlySliding(attrib);
    });
}

quint32 channelGetLevel(AudioHandle h)
{
    return withChannel(h, 0xFFFFFFFF, [&](Channel &c) -> quint32 {
        if (!c.isDecode() && c.currentState() != StatePlaying) {
            setError(ErrNotPlaying);
            return 0;
        }
        setError(ErrOk);
        return c.currentLevel();
    });
}

namespace {
// Peaks of the two sides of what copyOut() read.
struct Peaks {
    float left = 0;
    float right = 0;
};

// Reads up to `frames` frames of `c` into `bytes` (16-bit or float), from the
// stream itself for a decoding channel, else from what was mixed last;
// returns the frames read.
int copyOut(Channel &c, int frames, bool asFloat, char *bytes, Peaks &peaks)
{
    std::vector<float> tmp(static_cast<size_t>(std::min(frames, 8192)) * c.chans());
    int done = 0;
    while (done < frames) {
        const int want = std::min(frames - done, 8192);
        int got = 0;
        if (c.isDecode()) {
            got = c.pull(tmp.data(), want);
            c.advanceSlides(got * 1000.0 / c.rate());
        } else {
            got = c.recentSamples(tmp.data(), want);
        }
        for (int i = 0; i < got * c.chans(); ++i) {
            const float v = tmp[i];
            float &peak = (i % c.chans()) == 0 ? peaks.left : peaks.right;
            peak = std::max(peak, std::fabs(v));
            if (asFloat) {
                std::memcpy(bytes + (static_cast<size_t>(done) * c.chans() + i) * 4, &v, 4);
            } else {
                const float s = std::clamp(v * 32768.0f, -32768.0f, 32767.0f);
                const qint16 q = static_cast<qint16>(std::lrint(s));
                std::memcpy(bytes + (static_cast<size_t>(done) * c.chans() + i) * 2, &q, 2);
            }
        }
        done += got;
        if (got < want)
            break;
    }
    return done;
}
} // namespace

qint64 channelGetData(AudioHandle h, void *buffer, quint32 length)
{
    return withChannel(h, -1, [&](Channel &c) -> qint64 {
        const bool asFloat = (length & DataFloat) || (c.flags & StreamFloat);
        const int sampleBytes = asFloat ? 4 : 2;
        const int frameBytes = sampleBytes * c.chans();
        const int frames = static_cast<int>((length & ~DataFloat) / frameBytes);
        if (!buffer || frames <= 0) {
            setError(buffer ? ErrOk : ErrIllegalParam);
            return buffer ? 0 : -1;
        }
        auto *bytes = static_cast<char *>(buffer);
        int done = 0;
        Peaks peaks;
        // A decoding stream's read may wait for its reader: done with the
        // lock released. One a tempo stream reads is out of that stream's
        // mix meanwhile, so this call is its only reader.
        const auto fill = [&] {
            done = copyOut(c, frames, asFloat, bytes, peaks);
            return true;
        };
        if (c.isDecode() && (c.source->slowRead() || c.ownerTempo))
            Layer::get().workOffMix(c, fill);
        else
            fill();
        float peakL = peaks.left, peakR = peaks.right;
        if (c.isDecode()) {
            if (c.chans() == 1)
                peakR = peakL;
            c.level = static_cast<quint32>(std::min(1.0f, peakL) * 32768) |
                      (static_cast<quint32>(std::min(1.0f, peakR) * 32768) << 16);
            c.publish(); // nothing mixes a decoding channel: its reader publishes
            Layer::get().freeDeferred();
        }
        if (done == 0 && c.isDecode()) {
            setError(ErrEnded);
            return -1;
        }
        setError(ErrOk);
        return static_cast<qint64>(done) * frameBytes;
    });
}

bool channelGetInfo(AudioHandle h, ChannelInfo &info)
{
    return withChannel(h, false, [&](Channel &c) -> bool {
        info.freq = static_cast<quint32>(c.rate());
        info.chans = static_cast<quint32>(c.chans());
        info.flags = c.flags;
        info.origres = c.source->originalBits();
        info.typeName = c.source->typeName();
        info.filename = c.source->fileName();
        return ok();
    });
}

// --- Syncs and effects -------------------------------------------------

AudioHandle channelSetSync(AudioHandle h, quint32 type, quint64 param, SyncProc proc, void *user)
{
    return withChannel(h, 0, [&](Channel &c) -> AudioHandle {
        Layer &layer = Layer::get();
        const quint32 kind = type & SyncKindMask;
        if (!proc || (kind != SyncEnd && kind != SyncSlide && !c.source->supportsSync(kind))) {
            setError(proc ? ErrIllegalType : ErrIllegalParam);
            return 0;
        }
        layer.compact(&c);
        const AudioHandle s = layer.newHandle();
        if (!s) {
            setError(ErrMemory);
            return 0;
        }
        if (!(type & SyncMixtime))
            layer.dispatcher.ensureRunning();
        c.addSync(s, type, param, proc, user);
        layer.syncIndex[s] = h;
        setError(ErrOk);
        return s;
    });
}

bool channelSetSyncParam(AudioHandle sync, quint64 param)
{
    // A mix-time callback reaches the syncs through the lists the pulls
    // read, without the index and its lock.
    if (isRendering())
        return setSyncParamAtMix(sync, param) ? ok() : fail(ErrHandle);
    if (refusedOnRenderThread())
        return false;
    LayerLock lock;
    Layer &layer = Layer::get();
    auto it = layer.syncIndex.find(sync);
    Channel *c = it == layer.syncIndex.end() ? nullptr : layer.settled(it->second);
    if (!c || !c->setSyncParam(sync, param))
        return fail(ErrHandle);
    return ok();
}

bool deferToSyncThread(SyncProc proc, AudioHandle channel, quint32 data, void *user)
{
    SyncDispatcher &dispatcher = Layer::get().dispatcher;
    if (!proc)
        return fail(ErrIllegalParam);
    if (!dispatcher.running())
        return fail(ErrInit);
    SyncDispatcher::Event e;
    e.channel = channel;
    e.data = data;
    e.proc = proc;
    e.user = user;
    e.deferred = true;
    if (!dispatcher.push(e))
        return fail(ErrMemory);
    return ok();
}

bool channelRemoveSync(AudioHandle h, AudioHandle sync)
{
    return withChannel(h, false, [&](Channel &c) -> bool {
        Layer &layer = Layer::get();
        auto it = layer.syncIndex.find(sync);
        if (it == layer.syncIndex.end() || it->second != h || !c.removeSync(sync))
            return fail(ErrHandle);
        layer.syncIndex.erase(it);
        layer.compact(&c);
        return ok();
    });
}

AudioHandle channelSetFX(AudioHandle h, std::unique_ptr<AudioEffect> effect, int priority)
{
    return withChannel(h, 0, [&](Channel &c) -> AudioHandle {
        Layer &layer = Layer::get();
        if (!effect) {
            setError(ErrIllegalParam);
            return 0;
        }
        const AudioHandle fx = layer.newHandle();
        c.addEffect(fx, std::move(effect), priority);
        layer.fxIndex[fx] = h;
        setError(ErrOk);
        return fx;
    });
}

bool channelRemoveFX(AudioHandle h, AudioHandle fx)
{
    return withChannel(h, false, [&](Channel &c) -> bool {
        Layer &layer = Layer::get();
        if (c.rendering)
            return fail(ErrIllegalParam); // not from inside its own mix
        if (!c.removeEffect(fx))
            return fail(ErrHandle);
        layer.fxIndex.erase(fx);
        return ok();
    });
}

bool fxSetParameters(AudioHandle fx, const std::any &params)
{
    if (refusedOnRenderThread())
        return false;
    LayerLock lock;
    Layer &layer = Layer::get();
    auto it = layer.fxIndex.find(fx);
    Channel *c = it == layer.fxIndex.end() ? nullptr : layer.settled(it->second);
    if (!c)
        return fail(ErrHandle);
    // Taken by the effect before its next process(), on the thread that
    // runs it.
    const int set = c->setEffectParameters(fx, params);
    return set > 0 ? ok() : fail(set == 0 ? ErrIllegalParam : ErrHandle);
}

// --- The "No sound" clock ----------------------------------------------

void setManualClock(bool manual)
{
    LayerLock lock;
    Layer::get().manual = manual;
}

bool manualClock()
{
    LayerLock lock;
    return Layer::get().manual;
}

bool pump(quint32 frames)
{
    Layer &layer = Layer::get();
    {
        LayerLock lock;
        bool any = false;
        for (auto &[n, d] : layer.devices) {
            if (d->backend != Device::Backend::ManualClock)
                continue;
            any = true;
            const int period = periodFrames(d->rate, layer.periodMs);
            for (quint32 done = 0; done < frames;) {
                const int n =
                    static_cast<int>(std::min<quint32>(frames - done, static_cast<quint32>(period)));
                d->render(d->block.data(), n);
                done += static_cast<quint32>(n);
            }
        }
        if (!any)
            return fail(ErrInit);
    }
    flushSyncs();
    return ok();
}

void flushSyncs()
{
    Layer::get().dispatcher.flush();
}

void setCapture(int device, bool on)
{
    LayerLock lock;
    auto &devs = Layer::get().devices;
    auto it = devs.find(device);
    if (it == devs.end())
        return;
    Device &d = *it->second;
    if (!d.captureRing) {
        // About 47 s of stereo at 44.1 kHz: more than a test keeps.
        d.captureRing = std::make_unique<Device::Capture>(size_t{1} << 22);
        d.captured.store(d.captureRing.get(), std::memory_order_release);
    }
    // What was kept goes, on and off.
    Device::Capture &ring = *d.captureRing;
    ring.taken.store(ring.written.load(std::memory_order_acquire), std::memory_order_release);
    d.capture.store(on, std::memory_order_release);
}

std::vector<float> takeCaptured(int device)
{
    LayerLock lock;
    auto &devs = Layer::get().devices;
    auto it = devs.find(device);
    if (it == devs.end())
        return {};
    Device::Capture *ring = it->second->captured.load(std::memory_order_acquire);
    if (!ring)
        return {};
    const size_t from = ring->taken.load(std::memory_order_relaxed);
    const size_t to = ring->written.load(std::memory_order_acquire);
    std::vector<float> out(to - from);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = ring->data[(from + i) % ring->size];
    ring->taken.store(to, std::memory_order_release);
    return out;
}

void setSimulatedDevices(const QStringList &names, const QList<int> &failing)
{
    LayerLock lock;
    Layer &layer = Layer::get();
    layer.simulated = !names.isEmpty();
    layer.simulatedNames = names;
    layer.simulatedFailing = failing;
    layer.catalogReady = false;
}

} // namespace audio
