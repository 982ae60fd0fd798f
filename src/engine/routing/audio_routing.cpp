#include "engine/routing/audio_routing.h"

#include "audio/audio_api.h"
#include "common/atomic_write.h"
#include "common/log.h"
#include "common/notifier.h"
#include "common/paths.h"
#include "common/texts.h"
#include "common/ui_thread.h"
#include "engine/player/playing_song.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>

TAudioRouting *AudioRoutingObj = nullptr;

namespace {

constexpr quint32 kOutputRate = 44100;

float panOf(const TOutRouting &r)
{
    if (r.PanMode == 1)
        return -1.0f;
    if (r.PanMode == 2)
        return 1.0f;
    return 0.0f;
}

AudioHandle activeSong()
{
    return StageStreams().active();
}

void setPan(AudioHandle h, float pan)
{
    if (h)
        audio::channelSetAttribute(h, audio::AttribPan, pan);
}

void setDevice(AudioHandle h, int device)
{
    if (h)
        audio::channelSetDevice(h, device);
}

void forExtraTracks(const std::function<void(AudioHandle)> &fn)
{
    for (int k = 0;
         k + 1 < StageStreams().VmkTrackCount && k < static_cast<int>(StageStreams().VmkChannels.size()); ++k)
        if (StageStreams().VmkChannels[static_cast<size_t>(k)])
            fn(StageStreams().VmkChannels[static_cast<size_t>(k)]);
}

// Device names by number, as saved beside the choice.
QJsonObject readDeviceNames()
{
    QFile f(AudioDeviceNamesFile());
    if (AudioDeviceNamesFile().isEmpty() || !f.open(QIODevice::ReadOnly))
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    return doc.isObject() ? doc.object() : QJsonObject();
}

// Finds a chosen device again by its saved name when its number moved.
int resolveDevice(int number, const QJsonObject &saved)
{
    if (number < 2)
        return number;
    const QString name = saved.value(QString::number(number)).toString();
    audio::DeviceInfo info;
    if (name.isEmpty() || (audio::deviceInfo(number, info) && info.name == name))
        return number;
    for (int d = 2; audio::deviceInfo(d, info); ++d)
        if (info.name == name) {
            LogText(QStringLiteral("audio device moved"), QStringLiteral("%1 -> %2").arg(number).arg(d));
            return d;
        }
    return number; // not plugged in: keep the choice, the layer falls back
}

void saveDeviceNames(const QList<int> &chosen, const QJsonObject &previous)
{
    if (AudioDeviceNamesFile().isEmpty())
        return;
    QJsonObject names;
    // Keys that are not device numbers belong to others (the MIDI output
    // port's name): they stay as they were.
    for (auto it = previous.begin(); it != previous.end(); ++it) {
        bool number = false;
        it.key().toInt(&number);
        if (!number)
            names.insert(it.key(), it.value());
    }
    for (int d : chosen) {
        if (d < 2)
            continue;
        audio::DeviceInfo info;
        if (audio::deviceInfo(d, info))
            names.insert(QString::number(d), info.name);
        else if (previous.contains(QString::number(d)))
            names.insert(QString::number(d), previous.value(QString::number(d))); // unplugged: keep its name
    }
    if (names == previous)
        return;
    QString error;
    if (!WriteFileAtomic(AudioDeviceNamesFile(), QJsonDocument(names).toJson(QJsonDocument::Indented),
                         &error))
        LogText(QStringLiteral("audio device names"), error);
}

// What the devices' opening needs from the options, read on the UI thread.
struct OutputPlan {
    int main = 0;
    quint32 mainFlags = 0;
    QList<std::pair<int, quint32>> routed; // device and flags, in the routing's order
};

// The open under way on its worker, and what its report needs.
struct PendingOpen {
    std::thread worker;
    quint32 bufferMs = 0;
    QList<int> opened; // written by the worker, read after its join
    QJsonObject saved;
};

std::unique_ptr<PendingOpen> &pendingOpen()
{
    static std::unique_ptr<PendingOpen> pending;
    return pending;
}

// Numbers chosen in an earlier run may have moved with re-plugged devices.
void resolveMovedDevices(const QJsonObject &saved)
{
    ID_AUDIODEVICE = static_cast<qint16>(resolveDevice(ID_AUDIODEVICE, saved));
    for (size_t i = 0; i < 4; ++i) {
        TOutRouting &r = AudioRoutingObj->AudioROut[i];
        if (r.AudioOutID > 1) {
            r.AudioOutID = resolveDevice(r.AudioOutID, saved);
            AUDIO_OUTPUTS[i].AudioOutID = r.AudioOutID;
        }
    }
}

OutputPlan planOutputs()
{
    OutputPlan plan;
    plan.main = ID_AUDIODEVICE;
    plan.mainFlags = (METROAUDIO_MODE == 1 || METROAUDIO_MODE == 2) ? audio::DeviceMono : 0;
    for (const TOutRouting &r : AudioRoutingObj->AudioROut)
        if (r.AudioOutID > 0 && r.AudioOutID != ID_AUDIODEVICE)
            plan.routed << std::pair{r.AudioOutID, r.PanMode != 0 ? audio::DeviceMono : 0u};
    return plan;
}

// Opens the main device, "No sound" and the routed outputs; any thread.
// Returns the devices asked for, for the fall-back notice.
QList<int> openOutputs(const OutputPlan &plan)
{
    QList<int> opened;
    audio::init(plan.main, kOutputRate, plan.mainFlags);
    audio::setDevice(plan.main);
    opened << plan.main;
    audio::init(0, kOutputRate, 0);
    // A device already open answers "already": both outputs share it.
    for (const auto &[device, flags] : plan.routed) {
        audio::init(device, kOutputRate, flags);
        opened << device;
    }
    audio::setConfig(audio::ConfigUpdatePeriod, 10);
    return opened;
}

// One notice however many devices fell back; the chosen devices' names kept.
void reportOpenedOutputs(const QList<int> &opened, const QJsonObject &saved)
{
    for (int d : opened) {
        if (audio::deviceFellBack(d)) {
            ShowWarning(LngText("LngAudioDeviceFallback",
                                "The chosen audio output is not available: playing on another output"));
            break;
        }
    }
    QList<int> chosen{ID_AUDIODEVICE};
    for (const TOutRouting &r : AudioRoutingObj->AudioROut)
        chosen << r.AudioOutID;
    saveDeviceNames(chosen, saved);
}

} // namespace

