#pragma once
// What the channel mixer needs of the external MIDI output port: short
// messages, and the chase that rebuilds the port's controller state after a
// start or a seek. The MIDI-output module implements it; none is installed
// while the port is not built, and then the port branches send nothing.
//
// Thread: UI thread (the chase); shortMsg also from the sync thread.

#include "audio/midi/midi_api.h"

#include <QByteArray>

class MidiOutPort {
public:
    virtual ~MidiOutPort() = default;
    virtual void shortMsg(quint8 status, quint8 data1, quint8 data2) = 0;
    // All notes off on the port and every recorded chase value cleared.
    virtual void allNotesOffAndClear() = 0;
    // Records an event's controller-like value for the chase (not sent);
    // with quick, the events that are not state are skipped.
    virtual void storeEvent(const audio::MidiEvent &event, bool quick) = 0;
    // Sends the recorded values.
    virtual void sendState() = 0;
    // The port's pacing pause.
    virtual void pause(int ms) = 0;
    // A whole System Exclusive message (F0 ... F7); false when not sent.
    virtual bool sendSysEx(const QByteArray &bytes)
    {
        (void)bytes;
        return false;
    }
    // Follows the song stream's events (replacing an earlier stream) / stops
    // following them, silences the port and, with reattach, follows again.
    virtual void attach(AudioHandle stream) { (void)stream; }
    virtual void detach(AudioHandle stream, bool reattach)
    {
        (void)stream;
        (void)reattach;
    }
};

void SetMidiOutPort(MidiOutPort *port);
MidiOutPort *CurrentMidiOutPort();
