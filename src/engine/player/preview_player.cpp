#include "engine/player/preview_player.h"

#include "audio/audio_api.h"
#include "audio/midi/midi_api.h"
#include "common/log.h"
#include "common/options.h"
#include "common/player_state.h"
#include "common/ui_thread.h"
#include "engine/player/transport.h"
#include "engine/routing/audio_routing.h"

#include <algorithm>
#include <cstdlib>

namespace {

double positionSeconds(AudioHandle h)
{
    const qint64 bytes = audio::channelGetPosition(h, audio::PosByte);
    if (bytes < 0)
        return 0.0;
    const double s = audio::channelBytes2Seconds(h, bytes);
    return s > 0 ? s : 0.0;
}

// The stream's length in seconds; below 0 when it is not known.
double lengthSeconds(AudioHandle h)
{
    const qint64 bytes = audio::channelGetLength(h, audio::PosByte);
    if (bytes < 0)
        return -1.0;
    return audio::channelBytes2Seconds(h, bytes);
}

// A seek target within the stream: at least 0, and (when the length is
// known) at most 0.1 s before its end.
double clampTarget(AudioHandle h, double seconds)
{
    const double length = lengthSeconds(h);
    if (length >= 0 && seconds >= length)
        seconds = length - 0.1;
    return std::max(seconds, 0.0);
}

void seekTo(AudioHandle h, double seconds, quint32 mode)
{
    const qint64 bytes = audio::channelSeconds2Bytes(h, clampTarget(h, seconds));
    if (bytes >= 0)
        audio::channelSetPosition(h, bytes, mode);
}

bool previewActive()
{
    return PreviewChannel != 0 && audio::channelIsActive(PreviewChannel) != audio::StateStopped;
}

quint32 midiFlags()
{
    return audio::StreamUnicode | audio::StreamAutoFree | (MIDI_FX ? audio::MidiDecayEnd : audio::MidiNoFx);
}

} // namespace

QString FormatCueTime(qint64 ms)
{
    ms = std::max<qint64>(ms, 0);
    return QStringLiteral("%1:%2:%3")
        .arg(ms / 60000, 2, 10, QLatin1Char('0'))
        .arg((ms / 1000) % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

void FreePreviewStream()
{
    VONLIRA_ASSERT_UI_THREAD();
    if (PreviewChannel) {
        audio::channelStop(PreviewChannel);
        audio::streamFree(PreviewChannel);
    }
    PreviewChannel = 0;
}

void OpenPreviewStream(qint32 startMs)
{
    VONLIRA_ASSERT_UI_THREAD();
    FreePreviewStream();
    const QString &file = NextMedia.filename;
    switch (NextMedia.tipo) {
    case mftMidi:
        PreviewChannel = audio::midiStreamCreateFile(file, midiFlags(), 0);
        break;
    case mftAudio:
    case mftVideo: {
        const AudioHandle decoded =
            audio::streamCreateFile(file, 0, 0, audio::StreamUnicode | audio::StreamDecode);
        if (decoded) {
            PreviewChannel = audio::tempoCreate(decoded, audio::TempoFreeSource);
            // Without its tempo stream nobody else would free the source.
            if (!PreviewChannel)
                audio::streamFree(decoded);
        }
        break;
    }
    default:
        break;
    }
    if (!PreviewChannel) {
        LogInt(QStringLiteral("pre-listening stream not opened"), audio::errorCode());
        return;
    }
    if (AudioRoutingObj)
        AudioRoutingObj->ApplyChannelRouting(PreviewChannel, CUE_OUT);
    // Heard in the key it will be sung in; 255 means no key of its own.
    if (NextMedia.OvTone != 0 && NextMedia.OvTone != 255)
        SetPreviewKey(NextMedia.OvTone);
    audio::channelPlay(PreviewChannel, false);
    if (startMs >= 1)
        seekTo(PreviewChannel, startMs / 1000.0, audio::PosByte | audio::PosScan);
}

int TogglePreviewPlayPause()
{
    VONLIRA_ASSERT_UI_THREAD();
    switch (PreviewChannel ? audio::channelIsActive(PreviewChannel) : audio::StateStopped) {
    case audio::StatePlaying:
        audio::channelPause(PreviewChannel);
        break;
    case audio::StatePaused:
        audio::channelPlay(PreviewChannel, false);
        break;
    case audio::StateStopped:
        OpenPreviewStream(0);
        break;
    default:
        break;
    }
    return PreviewChannel ? audio::channelIsActive(PreviewChannel) : audio::StateStopped;
}

void SetCueFromPreview(bool clear, QString &caption)
{
    VONLIRA_ASSERT_UI_THREAD();
    caption = QString::fromLatin1(kNoCueText);
    CueStartMs = 0;
    if (clear || !previewActive())
        return;
    const qint64 ms = static_cast<qint64>(positionSeconds(PreviewChannel) * 1000.0);
    CueStartMs = static_cast<qint32>(std::min<qint64>(ms, 2147483647));
    if (CueStartMs > 0)
        caption = FormatCueTime(CueStartMs);
}

void SeekPreview(qint32 deltaSeconds)
{
    VONLIRA_ASSERT_UI_THREAD();
    if (!previewActive())
        return;
    seekTo(PreviewChannel, deltaSeconds + positionSeconds(PreviewChannel), audio::PosByte);
}

void PlayPreviewFromCue()
{
    VONLIRA_ASSERT_UI_THREAD();
    if (!PreviewChannel || CueStartMs < 1)
        return;
    seekTo(PreviewChannel, CueStartMs / 1000.0, audio::PosByte);
    if (audio::channelIsActive(PreviewChannel) != audio::StatePlaying)
        audio::channelPlay(PreviewChannel, false);
}

void MoveCue(qint32 stepMs, QString &caption)
{
    VONLIRA_ASSERT_UI_THREAD();
    caption = QString::fromLatin1(kNoCueText);
    if (!PreviewChannel) {
        CueStartMs = 0;
        return;
    }
    if (stepMs == 0)
        return;
    const qint64 m = std::llabs(static_cast<qint64>(stepMs));
    const qint64 c = CueStartMs;
    qint64 v;
    if (stepMs > 0)
        v = (c / m + 1) * m;
    else
        v = c % m != 0 ? (c / m) * m : c - m;
    const double length = lengthSeconds(PreviewChannel);
    if (v < 0) {
        v = 0;
    } else if (length >= 0) {
        const qint64 lengthMs = static_cast<qint64>(length * 1000.0);
        v = std::min(v, lengthMs);
    }
    CueStartMs = static_cast<qint32>(std::min<qint64>(v, 2147483647));
    if (CueStartMs == 0)
        return;
    const qint64 bytes = audio::channelSeconds2Bytes(PreviewChannel, CueStartMs / 1000.0);
    if (bytes >= 0)
        audio::channelSetPosition(PreviewChannel, bytes, audio::PosByte);
    caption = FormatCueTime(CueStartMs);
}

QString PreviewTimeText()
{
    if (!previewActive())
        return FormatCueTime(0);
    return FormatCueTime(static_cast<qint64>(positionSeconds(PreviewChannel) * 1000.0));
}
