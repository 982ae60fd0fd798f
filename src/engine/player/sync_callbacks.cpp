#include "engine/player/sync_callbacks.h"

#include "audio/audio_api.h"
#include "chords/chord_marks.h"
#include "common/log.h"
#include "common/options.h"
#include "common/ui_thread.h"
#include "engine/mixer/mix_options.h"
#include "engine/player/markers.h"
#include "engine/player/media_players.h"
#include "engine/player/midi_player.h"
#include "engine/player/player_core.h"
#include "engine/player/player_view.h"
#include "engine/player/playing_song.h"
#include "engine/player/transport.h"
#include "karaoke/lyric_model.h"

#include <QRegularExpression>
#include <QTimer>

#include <algorithm>

std::atomic<AudioHandle> MetronomeSyncHandle{0};

namespace {

ReSyncScheduler g_reSyncScheduler;
// Streams faded out by NextSongWithFade whose slide has not ended yet.
QList<AudioHandle> g_fadingOut;

// The metronome's tick sync: mix-time with the built-in synthesiser, so the
// click sounds in the same block as the beat. It repeats: each beat moves it
// to the next one (channelSetSyncParam), which neither allocates nor locks.
quint32 metronomeSyncFlags()
{
    quint32 flags = audio::SyncMidiTick;
    if (MixOptionsNow().useVse)
        flags |= audio::SyncMixtime;
    return flags;
}

// The rest of a marker jump, after the metronome moved the stream on the
// beat: handed over by the mix-time sync, run on the UI thread.
void markerJumpDone(AudioHandle, AudioHandle channel, quint32 ms, void *)
{
    PostToPlayer([channel, ms] {
        if (channel != ActiveSongStream())
            return;
        const qint64 bytes = audio::channelSeconds2Bytes(channel, ms / 1000.0);
        SongOnStage().resetProgress();
        MidiAfterSeek(bytes, 1, true, true);
        RebuildSungText(bytes);
        CurrentPlayerView().refreshTransportLabels();
    });
}

} // namespace

void SongEndSync(AudioHandle, AudioHandle channel, quint32, void *)
{
    PostToPlayer([channel] { HandleSongEnd(channel); });
}

void SlideEndSync(AudioHandle, AudioHandle channel, quint32 data, void *)
{
    PostToPlayer([channel, data] { HandleSlideEnd(channel, data); });
}

void HandleSongEnd(AudioHandle channel)
{
    VONLIRA_ASSERT_UI_THREAD();
    if (channel == 0 || channel != ActiveSongStream())
        return;
    if (CurrentMedia.tipo == mftVideo)
        return;
    if (LoopSong) {
        audio::channelPlay(channel, true);
        return;
    }
    SongEnded = true;
    // A package's other tracks may run longer than its main track: the song
    // ends with the main track, so they must not sound on alone.
    if (CurrentMedia.tipo == mftVMK)
        StopPackageTracks();
    ResetInterface(NextIsStop || WAIT_ALWAYS);
    if (EmbeddedMode)
        CurrentPlayerView().notifyHostSongFinished();
    if (NextIsStop || CurrentPlayerView().songSettingsOpen() || FadeStopActive || WAIT_ALWAYS)
        return;
    CurrentMedia = NextMedia;
    EndOfSongPending = true;
    LogLine(QStringLiteral("End Sync"));
}

void MarkFadingOut(AudioHandle stream)
{
    VONLIRA_ASSERT_UI_THREAD();
    if (stream && !g_fadingOut.contains(stream))
        g_fadingOut.append(stream);
}

void ForgetFadingOut(AudioHandle stream)
{
    VONLIRA_ASSERT_UI_THREAD();
    g_fadingOut.removeAll(stream);
}

void HandleSlideEnd(AudioHandle channel, quint32 attrib)
{
    VONLIRA_ASSERT_UI_THREAD();
    // Only the end of a fade-out matters; a fade-in or another slide of the
    // song stream changes nothing.
    if (attrib != audio::AttribVolume || !g_fadingOut.contains(channel))
        return;
    HandleFadeOutEnd(channel);
}

void HandleFadeOutEnd(AudioHandle channel)
{
    VONLIRA_ASSERT_UI_THREAD();
    g_fadingOut.removeAll(channel);
    FadeStopActive = false;
    const bool active = channel == ActiveSongStream();
    if (StopAfterFade) {
        audio::channelStop(channel);
        if (active) {
            audio::channelStop(StageStreams().SecondTrackChannel);
            SongEnded = true;
            ResetInterface(false);
            LogLine(QStringLiteral("End Sync Slide mode STOP"));
            if (CurrentMedia.tipo == mftVideo)
                if (VideoSongPlayer *video = CurrentVideoSongPlayer()) {
                    video->stop();
                    video->setPlaying(false);
                }
        }
        if (BackSongsEnabled)
            BackSongsRestartPending = true;
    } else if (PLAYNEXT_MODE == 1 && active) {
        audio::channelStop(channel);
        audio::channelStop(StageStreams().SecondTrackChannel);
        CurrentMedia = NextMedia;
        if (CurrentMedia.tipo == mftVideo)
            if (VideoSongPlayer *video = CurrentVideoSongPlayer())
                video->setPlaying(false);
        EndOfSongPending = true;
        LogLine(QStringLiteral("End Sync Slide mode fadeOut"));
    }
    if (!active) {
        // The old song of a cross-fade: silent now, so it goes (also when it loops).
        audio::channelStop(channel);
        audio::streamFree(channel);
        for (AudioHandle &slot : StageStreams().SongChannels)
            if (slot == channel)
                slot = 0;
    }
}

