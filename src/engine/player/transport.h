#pragma once
// The transport of the loaded song: positioning and starting it once loaded,
// play/pause, stop, seeks, key, tempo, volume, and leaving it for the next
// song with the fade of PLAYNEXT_MODE. Positions are byte positions of the
// active song stream; times in milliseconds go through seconds.
//
// Thread: UI thread. The end of a fade is reported by the slide-end sync
// (sync_callbacks.h), which posts back to the UI thread.

#include "common/player_state.h"

#include <QString>

// Position and start a loaded song (called by the song start).
void StartAudioPlayback();
void StartVmkPlayback();
void StartMidiPlayback();
// The fade-in of a song that starts: the stream's volume to 0, then a slide
// up to the song's volume (MAIN_VOLUME and SongVolume) over the fade-in time
// of PLAYNEXT_MODE.
void FadeInSongStream(AudioHandle stream);

// Pauses or resumes the song, or restarts a stopped one; the stream state
// afterwards (0 stopped, 1 playing, 2 stalled, 3 paused).
int TogglePlayPause();
void StopSong();
// Stops the extra tracks of the multitrack song (the main track is the
// active song stream); they stay loaded.
void StopPackageTracks();

void SeekRelative(double seconds);
void SeekPercent(int mode, float percent);
void SeekPercentFromVideo(float percent);
void SeekToMs(qint64 ms, int mode);

// Transposes the song by `semitones` (-12 to 12); the caller stores KeyShift.
void SetSongKey(int semitones);
void SetPreviewKey(int semitones);
void SetSongVolume(float percent);
// A factor of 0 or less (or not a number) is ignored.
void SetPlaybackSpeed(double factor);

// Leaves the current song for the next one (or for a stop) with the fade of
// option PLAYNEXT_MODE.
void NextSongWithFade();
// Starts the song selected in the grid, or the announced one when the grid
// is hidden (the start button; the fade when it cannot fade).
void StartSelectedSong();

// A GS reset on channel 0 of a MIDI stream (built-in synthesiser only).
void SendGsResetEvent(AudioHandle stream);

// The position of the active stream in seconds (0 when there is none).
double ActivePositionSeconds();
