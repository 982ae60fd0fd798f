/*
 * Sends short and System Exclusive messages to one replaceable sink, either at once, after
 * requested pauses, or at the time the song's sound is heard. Song events enter through a mix-time
 * sync that only stamps and queues them; a drain on the sync thread then translates them, asks the
 * song clock for their wall time and writes them with a delay. Chase messages and resets skip that
 * queue. Three mutexes split the shared state: one for the sink, one for the pause deadline, one
 * for the drain's translator and clock. A generation number, raised on attach and detach, makes
 * the drain discard events queued earlier.
 */
#include "engine/mixer/midi_out_device.h"

#include "audio/audio_api.h"
#include "common/bounded_queue.h"
#include "common/log.h"
#include "common/options.h"
#include "common/player_state.h"
#include "engine/mixer/midi_mixer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

using namespace audio;

namespace {

constexpr int kSysExDrainMs = 200; // the longest wait for a System Exclusive message to leave

// Gives -1 for a position that cannot be read or converted. The song clock reads a negative heard
// position as unknown; the other callers clamp the result to 0.
double songMsAt(AudioHandle stream, qint64 bytes)
{
    if (bytes < 0)
        return -1;
    const double s = channelBytes2Seconds(stream, bytes);
    return s < 0 ? -1 : s * 1000.0;
}

} // namespace

// The stamped events from the mix-time sync to the drain; pushing neither
// locks nor allocates. Its consumer side runs under the port's drain mutex.
class MidiOutDevicePort::EventRing : public BoundedQueue<Queued, 8192> {};

// --- Song clock ------------------------------------------------------------------

void MidiOutSongClock::anchor(double songMs, qint64 wallNs, double factor)
{
    // From here song time maps to wall time as wall0_ + (ms - song0_) / factor_. At factor 2, an
    // event 1000 ms after the anchor is due 500 ms after wallNs. Clearing last_ lets a new anchor
    // lie before the times given out earlier.
    song0_ = songMs;
    wall0_ = wallNs;
    factor_ = factor > 0 ? factor : 1.0;
    last_ = 0;
}

qint64 MidiOutSongClock::due(double songMs, qint64 nowNs, double heardMs, double factor)
{
    // Written as a negation so that NaN is replaced too, not only zero and negative factors.
    if (!(factor > 0))
        factor = 1.0;
    auto at = [this](double ms) { return wall0_ + static_cast<qint64>((ms - song0_) / factor_ * 1e6); };
    if (factor != factor_) { // the tempo changed: the time so far stays
        // Must run before factor_ changes: at() still uses the old tempo here, so the new anchor
        // is the point where the old line reaches songMs, and the mapping has no jump.
        wall0_ = at(songMs);
        song0_ = songMs;
        factor_ = factor;
    }
    qint64 t = at(songMs);
    if (heardMs >= 0) {
        // When this event should be heard, judged from the audio now playing. With songMs 1000,
        // heardMs 900 and factor 1 that is 100 ms from now. A computed time 50 ms from now is too
        // early, so the anchor moves 50 ms later; one 250 ms from now exceeds the 100 ms lead, so
        // the anchor moves 50 ms earlier and the event is due in 200 ms. Between the two limits
        // nothing moves, which keeps the spacing of the events steady.
        const qint64 heardAt = nowNs + static_cast<qint64>((songMs - heardMs) / factor_ * 1e6);
        if (t < heardAt - static_cast<qint64>(kLateToleranceMs * 1e6))
            wall0_ += heardAt - t;
        else if (t > heardAt + static_cast<qint64>(kMaxLeadMs * 1e6))
            wall0_ -= t - heardAt - static_cast<qint64>(kMaxLeadMs * 1e6);
        t = at(songMs);
    }
    // Moving the anchor earlier could place this event before the previous one; the clamp keeps
    // the order.
    t = std::max(t, last_);
    last_ = t;
    return t;
}

// --- Port ------------------------------------------------------------------------

qint64 MidiOutDevicePort::steadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

MidiOutDevicePort::MidiOutDevicePort(Clock clock) : clock_(clock), ring_(std::make_unique<EventRing>()) {}

MidiOutDevicePort::~MidiOutDevicePort()
{
    // Clearing stream_ first makes a mix-time callback that still arrives return without queuing
    // anything.
    const AudioHandle stream = stream_.exchange(0);
    if (stream && sync_)
        channelRemoveSync(stream, sync_);
    // A drain handed to the sync thread before may still be queued there.
    flushSyncs();
}

