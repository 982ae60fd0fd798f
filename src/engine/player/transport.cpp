/*
 * Carries out the player's controls on the song on stage: start, pause, stop, seek, key, volume,
 * speed and the change to another song. Each control looks at the kind in CurrentMedia and passes
 * the change to whatever makes the sound: the active song stream, with a package's extra tracks or
 * an MP3's second track beside it, or the video and online players. Seeks also reset the lyric
 * progress, and MIDI songs go on to MidiAfterSeek. A change of song goes through
 * ReplacePlayingSong, which gets the actual switch as a callback. When the old song fades out,
 * HandleFadeOutEnd finishes the change once the volume slide is over.
 */
#include "engine/player/transport.h"

#include "audio/audio_api.h"
#include "chords/chord_marks.h"
#include "common/log.h"
#include "common/options.h"
#include "engine/cdg/cdg_graphics.h"
#include "engine/mixer/midi_mixer.h"
#include "engine/mixer/midi_out_port.h"
#include "engine/mixer/midi_out_translate.h"
#include "engine/player/media_players.h"
#include "engine/player/midi_player.h"
#include "engine/player/player_core.h"
#include "engine/player/player_view.h"
#include "engine/player/playing_song.h"
#include "engine/player/song_replace.h"
#include "engine/player/song_start.h"
#include "engine/player/sync_callbacks.h"
#include "karaoke/lyric_model.h"
#include "library/songlist_view.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Kinds whose seek, key and volume go to the online player instead of the song stream.
bool isOnlineVideo(TMediaFileType t)
{
    return t == mftYTB || t == mftYTBS || t == mftYTBC;
}

qint64 secondsToBytes(AudioHandle h, double seconds)
{
    // A time before the start counts as 0; a NaN does too, because std::max keeps its first
    // argument when the comparison fails.
    return audio::channelSeconds2Bytes(h, std::max(0.0, seconds));
}

// The time is converted with the handle's own format, so tracks with different sample formats
// still land on the same second. A negative byte count means the conversion failed, and the stream
// then stays where it is.
void setSeconds(AudioHandle h, double seconds, quint32 mode)
{
    const qint64 bytes = secondsToBytes(h, seconds);
    if (bytes >= 0)
        audio::channelSetPosition(h, bytes, mode);
}

// A failed query reads as 0.0, so a caller cannot tell it from a song at its very start.
double positionSeconds(AudioHandle h)
{
    const qint64 pos = audio::channelGetPosition(h, audio::PosByte);
    if (pos < 0)
        return 0.0;
    const double s = audio::channelBytes2Seconds(h, pos);
    return s < 0 ? 0.0 : s;
}

// The extra tracks of the multitrack song (none when it has one track).
template <typename F> void forEachExtraTrack(F fn)
{
    // VmkTrackCount includes the main track, which is not in VmkChannels. A count of 4 calls fn
    // with tracks 1, 2 and 3 on VmkChannels[0] to [2]; a count of 0 would give -1 and is clamped
    // to no calls. The track number passed on is the index for VmkNotTransposed and TrackLevel,
    // where 0 is the main track.
    const int extras =
        std::clamp(StageStreams().VmkTrackCount - 1, 0, static_cast<int>(StageStreams().VmkChannels.size()));
    for (int k = 0; k < extras; ++k)
        fn(k + 1, StageStreams().VmkChannels[static_cast<size_t>(k)]);
}

// Moves the song to `seconds`: every track of a multitrack song, the second
// track with the main stream, else the main stream alone.
void moveSongTo(double seconds, bool scanAlways)
{
    const AudioHandle main = ActiveSongStream();
    // Songs with several tracks scan whatever scanAlways says; the parameter only matters for a
    // lone stream.
    if (CurrentMedia.tipo == mftVMK) {
        setSeconds(main, seconds, audio::PosByte | audio::PosScan);
        forEachExtraTrack(
            [&](int, AudioHandle h) { setSeconds(h, seconds, audio::PosByte | audio::PosScan); });
    } else if (Mp3PlusLoaded) {
        setSeconds(main, seconds, audio::PosByte | audio::PosScan);
        setSeconds(StageStreams().SecondTrackChannel, seconds, audio::PosByte | audio::PosScan);
    } else {
        setSeconds(main, seconds, scanAlways ? audio::PosByte | audio::PosScan : audio::PosByte);
    }
}

