/*
 * Keeps the list of MIDI destinations, opens one of them on the program's single port, and
 * remembers its name in the device names file. A listing fills gDestinations and MidiOutPortNames
 * in step, so one index serves both; opening picks an index, gets a sink from the ALSA sequencer
 * or an installed replacement, and hands it to the port. The list and the record of the open
 * destination have no lock, so listing and opening belong on the UI thread. The remaining
 * functions pass resets, System Exclusive text and stream connections on to the port.
 */
#include "engine/mixer/midi_out_ports.h"

#include "common/atomic_write.h"
#include "common/log.h"
#include "common/notifier.h"
#include "common/texts.h"
#include "common/ui_thread.h"
#include "engine/mixer/midi_out_alsa.h"
#include "engine/mixer/midi_out_device.h"
#include "engine/mixer/midi_out_translate.h"
#include "engine/routing/audio_routing.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <vector>

QStringList MidiOutPortNames;

namespace {

// The chosen port's key in the device names file, a JSON object that can hold other entries as
// well.
const QString kNameKey = QStringLiteral("midiOut");

std::vector<AlsaMidiDestination> gDestinations;
QString gListError;
// Keeps its value after the port closes, so it means something only while the port is open.
AlsaMidiDestination gOpen; // the destination the port was last opened on
MidiOutSystem gSystem;

bool listDestinations(std::vector<AlsaMidiDestination> &out, QString *error)
{
    return gSystem.list ? gSystem.list(out, error) : ListAlsaMidiDestinations(out, error);
}

std::unique_ptr<MidiOutSink> openDestination(const AlsaMidiDestination &d, QString *error)
{
    return gSystem.open ? gSystem.open(d.client, d.port, error) : OpenAlsaMidiOut(d.client, d.port, error);
}

// The local static creates the port once, even if several threads ask first at the same time, and
// the failure handler is in place before any caller can get the port.
MidiOutDevicePort &port()
{
    // Never destroyed: the audio layer may still deliver a drain to it while
    // the program's statics go away.
    static auto *p = [] {
        auto *created = new MidiOutDevicePort;
        created->setFailureHandler([](const QString &) {
            // On whatever thread saw the failure: the notice is shown by the UI thread.
            if (QCoreApplication *app = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    app,
                    [] {
                        ShowInfoMessage(LngText("LngMidiOutPortLost",
                                                "The MIDI output port stopped responding and was closed."));
                    },
                    Qt::QueuedConnection);
        });
        return created;
    }();
    return *p;
}

// A missing, unreadable or malformed file, or one whose top level is not an object, gives an empty
// object, so callers see no saved name.
QJsonObject readNames()
{
    const QString file = AudioDeviceNamesFile();
    QFile f(file);
    if (file.isEmpty() || !f.open(QIODevice::ReadOnly))
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    return doc.isObject() ? doc.object() : QJsonObject();
}

// Reads the whole object and changes one key, so that the other entries survive. An unchanged name
// causes no write, and a failed write is only logged.
void saveChosenName(const QString &name)
{
    const QString file = AudioDeviceNamesFile();
    if (file.isEmpty())
        return;
    QJsonObject names = readNames();
    if (names.value(kNameKey).toString() == name)
        return;
    names.insert(kNameKey, name);
    QString error;
    if (!WriteFileAtomic(file, QJsonDocument(names).toJson(QJsonDocument::Indented), &error))
        LogText(QStringLiteral("MIDI out"), error);
}

} // namespace

MidiOutDevicePort &TheMidiOutPort()
{
    return port();
}

void InstallMidiOutPort()
{
    SetMidiOutPort(&port());
}

QStringList ListMidiOutPorts(bool tellUser)
{
    VONLIRA_ASSERT_UI_THREAD();
    std::vector<AlsaMidiDestination> found;
    QString error;
    // A failed listing is treated like an empty one, so a stale list cannot be opened by index
    // afterwards.
    if (!listDestinations(found, &error))
        found.clear();
    gDestinations = found;
    MidiOutPortNames.clear();
    for (size_t i = 0; i < found.size(); ++i) {
        const int n = static_cast<int>(i);
        // Numbers start at 0 and match the list index: a second port called Synth shows as
        // "MidiOut 1 : Synth", a nameless third as "!N/A 2". The name is filled in last, so a
        // percent marker inside it is not replaced.
        MidiOutPortNames << (found[i].name.isEmpty()
                                 ? QStringLiteral("!N/A %1").arg(n)
                                 : QStringLiteral("MidiOut %1 : %2").arg(n).arg(found[i].name));
    }
    gListError =
        found.empty() ? (error.isEmpty() ? QStringLiteral("no MIDI output port") : error) : QString();
    if (found.empty()) {
        LogText(QStringLiteral("ListMidiOutPorts"), gListError);
        if (tellUser)
            ShowInfoMessage(LngText("LngNoMidiOutPorts", "No MIDI output port found."));
    }
    return MidiOutPortNames;
}

QString MidiOutListError()
{
    return gListError;
}

