#pragma once
// The video engine as the rest of the program sees it: load, play, pause,
// stop and seek a video song, its state, the 200 ms timer that keeps the
// picture in step with the sound and hands over at the end, and the
// VideoSongPlayer the song start and the transport call. The picture comes
// from the FFmpeg engine (ff_engine.h); the sound plays on the active song
// stream (Load_Audio_BASS), so key, tempo, volume and routing apply as for
// any audio song. There is one back-end: the legacy-mode option only makes
// the engine start again when it changes.
//
// Thread: UI thread.

#include <QList>
#include <QString>

#include <functional>

class VideoFrameSink;

// A video is loaded and running: the end of its picture (or of its sound,
// when the picture cannot be shown) ends the song.
extern bool VideoPlaying;
// 1 playing, 2 anything else (UpdateVideoState).
extern quint8 VideoState;

// Gives the frame sinks to register at each InitVideoEngine (the main
// window's surface, the monitor's when it exists, the video window's); it
// may create them on its first call.
using VideoOutputsProvider = std::function<QList<VideoFrameSink *>()>;
void SetVideoOutputsProvider(VideoOutputsProvider provider);
bool VideoOutputsProviderInstalled();

// Starts the FFmpeg engine when it is not running (logs "FFEngine Init OK"
// or "FFEngine Init FAILED ..."), registers the outputs again with the frame
// rate and resolution of the options, and starts the 200 ms video timer.
// Run at start-up and each time the karaoke monitor opens.
void InitVideoEngine();
// Stops the timer and the engine; InitVideoEngine may run again.
void FreeVideoEngine();
// With no legacy back-end here, a change of the option frees the engine and
// initialises it again; the same value does nothing.
void SetVideoLegacyMode(bool legacy);

// Opens the video's sound on the song stream and its picture in the engine.
// False, with the banner "File not valid!", when neither opens.
bool Video_Load(const QString &path);
void Video_Play();
void PauseVideo();
void StopVideo();
void UpdateVideoState();
// Position in units of 100 ns.
void SetVideoPosition(qint64 position);
// StopVideo for a song that is about to be replaced.
void SafeStopVideo();

// The video timer's step (every 200 ms while a video song is current):
// state, re-alignment every 25th step, speed, and the end of the video.
void VideoTimerTick();
// The video timer runs from a video's load until a step finds another kind
// of song on stage; an idle program is never woken by it.
bool VideoTimerRunning();
// Installs this engine as the program's VideoSongPlayer.
void InstallVideoSongPlayer();

// Test hooks: the sound of the video song. Unset members use the song stream
// (Load_Audio_BASS, VideoSoundCommand, SeekVideoSound, ActivePositionSeconds).
struct VideoSoundHooks {
    std::function<bool(const QString &path)> open;
    std::function<void(int command)> command;
    std::function<void(qint64 position)> seek;
    std::function<double()> positionSeconds;
    // The sound played to its end (the stream stopped by itself).
    std::function<bool()> ended;
};
void SetVideoSoundHooks(VideoSoundHooks hooks);
