#pragma once
// The engine calls the main window makes: the song start, transport, marker
// jumps and the active channel's state. The program's composition wires them
// to the engine; tests install fakes. An unset call does nothing (and reads
// as 0, false or empty).
//
// Thread: UI thread.

#include "chords/audio_mark.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>

struct MainWindowPlayerHooks {
    // Active main channel: state (0 stopped, 1 playing, 2 stalled, 3
    // paused) and position in seconds.
    std::function<int()> channelState;
    std::function<double()> positionSeconds;
    std::function<void(double seconds)> seekRelative;
    std::function<void(double factor)> setPlaybackSpeed;
    std::function<void()> alignMetronome;
    std::function<void(qint64 positionMs)> runDueEvents;
    std::function<bool()> melodyChannelOff;
    std::function<void()> stopVideo;
    std::function<void()> enableBackSongsTimer;
    std::function<void(int mode, const QString &path)> startSongByPath;
    std::function<void()> stopSong;
    std::function<void()> startSelectedSong;
    // Pauses a playing song, resumes a paused one, starts a stopped one
    // again; the stream state afterwards.
    std::function<int()> togglePlayPause;
    // Leaves the current song for the next one (or a stop) with the fade of
    // PLAYNEXT_MODE.
    std::function<void()> nextSongWithFade;
    std::function<void(bool keep)> resetInterface;
    // SelectNextSong: announces song `index` of the shown list; the caption
    // of the next-song label ("STOP" when nothing follows).
    std::function<QString(int index)> selectNextSong;
    // Markers of the current song.
    std::function<std::array<AUDIO_MARK, 16>()> markerSlots;
    std::function<bool()> markerJumpOnBar;
    std::function<void(bool onBar)> setMarkerJumpOnBar;
    std::function<void(qint64 ms)> seekToMs;
    std::function<void(int slot1Based)> setPendingMarkerJump;
    std::function<int()> pendingMarkerJump;
    // Transport of the main window's controls and keys.
    // SetSongKey: transposes the song (the caller keeps KeyShift).
    std::function<void(int semitones)> setSongKey;
    // SeekPercent(1, percent): a seek-bar release.
    std::function<void(double percent)> seekPercent;
    // START_SONG(0, path, restart, no fade, no check): the song again.
    std::function<void(const QString &path)> startSong;
    // The kind's start routine again: the playing or paused song restarts
    // from its start point (a CD+G song's graphics from the beginning).
    std::function<void()> restartPlayback;
    // The video of a video song: loaded, paused, resumed (its sound with
    // it), and its rectangles shown.
    std::function<bool()> videoLoaded;
    std::function<void()> pauseVideo;
    std::function<void()> resumeVideo;
    std::function<void()> showVideoRectangles;
    std::function<void()> addCurrentSongToHistory;

    // Stage.
    // Nothing follows the current song: the next song's file is forgotten
    // and its label reads "STOP".
    std::function<void()> clearNextSong;
    // Announces the file at `path` as the next song; the caption shown.
    std::function<QString(const QString &path)> setNextSongPath;
    // A song file dropped on the stage: the playing song stops and the
    // dropped one starts (unless it cannot replace the playing one).
    std::function<void(const QString &path)> startDroppedSong;
    // The looping song plays to its end: the loop is switched off and the
    // end-of-song sync set again.
    std::function<void()> endSongLoop;

    // The names of the empty entries.
    QStringList missingHooks() const;
};

MainWindowPlayerHooks &GlobalPlayerHooks();
