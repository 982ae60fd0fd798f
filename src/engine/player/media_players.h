#pragma once
// The players of the song kinds that do not play on the song stream alone:
// the video engine (pictures of a video song; its sound plays on the active
// song stream, Load_Audio_BASS) and the online-video player. Each is
// installed by the module that builds it; while none is installed, songs of
// that kind show their labels and play nothing.
//
// Thread: UI thread.

#include <QString>

class VideoSongPlayer {
public:
    virtual ~VideoSongPlayer() = default;
    // Loads the video and opens its sound on the active song stream.
    virtual bool load(const QString &fileName) = 0;
    virtual void play() = 0;
    // Stops the video; stopSafely also waits for its renderer to settle.
    virtual void stop() = 0;
    virtual void stopSafely() = 0;
    // Position in units of 100 ns.
    virtual void seekTo(qint64 position) = 0;
    // Shows the video rectangles of the main window and the monitor.
    virtual void showVideoRectangles() = 0;
    virtual void setPlaying(bool playing) = 0;
};

class OnlineVideoPlayer {
public:
    virtual ~OnlineVideoPlayer() = default;
    // Plays a video code of the online video service.
    virtual void play(const QString &videoCode) = 0;
    // The video code of a ".ytb" song file, with the program's letter
    // substitution applied; empty when it cannot be read.
    virtual QString videoCodeOfFile(const QString &fileName) = 0;
    virtual void stop() = 0;
    virtual void seekBy(double seconds) = 0;
    virtual void seekToPercent(double percent) = 0;
    virtual void seekToSeconds(qint64 seconds) = 0;
    virtual void setVolume(int volume) = 0;
    // Transposes the video's sound by `semitones` (the page's pitch shift).
    virtual void setKey(int semitones) = 0;
};

void SetVideoSongPlayer(VideoSongPlayer *player);
VideoSongPlayer *CurrentVideoSongPlayer();
void SetOnlineVideoPlayer(OnlineVideoPlayer *player);
OnlineVideoPlayer *CurrentOnlineVideoPlayer();
