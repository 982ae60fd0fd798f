// The MIDI branch of the song start (MID and KAR files): the song built for
// it goes on stage with its metronome, its syncs and the MIDI output port.

#include "audio/audio_api.h"
#include "audio/midi/midi_api.h"
#include "common/log.h"
#include "common/options.h"
#include "engine/mixer/midi_mixer.h"
#include "engine/mixer/midi_out_port.h"
#include "engine/mixer/midi_out_translate.h"
#include "engine/player/markers.h"
#include "engine/player/midi_player.h"
#include "engine/player/player_core.h"
#include "engine/player/player_view.h"
#include "engine/player/playing_song.h"
#include "engine/player/song_start.h"
#include "engine/player/song_start_internal.h"
#include "engine/player/sync_callbacks.h"
#include "engine/player/transport.h"
#include "engine/routing/audio_routing.h"
#include "karaoke/lyric_model.h"
#include "karaoke/midi_lyric_builder.h"
#include "library/songlist_view.h"
#include "midifile/midi_file.h"
#include "midifile/midi_marks.h"

#include <cmath>
#include <memory>

namespace {

// The file model of the song that plays: read once per start by its build,
// whose stream and lyrics were made from it; the markers read it here. A
// model of its own, apart from the editor's SongMidiFile; never changed
// once read.
std::shared_ptr<const TMidiFile2> &playerMidiFile()
{
    static std::shared_ptr<const TMidiFile2> file;
    return file;
}

} // namespace

quint32 PlayerMidiStreamFlags()
{
    if (!USE_VSE)
        return audio::StreamUnicode | audio::MidiSilent;
    return audio::StreamUnicode | audio::StreamAutoFree | (MIDI_FX ? audio::MidiDecayEnd : audio::MidiNoFx);
}

void StartMidiBranch(SongStartContext &ctx)
{
    PlayerView &view = CurrentPlayerView();
    CurrentMedia.tipo = mftMidi;
    if (!ctx.restart) {
        KeyShift = 0;
        SavedKeyShift = 0;
        StartPoint = 0;
        ResetMixerChannels();
    }
    if (!USE_VSE)
        if (MidiOutPort *port = CurrentMidiOutPort()) {
            port->allNotesOffAndClear();
            // The device starts from its defaults, and is given time to reset.
            port->sendSysEx(MidiOutSysExBytes(MidiOutSysEx::GsReset));
            port->pause(25);
            for (int ch = 0; ch < 16; ++ch)
                port->shortMsg(static_cast<quint8>(0xB0 | ch), 121, 0);
        }
    SongBuild &song = *ctx.build;
    playerMidiFile() = song.midiFile ? song.midiFile : std::make_shared<const TMidiFile2>();
    const AudioHandle stream = song.takeStream();
    if (!stream)
        ctx.streamError = song.verdict.errorCode;
    SetActiveSongStream(stream);
    if (!USE_VSE && stream)
        if (MidiOutPort *port = CurrentMidiOutPort())
            port->attach(stream); // the silent stream's events go to the port

    MetronomeChannel = audio::midiStreamCreate(1, 0, 1);
    MetronomeStreamForCallbacks = MetronomeChannel;
    audio::midiStreamEvent(MetronomeChannel, 0, audio::MidiEventDrums, 1);
    audio::channelPlay(MetronomeChannel, false);
    if (AudioRoutingObj)
        AudioRoutingObj->ApplyMasterAudioRouting();

    const TMidiFile2 &file = *playerMidiFile();
    CurrentMedia.KarType = song.karType;
    if (song.haveChords)
        CurrentMedia.HaveChords = true;
    if (stream) {
        TheSongMidiSyncs().removeSongSyncs(stream);
        TheSongMidiSyncs().installSongSyncs(stream);
    }
    SongOnStage().showLyrics(song.lyrics);

    MarkerCount = LoadMidiMarkers(file);
    const quint32 tempo = stream ? song.firstMidiTempo : 500000;
    CurrentTempoBpm = static_cast<qint32>(std::nearbyint(60000000.0 / (tempo > 0 ? tempo : 500000)));
    OriginalTempoBpm = CurrentTempoBpm;
    audio::MidiMark first;
    if (stream && audio::midiStreamGetMark(stream, audio::MidiMarkTimeSig, 0, first))
        ParseTimeSignature(first.text);
    else
        ParseTimeSignature(QString());
    float ppqn = 0;
    audio::channelGetAttribute(stream, audio::AttribMidiPpqn, ppqn);
    const int unit = std::max(1, BeatUnit.load());
    const int ticks = static_cast<int>(ppqn * 4 / unit);
    TicksPerBeat = ticks > 0 ? ticks : 120;
    LogInt(QStringLiteral("Midi metronome ticks"), TicksPerBeat);
    if (TR4_OFF || ListMelodyOff.get(CurrentSongList))
        ChannelLevel.set(TR4_NUMT, 0);
    if (!StartPaused && stream)
        view.setPlayButtonPlaying(true);
}

void StartMidiStream(bool fadeIn)
{
    const AudioHandle stream = ActiveSongStream();
    if (fadeIn) {
        FadeInSongStream(stream);
        LogLine(QStringLiteral("Set fade attribute midi"));
    }
    audio::midiStreamSetFilter(stream, true, &MidiSystemEventFilter, nullptr);
    StartMidiPlayback();
}

void ResetMultitrackMixer()
{
    ResetVmkTrackMixer();
}
