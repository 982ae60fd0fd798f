#pragma once
// The FFmpeg video engine: the one TVideoRenderer of the program, started once
// the FFmpeg probe passes, and a draw timer that copies each new frame into
// the registered frame sinks (the main window's and the karaoke monitor's
// video surfaces, the video window). The sinks live in the shell; the engine
// hands them the frame as raw BGRA rows while it holds the renderer's frame
// lock, so each sink copies what it needs at once.
//
// Thread: UI thread (the draw timer runs there too).

#include "engine/video/video_renderer.h"

#include <QList>
#include <QString>

class VideoClock;

class VideoFrameSink {
public:
    virtual ~VideoFrameSink() = default;
    // False while the output is hidden or has no area: the frame is not copied.
    virtual bool wantsFrames() const = 0;
    // `height` rows of `width` pixels of 32-bit BGRA, top-down, `stride` bytes
    // a row. The bytes are valid during the call only.
    virtual void takeFrame(const uchar *bits, int width, int height, int stride) = 0;
    // The picture becomes opaque black.
    virtual void clearFrame() = 0;
    // Shows or hides the output's picture area.
    virtual void showOutput(bool shown) = 0;
};

// The draw interval and frame-skip tracking for a frame rate: 0 asks for
// frame-skip tracking at 5 ms; any other rate is limited to 10..60 frames a
// second and gives 1000 / rate ms (integer division), without the tracking.
struct DrawTimerSetting {
    int intervalMs = 16;
    bool frameSync = false;
};
DrawTimerSetting DrawTimerSettingFor(int framesPerSecond);

// Test hook: the clock the renderer is made with (null: the steady clock).
// Takes effect at the next FFEngineInit after FFEngineFree.
void FFEngineSetClock(VideoClock *clock);

// Loads the FFmpeg libraries (FFmpegLoadLibraries) and starts the renderer
// and the draw timer. Once done, later calls return the stored result.
bool FFEngineInit();
// Ends the renderer and the draw timer; FFEngineInit may run again.
void FFEngineFree();
bool FFEngineReady();

// Loads `path` into the renderer; false when the engine is not ready.
bool FFEngineLoad(const QString &path, bool autoplay);
void FFEngineStop();
void FFEnginePlay();
void FFEnginePause();
void FFEngineSeek(double seconds);
void FFEngineReAlign(qint64 milliseconds);
void FFEngineSetResolution(int value);
void FFEngineSetSpeed(double rate);
double FFEngineSpeed();
// Seconds (0 without a renderer; the renderer says -1 before the file is open).
double FFEngineDuration();
double FFEnginePosition();
// The renderer's TPlayerState (psIdle without one).
int FFEngineState();
bool FFEngineReachedEOF();
void FFEngineAckEOF();
bool FFEngineOpenFailed();

// The outputs that receive frames, in order; replaces the previous list.
void FFEngineSetFrameSinks(const QList<VideoFrameSink *> &sinks);
QList<VideoFrameSink *> FFEngineFrameSinks();
// Takes `sink` out of the list (an output calls it as it goes away).
void FFEngineRemoveFrameSink(VideoFrameSink *sink);
// Every sink's picture to opaque black.
void FFEngineClearImages();
// Shows or hides every sink's picture area.
void FFEngineShowImages(bool shown);

// The draw timer's interval and the renderer's frame-skip tracking from a
// frame rate (DrawTimerSettingFor); nothing before FFEngineInit.
void FFEngineSetFrameRate(int framesPerSecond);
int FFEngineDrawIntervalMs();
bool FFEngineFrameSync();
// The draw timer runs from a load or a play to the next stop, never while
// no video is loaded.
bool FFEngineDrawTimerRunning();

// One step of the draw timer: a new frame of a renderer that is not stopped
// is copied into each sink that wants it, then acknowledged. Returns whether
// a frame was taken.
bool FFEngineDrawFrame();
