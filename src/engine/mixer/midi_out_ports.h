#pragma once
// The external MIDI output port as the player uses it: the list of the
// system's ports, opening and closing the chosen one, and the song stream's
// connection to it (AttachMidiOut/DetachMidiOut).
//
// The port is an ALSA sequencer client with one port, connected to the
// chosen destination. MidiOutPortNames holds "MidiOut %d : %s" per port (or
// "!N/A %d"), index = the option MIDIOUTINDEX; the chosen port's name is kept
// beside the index so a re-plugged device is found again.
//
// Threads: ListMidiOutPorts, OpenMidiOut and CloseMidiOut on the UI thread;
// the senders (MidiOutAllNotesOff ...) on any thread; every write to the
// port holds the port's one lock, and no lock is held across two messages.

#include "common/audio_types.h"

#include <QString>
#include <QStringList>

class MidiOutDevicePort;

// The one port of the program, installed in the mixer by InstallMidiOutPort
// (start-up); it stays closed until OpenMidiOut.
MidiOutDevicePort &TheMidiOutPort();
void InstallMidiOutPort();

// One entry per output port found by the last ListMidiOutPorts.
extern QStringList MidiOutPortNames;

// Lists the ports (writable and subscribable, ours excluded, in client:port
// order) into MidiOutPortNames and returns it. With no sequencer or no port
// the list is empty and the reason logged (MidiOutListError tells it).
// With tellUser, finding none is also said in a message (the options dialog).
QStringList ListMidiOutPorts(bool tellUser = false);
// Why the last listing found nothing ("" when it found ports).
QString MidiOutListError();

// Opens port `index` of the last listing (the stored name is tried first,
// then the index); false, logged, on a bad index or a failure.
bool OpenMidiOut(int index);
// Silences the port (controllers 123, 120, 121 on every channel), drains,
// waits 30 ms and disconnects. Nothing open: logged, nothing done.
void CloseMidiOut();
bool MidiOutIsOpen();

void MidiOutAllNotesOff();
void MidiOutNotesOff();
void MidiOutResetControllers();
// A System Exclusive message written as hexadecimal bytes separated by
// blanks ("F0 41 ... F7"); malformed text is logged and nothing is sent.
bool SendSysExHex(const QString &text);

// Connects the song stream's events to the port (replacing an earlier
// connection) / disconnects them, silences the port and with reattach
// connects again.
void AttachMidiOut(AudioHandle stream);
void DetachMidiOut(AudioHandle stream, bool reattach);
