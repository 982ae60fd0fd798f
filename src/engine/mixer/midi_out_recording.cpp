/*
 * Each call on the sink takes the lock of the shared record and notes there what happened, so a
 * test can read or steer it from another thread.
 */
#include "engine/mixer/midi_out_recording.h"

std::vector<MidiOutRecordingSink::Sent> MidiOutRecordingSink::Record::take()
{
    std::lock_guard lock(mutex);
    return std::exchange(sent, {});
}

void MidiOutRecordingSink::Record::setFailing(bool failing)
{
    std::lock_guard lock(mutex);
    failWrites = failing;
}

bool MidiOutRecordingSink::write(const quint8 *bytes, int length, const MidiOutTiming &timing)
{
    std::lock_guard lock(record_->mutex);
    if (record_->failWrites)
        return false;
    record_->sent.push_back({QByteArray(reinterpret_cast<const char *>(bytes), length), timing});
    return true;
}

void MidiOutRecordingSink::dropPending()
{
    std::lock_guard lock(record_->mutex);
    ++record_->dropCalls;
}

bool MidiOutRecordingSink::drain(int)
{
    std::lock_guard lock(record_->mutex);
    ++record_->drains;
    // The time-out is ignored: nothing waits to be sent here, so the answer comes at once.
    return !record_->failWrites;
}
