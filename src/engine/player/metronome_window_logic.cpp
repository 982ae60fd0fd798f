#include "engine/player/metronome_window_logic.h"

#include "audio/audio_api.h"
#include "common/log.h"
#include "common/notifier.h"
#include "common/player_state.h"
#include "common/texts.h"
#include "common/ui_thread.h"
#include "engine/player/player_core.h"
#include "engine/player/sync_callbacks.h"
#include "engine/player/transport.h"
#include "engine/routing/audio_routing.h"

namespace {

// The live metronome that posted steps reach; UI thread only.
TMetronomeLogic *g_metronome = nullptr;

void MetronomeLoopSync(AudioHandle, AudioHandle channel, quint32, void *)
{
    PostToPlayer([channel] {
        if (g_metronome)
            g_metronome->loopEnded(channel);
    });
}

} // namespace

quint32 MetronomeTempoParam(quint32 bpm)
{
    if (bpm == 0)
        bpm = kMetronomeStartBpm;
    return static_cast<quint32>(120.0 / bpm * 125000.0);
}

std::vector<audio::MidiEvent> MetronomeEvents(quint32 bpm)
{
    return {
        {audio::MidiEventTempo, MetronomeTempoParam(bpm), 0, 0, 0},
        {audio::MidiEventProgram, 0, 9, 0, 0},
        {audio::MidiEventNote, 0x7F21, 9, 0, 0}, // key 33, velocity 127
        {audio::MidiEventNote, 0x6400, 9, 100, 0},
        {audio::MidiEventEnd, 0, 0, kMetronomeLoopTicks, 0},
    };
}

TMetronomeLogic::TMetronomeLogic()
{
    g_metronome = this;
}

TMetronomeLogic::~TMetronomeLogic()
{
    if (g_metronome == this)
        g_metronome = nullptr;
}

void TMetronomeLogic::slower()
{
    if (bpm_ > kMetronomeMinBpm)
        bpm_ -= kMetronomeBpmStep;
    tempoChanged_ = true;
}

void TMetronomeLogic::faster()
{
    if (bpm_ < kMetronomeMaxBpm)
        bpm_ += kMetronomeBpmStep;
    tempoChanged_ = true;
}

bool TMetronomeLogic::ownsSlot() const
{
    return stream_ != 0 && ActiveSongStream() == stream_;
}

AudioHandle TMetronomeLogic::createStream(qint64 startTick)
{
    const AudioHandle h =
        audio::midiStreamCreateEvents(MetronomeEvents(bpm_), kMetronomeTicksPerQuarter, audio::StreamLoop, 0);
    if (!h)
        return 0;
    SetActiveSongStream(h);
    audio::channelSetSync(h, audio::SyncEnd, 0, &MetronomeLoopSync, nullptr);
    if (AudioRoutingObj)
        AudioRoutingObj->ApplyMasterAudioRouting();
    if (startTick > 0 && startTick < kMetronomeLoopTicks)
        audio::channelSetPosition(h, startTick, audio::PosMidiTick);
    audio::channelPlay(h, startTick <= 0);
    return h;
}

bool TMetronomeLogic::start()
{
    VONLIRA_ASSERT_UI_THREAD();
    const AudioHandle old = ActiveSongStream();
    if (old) {
        // Whatever plays in the slot stops with all of its parts.
        if (old != stream_ && audio::channelIsActive(old) != audio::StateStopped)
            StopSong();
        audio::streamFree(old);
        ForgetFadingOut(old);
        SetActiveSongStream(0);
    }
    // A metronome left in the other slot (a song took this one since) falls
    // silent; that slot frees it.
    if (stream_ && stream_ != old)
        audio::channelStop(stream_);
    stream_ = 0;
    // The stream is made for the tempo shown now.
    tempoChanged_ = false;
    stream_ = createStream(0);
    if (!stream_) {
        const int code = audio::errorCode();
        LogInt(QStringLiteral("Metronome stream error"), code);
        ShowInfoMessage(
            LngText("LngMetronomeNoStream", "The metronome cannot play (audio error %1).").arg(code));
        return false;
    }
    LogInt(QStringLiteral("Metronome started, bpm"), static_cast<qint32>(bpm_));
    return true;
}

void TMetronomeLogic::stop()
{
    VONLIRA_ASSERT_UI_THREAD();
    if (!stream_)
        return;
    audio::channelStop(stream_);
    if (ownsSlot()) {
        audio::streamFree(stream_);
        SetActiveSongStream(0);
    }
    // Elsewhere (a song took the slot), the stream's slot frees it later.
    stream_ = 0;
}

void TMetronomeLogic::loopEnded(AudioHandle ended)
{
    VONLIRA_ASSERT_UI_THREAD();
    if (ended == 0 || ended != stream_ || !ownsSlot() || !tempoChanged_)
        return;
    if (audio::channelIsActive(stream_) != audio::StatePlaying)
        return;
    tempoChanged_ = false;
    // This runs a moment after the wrap was heard: the new stream goes on
    // from the same place in the beat, so the click that sounded is not
    // played twice.
    const qint64 tick = audio::channelGetPosition(stream_, audio::PosMidiTick);
    audio::streamFree(stream_);
    SetActiveSongStream(0);
    stream_ = createStream(tick);
    if (!stream_)
        LogInt(QStringLiteral("Metronome stream error"), audio::errorCode());
}