void resetCursorsAndCdg(bool rewindCdg)
{
    SongOnStage().resetProgress();
    // CDG pictures build up packet by packet, so after a jump the screen must be cleared and the
    // packets read again from the first one.
    if (rewindCdg && CurrentMedia.KarType == ktCDG) {
        CdgReset();
        CdgRewind();
    }
}

float pitchFine()
{
    // FINE_PITCH is in hundredths of a semitone: 25 adds 0.25 to the key.
    return static_cast<float>(FINE_PITCH) / 100.0f;
}

} // namespace

double ActivePositionSeconds()
{
    return positionSeconds(ActiveSongStream());
}

void StartAudioPlayback()
{
    const AudioHandle main = ActiveSongStream();
    // AudioStartOffset is already in bytes, while the other two start points are milliseconds. A
    // cue start wins over StartPoint and is cleared here, so it serves one start only; StartPoint
    // keeps its value.
    qint64 pos = AudioStartOffset;
    if (CueStartMs > 0) {
        pos = secondsToBytes(main, CueStartMs / 1000.0);
        CueStartMs = 0;
    } else if (StartPoint > 0) {
        pos = secondsToBytes(main, StartPoint / 1000.0);
    }
    // A failed conversion gives a negative position, which would make the seek fail; the song
    // starts at its beginning instead.
    pos = std::max<qint64>(pos, 0);
    if (Mp3PlusLoaded) {
        audio::channelSetPosition(main, pos, audio::PosByte | audio::PosScan);
        // The main stream's byte position means nothing in the second track's format, so it goes
        // through seconds.
        setSeconds(StageStreams().SecondTrackChannel, audio::channelBytes2Seconds(main, pos),
                   audio::PosByte | audio::PosScan);
    } else {
        audio::channelSetPosition(main, pos, audio::PosByte);
    }
    if (!StartPaused) {
        audio::channelPlay(main, false);
        if (Mp3PlusLoaded)
            audio::channelPlay(StageStreams().SecondTrackChannel, false);
    }
    if (LoopSong) {
        audio::channelFlags(main, audio::StreamLoop, audio::StreamLoop);
        if (Mp3PlusLoaded)
            audio::channelFlags(StageStreams().SecondTrackChannel, audio::StreamLoop, audio::StreamLoop);
    }
}

void FadeInSongStream(AudioHandle stream)
{
    // The stream is silenced first so that the slide climbs from 0 to the normal level. With
    // MAIN_VOLUME 80 and SongVolume 50 the target is 0.4. Call this before playback starts, as
    // StartMidiStream does, or the first moment sounds at full level.
    audio::channelSetAttribute(stream, audio::AttribVolume, 0.0f);
    audio::channelSlideAttribute(stream, audio::AttribVolume,
                                 static_cast<float>(MAIN_VOLUME / 100.0 * SongVolume / 100.0),
                                 static_cast<quint32>(FadeInTime(PLAYNEXT_MODE)));
}

void StartVmkPlayback()
{
    const AudioHandle main = ActiveSongStream();
    const double seconds = StartPoint > 0 ? StartPoint / 1000.0 : 0.0;
    // All tracks are put in place before the first one plays, so the time the seeks take does not
    // set the tracks apart.
    setSeconds(main, seconds, audio::PosByte | audio::PosScan);
    forEachExtraTrack([&](int, AudioHandle h) { setSeconds(h, seconds, audio::PosByte | audio::PosScan); });
    if (!StartPaused) {
        audio::channelPlay(main, false);
        forEachExtraTrack([](int, AudioHandle h) { audio::channelPlay(h, false); });
    }
    if (LoopSong) {
        audio::channelFlags(main, audio::StreamLoop, audio::StreamLoop);
        forEachExtraTrack(
            [](int, AudioHandle h) { audio::channelFlags(h, audio::StreamLoop, audio::StreamLoop); });
    }
}