void MidiOutDevicePort::setSink(std::unique_ptr<MidiOutSink> sink)
{
    // Declared outside the locked block so that the old sink is destroyed after the lock is
    // released.
    std::unique_ptr<MidiOutSink> old;
    {
        std::lock_guard lock(lock_);
        old = std::exchange(sink_, std::move(sink));
        // Each installed sink may report one failure of its own.
        failureReported_ = false;
    }
}

// Takes the lock anew for each message, so other threads' messages can come between. With two
// controllers it sends 32 messages, channel by channel: the first channel gets status 0xB0, the
// last 0xBF.
void MidiOutDevicePort::silenceNow(std::initializer_list<quint8> controllers)
{
    // What was scheduled and not yet sent is dropped, and the silence goes
    // out at once, not after pauses asked for earlier.
    {
        std::lock_guard lock(lock_);
        if (sink_)
            sink_->dropPending();
    }
    {
        std::lock_guard lock(paceMutex_);
        paceEndNs_ = 0;
    }
    for (int ch = 0; ch < 16; ++ch)
        for (quint8 c : controllers) {
            const quint8 bytes[3] = {static_cast<quint8>(0xB0 + ch), c, 0};
            sendBytes(bytes, 3, MidiOutTiming());
        }
}

// Blocks the caller for the drain, at most kSysExDrainMs, plus settleMs. The settle wait runs
// without the lock, and the sink is destroyed after the last unlock. If a write fails during the
// silencing, sendBytes has already removed the sink and the result is false.
bool MidiOutDevicePort::closeSink(int settleMs)
{
    if (!isOpen())
        return false;
    silenceNow({123, 120, 121});
    {
        std::lock_guard lock(lock_);
        if (sink_)
            sink_->drain(kSysExDrainMs);
    }
    if (settleMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    std::unique_ptr<MidiOutSink> old;
    {
        std::lock_guard lock(lock_);
        old = std::move(sink_);
    }
    return old != nullptr;
}

bool MidiOutDevicePort::isOpen() const
{
    std::lock_guard lock(lock_);
    return sink_ != nullptr;
}

void MidiOutDevicePort::setFailureHandler(std::function<void(const QString &)> handler)
{
    std::lock_guard lock(lock_);
    onFailure_ = std::move(handler);
}

// Reports the first failure since the last setSink. The handler is copied under the lock and
// called outside it, so it may call back into the port without deadlock.
void MidiOutDevicePort::failed(const QString &reason)
{
    std::function<void(const QString &)> handler;
    {
        std::lock_guard lock(lock_);
        if (failureReported_)
            return;
        failureReported_ = true;
        handler = onFailure_;
    }
    LogText(QStringLiteral("MIDI out"), reason);
    if (handler)
        handler(reason);
}

// Every byte to the sink passes through here. True means the sink accepted the call, which
// includes a message dropped because the output was full; false means no sink was open or this
// write broke it.
bool MidiOutDevicePort::sendBytes(const quint8 *bytes, int length, const MidiOutTiming &timing)
{
    std::unique_ptr<MidiOutSink> broken;
    {
        std::lock_guard lock(lock_);
        if (!sink_)
            return false; // nothing open: dropped silently
        if (sink_->write(bytes, length, timing))
            return true;
        // The destination is gone (unplugged): the port closes; the sink is
        // freed after the lock is released.
        broken = std::move(sink_);
    }
    broken.reset();
    failed(QStringLiteral("the MIDI output port failed and was closed"));
    return false;
}

bool MidiOutDevicePort::send(const MidiOutMessage &m, MidiOutTiming timing)
{
    switch (m.kind) {
    case MidiOutMessage::Kind::Short: {
        const quint8 bytes[3] = {m.status, m.data1, m.data2};
        // Program change (0xC0) and channel pressure (0xD0) carry one data byte, so status 0xC5
        // sends two bytes and 0x95 sends three.
        const int length = (m.status & 0xF0) == 0xC0 || (m.status & 0xF0) == 0xD0 ? 2 : 3;
        return sendBytes(bytes, length, timing);
    }
    case MidiOutMessage::Kind::SysEx: {
        const QByteArray &bytes = MidiOutSysExBytes(m.sysEx);
        return sendBytes(reinterpret_cast<const quint8 *>(bytes.constData()), static_cast<int>(bytes.size()),
                         timing);
    }
    case MidiOutMessage::Kind::None:
        break;
    }
    return false;
}

// Turns the pause deadline into a delay: a deadline 5 ms ahead gives 5000 microseconds, one
// already past gives 0. songMs stays -1, marking the message as not from the song.
MidiOutTiming MidiOutDevicePort::pacedTiming()
{
    MidiOutTiming t;
    const qint64 now = clock_();
    std::lock_guard lock(paceMutex_);
    if (paceEndNs_ > now)
        t.delayUs = (paceEndNs_ - now) / 1000;
    return t;
}

void MidiOutDevicePort::shortMsg(quint8 status, quint8 data1, quint8 data2)
{
    // Data bytes above 127 would be read as status bytes by the device.
    if (status < 0x80 || data1 > 0x7F || data2 > 0x7F)
        return;
    if (isRendering()) { // mix time: no lock, no device call; the drain sends it
        Queued q;
        q.raw = true;
        // The status goes in the low byte: 0x90, 60, 100 becomes 0x643C90. The drain unpacks it in
        // the same order and skips the generation check for raw entries, so an attach does not
        // discard them.
        q.data = quint32(status) | quint32(data1) << 8 | quint32(data2) << 16;
        queue(q, stream_.load(std::memory_order_acquire));
        return;
    }
    send(MidiOutMessage::shortMsg(status, data1, data2), pacedTiming());
}

// Accepts only a complete message, F0 to F7 with at least one byte between, then waits for it to
// leave. A false after the timeout does not take back what was already written.
bool MidiOutDevicePort::sendSysEx(const QByteArray &bytes)
{
    if (bytes.size() < 3 || static_cast<quint8>(bytes.front()) != 0xF0 ||
        static_cast<quint8>(bytes.back()) != 0xF7)
        return false;
    if (!sendBytes(reinterpret_cast<const quint8 *>(bytes.constData()), static_cast<int>(bytes.size()),
                   pacedTiming()))
        return false;
    // The wait for the message to leave is bounded, and each step of it
    // takes the lock only briefly.
    const qint64 until = steadyNowNs() + static_cast<qint64>(kSysExDrainMs) * 1000000;
    for (;;) {
        {
            std::lock_guard lock(lock_);
            if (!sink_)
                return false;
            if (sink_->drain(0))
                return true;
        }
        if (steadyNowNs() >= until) {
            LogLine(QStringLiteral("Errore nell'invio del messaggio SysEx"));
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void MidiOutDevicePort::controllerOnAll(quint8 controller)
{
    for (int ch = 0; ch < 16; ++ch)
        shortMsg(static_cast<quint8>(0xB0 + ch), controller, 0);
}

void MidiOutDevicePort::allNotesOffAndClear()
{
    silenceNow({123, 120});
    chase_.reset();
}

void MidiOutDevicePort::storeEvent(const MidiEvent &event, bool quick)
{
    const int ch = static_cast<int>(event.chan);
    // The chase gets the first chance at the event; what it stores goes out later through
    // sendState.
    const MidiOutInputs in = MidiOutInputsNow();
    if (chase_.store(event.event, ch, event.param, in))
        return;
    if (event.event == MidiEventNote || (quick && MidiOutChase::skippedWhenQuick(event.event)))
        return;
    // Not state: sent in its place among the chase's messages (a reset, a
    // drum part). Notes never: the chase rebuilds controllers only.
    MidiOutTranslator oneShot;
    send(oneShot.translate(event.event, ch, event.param, in), pacedTiming());
}

// Steps are taken in order and the timing is read anew for each message, so a pause step delays
// the messages after it and not those before.
void MidiOutDevicePort::sendState()
{
    for (const MidiOutChase::Step &step : chase_.steps()) {
        if (step.pauseMs > 0)
            pause(step.pauseMs);
        else
            send(step.message, pacedTiming());
    }
}

void MidiOutDevicePort::pause(int ms)
{
    if (ms <= 0)
        return;
    const qint64 now = clock_();
    std::lock_guard lock(paceMutex_);
    // Pauses add up: 10 ms and then 5 ms asked for at the same moment end 15 ms ahead. A deadline
    // already past counts from now.
    paceEndNs_ = std::max(paceEndNs_, now) + static_cast<qint64>(ms) * 1000000;
}

// Stops following the old stream before preparing the new one; a null stream ends there, with
// nothing followed. The new generation invalidates events of the old stream that are still queued.
void MidiOutDevicePort::attach(AudioHandle stream)
{
    const AudioHandle old = stream_.exchange(0);
    if (old && sync_)
        channelRemoveSync(old, sync_);
    sync_ = 0;
    generation_.fetch_add(1);
    PublishMidiOutKeyShift(KeyShift);
    PublishMidiOutVolumes(SongVolume, static_cast<int>(MAIN_VOLUME));
    if (!stream)
        return;
    const double songMs = songMsAt(stream, channelGetPosition(stream, PosByte));
    qint64 start = clock_();
    {
        std::lock_guard lock(paceMutex_);
        // The song's start is anchored after any pause still running, so its first events do not
        // overtake the chase.
        start = std::max(start, paceEndNs_);
    }
    {
        // Waits for a running drain to finish, since it uses the same translator and clock.
        std::lock_guard lock(drainMutex_);
        translator_.reset();
        songClock_.anchor(std::max(0.0, songMs), start, MidiSyncTempoFactor.load());
    }
    // Set before the sync exists, because mixTimeEvent ignores events whose stream does not match
    // stream_.
    stream_ = stream;
    sync_ = channelSetSync(stream, SyncMidiEvent | SyncMixtime, 0, &MidiOutDevicePort::mixTimeEvent, this);
    if (!sync_)
        stream_ = 0;
}

// Unhooks the sync only if this stream is the one followed, but silences the port in either case.
// The silence comes before the reattach so that it cannot cut off notes of the new connection.
void MidiOutDevicePort::detach(AudioHandle stream, bool reattach)
{
    const AudioHandle followed = stream_.load();
    if (followed && followed == stream) {
        stream_ = 0;
        if (sync_)
            channelRemoveSync(stream, sync_);
        sync_ = 0;
        generation_.fetch_add(1);
    }
    silenceNow({123, 120});
    if (reattach && stream)
        attach(stream);
}

// Runs inside the mix, so it only reads atomics and positions and pushes to the ring. The position
// is taken here because by the time of the drain the mix has moved on.
void MidiOutDevicePort::mixTimeEvent(AudioHandle, AudioHandle stream, quint32 data, void *user)
{
    auto *port = static_cast<MidiOutDevicePort *>(user);
    if (stream != port->stream_.load(std::memory_order_acquire))
        return;
    Queued q;
    q.data = data;
    q.generation = port->generation_.load(std::memory_order_acquire);
    q.songMs = songMsAt(stream, channelGetPosition(stream, PosByte));
    port->queue(q, stream);
}

bool MidiOutDevicePort::queue(const Queued &q, AudioHandle stream)
{
    // A full ring loses the new event and keeps those already queued.
    if (!ring_->push(q)) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    // One drain at a time is enough: it empties the queue.
    if (!drainPending_.exchange(true, std::memory_order_acq_rel))
        if (!deferToSyncThread(&MidiOutDevicePort::drainProc, stream, 0, this))
            drainPending_.store(false, std::memory_order_release);
    return true;
}

void MidiOutDevicePort::drainProc(AudioHandle, AudioHandle stream, quint32, void *user)
{
    static_cast<MidiOutDevicePort *>(user)->drainEvents(stream);
}

void MidiOutDevicePort::drainEvents(AudioHandle stream)
{
    // Cleared before the ring is emptied: an event pushed after the last pop then requests another
    // drain. Cleared afterwards, such an event could stay in the ring with nobody told to fetch
    // it.
    drainPending_.store(false, std::memory_order_release);
    std::lock_guard drainLock(drainMutex_);
    const quint32 generation = generation_.load(std::memory_order_acquire);
    const MidiOutInputs in = MidiOutInputsNow();
    const double factor = MidiSyncTempoFactor.load();
    // The heard position once per drain: it keeps the clock in step with
    // what the audience hears.
    const double heardMs = songMsAt(stream, channelGetPosition(stream, PosByte));
    qint64 paceEnd = 0;
    {
        std::lock_guard lock(paceMutex_);
        paceEnd = paceEndNs_;
    }
    Queued q;
    while (ring_->pop(q)) {
        if (q.raw) {
            send(MidiOutMessage::shortMsg(static_cast<quint8>(q.data), static_cast<quint8>(q.data >> 8),
                                          static_cast<quint8>(q.data >> 16)),
                 pacedTiming());
            continue;
        }
        if (q.generation != generation)
            continue; // queued before a detach or an attach
        // The sync data holds the type in the top byte, the channel in the next and the parameter
        // in the low 16 bits: 0x01020064 is type 1, channel 2, parameter 100.
        const quint32 type = q.data >> 24;
        const int ch = static_cast<int>((q.data >> 16) & 0xFF);
        const MidiOutMessage m = translator_.translate(type, ch, q.data & 0xFFFF, in);
        if (m.kind == MidiOutMessage::Kind::None)
            continue;
        const qint64 now = clock_();
        MidiOutTiming timing;
        timing.songMs = q.songMs;
        // Never before what the chase has paced out.
        const qint64 due = std::max(songClock_.due(std::max(0.0, q.songMs), now, heardMs, factor), paceEnd);
        // An event already overdue goes out at once instead of getting a negative delay.
        timing.delayUs = std::max<qint64>(0, (due - now) / 1000);
        send(m, timing);
    }
}
