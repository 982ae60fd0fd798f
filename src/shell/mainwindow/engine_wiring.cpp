/*
 * Fills the hook tables through which the main window, the start-up and the opening of songs reach
 * the engine. WireMainWindowToEngine goes through the groups of hooks one by one; they do not
 * depend on each other's order. The hooks capture nothing and ask for the active stream, the video
 * player and the current media when they are called, so they stay valid as songs change. Most just
 * forward a call, while the rest translate slot numbers, look for a missing stream or player, or
 * combine several engine steps.
 */
#include "shell/mainwindow/engine_wiring.h"

#include "audio/audio_api.h"
#include "common/options.h"
#include "common/ui_thread.h"
#include "engine/cdg/cdg_graphics.h"
#include "engine/mixer/midi_mixer.h"
#include "engine/player/markers.h"
#include "engine/player/media_players.h"
#include "engine/player/next_song.h"
#include "engine/player/player_core.h"
#include "engine/player/playing_song.h"
#include "engine/player/song_replace.h"
#include "engine/player/song_start.h"
#include "engine/player/sync_callbacks.h"
#include "engine/player/transport.h"
#include "shell/mainwindow/player_hooks.h"
#include "shell/startup/startup.h"

namespace {

void wirePlaybackStateHooks(MainWindowPlayerHooks &h)
{
    h.channelState = [] {
        // With no active stream the answer is 0, without asking the audio layer about an empty
        // handle.
        const AudioHandle stream = ActiveSongStream();
        return stream ? audio::channelIsActive(stream) : 0;
    };
    h.positionSeconds = [] { return ActivePositionSeconds(); };
    h.seekRelative = [](double s) { SeekRelative(s); };
    h.setPlaybackSpeed = [](double f) { SetPlaybackSpeed(f); };
    h.alignMetronome = [] { AlignMetronome(); };
    h.melodyChannelOff = [] { return ChannelLevel.get(TR4_NUMT) == 0; };
}

void wireSongStartAndStopHooks(MainWindowPlayerHooks &h)
{
    h.stopVideo = [] {
        // Looked up on each call, since there may be no video player at that moment.
        if (VideoSongPlayer *video = CurrentVideoSongPlayer())
            video->stop();
    };
    h.startSongByPath = [](int mode, const QString &path) {
        StartSongByPath(static_cast<quint8>(mode), path);
    };
    h.stopSong = [] { StopSong(); };
    h.startSelectedSong = [] { StartSelectedSong(); };
    h.togglePlayPause = [] { return TogglePlayPause(); };
    h.nextSongWithFade = [] { NextSongWithFade(); };
    h.resetInterface = [](bool keep) { ResetInterface(keep); };
    h.selectNextSong = [](int index) {
        QString caption;
        // SelectNextSong fills `caption` and its result tells whether a song follows. The caption
        // is shown first and NextSongCaption read afterwards, so the window gets the text as it
        // stands after the update.
        const bool follows = SelectNextSong(index, caption);
        ShowNextSongCaption(caption, !follows);
        return NextSongCaption;
    };
}

void wireMarkerHooks(MainWindowPlayerHooks &h)
{
    // Returns a copy, so changes the window makes to it do not reach the engine's markers.
    h.markerSlots = [] { return MarkerSlots; };
    h.markerJumpOnBar = [] { return MarkerJumpOnBar; };
    h.setMarkerJumpOnBar = [](bool onBar) { MarkerJumpOnBar = onBar; };
    h.seekToMs = [](qint64 ms) { SeekToMs(ms, 1); };
    // The window counts slots from 1 and the engine's call from 0: slot 1 is passed on as 0.
    h.setPendingMarkerJump = [](int slot1Based) { SetPendingMarkerJump(slot1Based - 1); };
    h.pendingMarkerJump = [] { return static_cast<int>(PendingMarkerJump.load()); };
}

// Starts the loaded media again with the call that fits its type. Types not listed here do
// nothing.
void restartCurrentMedia()
{
    switch (CurrentMedia.tipo) {
    case mftMidi:
        StartMidiPlayback();
        break;
    case mftAudio:
        StartAudioPlayback();
        // A CDG song is audio plus graphics, so its picture has to be reset and rewound along with
        // the sound.
        if (CurrentMedia.KarType == ktCDG) {
            CdgReset();
            CdgRewind();
        }
        break;
    case mftVMK:
        StartVmkPlayback();
        break;
    default:
        break;
    }
}

void wireKeySeekAndRestartHooks(MainWindowPlayerHooks &h)
{
    h.setSongKey = [](int semitones) { SetSongKey(semitones); };
    h.seekPercent = [](double percent) { SeekPercent(1, static_cast<float>(percent)); };
    h.startSong = [](const QString &path) { START_SONG(0, path, true, false); };
    h.restartPlayback = [] { restartCurrentMedia(); };
}

void wireVideoHooks(MainWindowPlayerHooks &h)
{
    // Needs both the player and a stream, because pausing and resuming below act on the stream.
    h.videoLoaded = [] { return CurrentVideoSongPlayer() != nullptr && ActiveSongStream() != 0; };
    // The video player has no pause of its own yet: the sound stream, which
    // paces the video, is paused and resumed.
    h.pauseVideo = [] { audio::channelPause(ActiveSongStream()); };
    h.resumeVideo = [] {
        if (VideoSongPlayer *video = CurrentVideoSongPlayer())
            video->play();
        // A stream that is already playing is left alone; only a paused or stopped one is started.
        if (audio::channelIsActive(ActiveSongStream()) != audio::StatePlaying)
            audio::channelPlay(ActiveSongStream(), false);
    };
    h.showVideoRectangles = [] {
        if (VideoSongPlayer *video = CurrentVideoSongPlayer())
            video->showVideoRectangles();
    };
}

// The start-up and the opening of songs have tables of their own, so the same engine calls are
// entered again here.
void wireStartupAndSongOpenHooks()
{
    GlobalStartupHooks().resetInterface = [](bool keep) { ResetInterface(keep); };
    SongOpenHooks &open = GlobalSongOpenHooks();
    open.stopSong = [] { StopSong(); };
    open.resetInterface = [](bool keep) { ResetInterface(keep); };
    open.startSongByPath = [](int mode, const QString &path) {
        StartSongByPath(static_cast<quint8>(mode), path);
    };
}

// From here the song ends as any other: a looping song was started without
// the end sync, and with its streams looping.
void endLoopOfActiveSong()
{
    // Cleared before the stream is checked, so looping is switched off even when nothing is
    // playing.
    LoopSong = false;
    const AudioHandle stream = ActiveSongStream();
    if (!stream)
        return;
    // The old end sync is removed before the new one is set, so the end is not reported twice. The
    // new handle goes back into slot 0, where the next removal looks for it.
    audio::channelRemoveSync(stream, SongSyncHandles[0]);
    SongSyncHandles[0] = audio::channelSetSync(stream, audio::SyncEnd, 0, &SongEndSync, nullptr);
    // Zero with StreamLoop as the mask clears that one flag and leaves the others as they are.
    audio::channelFlags(stream, 0, audio::StreamLoop);
    if (StageStreams().SecondTrackChannel)
        audio::channelFlags(StageStreams().SecondTrackChannel, 0, audio::StreamLoop);
    // A VmkTrackCount of 5 visits channels 0 to 3. The second test stops the loop earlier when
    // VmkChannels holds fewer entries.
    for (int k = 0;
         k + 1 < StageStreams().VmkTrackCount && k < static_cast<int>(StageStreams().VmkChannels.size()); ++k)
        audio::channelFlags(StageStreams().VmkChannels[static_cast<size_t>(k)], 0, audio::StreamLoop);
}

void wireStageHooks(MainWindowPlayerHooks &h)
{
    h.clearNextSong = [] {
        // The stored path and the caption are cleared together, so the window does not announce a
        // song that is no longer queued.
        NextMedia.filename.clear();
        ShowNextSongCaption(QString(), true);
    };
    h.setNextSongPath = [](const QString &path) {
        QString caption;
        const bool follows = SetNextSong(-1, path, caption);
        ShowNextSongCaption(caption, !follows);
        return NextSongCaption;
    };
    h.startDroppedSong = [](const QString &path) {
        // The steps are handed over as a callback that holds its own copy of `path`, so it does
        // not depend on the caller's string. Within it the old song is stopped and the view reset
        // before the new one starts.
        ReplacePlayingSong(path, mftnone, [path] {
            StopSong();
            ResetInterface(false);
            StartSongByPath(0, path);
        });
    };
    h.endSongLoop = [] { endLoopOfActiveSong(); };
}

} // namespace

// Each hook is assigned, not added, so a second call replaces the first wiring.
void WireMainWindowToEngine()
{
    VONLIRA_ASSERT_UI_THREAD();
    MainWindowPlayerHooks &h = GlobalPlayerHooks();
    wirePlaybackStateHooks(h);
    wireSongStartAndStopHooks(h);
    wireMarkerHooks(h);
    wireKeySeekAndRestartHooks(h);
    wireVideoHooks(h);
    h.addCurrentSongToHistory = [] { AddCurrentSongToHistory(); };
    wireStartupAndSongOpenHooks();
    wireStageHooks(h);
}
