#pragma once
// The ALSA sequencer side of the MIDI output port: the list of the system's
// MIDI destinations, and a sink that sends through a client of our own with
// one port, connected to the chosen destination. Messages due later are
// scheduled on an ALSA queue with real-time stamps, so they leave at their
// time without a thread of ours sleeping for them.
//
// The sequencer is opened non-blocking: a full output drops a message and
// never stalls the caller. A destination that disappears (unplugged) makes
// the next write fail, which closes the port.
//
// Threads: the sink is used under the port's lock; the listing on the UI
// thread.

#include "engine/mixer/midi_out_device.h"

#include <QString>

#include <memory>
#include <vector>

struct AlsaMidiDestination {
    int client = 0;
    int port = 0;
    QString name; // the port's name; empty when the sequencer gave none
};

// The writable, subscribable ports in client:port order, ours excluded.
// False with `error` set when the sequencer cannot be opened.
bool ListAlsaMidiDestinations(std::vector<AlsaMidiDestination> &out, QString *error);

// A sink connected to client:port; null with `error` set on failure.
std::unique_ptr<MidiOutSink> OpenAlsaMidiOut(int client, int port, QString *error);
