#include "shell/mainwindow/engine_wiring.h"

#include "audio/audio_api.h"
#include "common/options.h"
#include "common/ui_thread.h"
#include "engine/mixer/midi_mixer.h"
#include "engine/player/markers.h"
#include "engine/player/media_players.h"
#include "engine/player/next_song.h"
#include "engine/player/player_core.h"
#include "engine/player/song_start.h"
#include "engine/player/sync_callbacks.h"
#include "engine/player/transport.h"
#include "shell/mainwindow/player_hooks.h"
#include "shell/startup/startup.h"

void WireMainWindowToEngine()
{
    VONLIRA_ASSERT_UI_THREAD();
    MainWindowPlayerHooks &h = GlobalPlayerHooks();
    h.channelState = [] {
        const AudioHandle stream = ActiveSongStream();
        return stream ? audio::channelIsActive(stream) : 0;
    };
    h.positionSeconds = [] { return ActivePositionSeconds(); };
    h.seekRelative = [](double s) { SeekRelative(s); };
    h.setPlaybackSpeed = [](double f) { SetPlaybackSpeed(f); };
    h.alignMetronome = [] { AlignMetronome(); };
    h.melodyChannelOff = [] { return ChannelLevel.get(TR4_NUMT) == 0; };
    h.stopVideo = [] {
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
        const bool follows = SelectNextSong(index, caption);
        ShowNextSongCaption(caption, !follows);
        return NextSongCaption;
    };
    h.markerSlots = [] { return MarkerSlots; };
    h.markerJumpOnBar = [] { return MarkerJumpOnBar; };
    h.setMarkerJumpOnBar = [](bool onBar) { MarkerJumpOnBar = onBar; };
    h.seekToMs = [](qint64 ms) { SeekToMs(ms, 1); };
    h.setPendingMarkerJump = [](int slot1Based) { SetPendingMarkerJump(slot1Based - 1); };
    h.pendingMarkerJump = [] { return static_cast<int>(PendingMarkerJump.load()); };

    GlobalStartupHooks().resetInterface = [](bool keep) { ResetInterface(keep); };
    SongOpenHooks &open = GlobalSongOpenHooks();
    open.stopSong = [] { StopSong(); };
    open.resetInterface = [](bool keep) { ResetInterface(keep); };
    open.startSongByPath = [](int mode, const QString &path) {
        StartSongByPath(static_cast<quint8>(mode), path);
    };
}
