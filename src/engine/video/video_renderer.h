#pragma once
// TVideoRenderer: the picture half of the video player. A thread of its own
// opens a local video file, decodes its video stream only, scales each frame to
// BGRA at the render size and paces the frames on a VideoClock; the latest
// frame waits in a locked buffer with a new-frame flag for the owner to copy.
// Pause, resume, seek (with a preview frame while paused), speed, re-alignment
// of the clock to the sound, looping and the end of the file are handled here.
//
// Threads: the control methods and the getters are called from the owner's
// thread (one at a time); the decoding runs on the renderer's own thread. m_lock
// guards the state, the clock and the frame buffer; values the owner polls
// are atomic as well. Every command wakes the renderer from any wait.

#include "engine/video/video_clock.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct AVFrame;
class VideoFile;

enum TPlayerState : int { psIdle = 0, psPlaying = 1, psPaused = 2, psStopped = 3 };

class TVideoRenderer {
public:
    static constexpr double kMinSpeed = 0.25;
    static constexpr double kMaxSpeed = 2.0;
    // A frame never waits longer than this for its time.
    static constexpr qint64 kMaxFrameWaitMs = 10000;
    // After a seek, frames more than this before the target are dropped.
    static constexpr qint64 kSeekToleranceMs = 50;
    // frameSkip(): the last frame came more than this late.
    static constexpr qint64 kLateFrameMs = 50;
    // Consecutive read errors after which the file counts as ended.
    static constexpr int kMaxReadErrors = 16;

    // `clock` paces the frames and must outlive the renderer; null uses the
    // steady clock. The thread starts at the first Load.
    explicit TVideoRenderer(VideoClock *clock = nullptr);
    ~TVideoRenderer();
    TVideoRenderer(const TVideoRenderer &) = delete;
    TVideoRenderer &operator=(const TVideoRenderer &) = delete;

    // Makes the running file stop (waiting up to a second for it) and loads
    // `fileName`; it plays at once with `autoplay`, else at ResumePlay.
    void Load(const QString &fileName, bool autoplay);
    void Stop();
    void Pause();
    // From idle or stopped: plays from the start (or a pending seek); from
    // paused: goes on from the frame shown, without a jump.
    void ResumePlay();
    // Seconds from the start of the file; while paused the frame there is shown.
    void Seek(double seconds);
    // Shifts the clock by `milliseconds` at the next frame (positive: later).
    void ReAlign(qint64 milliseconds);
    // Playback rate, limited to kMinSpeed..kMaxSpeed.
    void SetSpeed(double rate);
    // Render size limit, used at the next open: above 0 the maximum width,
    // -1 the box of setRenderBox, 0 the video's own size. Default 1024.
    void SetResolution(int value);
    // Reopen the file at its end instead of going idle.
    void SetLoop(bool loop);
    // The owner's picture area, for SetResolution(-1).
    void setRenderBox(QSize box);
    // Keep frameSkip() up to date (a frame was more than 50 ms late).
    void setFrameSync(bool on);

    // The owner holds the lock while it reads the frame buffer, and calls no
    // other method of the renderer meanwhile.
    void LockFrame();
    void UnlockFrame();
    void AckFrame();
    void AckEOF();
    // Valid between LockFrame and UnlockFrame: renderSize() pixels of 32-bit
    // BGRA, top-down, frameStride() bytes a row; null before the first file.
    const uchar *frameBits() const;
    int frameStride() const;
    QSize renderSize() const;

    TPlayerState state() const { return TPlayerState(m_state.load()); }
    // Seconds: the time of the frame shown last (or a seek's target).
    double position() const { return m_position.load(); }
    // Seconds: -1 before the file is open, 0 when the file does not say.
    double duration() const { return m_duration.load(); }
    double speed() const;
    bool loop() const;
    int resolution() const;
    bool newFrameReady() const { return m_newFrameReady.load(); }
    // The end of the file was played (apart from a failed open).
    bool reachedEOF() const { return m_reachedEOF.load(); }
    // The last file could not be opened (missing, unreadable, no video).
    bool openFailed() const { return m_openFailed.load(); }
    bool frameSkip() const { return m_frameSkip.load(); }

private:
    enum class FrameResult { Shown, Dropped, Seek, Leave };
    enum class LoopEnd { EndOfFile, Left };

    void run();
    LoopEnd decodeLoop(VideoFile &file, quint64 gen);
    bool seekFile(VideoFile &file, double seconds, AVFrame *fallback);
    FrameResult receiveFrames(VideoFile &file, quint64 gen, bool &pending, AVFrame *fallback);
    FrameResult deliverFrame(VideoFile &file, AVFrame *frame, quint64 gen, bool &pending, bool forceLand);
    FrameResult waitForFrameTime(std::unique_lock<std::mutex> &lk, bool hasTime, double t, quint64 gen,
                                 bool pending);
    FrameResult waitAtEndOfFile(quint64 gen);
    bool leavingLocked(quint64 gen) const;
    void wakeLocked() { m_clock->notifyAll(m_wake); }

    std::unique_ptr<VideoClock> m_ownClock;
    VideoClock *m_clock;

    mutable std::mutex m_lock;
    std::condition_variable m_wake;       // commands for the renderer thread
    std::condition_variable m_loopDoneCv; // m_decodeLoopDone became true
    std::thread m_thread;

    // Guarded by m_lock.
    bool m_terminate = false;
    QString m_fileName;
    quint64 m_loadGen = 0; // bumped by Load: an older decode loop leaves
    bool m_loop = false;
    double m_seekTo = -1;
    double m_seekTarget = -1;
    double m_speed = 1.0;
    bool m_resetTiming = false;
    qint64 m_reAlignAmount = 0;
    bool m_frameSync = false;
    bool m_decodeLoopDone = true;
    int m_internalRes = 1024;
    QSize m_box;
    bool m_clockStarted = false;
    qint64 m_startTick = 0;
    double m_firstPts = 0;
    std::vector<uint8_t> m_frameBuf;
    QSize m_renderSize;

    // Renderer thread only: when the frame shown last leaves the screen, -1 unknown.
    double m_shownEnd = -1;

    // Written under m_lock, read by the owner without it.
    std::atomic<int> m_state{psIdle};
    std::atomic<double> m_position{0};
    std::atomic<double> m_duration{-1};
    std::atomic<bool> m_newFrameReady{false};
    std::atomic<bool> m_reachedEOF{false};
    std::atomic<bool> m_openFailed{false};
    std::atomic<bool> m_frameSkip{false};
};
