/*
 * Starts the MIDI song on the active song stream and keeps its channel state, tempo, key and
 * volume right after a seek. A start away from the beginning and a seek share one order: position
 * first, then channel state, then the tempo factor, then metronome alignment and lyric re-sync.
 * USE_VSE decides where the sound goes: into the stream for the built-in synthesiser, or to the
 * current MIDI output port. The metronome click reads its stream from an atomic, since it may run
 * outside the UI thread.
 */
#include "engine/player/midi_player.h"

#include "audio/audio_api.h"
#include "audio/midi/midi_api.h"
#include "common/log.h"
#include "common/options.h"
#include "engine/mixer/midi_mixer.h"
#include "engine/mixer/midi_out_port.h"
#include "engine/mixer/mix_options.h"
#include "engine/player/player_core.h"
#include "engine/player/player_view.h"
#include "engine/player/sync_callbacks.h"
#include "engine/player/transport.h"
#include "karaoke/lyric_model.h"

#include <cmath>

std::atomic<AudioHandle> MetronomeStreamForCallbacks{0};

namespace {

AudioHandle activeStream()
{
    return ActiveSongStream();
}

MidiOutPort *outPort()
{
    // Null under the built-in synthesiser even when a port is installed, so callers need test only
    // the result.
    return USE_VSE ? nullptr : CurrentMidiOutPort();
}

} // namespace

void MidiAfterSeek(qint64 pos, int mode, bool reapplyTempo, bool reSync)
{
    ApplyMidiStateAt(pos, mode);
    if (reapplyTempo)
        LogInt(QStringLiteral("TEMPO_MIDI_SEEK"), ApplyMidiTempoAfterSeek());
    AlignMetronome();
    if (reSync)
        ThreadKarReSync();
}

void SetMidiKey(AudioHandle stream, int semitones)
{
    // Notes still sounding on the port began at the old key. Controller 123 (all notes off) ends
    // them on all 16 channels before the shift, as their later note-offs may carry another key
    // number.
    if (MidiOutPort *port = outPort())
        for (int ch = 0; ch < 16; ++ch)
            port->shortMsg(static_cast<quint8>(0xB0 | ch), 123, 0);
    SendMidiKey(stream, semitones, stream == activeStream());
}

void MidiVolumeChanged()
{
    if (outPort())
        for (int ch = 0; ch < 16; ++ch)
            ApplyChannelVolumeOut(ch);
}

void SendMetronomeClick(bool accent, quint8 velocity)
{
    const quint8 key = accent ? 34 : 33;
    if (MixOptionsNow().useVse) {
        audio::midiStreamEvent(MetronomeStreamForCallbacks.load(), 0, audio::MidiEventNote,
                               MakeNoteParam(key, velocity));
    } else if (MidiOutPort *port = CurrentMidiOutPort()) {
        // 153 is 0x99, a note-on for channel 10, the drum channel.
        port->shortMsg(153, key, velocity);
    }
}

void ApplyTimeSignatureMark(int index)
{
    audio::MidiMark mark;
    // A negative index or a mark the stream does not have still reaches the parser, as an empty
    // text.
    if (index >= 0 &&
        audio::midiStreamGetMark(activeStream(), audio::MidiMarkTimeSig, static_cast<quint32>(index), mark))
        ParseTimeSignature(mark.text);
    else
        ParseTimeSignature(QString());
    CurrentPlayerView().refreshTransportLabels();
}

int TrackLevel(int track)
{
    return ChannelLevel[track];
}

qint32 ApplyMidiTempoAfterSeek()
{
    const AudioHandle stream = activeStream();
    const qint64 t = audio::midiStreamGetEvent(stream, 0, audio::MidiEventTempo);
    const double factor = TempoFactor > 0 ? TempoFactor : 1.0;
    // Without a readable tempo event the stream and CurrentTempoBpm stay as they are.
    if (t <= 0)
        return CurrentTempoBpm;
    // The event holds microseconds per quarter, so a faster factor divides it: 500,000 at factor
    // 1.25 gives 400,000, which is 60,000,000 / 400,000 = 150 BPM.
    const double scaled = static_cast<double>(t) / factor;
    audio::midiStreamEvent(stream, 0, audio::MidiEventTempo, static_cast<quint32>(std::nearbyint(scaled)));
    CurrentTempoBpm = static_cast<qint32>(std::nearbyint(60000000.0 / scaled));
    return CurrentTempoBpm;
}

void SendGsResetEvent(AudioHandle stream)
{
    if (USE_VSE)
        audio::midiStreamEvent(stream, 0, audio::MidiEventSystem, audio::MidiSystemGS);
}

bool MidiSystemEventFilter(AudioHandle stream, int, const audio::MidiEvent &event, bool, void *)
{
    if (event.event != audio::MidiEventSystem)
        return true;
    // With an output port this sends nothing, so the song's system event is dropped without a
    // replacement. True would let the event through.
    SendGsResetEvent(stream);
    return false;
}

void StartMidiPlayback()
{
    const AudioHandle stream = activeStream();
    SendGsResetEvent(stream);
    auto startAt = [&](qint32 ms) {
        const qint64 pos = audio::channelSeconds2Bytes(stream, ms / 1000.0);
        if (pos >= 0)
            audio::channelSetPosition(stream, pos, audio::PosByte);
        RebuildSungText(pos);
        ApplyMidiStateAt(pos, 0);
        ApplyMidiTempoAfterSeek();
    };
    // A cue wins over StartPoint, and both win over the fast start. The cue serves one start and
    // is cleared; StartPoint stays set.
    if (CueStartMs > 0) {
        startAt(CueStartMs);
        CueStartMs = 0;
    } else if (StartPoint > 0) {
        startAt(StartPoint);
    } else if (!FAST_START) {
        audio::channelSetPosition(stream, 0, audio::PosByte);
        if (USE_VSE) {
            Set_Global_MidiReverbAndCho(stream);
            if (VSE_DRUMFX_MODE == 0)
                DrumChannelFxOff(stream);
        }
    } else if (!StartPaused) {
        // The jump to the first note skips the programs and controllers before it, so the channel
        // state is applied for the position reached. With StartPaused the fast start does not move
        // the stream.
        const qint64 first = FirstNotePosition(stream);
        if (first > 0)
            audio::channelSetPosition(stream, first, audio::PosByte);
        const qint64 pos = audio::channelGetPosition(stream, audio::PosByte);
        LogInt(QStringLiteral("Fast start pos"), static_cast<qint32>(pos));
        RebuildSungText(pos);
        ApplyMidiStateAt(pos, 0);
        LogInt(QStringLiteral("TEMPO_MIDI_SEEK"), ApplyMidiTempoAfterSeek());
    }
    // Alignment and re-sync follow every branch, because they need the final start position.
    AlignMetronome();
    LogLine(QStringLiteral("METRONOME_ALIGN"));
    ThreadKarReSync();
    LogLine(QStringLiteral("ThreadKarReSync"));
    ApplyChannelLevels();
    LogLine(QStringLiteral("APPLY_MIDI_VOLUMES"));
    if (!StartPaused) {
        LogLine(QStringLiteral("BASS_ChannelPlay : BEFORE"));
        audio::channelPlay(stream, false);
        LogLine(QStringLiteral("BASS_ChannelPlay : AFTER"));
    }
    // Flag and mask are the same bit, so looping is switched on and the stream's other flags stay.
    if (LoopSong)
        audio::channelFlags(stream, audio::StreamLoop, audio::StreamLoop);
}