quint32 NextBeatTick(quint32 tick, quint32 ticksPerBeat)
{
    const quint32 t = std::max<quint32>(ticksPerBeat, 1);
    if (tick == 0)
        return 0;
    return ((tick - 1) / t + 1) * t;
}

void AlignMetronome()
{
    VONLIRA_ASSERT_UI_THREAD();
    MetronomeNextTick = 0;
    MetronomeBar = 0;
    MetronomeBeat = 1;
    const AudioHandle stream = ActiveSongStream();
    const AudioHandle old = MetronomeSyncHandle.exchange(0);
    if (old)
        audio::channelRemoveSync(stream, old);
    if (SongSyncHandles[6]) {
        audio::channelRemoveSync(stream, SongSyncHandles[6]);
        SongSyncHandles[6] = 0;
    }
    const qint64 tick = audio::channelGetPosition(stream, audio::PosMidiTick);
    if (tick < 0)
        return;
    const quint32 next =
        NextBeatTick(static_cast<quint32>(tick), static_cast<quint32>(std::max(1, TicksPerBeat.load())));
    MetronomeNextTick = static_cast<qint32>(next);
    PublishMixOptions();
    const AudioHandle sync =
        audio::channelSetSync(stream, metronomeSyncFlags(), next, &MetronomeTickSync, nullptr);
    MetronomeSyncHandle = sync;
    SongSyncHandles[6] = sync;
}

void MetronomeTickSync(AudioHandle sync, AudioHandle channel, quint32, void *)
{
    if (channel == 0 || channel != ActiveStreamForCallbacks.load())
        return;
    const quint32 t = static_cast<quint32>(std::max(1, TicksPerBeat.load()));
    const quint32 b = static_cast<quint32>(std::max(1, BeatsPerBar.load()));
    const quint32 d = static_cast<quint32>(MetronomeNextTick.load());
    const quint32 r = (d % (t * b)) / t;
    const qint32 beat = r < b ? static_cast<qint32>(r + 1) : 1;
    MetronomeBar = static_cast<qint32>(d / (t * b));
    MetronomeBeat = beat;
    const quint32 next = d + t;
    MetronomeNextTick = static_cast<qint32>(next);
    audio::channelSetSyncParam(sync, next);

    if (beat == 1 && PendingMarkerJump.load() > 0) {
        const quint32 ms = PendingMarkerJumpMs.load();
        PendingMarkerJump = 0;
        // The stream moves here, on the beat; the rest follows on the UI thread.
        const qint64 bytes = audio::channelSeconds2Bytes(channel, ms / 1000.0);
        if (bytes >= 0)
            audio::channelSetPosition(channel, bytes, audio::PosByte | audio::PosScan);
        audio::deferToSyncThread(&markerJumpDone, channel, ms, nullptr);
        return;
    }
    if (MetronomeOn) {
        const quint32 volume = std::min<quint32>(MixOptionsNow().mainVolume, 100);
        SendMetronomeClick(beat == 1, static_cast<quint8>(volume * 127 / 100));
    }
}

void ParseTimeSignature(const QString &mark)
{
    static const QRegularExpression re(QStringLiteral("^(\\d+)/(\\d{1,2})"));
    const QString first = mark.section(QLatin1Char(' '), 0, 0);
    const QRegularExpressionMatch m = re.match(first);
    bool ok = m.hasMatch();
    const int beats = ok ? m.captured(1).toInt(&ok) : 0;
    const int unit = ok ? m.captured(2).toInt() : 0;
    if (!ok || beats <= 0 || unit <= 0) {
        TimeSignatureText = QStringLiteral("N/D");
        BeatsPerBar = 4;
        BeatUnit = 4;
        return;
    }
    TimeSignatureText = first;
    BeatsPerBar = beats;
    BeatUnit = unit;
}

void TimeSignatureSync(AudioHandle, AudioHandle channel, quint32 data, void *)
{
    if (channel == 0 || channel != ActiveStreamForCallbacks.load())
        return;
    // The mark's text is read on the UI thread, which owns the strings.
    PostToPlayer([channel, data] {
        if (channel == ActiveSongStream())
            ApplyTimeSignatureMark(static_cast<int>(data));
    });
}

void RebuildSungText(qint64 position)
{
    (void)position;
    // The tick finds the line again from the position.
    SongOnStage().resetCursor();
    TempoGapSec = 0;
}

void SetReSyncScheduler(ReSyncScheduler scheduler)
{
    g_reSyncScheduler = std::move(scheduler);
}

void ThreadKarReSync()
{
    VONLIRA_ASSERT_UI_THREAD();
    auto step = [] { RebuildSungText(audio::channelGetPosition(ActiveSongStream(), audio::PosByte)); };
    if (g_reSyncScheduler) {
        g_reSyncScheduler(1000, step);
        return;
    }
    InitPlayerEvents();
    QTimer::singleShot(1000, step);
}