// With ports A, B, C, saved name C and index 0, start-up gives 2 and a user's choice gives 0. If C
// is gone, start-up also gives 0. Of several ports with the same name the first is taken, and an
// index outside the list gives -1.
int ChooseMidiOutPort(const QStringList &deviceNames, const QString &savedName, int index, MidiOutChoice how)
{
    if (how == MidiOutChoice::StartUp && !savedName.isEmpty()) {
        const int saved = static_cast<int>(deviceNames.indexOf(savedName));
        if (saved >= 0)
            return saved;
    }
    return index >= 0 && index < deviceNames.size() ? index : -1;
}

namespace {

// Returns the index opened, or -1. An invalid index leaves the open port alone, but a sink that
// fails to open leaves the port closed, because the earlier one has been removed by then.
int openPort(int index, MidiOutChoice how)
{
    VONLIRA_ASSERT_UI_THREAD();
    // Nothing listed yet, or the system was replaced: list now, without a message to the user.
    if (gDestinations.empty())
        ListMidiOutPorts(false);
    // The devices' own names, not the numbered display texts, since the saved name has no number
    // in it.
    QStringList deviceNames;
    for (const AlsaMidiDestination &d : gDestinations)
        deviceNames << d.name;
    const int chosen = ChooseMidiOutPort(deviceNames, readNames().value(kNameKey).toString(), index, how);
    if (chosen < 0) {
        LogLine(QStringLiteral("Indice %1 non valido. Sono disponibili %2 porte MIDI.")
                    .arg(index)
                    .arg(deviceNames.size()));
        return -1;
    }
    // A reference into gDestinations: the list must not be refreshed before the last use of d
    // below.
    const AlsaMidiDestination &d = gDestinations[static_cast<size_t>(chosen)];
    if (how == MidiOutChoice::UserChoice)
        saveChosenName(d.name);
    port().setSink(nullptr); // an open port is closed first
    QString error;
    std::unique_ptr<MidiOutSink> sink = openDestination(d, &error);
    if (!sink) {
        LogText(QStringLiteral("OpenMidiOut"), error);
        return -1;
    }
    port().setSink(std::move(sink));
    gOpen = d;
    // At start-up this stores the name of a port reached through the fallback index, and only once
    // it has opened. After a user's choice the name is already saved and nothing is written.
    saveChosenName(d.name);
    LogText(QStringLiteral("OpenMidiOut"), MidiOutPortNames.value(chosen));
    return chosen;
}

} // namespace

bool OpenMidiOut(int index)
{
    return openPort(index, MidiOutChoice::UserChoice) >= 0;
}

int OpenSavedMidiOut(int index)
{
    return openPort(index, MidiOutChoice::StartUp);
}

// Looks the open destination up again because a new listing may have moved it, say from 0 to 1
// when another device appeared before it. The name is compared too, so a different device under
// the same client and port numbers does not match.
int OpenMidiOutIndex()
{
    if (!port().isOpen())
        return -1;
    for (size_t i = 0; i < gDestinations.size(); ++i)
        if (gDestinations[i].client == gOpen.client && gDestinations[i].port == gOpen.port &&
            gDestinations[i].name == gOpen.name)
            return static_cast<int>(i);
    return -1;
}

// Blocks the caller while the port drains and then for 30 ms more.
void CloseMidiOut()
{
    LogLine(QStringLiteral("Close midi out"));
    if (port().closeSink(30))
        LogLine(QStringLiteral("Porta MIDI chiusa."));
    else
        LogLine(QStringLiteral("Nessuna porta MIDI da chiudere."));
}

bool MidiOutIsOpen()
{
    return port().isOpen();
}

// Sends 32 messages, 123 (all notes off) and then 120 (all sound off) on each channel. They take
// the ordinary path of shortMsg: a pause still running delays them, and messages already scheduled
// are not dropped.
void MidiOutAllNotesOff()
{
    for (int ch = 0; ch < 16; ++ch) {
        port().shortMsg(static_cast<quint8>(0xB0 + ch), 123, 0);
        port().shortMsg(static_cast<quint8>(0xB0 + ch), 120, 0);
    }
}

// Controller 123 lets notes end with their normal release, without the 120 that cuts the sound.
void MidiOutNotesOff()
{
    port().controllerOnAll(123);
}

void MidiOutResetControllers()
{
    port().controllerOnAll(121);
}

// An empty parse result stands for malformed text. The send itself can hold the caller while it
// waits, within a limit, for the message to leave.
bool SendSysExHex(const QString &text)
{
    QString error;
    const QByteArray bytes = ParseSysExHex(text, &error);
    if (bytes.isEmpty()) {
        LogText(QStringLiteral("SysEx"), error);
        return false;
    }
    return port().sendSysEx(bytes);
}

void AttachMidiOut(AudioHandle stream)
{
    port().attach(stream);
}

void DetachMidiOut(AudioHandle stream, bool reattach)
{
    port().detach(stream, reattach);
}

// Clearing the list makes the next open list again through the new functions, instead of using
// destinations the previous ones reported. A sink already open stays in place.
void SetMidiOutSystem(MidiOutSystem system)
{
    gSystem = std::move(system);
    gDestinations.clear();
}
