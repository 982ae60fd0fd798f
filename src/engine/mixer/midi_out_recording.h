#pragma once
// A MIDI output sink that keeps what it is given, for tests and for checking
// the port without a device: every message with its timing, in order. It
// can be told to fail, as a port unplugged while the song plays.
//
// Thread: any; the record is guarded by its own mutex.

#include "engine/mixer/midi_out_device.h"

#include <QByteArray>

#include <memory>
#include <mutex>
#include <vector>

class MidiOutRecordingSink final : public MidiOutSink {
public:
    struct Sent {
        QByteArray bytes;
        MidiOutTiming timing;
    };
    // What the sink keeps, shared with whoever made it: it outlives the sink
    // that the port frees.
    struct Record {
        std::mutex mutex;
        std::vector<Sent> sent;
        int dropCalls = 0;
        int drains = 0;
        bool failWrites = false;

        std::vector<Sent> take();
        void setFailing(bool failing);
    };

    explicit MidiOutRecordingSink(std::shared_ptr<Record> record) : record_(std::move(record)) {}

    bool write(const quint8 *bytes, int length, const MidiOutTiming &timing) override;
    void dropPending() override;
    bool drain(int timeoutMs) override;

private:
    std::shared_ptr<Record> record_;
};
