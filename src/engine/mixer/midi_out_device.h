#pragma once
// The external MIDI output port as the player drives it: the one lock around
// every write, the song stream's events translated and sent at their song
// time, the chase after a seek, the resets and System Exclusive sends. The
// bytes go to a MidiOutSink: the ALSA sequencer (midi_out_alsa.h) or, in
// tests, a recording (midi_out_recording.h).
//
// How the song's events reach the port: a mix-time event sync on the song
// stream stamps each event with its song position and queues it, without
// locks or allocation, then hands one drain to the audio layer's sync
// thread. The drain translates the queued events and sends each one due at
// the wall-clock time its sound is heard (MidiOutSongClock), so the events
// leave spaced as in the song whatever the render block size.
//
// Pauses (the chase's pacing) never sleep: they move the time at which the
// following messages are due.
//
// Threads: shortMsg, sendSysEx and the resets from any thread; the chase,
// attach and detach from the UI thread; the drain on the sync thread. No
// lock is held across two messages, and the lock is never held while the
// audio layer is called.

#include "engine/mixer/midi_out_port.h"
#include "engine/mixer/midi_out_translate.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>

// When a message is due and where in the song it comes from.
struct MidiOutTiming {
    qint64 delayUs = 0; // from now; 0 = at once
    double songMs = -1; // song position of the event; -1 when not from the song
};

// A destination for MIDI bytes. Used under the port's lock only.
class MidiOutSink {
public:
    virtual ~MidiOutSink() = default;
    // One whole message (short or System Exclusive). False when the
    // destination failed (it is gone); a full output drops the message
    // and is not a failure.
    virtual bool write(const quint8 *bytes, int length, const MidiOutTiming &timing) = 0;
    // Drops what was written but is not yet due.
    virtual void dropPending() {}
    // Waits at most `timeoutMs` until what was written has left; false on
    // timeout or failure.
    virtual bool drain(int timeoutMs) = 0;
};

// Maps song positions to the wall-clock time they are heard. Anchored at
// attach; the heard position read on each drain moves the anchor later when
// the events would leave before their sound is heard (a sound-system output
// delays what is mixed), and earlier when they would leave more than
// `kMaxLeadMs` after it (clock drift). Events never go out of order.
class MidiOutSongClock {
public:
    static constexpr double kLateToleranceMs = 2.0;
    static constexpr double kMaxLeadMs = 100.0;

    void anchor(double songMs, qint64 wallNs, double factor);
    // The wall time of `songMs`, given the heard position `heardMs` (-1
    // unknown) at wall time `nowNs` and the tempo factor.
    qint64 due(double songMs, qint64 nowNs, double heardMs, double factor);

private:
    double song0_ = 0;
    qint64 wall0_ = 0;
    double factor_ = 1.0;
    qint64 last_ = 0;
};

class MidiOutDevicePort final : public MidiOutPort {
public:
    using Clock = qint64 (*)(); // nanoseconds, steady
    static qint64 steadyNowNs();

    explicit MidiOutDevicePort(Clock clock = &MidiOutDevicePort::steadyNowNs);
    ~MidiOutDevicePort() override;

    // Installs an open sink (closing the previous one) / removes it.
    void setSink(std::unique_ptr<MidiOutSink> sink);
    // Silences the port (controllers 123, 120, 121 on every channel), drains
    // it (bounded), waits `settleMs` and takes the sink away. False when no
    // sink was installed.
    bool closeSink(int settleMs);
    bool isOpen() const;
    // Called once (on the thread that saw it) when a write fails; the sink is
    // then closed. The handler must not block.
    void setFailureHandler(std::function<void(const QString &reason)> handler);

    // MidiOutPort.
    void shortMsg(quint8 status, quint8 data1, quint8 data2) override;
    bool sendSysEx(const QByteArray &bytes) override;
    void allNotesOffAndClear() override;
    void storeEvent(const audio::MidiEvent &event, bool quick) override;
    void sendState() override;
    void pause(int ms) override;
    void attach(AudioHandle stream) override;
    void detach(AudioHandle stream, bool reattach) override;

    // Controller `controller`, value 0, on the sixteen channels.
    void controllerOnAll(quint8 controller);
    // The song stream the port follows (0 none).
    AudioHandle attachedStream() const { return stream_.load(); }
    // Events lost because the queue between the mix and the drain was full.
    quint64 droppedEvents() const { return dropped_.load(); }

    // The drain of the queued song events (sync thread).
    void drainEvents(AudioHandle stream);

private:
    struct Queued {
        quint32 data = 0; // the event sync's data, or a short message's bytes
        quint32 generation = 0;
        double songMs = 0;
        bool raw = false; // a short message sent at mix time (the metronome's click)
    };
    bool queue(const Queued &q, AudioHandle stream);
    class EventRing;

    static void mixTimeEvent(AudioHandle sync, AudioHandle stream, quint32 data, void *user);
    static void drainProc(AudioHandle sync, AudioHandle stream, quint32 data, void *user);

    // Sends one message due at `timing` (takes the lock).
    bool send(const MidiOutMessage &m, MidiOutTiming timing);
    bool sendBytes(const quint8 *bytes, int length, const MidiOutTiming &timing);
    // The timing of a message that is not from the song: now, or after the
    // pauses asked for.
    MidiOutTiming pacedTiming();
    void failed(const QString &reason);
    // Drops what is scheduled and sends `controllers` (value 0) on every channel now.
    void silenceNow(std::initializer_list<quint8> controllers);

    Clock clock_;
    mutable std::mutex lock_; // every write to the sink
    std::unique_ptr<MidiOutSink> sink_;
    std::function<void(const QString &)> onFailure_;
    bool failureReported_ = false;

    std::mutex paceMutex_;
    qint64 paceEndNs_ = 0;

    // The song stream followed and its event sync.
    std::atomic<AudioHandle> stream_{0};
    AudioHandle sync_ = 0;
    std::atomic<quint32> generation_{1};
    std::unique_ptr<EventRing> ring_;
    std::atomic<bool> drainPending_{false};
    std::atomic<quint64> dropped_{0};

    // Drain thread only (but reset by attach while nothing is drained).
    std::mutex drainMutex_;
    MidiOutTranslator translator_;
    MidiOutSongClock songClock_;
    quint32 drainGeneration_ = 0;

    // Chase (UI thread).
    MidiOutChase chase_;
};
