#pragma once
// Turning the song's MIDI events into messages for the external output port:
// the translation of one event (key shift, the mixer's locked values, volume
// scaling), the fixed System Exclusive messages, the parser of hexadecimal
// System Exclusive text, and the chase state that rebuilds the port's
// controllers after a seek.
//
// Nothing here talks to a port: the port (midi_out_device.h) sends what these
// give. No data byte above 127 ever leaves: a key shifted outside 0-127 drops
// the note-on and its note-off, and a locked or remapped value of 255 keeps
// the song's own value.
//
// Threads: MidiOutTranslator belongs to the one thread that drains the song's
// events (the sync thread); MidiOutChase to the UI thread. The inputs are
// atomics the UI thread publishes.

#include "audio/midi/midi_api.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <atomic>
#include <vector>

// The fixed System Exclusive messages.
enum class MidiOutSysEx : int {
    GsReset,
    Gm1On,
    Gm2On,
    XgOn,
    RhythmPart9,  // channel index 8 becomes a rhythm part
    RhythmPart11, // channel index 10 becomes a rhythm part
};
// The message as hexadecimal text ("F0 41 ... F7").
QString MidiOutSysExText(MidiOutSysEx which);
// Its bytes (parsed once).
const QByteArray &MidiOutSysExBytes(MidiOutSysEx which);

// Parses "F0 41 10 42 12 40 00 7F 00 41 F7": hexadecimal bytes (an optional
// "$" or "0x" before each) separated by blanks. The message must start with
// F0, end with F7 and carry only data bytes (0-127) between. On bad text the
// result is empty and `error` says why.
QByteArray ParseSysExHex(const QString &text, QString *error = nullptr);

// The values of the player the translation reads, published by the UI
// thread (the key and song volume when they change, MAIN_VOLUME with the
// volume).
struct MidiOutInputs {
    int keyShift = 0;     // semitones
    int songVolume = 100; // percent
    int mainVolume = 100; // percent
};
void PublishMidiOutKeyShift(int semitones);
void PublishMidiOutVolumes(int songVolume, int mainVolume);
MidiOutInputs MidiOutInputsNow();

// One message for the port.
struct MidiOutMessage {
    enum class Kind { None, Short, SysEx };
    Kind kind = Kind::None;
    quint8 status = 0;
    quint8 data1 = 0;
    quint8 data2 = 0;
    MidiOutSysEx sysEx = MidiOutSysEx::GsReset;

    static MidiOutMessage shortMsg(quint8 s, quint8 d1, quint8 d2)
    {
        MidiOutMessage m;
        m.kind = Kind::Short;
        m.status = s;
        m.data1 = d1;
        m.data2 = d2;
        return m;
    }
    static MidiOutMessage fixedSysEx(MidiOutSysEx which)
    {
        MidiOutMessage m;
        m.kind = Kind::SysEx;
        m.sysEx = which;
        return m;
    }
};

// Controller 7 for a song volume value: song volume x value x channel level
// x main volume, truncated, at most 127.
quint8 MidiOutScaledVolume(int value, int channelLevel, const MidiOutInputs &in);

// Translates the song's events one by one. Keeps, per channel and key, the
// key each note-on was sent as, so its note-off goes to the same key after a
// key change, and a note-on that was dropped drops its note-off too.
class MidiOutTranslator {
public:
    MidiOutTranslator() { reset(); }
    // Forgets the sounding notes (after the port was silenced).
    void reset();
    // The message for event `type` on `channel` with `param` (value in the
    // low byte, second value in the high byte); Kind::None sends nothing.
    MidiOutMessage translate(quint32 type, int channel, quint32 param, const MidiOutInputs &in);

private:
    MidiOutMessage translateNote(int channel, int key, int velocity, const MidiOutInputs &in);

    // -1 not sounding, -2 dropped (shifted out of range), else the sent key.
    std::array<std::array<qint8, 128>, 16> sent_{};
};

// The controller state recorded while the chase replays a song up to a new
// position, sent in one go afterwards (the port's MidiOutState).
class MidiOutChase {
public:
    enum Slot {
        Modulation,
        Volume,
        Expression,
        Pan,
        BendLow,
        BendHigh,
        Program,
        Bank,
        BankLow,
        Reverb,
        Chorus
    };
    static constexpr int kSlots = 11;

    MidiOutChase() { reset(); }
    void reset();
    // True when `type` is a state event: its value (after locks and volume
    // scaling) is recorded instead of sent.
    bool store(quint32 type, int channel, quint32 param, const MidiOutInputs &in);
    // True for the events a quick chase skips when they are not stored.
    static bool skippedWhenQuick(quint32 type);
    quint8 value(Slot slot, int channel) const { return v_[slot][static_cast<size_t>(channel)]; }

    // One step of sending the state: a message, or a pause of `pauseMs`.
    struct Step {
        MidiOutMessage message;
        int pauseMs = 0;
    };
    // The recorded values in sending order, channel by channel; values that
    // are not recorded (or not valid data bytes) are left out, pauses only
    // after something was sent.
    std::vector<Step> steps() const;

private:
    std::array<std::array<quint8, 16>, kSlots> v_{};
};