int TogglePlayPause()
{
    const AudioHandle main = ActiveSongStream();
    switch (audio::channelIsActive(main)) {
    case audio::StateStopped:
        // A stopped stream is not simply played again: the current file goes through a whole song
        // start.
        START_SONG(0, CurrentMedia.filename, true, false);
        break;
    case audio::StatePlaying:
        audio::channelPause(main);
        if (!USE_VSE && CurrentMedia.tipo == mftMidi)
            if (MidiOutPort *port = CurrentMidiOutPort())
                port->detach(main, true); // silent while paused, follows again on resume
        if (Mp3PlusLoaded)
            audio::channelPause(StageStreams().SecondTrackChannel);
        forEachExtraTrack([](int, AudioHandle h) { audio::channelPause(h); });
        break;
    case audio::StatePaused:
        audio::channelPlay(main, false);
        if (Mp3PlusLoaded)
            audio::channelPlay(StageStreams().SecondTrackChannel, false);
        forEachExtraTrack([](int, AudioHandle h) { audio::channelPlay(h, false); });
        break;
    default:
        break;
    }
    // The stream is asked for again because a song start may have put another one on stage; `main`
    // could be the old handle.
    return audio::channelIsActive(ActiveSongStream());
}

void StopSong()
{
    LogLine(QStringLiteral("procedure stop"));
    // A stopped song shows no melody progress.
    SongOnStage().editLyrics().SyllableTimes.clear();
    SongOnStage().resetProgress();
    audio::channelStop(ActiveSongStream());
    // StartMidiBranch attaches the port only while USE_VSE is off, so it is let go under the same
    // condition.
    if (!USE_VSE)
        if (MidiOutPort *port = CurrentMidiOutPort())
            port->detach(ActiveSongStream(), false);
    audio::channelStop(StageStreams().SecondTrackChannel);
    audio::channelStop(PreviewChannel);
    StopPackageTracks();
    if (OnlineVideoPlayer *online = CurrentOnlineVideoPlayer())
        online->stop();
    // The video and PDF steps depend on CurrentMedia, so callers must stop the song before they
    // overwrite it with the next one, as startSelectedSongNow does.
    if (CurrentMedia.tipo == mftVideo)
        if (VideoSongPlayer *video = CurrentVideoSongPlayer())
            video->stop();
    if (CurrentMedia.tipo == mftPdf)
        CurrentPlayerView().closePdf();
    LogLine(QStringLiteral("procedure stop done"));
}

// The tracks are stopped but not freed, and their handles stay in VmkChannels; closing them is the
// job of ReleasePackageTracks.
void StopPackageTracks()
{
    forEachExtraTrack([](int, AudioHandle h) {
        if (h)
            audio::channelStop(h);
    });
}

void SeekRelative(double seconds)
{
    const TMediaFileType tipo = CurrentMedia.tipo;
    if (isOnlineVideo(tipo)) {
        if (OnlineVideoPlayer *online = CurrentOnlineVideoPlayer())
            online->seekBy(seconds);
        return;
    }
    if (!PlaysSoundOnSongStream(tipo))
        return;
    // The graphics are left alone here, because only a backward skip needs them rewound; that
    // follows below once the target is known.
    resetCursorsAndCdg(false);
    // The position is read, moved and read back at normal speed, and the song's own tempo is
    // restored afterwards. The factor must be saved first, since SetPlaybackSpeed overwrites
    // TempoFactor for audio songs and packages.
    const double tempo = TempoFactor;
    SetPlaybackSpeed(1.0);
    double target = ActivePositionSeconds() + seconds;
    // Written as a negated test so that NaN also becomes 0. A skip of -10 at second 4 gives -6 and
    // lands on 0.
    if (!(target >= 0))
        target = 0;
    if (seconds < 0 && CurrentMedia.KarType == ktCDG) {
        CdgReset();
        CdgRewind();
    }
    moveSongTo(target, false);
    const qint64 pos = audio::channelGetPosition(ActiveSongStream(), audio::PosByte);
    SetPlaybackSpeed(tempo);
    // The sound of a video song is on the song stream, moved above; the picture follows here. The
    // video player counts 10,000,000 units per second, so 2.5 s is 25,000,000.
    if (tipo == mftVideo)
        if (VideoSongPlayer *video = CurrentVideoSongPlayer())
            video->seekTo(static_cast<qint64>(target * 10000000.0));
    RebuildSungText(pos);
    if (tipo == mftMidi)
        MidiAfterSeek(pos, 1, false, false);
}

