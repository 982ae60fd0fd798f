/*
 * Sends MIDI messages to one ALSA sequencer port and lists the ports that can receive them. A sink
 * is opened by client and port number, which subscribes that destination to the sink's own output
 * port. Each write then encodes one message into a sequencer event and hands it over, either at
 * once or scheduled on the sink's own queue. The sequencer is opened non-blocking, so a full
 * output costs a message rather than holding up the caller. A write returns false when the
 * destination is gone or the sequencer reports an error.
 */
#include "engine/mixer/midi_out_alsa.h"

#include "common/log.h"

#include <alsa/asoundlib.h>

#include <chrono>
#include <thread>

namespace audio {
void installAlsaLogHandler(); // the audio layer's: ALSA's messages go to the debug log
}

namespace {

QString alsaError(const char *what, int err)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(snd_strerror(err)));
}

// Monotonic time, so a change of the system clock can't disturb the presence interval or the drain
// timeout.
qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr int kEncodeBuffer = 1024;      // the longest System Exclusive message sent
constexpr qint64 kPresenceCheckMs = 500; // how often the destination's presence is checked

class AlsaSink final : public MidiOutSink {
public:
    ~AlsaSink() override
    {
        // Also runs after an open that failed halfway, so each handle is released only if it was
        // obtained.
        if (encoder_)
            snd_midi_event_free(encoder_);
        if (seq_) {
            snd_seq_drop_output(seq_);
            if (port_ >= 0)
                snd_seq_disconnect_to(seq_, port_, destClient_, destPort_);
            if (queue_ >= 0)
                snd_seq_free_queue(seq_, queue_);
            snd_seq_close(seq_);
        }
    }