QString AudioDeviceNamesFile()
{
    if (DataFolder.isEmpty())
        return {};
    return DataFolder + QStringLiteral("/audiodevices.json");
}

TAudioRouting::TAudioRouting()
{
    for (TOutRouting &r : AudioROut)
        r = TOutRouting{0, 0};
}

TOutRouting TAudioRouting::GetRouting(int index) const
{
    if (index < 0 || index > 3)
        throw std::out_of_range("AudioRouting index out of range");
    return AudioROut[static_cast<size_t>(index)];
}

void TAudioRouting::SetRouting(int index, const TOutRouting &value)
{
    if (index < 0 || index > 3)
        throw std::out_of_range("AudioRouting index out of range");
    AudioROut[static_cast<size_t>(index)] = value;
}

void TAudioRouting::ApplyChannelRouting(AudioHandle stream, int channelOutValue) const
{
    if (stream == 0)
        return;
    if (channelOutValue == 0) {
        audio::channelSetDevice(stream, ID_AUDIODEVICE);
        return;
    }
    if (channelOutValue < 1 || channelOutValue > 4)
        return;
    const TOutRouting &r = AudioROut[static_cast<size_t>(channelOutValue - 1)];
    const int device = r.AudioOutID == 1 ? ID_AUDIODEVICE : r.AudioOutID;
    audio::channelSetDevice(stream, device);
    setPan(stream, panOf(r));
}

void TAudioRouting::ApplyMasterAudioRouting() const
{
    VONLIRA_ASSERT_UI_THREAD();
    const AudioHandle song = activeSong();
    setDevice(song, ID_AUDIODEVICE);
    setDevice(BackSongChannel, ID_AUDIODEVICE);
    const bool second = StageStreams().SecondTrackChannel != 0;

    if (METROAUDIO_MODE == 1 || METROAUDIO_MODE == 2) {
        const float songSide = METROAUDIO_MODE == 1 ? -1.0f : 1.0f;
        setPan(song, songSide);
        setPan(BackSongChannel, songSide);
        forExtraTracks([&](AudioHandle h) { setPan(h, songSide); });
        setPan(MetronomeChannel, -songSide);
        if (second && SECONDAUDIO_MODE == 0)
            setPan(StageStreams().SecondTrackChannel, songSide);
        else if (second && SECONDAUDIO_MODE == 1)
            setPan(StageStreams().SecondTrackChannel, -songSide);
    } else if (METROAUDIO_MODE >= 3 && METROAUDIO_MODE <= 6) {
        // The output's device number is taken as it stands here (1 is device 1).
        const TOutRouting &r = AudioROut[static_cast<size_t>(METROAUDIO_MODE - 3)];
        setDevice(MetronomeChannel, r.AudioOutID);
        setPan(MetronomeChannel, panOf(r));
        if (second && SECONDAUDIO_MODE == 1) {
            setDevice(StageStreams().SecondTrackChannel, r.AudioOutID);
            setPan(StageStreams().SecondTrackChannel, panOf(r));
        }
    }
    if (METROAUDIO_MODE == 0) {
        setDevice(MetronomeChannel, ID_AUDIODEVICE);
        setPan(MetronomeChannel, 0.0f);
    }
    if (second && SECONDAUDIO_MODE == 0) {
        setDevice(StageStreams().SecondTrackChannel, ID_AUDIODEVICE);
        if (METROAUDIO_MODE != 1 && METROAUDIO_MODE != 2)
            setPan(StageStreams().SecondTrackChannel, 0.0f);
    }
    if (second && SECONDAUDIO_MODE >= 2 && SECONDAUDIO_MODE <= 5) {
        const TOutRouting &r = AudioROut[static_cast<size_t>(SECONDAUDIO_MODE - 2)];
        setDevice(StageStreams().SecondTrackChannel, r.AudioOutID);
        setPan(StageStreams().SecondTrackChannel, panOf(r));
    }
}