namespace {

// Handles MIDI, audio and packages; video kinds are taken by seekVideoKinds before this is
// reached. `mode` and `reSync` matter to MIDI songs only, which hand them to MidiAfterSeek.
void seekSongTo(double target, int mode, bool reSync)
{
    const TMediaFileType tipo = CurrentMedia.tipo;
    resetCursorsAndCdg(true);
    if (tipo == mftMidi || tipo == mftAudio) {
        if (Mp3PlusLoaded) {
            setSeconds(ActiveSongStream(), target, audio::PosByte | audio::PosScan);
            setSeconds(StageStreams().SecondTrackChannel, target, audio::PosByte | audio::PosScan);
        } else {
            setSeconds(ActiveSongStream(), target, audio::PosByte | audio::PosScan);
        }
        // The position is read back from the stream instead of computed from the target, so the
        // later steps work from where the stream really is.
        const qint64 pos = audio::channelGetPosition(ActiveSongStream(), audio::PosByte);
        RebuildSungText(pos);
        if (tipo == mftMidi)
            MidiAfterSeek(pos, mode, true, reSync);
    } else if (tipo == mftVMK) {
        moveSongTo(target, true);
        RebuildSungText(audio::channelGetPosition(ActiveSongStream(), audio::PosByte));
    }
}

// Video and online-video songs seek in their own players; true when the
// current song is one of them (the seek is then done).
bool seekVideoKinds(double targetSec, const std::function<void(OnlineVideoPlayer &)> &seekOnline)
{
    const TMediaFileType tipo = CurrentMedia.tipo;
    // True is returned even when no player exists, so the caller does not go on to move the song
    // stream. The online seek is a callback because one caller seeks by percent and the other by
    // whole seconds.
    if (tipo != mftVideo && !isOnlineVideo(tipo))
        return false;
    resetCursorsAndCdg(true);
    if (tipo == mftVideo) {
        if (VideoSongPlayer *video = CurrentVideoSongPlayer())
            video->seekTo(static_cast<qint64>(targetSec * 10000000.0));
    } else if (OnlineVideoPlayer *online = CurrentOnlineVideoPlayer()) {
        seekOnline(*online);
    }
    return true;
}

} // namespace

void SeekPercent(int mode, float percent)
{
    // With SongSeconds at 240, 25 percent is second 60. The online player gets the percentage
    // itself and so does not depend on SongSeconds.
    const double target = percent * static_cast<double>(SongSeconds) / 100.0;
    if (seekVideoKinds(target, [percent](OnlineVideoPlayer &online) { online.seekToPercent(percent); }))
        return;
    seekSongTo(target, mode, false);
}

void SeekPercentFromVideo(float percent)
{
    SeekPercent(0, percent);
}

void SeekToMs(qint64 ms, int mode)
{
    const double target = std::max<qint64>(ms, 0) / 1000.0;
    // The online player gets whole seconds: 2700 ms becomes 2 there, while the other kinds seek to
    // 2.7.
    if (seekVideoKinds(target, [ms](OnlineVideoPlayer &online) { online.seekToSeconds(ms / 1000); }))
        return;
    seekSongTo(target, mode, true);
}

// Applies the key to the sound only; KeyShift is not written here. Stream pitch includes the fine
// tuning, so 3 semitones with FINE_PITCH 25 give 3.25, while MIDI songs and the online player get
// the whole semitones.
void SetSongKey(int semitones)
{
    semitones = std::clamp(semitones, -12, 12);
    const float pitch = static_cast<float>(semitones) + pitchFine();
    const AudioHandle main = ActiveSongStream();
    switch (CurrentMedia.tipo) {
    case mftMidi:
        PublishMidiOutKeyShift(semitones); // read by the port's translation
        SetMidiKey(main, semitones);
        break;
    case mftAudio:
    case mftVideo:
        audio::channelSetAttribute(main, audio::AttribTempoPitch, pitch);
        break;
    case mftVMK:
        // Tracks marked in VmkNotTransposed keep their pitch; index 0 is the main track, the
        // extras follow from 1.
        if (!StageStreams().VmkNotTransposed[0])
            audio::channelSetAttribute(main, audio::AttribTempoPitch, pitch);
        forEachExtraTrack([&](int track, AudioHandle h) {
            if (!StageStreams().VmkNotTransposed[static_cast<size_t>(track)])
                audio::channelSetAttribute(h, audio::AttribTempoPitch, pitch);
        });
        break;
    case mftYTB:
    case mftYTBS:
    case mftYTBC:
        if (OnlineVideoPlayer *online = CurrentOnlineVideoPlayer())
            online->setKey(semitones);
        break;
    default:
        break;
    }
    // The second track is a flag beside the song's kind, not a kind of its own, so it is handled
    // outside the switch.
    if (Mp3PlusLoaded)
        audio::channelSetAttribute(StageStreams().SecondTrackChannel, audio::AttribTempoPitch, pitch);
}

