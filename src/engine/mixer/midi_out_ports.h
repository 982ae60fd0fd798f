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
#include "engine/mixer/midi_out_alsa.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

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

// Who decides which port opens. At start-up the port saved last time is
// found again by its name, since ports renumber when devices come and go;
// the index is only the fallback. A user's choice is the index itself.
enum class MidiOutChoice { StartUp, UserChoice };

// The port of `deviceNames` (the devices' own names, in listing order) to
// open, or -1 when there is none to open.
int ChooseMidiOutPort(const QStringList &deviceNames, const QString &savedName, int index, MidiOutChoice how);

// Opens the port the user chose, `index` of the last listing, and keeps its
// name for the next start (kept even when the open fails, so the next start
// tries the user's port, not the one before). False, logged, on a bad index
// or a failure.
bool OpenMidiOut(int index);
// The start-up's open: the saved port when it is still there, else `index`.
// Returns the index opened in the last listing, -1 when nothing opened.
int OpenSavedMidiOut(int index);
// Where the open port sits in the last listing, -1 when none is open or it
// is not listed any more; the options dialog shows this one.
int OpenMidiOutIndex();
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

// The system's MIDI destinations as the port sees them: the ALSA sequencer
// unless a test installs its own. An empty member restores the sequencer's.
struct MidiOutSystem {
    std::function<bool(std::vector<AlsaMidiDestination> &, QString *)> list;
    std::function<std::unique_ptr<MidiOutSink>(int client, int port, QString *)> open;
};
void SetMidiOutSystem(MidiOutSystem system);