    bool open(int client, int port, QString *error)
    {
        destClient_ = client;
        destPort_ = port;
        audio::installAlsaLogHandler();
        int err = snd_seq_open(&seq_, "default", SND_SEQ_OPEN_OUTPUT, SND_SEQ_NONBLOCK);
        if (err < 0) {
            seq_ = nullptr;
            *error = alsaError("no MIDI sequencer", err);
            return false;
        }
        snd_seq_set_client_name(seq_, "Vonlira Gold");
        // The port is readable and subscribable because, seen from the sequencer, the destination
        // reads from it.
        port_ =
            snd_seq_create_simple_port(seq_, "MIDI out", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                       SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        if (port_ < 0) {
            *error = alsaError("port", port_);
            return false;
        }
        queue_ = snd_seq_alloc_named_queue(seq_, "Vonlira Gold MIDI out");
        if (queue_ < 0) {
            *error = alsaError("queue", queue_);
            return false;
        }
        // Scheduled events are timed against this queue, so it has to be running. The start is
        // itself a buffered event and takes effect only once drained.
        snd_seq_start_queue(seq_, queue_, nullptr);
        snd_seq_drain_output(seq_);
        err = snd_seq_connect_to(seq_, port_, client, port);
        if (err < 0) {
            *error = alsaError("connect", err);
            return false;
        }
        err = snd_midi_event_new(kEncodeBuffer, &encoder_);
        if (err < 0) {
            encoder_ = nullptr;
            *error = alsaError("encoder", err);
            return false;
        }
        snd_midi_event_no_status(encoder_, 1);
        lastCheckMs_ = steadyMs();
        return true;
    }

    bool write(const quint8 *bytes, int length, const MidiOutTiming &timing) override
    {
        if (!destinationPresent())
            return false;
        snd_seq_event_t ev;
        snd_seq_ev_clear(&ev);
        // Forgets any partial message left by an earlier write, so its bytes can't join this one.
        snd_midi_event_reset_encode(encoder_);
        // A note-on of 3 bytes gives used 3 and goes on. With bytes left over, or none completing
        // an event, the whole write is skipped but still counts as success. A System Exclusive
        // event points into the encoder's buffer, so it must be output before the next encode.
        const long used = snd_midi_event_encode(encoder_, bytes, length, &ev);
        if (used < length || ev.type == SND_SEQ_EVENT_NONE)
            return true; // not a whole message: nothing to send
        snd_seq_ev_set_source(&ev, port_);
        // Addressed to the port's subscribers, which is how it reaches the destination connected
        // in open.
        snd_seq_ev_set_subs(&ev);
        if (timing.delayUs > 0) {
            snd_seq_real_time_t t;
            t.tv_sec = static_cast<unsigned>(timing.delayUs / 1000000);
            t.tv_nsec = static_cast<unsigned>((timing.delayUs % 1000000) * 1000);
            // The 1 makes the time relative to the queue's present time. A delay of 1,250,000 us
            // becomes 1 s and 250,000,000 ns.
            snd_seq_ev_schedule_real(&ev, queue_, 1, &t);
        } else {
            snd_seq_ev_set_direct(&ev);
        }
        int err = snd_seq_event_output(seq_, &ev);
        if (err == -EAGAIN)
            return true; // output full: this message is dropped
        if (err < 0)
            return false;
        err = snd_seq_drain_output(seq_);
        // On EAGAIN the event stays in the output buffer and leaves with a later drain, so this
        // isn't a failure.
        return err >= 0 || err == -EAGAIN;
    }

    // Discards events still in the output buffer and also those already scheduled but not yet
    // delivered.
    void dropPending() override { snd_seq_drop_output(seq_); }

    // Waits until the output buffer is handed to the sequencer, retrying every millisecond until
    // the timeout. Scheduled events may still be waiting for their time when it returns true.
    bool drain(int timeoutMs) override
    {
        const qint64 until = steadyMs() + timeoutMs;
        for (;;) {
            const int err = snd_seq_drain_output(seq_);
            if (err == 0)
                return true;
            if (err < 0 && err != -EAGAIN)
                return false;
            if (steadyMs() >= until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

private:
    // A subscription to a port that went away delivers nowhere without an
    // error: the destination's presence is checked now and then instead.
    bool destinationPresent()
    {
        const qint64 now = steadyMs();
        // After a check at 10,000 ms, a write at 10,499 passes unchecked and one at 10,500 asks
        // the sequencer.
        if (now - lastCheckMs_ < kPresenceCheckMs)
            return true;
        lastCheckMs_ = now;
        snd_seq_port_info_t *info = nullptr;
        snd_seq_port_info_alloca(&info);
        return snd_seq_get_any_port_info(seq_, destClient_, destPort_, info) >= 0;
    }

    snd_seq_t *seq_ = nullptr;
    snd_midi_event_t *encoder_ = nullptr;
    int port_ = -1;
    int queue_ = -1;
    int destClient_ = 0;
    int destPort_ = 0;
    qint64 lastCheckMs_ = 0;
};

} // namespace

// Returns true with an empty list when nothing can receive; false means the sequencer couldn't be
// opened. The error text is optional and is cleared on success.
bool ListAlsaMidiDestinations(std::vector<AlsaMidiDestination> &out, QString *error)
{
    out.clear();
    audio::installAlsaLogHandler();
    snd_seq_t *seq = nullptr;
    const int err = snd_seq_open(&seq, "default", SND_SEQ_OPEN_OUTPUT, SND_SEQ_NONBLOCK);
    if (err < 0) {
        if (error)
            *error = alsaError("no MIDI sequencer", err);
        return false;
    }
    const int self = snd_seq_client_id(seq);
    snd_seq_client_info_t *client = nullptr;
    snd_seq_port_info_t *port = nullptr;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    // The queries look for the next higher number, so -1 starts before client 0, and likewise for
    // each client's ports.
    snd_seq_client_info_set_client(client, -1);
    constexpr unsigned kWanted = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
    while (snd_seq_query_next_client(seq, client) >= 0) {
        const int id = snd_seq_client_info_get_client(client);
        if (id == self)
            continue;
        snd_seq_port_info_set_client(port, id);
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(seq, port) >= 0) {
            const unsigned caps = snd_seq_port_info_get_capability(port);
            // Both write capabilities are needed, as open connects by subscription; ports marked
            // as not for export are left out.
            if ((caps & kWanted) != kWanted || (caps & SND_SEQ_PORT_CAP_NO_EXPORT))
                continue;
            const char *name = snd_seq_port_info_get_name(port);
            out.push_back({id, snd_seq_port_info_get_port(port), name ? QString::fromUtf8(name) : QString()});
        }
    }
    snd_seq_close(seq);
    if (error)
        error->clear();
    return true;
}

std::unique_ptr<MidiOutSink> OpenAlsaMidiOut(int client, int port, QString *error)
{
    // On failure the sink is destroyed on return, releasing whatever open had obtained.
    auto sink = std::make_unique<AlsaSink>();
    QString why;
    if (!sink->open(client, port, &why)) {
        if (error)
            *error = why;
        return nullptr;
    }
    return sink;
}
