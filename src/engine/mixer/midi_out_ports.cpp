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

const QString kNameKey = QStringLiteral("midiOut");

std::vector<AlsaMidiDestination> gDestinations;
QString gListError;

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

QJsonObject readNames()
{
    const QString file = AudioDeviceNamesFile();
    QFile f(file);
    if (file.isEmpty() || !f.open(QIODevice::ReadOnly))
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    return doc.isObject() ? doc.object() : QJsonObject();
}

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
    if (!ListAlsaMidiDestinations(found, &error))
        found.clear();
    gDestinations = found;
    MidiOutPortNames.clear();
    for (size_t i = 0; i < found.size(); ++i) {
        const int n = static_cast<int>(i);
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

bool OpenMidiOut(int index)
{
    VONLIRA_ASSERT_UI_THREAD();
    if (gDestinations.empty())
        ListMidiOutPorts(false);
    const int count = static_cast<int>(gDestinations.size());
    // The port chosen last time, found by its name even when its number moved.
    int chosen = -1;
    const QString saved = readNames().value(kNameKey).toString();
    if (!saved.isEmpty())
        for (int i = 0; i < count; ++i)
            if (gDestinations[static_cast<size_t>(i)].name == saved) {
                chosen = i;
                break;
            }
    if (chosen < 0) {
        if (index < 0 || index >= count) {
            LogLine(QStringLiteral("Indice %1 non valido. Sono disponibili %2 porte MIDI.")
                        .arg(index)
                        .arg(count));
            return false;
        }
        chosen = index;
    }
    port().setSink(nullptr); // an open port is closed first
    const AlsaMidiDestination &d = gDestinations[static_cast<size_t>(chosen)];
    QString error;
    std::unique_ptr<MidiOutSink> sink = OpenAlsaMidiOut(d.client, d.port, &error);
    if (!sink) {
        LogText(QStringLiteral("OpenMidiOut"), error);
        return false;
    }
    port().setSink(std::move(sink));
    saveChosenName(d.name);
    LogText(QStringLiteral("OpenMidiOut"), MidiOutPortNames.value(chosen));
    return true;
}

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

void MidiOutAllNotesOff()
{
    for (int ch = 0; ch < 16; ++ch) {
        port().shortMsg(static_cast<quint8>(0xB0 + ch), 123, 0);
        port().shortMsg(static_cast<quint8>(0xB0 + ch), 120, 0);
    }
}

void MidiOutNotesOff()
{
    port().controllerOnAll(123);
}

void MidiOutResetControllers()
{
    port().controllerOnAll(121);
}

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
