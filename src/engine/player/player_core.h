#pragma once
// The player's own core: the active song stream, the fade tables, the
// captions of the current and next song, the hand-over from audio callbacks
// to the UI thread, and the state halves of the view reset and of the song
// screen preparation, the history entry and the played mark.
//
// Thread: UI thread, except PostToPlayer and ActiveStreamForCallbacks,
// which any thread may use.

#include "common/player_state.h"

#include <QString>

#include <array>
#include <atomic>
#include <functional>

// Fade times by PLAYNEXT_MODE (0 to 4); the start-up assigns them to
// FadeOutMs and FadeInMs with AssignFadeTables.
inline constexpr std::array<qint32, 5> kFadeOutTable{0, 3000, 3000, 3000, 5000};
inline constexpr std::array<qint32, 5> kFadeInTable{0, 0, 3000, 100, 5000};
void AssignFadeTables();
// The fade times of a mode, the index clamped to 0..4.
qint32 FadeOutTime(int mode);
qint32 FadeInTime(int mode);

// SongChannels[SongChannelIndex].
AudioHandle ActiveSongStream();
// Sets the active stream (and the copy the callbacks compare with).
void SetActiveSongStream(AudioHandle stream);
// Publishes SongChannels[SongChannelIndex] to ActiveStreamForCallbacks.
void PublishActiveStream();

// The stream faded out by NextSongWithFade, stopped and freed when its
// slide ends; 0 when none.
extern AudioHandle FadingOutStream;

// The label texts of the current and the next song. The next label reads
// "STOP" exactly when NextIsStop.
extern QString CurrentSongCaption;
extern QString NextSongCaption;
// Sets the current-song label (and the full-screen name, its first 40
// characters).
void ShowCurrentSongCaption(const QString &caption);
// Sets the next-song label; "STOP" (NextIsStop) when `stop`.
void ShowNextSongCaption(const QString &caption, bool stop);

// Runs `step` on the UI thread, after every step posted before it. Safe
// from any thread; the target object is created by InitPlayerEvents.
void PostToPlayer(std::function<void()> step);
// Creates the UI thread's target of PostToPlayer (call on the UI thread).
void InitPlayerEvents();
void FreePlayerEvents();

// The idle player view after a song. keep = false also resets the song's
// volumes, key, tempo and start point (and the mixer's channel values).
// With a song on stage, the outputs' underrun totals go to the debug log
// ("underruns late N short N dry N").
void ResetInterface(bool keep);
// The view set up for a song that starts; SongEnded := false.
void PrepareSongScreen();

// Whether songs of `kind` play their sound on the song stream: MIDI, audio
// and multitrack songs, and videos (their sound track plays there while the
// video player shows the pictures). Documents, pictures and online videos
// do not.
bool PlaysSoundOnSongStream(TMediaFileType kind);

// The history entry and the played mark of the song that starts.
void AddCurrentSongToHistory();
void MarkSongPlayed();

// A file name without folder and extension.
QString BareSongName(const QString &path);

// Puts the engine's own player values back to their start-up state (tests).
void ResetPlayerCore();