void SetPreviewKey(int semitones)
{
    semitones = std::clamp(semitones, -12, 12);
    // The kind comes from NextMedia, not from the song on stage. Packages and online videos have
    // no case here and stay unchanged.
    switch (NextMedia.tipo) {
    case mftMidi:
        SetMidiKey(PreviewChannel, semitones);
        break;
    case mftAudio:
    case mftVideo:
        audio::channelSetAttribute(PreviewChannel, audio::AttribTempoPitch,
                                   static_cast<float>(semitones) + pitchFine());
        break;
    default:
        break;
    }
}

void SetSongVolume(float percent)
{
    // NaN or infinity would reach the streams and the integer conversions below, whose result is
    // then undefined.
    if (!std::isfinite(percent))
        return;
    const double v = percent / 100.0;
    const double master = MAIN_VOLUME / 100.0;
    const TMediaFileType tipo = CurrentMedia.tipo;
    // The online player takes a 0 to 100 scale, the streams a factor: MAIN_VOLUME 80 and 50
    // percent give 40 there and 0.4 on a stream. A package track is scaled by its own level as
    // well, so level 50 makes that 0.2.
    if (isOnlineVideo(tipo)) {
        if (OnlineVideoPlayer *online = CurrentOnlineVideoPlayer())
            online->setVolume(static_cast<int>(MAIN_VOLUME * v));
    } else if (tipo == mftVMK) {
        audio::channelSetAttribute(ActiveSongStream(), audio::AttribVolume,
                                   static_cast<float>(v * master * TrackLevel(0) / 100.0));
        forEachExtraTrack([&](int track, AudioHandle h) {
            audio::channelSetAttribute(h, audio::AttribVolume,
                                       static_cast<float>(v * master * TrackLevel(track) / 100.0));
        });
    } else {
        audio::channelSetAttribute(ActiveSongStream(), audio::AttribVolume, static_cast<float>(v * master));
    }
    // The second track follows the master volume and its own SecondTrackVolume, not `percent`.
    if (Mp3PlusLoaded)
        audio::channelSetAttribute(StageStreams().SecondTrackChannel, audio::AttribVolume,
                                   static_cast<float>(master * SecondTrackVolume / 100.0));
    // The stored value drops the fraction: 79.9 is kept as 79. It is set before it is published
    // and before MidiVolumeChanged runs, so both come after the new value.
    SongVolume = static_cast<qint32>(percent);
    PublishMidiOutVolumes(SongVolume, static_cast<int>(MAIN_VOLUME));
    if (tipo == mftMidi)
        MidiVolumeChanged();
}

void SetPlaybackSpeed(double factor)
{
    if (!(factor > 0) || !std::isfinite(factor))
        return;
    // The streams take the change in percent: a factor of 1.25 becomes 25, and 0.5 becomes -50.
    // Kinds without a case below change neither their sound nor TempoFactor.
    const float change = static_cast<float>((factor - 1.0) * 100.0);
    switch (CurrentMedia.tipo) {
    case mftAudio:
        audio::channelSetAttribute(ActiveSongStream(), audio::AttribTempo, change);
        if (Mp3PlusLoaded)
            audio::channelSetAttribute(StageStreams().SecondTrackChannel, audio::AttribTempo, change);
        TempoFactor = factor;
        break;
    case mftMidi:
        SetMidiTempoFactor(factor);
        break;
    case mftVMK:
        audio::channelSetAttribute(ActiveSongStream(), audio::AttribTempo, change);
        forEachExtraTrack(
            [&](int, AudioHandle h) { audio::channelSetAttribute(h, audio::AttribTempo, change); });
        TempoFactor = factor;
        break;
    default:
        break;
    }
}