void TAudioRouting::ApplySongAudioRouting(const std::array<qint32, 16> &channelOutput) const
{
    if (CurrentMedia.tipo != mftVMK)
        return;
    ApplyChannelRouting(activeSong(), channelOutput[0]);
    for (int k = 1; k < StageStreams().VmkTrackCount && k < 16; ++k)
        ApplyChannelRouting(StageStreams().VmkChannels[static_cast<size_t>(k - 1)],
                            channelOutput[static_cast<size_t>(k)]);
}

void CreateAudioRouting()
{
    VONLIRA_ASSERT_UI_THREAD();
    if (!AudioRoutingObj)
        AudioRoutingObj = new TAudioRouting;
}

void FreeAudioRouting()
{
    VONLIRA_ASSERT_UI_THREAD();
    // The program ends: an open under way is waited for, its report dropped.
    WaitForOutputsOpened();
    pendingOpen().reset();
    delete AudioRoutingObj;
    AudioRoutingObj = nullptr;
}

void InitBass(bool reinit)
{
    VONLIRA_ASSERT_UI_THREAD();
    CreateAudioRouting();
    // An open still under way ends first: one open of the devices at a time.
    FinishOpeningOutputs();
    if (reinit)
        audio::free();

    const QJsonObject saved = readDeviceNames();
    if (!reinit)
        resolveMovedDevices(saved);
    reportOpenedOutputs(openOutputs(planOutputs()), saved);
}

void StartOpeningOutputs(quint32 bufferMs)
{
    VONLIRA_ASSERT_UI_THREAD();
    CreateAudioRouting();
    FinishOpeningOutputs();
    auto pending = std::make_unique<PendingOpen>();
    pending->saved = readDeviceNames();
    // Moved devices are looked up in the list of outputs here, before the
    // worker opens any of them.
    resolveMovedDevices(pending->saved);
    // Set before the devices open, so they open once, with this buffer.
    pending->bufferMs = bufferMs;
    audio::setConfig(audio::ConfigBuffer, bufferMs);
    PendingOpen *p = pending.get();
    p->worker = std::thread([p, plan = planOutputs()] { p->opened = openOutputs(plan); });
    pendingOpen() = std::move(pending);
}

void WaitForOutputsOpened()
{
    VONLIRA_ASSERT_UI_THREAD();
    if (pendingOpen() && pendingOpen()->worker.joinable())
        pendingOpen()->worker.join();
}

void FinishOpeningOutputs()
{
    VONLIRA_ASSERT_UI_THREAD();
    WaitForOutputsOpened();
    if (const std::unique_ptr<PendingOpen> done = std::move(pendingOpen()))
        reportOpenedOutputs(done->opened, done->saved);
}

void SetOutputBuffer(quint32 ms)
{
    VONLIRA_ASSERT_UI_THREAD();
    // The open under way was given this buffer: nothing to wait for.
    if (pendingOpen() && pendingOpen()->bufferMs == ms)
        return;
    WaitForOutputsOpened();
    audio::setConfig(audio::ConfigBuffer, ms);
}

void ListAudioDevices(QStringList &list, int &deviceId)
{
    list.clear();
    audio::DeviceInfo info;
    for (int d = 0; d < 256 && audio::deviceInfo(d, info); ++d)
        list << info.name;
    deviceId = ID_AUDIODEVICE;
}

QStringList ListOutputDevices()
{
    // Each routed output by itself: "No sound" and the default output are
    // named without listing the sound system's outputs.
    QStringList out{QStringLiteral("(Default out)")};
    for (int i = 0; i < 4; ++i) {
        const TOutRouting &r = AUDIO_OUTPUTS[static_cast<size_t>(i)];
        audio::DeviceInfo info;
        const QString name =
            (r.AudioOutID < 0 || r.AudioOutID >= 256 || !audio::deviceInfo(r.AudioOutID, info))
                ? QStringLiteral("Unknown")
                : info.name;
        const QString side = r.PanMode == 1   ? QStringLiteral(" -> L")
                             : r.PanMode == 2 ? QStringLiteral(" -> R")
                                              : QString();
        out << QStringLiteral("Out%1: %2%3").arg(i + 1).arg(name, side);
    }
    return out;
}

int IsChannelActive(AudioHandle handle)
{
    return audio::channelIsActive(handle);
}