namespace {

// The song StartSelectedSong starts: the selected entry while the song grid
// shows more than one row, else the next song (or the current one again
// when none follows). False when the grid shows no song to start.
bool selectedSongTarget(QString &file, TMediaFileType &kind, bool &fromGrid)
{
    PlayerView &view = CurrentPlayerView();
    fromGrid = view.songGridShown();
    if (fromGrid) {
        const SongGridCell cell = view.songGridCell();
        const int index = GetSelectedSongIndex(cell.row, cell.column, cell.firstColumn);
        if (index >= SongListSongs.size() || view.songGridRowCount() <= 1)
            return false;
        file = SongStartTarget(0, QString(), &kind);
        return true;
    }
    const MEDIA_FILE &next = NextIsStop ? CurrentMedia : NextMedia;
    file = next.filename;
    kind = next.tipo;
    return true;
}

// The order matters: StopSong still needs the old CurrentMedia to know what to close, so NextMedia
// is copied in afterwards. Mode 0 without a path means the selected list entry.
void startSelectedSongNow(bool fromGrid)
{
    ResetInterface(false);
    StopSong();
    if (fromGrid) {
        StartSongByPath(0, QString());
    } else if (NextIsStop) {
        StartSongByPath(0, CurrentMedia.filename);
    } else {
        CurrentMedia = NextMedia;
        StartSongByPath(1, QString());
    }
}

// A start the fade does not apply to: the song built for it starts at once.
void startSelectedSongWithoutFade()
{
    QString file;
    TMediaFileType kind = mftnone;
    bool fromGrid = false;
    if (selectedSongTarget(file, kind, fromGrid))
        startSelectedSongNow(fromGrid);
}

void nextSongWithFadeNow()
{
    // A value left from an earlier fade to a stop would make HandleFadeOutEnd stop here instead of
    // passing to the next song.
    StopAfterFade = false;
    const TMediaFileType cur = CurrentMedia.tipo;
    // Without USE_VSE a MIDI stream is itself silent and its notes go to the output port, so a
    // volume slide on the stream would fade nothing.
    if (!USE_VSE && (cur == mftMidi || NextMedia.tipo == mftMidi)) {
        startSelectedSongWithoutFade();
        return;
    }
    if (cur == mftPdf || cur == mftImg || isOnlineVideo(cur) || cur == mftnone || cur == mftVMK ||
        NextMedia.tipo == mftVMK) {
        startSelectedSongWithoutFade();
        return;
    }
    const int mode = PLAYNEXT_MODE;
    const AudioHandle main = ActiveSongStream();
    audio::channelRemoveSync(main, SongSyncHandles[0]);
    SongSyncHandles[0] = 0;
    // HandleSlideEnd ignores streams that were not marked, so the old song is marked as soon as
    // its slide runs. Without a slide it stays unmarked, and the code below calls HandleFadeOutEnd
    // itself where it needs the end.
    const bool sliding = audio::channelSlideAttribute(main, audio::AttribVolume, 0.0f,
                                                      static_cast<quint32>(FadeOutTime(mode)));
    if (sliding) {
        FadeStopActive = true;
        MarkFadingOut(main);
    }
    if (Mp3PlusLoaded)
        audio::channelSlideAttribute(StageStreams().SecondTrackChannel, audio::AttribVolume, 0.0f,
                                     static_cast<quint32>(FadeOutTime(mode)));
    ResetInterface(false);
    if (NextIsStop || CurrentPlayerView().songSettingsOpen()) {
        StopAfterFade = true;
        // Without a running slide nothing would report the end: stop now.
        if (!sliding)
            HandleFadeOutEnd(main);
        return;
    }
    CurrentMedia = NextMedia;
    // Any mode but 1 is a cross-fade: the next song fades in while the old stream fades out, and
    // HandleFadeOutEnd later frees the old one because it is no longer active. In mode 1 the old
    // song fades out alone, and its end sets EndOfSongPending.
    if (mode != 1) {
        SongEnded = true;
        START_SONG(1, QString(), false, true);
    } else if (!sliding) {
        // Nothing will report the end of the fade: hand over at once.
        HandleFadeOutEnd(main);
    }
}

} // namespace

void NextSongWithFade()
{
    // A next song that cannot be opened leaves the playing one alone.
    if (NextIsStop) {
        nextSongWithFadeNow();
        return;
    }
    ReplacePlayingSong(NextMedia.filename, NextMedia.tipo, [] { nextSongWithFadeNow(); });
}

void StartSelectedSong()
{
    LogLine(QStringLiteral("NormalStart"));
    QString file;
    TMediaFileType kind = mftnone;
    bool fromGrid = false;
    if (!selectedSongTarget(file, kind, fromGrid))
        return;
    // `fromGrid` is captured by value, so the callback stays valid even if it runs after this
    // function has returned.
    ReplacePlayingSong(file, kind, [fromGrid] { startSelectedSongNow(fromGrid); });
}
