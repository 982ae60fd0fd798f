/*
 * Plays a video file on one worker thread and publishes its pictures at the right moment. The
 * public calls change shared fields under m_lock and wake the worker; run() opens the file once
 * the state is psPlaying, and decodeLoop() passes packets to receiveFrames(), whose frames go
 * through deliverFrame() and waitForFrameTime(). A finished picture lands in m_frameBuf with
 * m_newFrameReady set, to be read between LockFrame() and UnlockFrame(). m_loadGen ties each pass
 * of the worker to one Load(), so a late result for an earlier file is dropped. Load() must come
 * first, as it starts the thread.
 */
#include "engine/video/video_renderer.h"

#include "audio/ffmpeg_library.h"
#include "engine/video/ffmpeg_binding.h"
#include "engine/video/video_file.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>

extern "C" {
#include <libavutil/frame.h>
}

namespace {

qint64 toMs(double seconds)
{
    return std::llround(seconds * 1000.0);
}

// Lets decodeLoop() hold its spare frame in a unique_ptr, so the frame is freed on each way out,
// an exception included.
struct FrameDeleter {
    void operator()(AVFrame *f) const { audio::ff().av_frame_free(&f); }
};

} // namespace

// A clock passed in stays the caller's and must outlive the renderer. m_clock reads m_ownClock, so
// m_ownClock has to be declared before it in the class.
TVideoRenderer::TVideoRenderer(VideoClock *clock)
    : m_ownClock(clock ? nullptr : new SteadyVideoClock), m_clock(clock ? clock : m_ownClock.get())
{
}

TVideoRenderer::~TVideoRenderer()
{
    {
        // The lock is held only for this block: run() needs it to see m_terminate and finish, so
        // joining with it held would never return.
        std::lock_guard lk(m_lock);
        m_terminate = true;
        m_state = psStopped;
        wakeLocked();
    }
    if (m_thread.joinable())
        m_thread.join();
}

void TVideoRenderer::Load(const QString &fileName, bool autoplay)
{
    std::unique_lock lk(m_lock);
    m_state = psStopped;
    ++m_loadGen; // the running loop leaves at its next look, even after the time-out below
    wakeLocked();
    // The wait gives up m_lock so that the worker can close its file. After one second Load() goes
    // on regardless, and the generation checks discard whatever the old loop still delivers.
    if (!m_loopDoneCv.wait_for(lk, std::chrono::milliseconds(1000), [this] { return m_decodeLoopDone; }))
        FFLog(QStringLiteral("[FFPlayer] WARNING: DecodeLoop non uscito in tempo"));
    m_fileName = fileName;
    // -1 in m_seekTo means no request and in m_seekTarget no seek under way, since 0 is a real
    // position. m_duration stays -1 until the file is open.
    m_seekTo = -1;
    m_seekTarget = -1;
    m_position = 0;
    m_speed = 1.0;
    m_resetTiming = false;
    m_reAlignAmount = 0;
    m_duration = -1;
    m_clockStarted = false;
    m_newFrameReady = false;
    m_reachedEOF = false;
    m_openFailed = false;
    // Without autoplay the file is not even opened: run() acts only on psPlaying, so opening waits
    // for ResumePlay().
    m_state = autoplay ? psPlaying : psIdle;
    // If a ResumePlay() came in during the wait above, the worker may have started again with the
    // old file name; this second step makes that pass stale too.
    ++m_loadGen;
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
    wakeLocked();
}

void TVideoRenderer::Stop()
{
    std::lock_guard lk(m_lock);
    // Returns without waiting. A running decode loop leaves at its next look, after which run()
    // closes the file and turns psStopped into psIdle.
    m_state = psStopped;
    wakeLocked();
}

void TVideoRenderer::Pause()
{
    std::lock_guard lk(m_lock);
    // Pausing anything but a playing video changes nothing. The file stays open while paused, and
    // the decode loop waits in place.
    if (m_state == psPlaying)
        m_state = psPaused;
    wakeLocked();
}

void TVideoRenderer::ResumePlay()
{
    std::lock_guard lk(m_lock);
    switch (m_state.load()) {
    case psIdle:
    case psStopped:
        m_state = psPlaying;
        m_clockStarted = false;
        // A Seek() made before the play is kept, so Seek(30) followed by a play starts at 30 s.
        // Otherwise the request for 0 also rewinds a file whose loop has not yet noticed a Stop().
        if (m_seekTo < 0) {
            m_position = 0;
            m_seekTo = 0;
        }
        break;
    case psPaused:
        // The clock restarts where the picture stopped.
        m_state = psPlaying;
        // Paused at 12.0 s and resumed at tick 50000, a frame at 12.04 s is due at 50040 at speed
        // 1. A pending m_resetTiming is cleared because it would throw this new start away.
        m_clockStarted = true;
        m_resetTiming = false;
        m_startTick = m_clock->nowMs();
        m_firstPts = m_position;
        break;
    default:
        break;
    }
    wakeLocked();
}

void TVideoRenderer::Seek(double seconds)
{
    // NaN or infinity could not be turned into a file timestamp.
    if (!std::isfinite(seconds))
        return;
    seconds = std::max(seconds, 0.0);
    std::lock_guard lk(m_lock);
    // A correction measured at the old position means nothing at the new one.
    m_reAlignAmount = 0;
    // Of several seeks made before the worker looks, the last one wins. m_position takes the
    // target at once, ahead of the picture.
    m_seekTo = seconds;
    m_position = seconds;
    wakeLocked();
}

void TVideoRenderer::ReAlign(qint64 milliseconds)
{
    std::lock_guard lk(m_lock);
    // Positive values show later frames later. A second call before the worker has used the first
    // replaces it and does not add to it.
    m_reAlignAmount = milliseconds;
    wakeLocked();
}

void TVideoRenderer::SetSpeed(double rate)
{
    // std::clamp would let NaN through, and every due time would then be NaN.
    if (std::isnan(rate))
        rate = 1.0;
    std::lock_guard lk(m_lock);
    m_speed = std::clamp(rate, kMinSpeed, kMaxSpeed);
    // The old start cannot serve a new speed: 60 s after it, a change from 1.0 to 1.1 would make
    // the current frame due at 54.5 s, and the picture would rush ahead by 5.5 s.
    m_resetTiming = true;
    wakeLocked();
}

void TVideoRenderer::SetResolution(int value)
{
    std::lock_guard lk(m_lock);
    // Read by run() when it opens a file, so an open video keeps its size. The same goes for
    // setRenderBox().
    m_internalRes = value;
}

void TVideoRenderer::SetLoop(bool loop)
{
    std::lock_guard lk(m_lock);
    m_loop = loop;
}

void TVideoRenderer::setRenderBox(QSize box)
{
    std::lock_guard lk(m_lock);
    m_box = box;
}

void TVideoRenderer::setFrameSync(bool on)
{
    std::lock_guard lk(m_lock);
    // m_frameSkip is updated only while this is on, so it is cleared here or it would keep its
    // last value.
    m_frameSync = on;
    if (!on)
        m_frameSkip = false;
}

void TVideoRenderer::LockFrame()
{
    // frameBits(), frameStride() and renderSize() take no lock and rely on this one. speed(),
    // loop() and resolution() do take it, so calling them on the same thread before UnlockFrame()
    // would deadlock.
    m_lock.lock();
}
void TVideoRenderer::UnlockFrame()
{
    m_lock.unlock();
}
void TVideoRenderer::AckFrame()
{
    m_newFrameReady = false;
}
void TVideoRenderer::AckEOF()
{
    m_reachedEOF = false;
}

const uchar *TVideoRenderer::frameBits() const
{
    // Null until a first file has opened; from then until its first frame the buffer holds zeros.
    return m_frameBuf.empty() ? nullptr : m_frameBuf.data();
}
int TVideoRenderer::frameStride() const
{
    return m_renderSize.width() * 4;
}
QSize TVideoRenderer::renderSize() const
{
    return m_renderSize;
}

double TVideoRenderer::speed() const
{
    std::lock_guard lk(m_lock);
    return m_speed;
}

bool TVideoRenderer::loop() const
{
    std::lock_guard lk(m_lock);
    return m_loop;
}

int TVideoRenderer::resolution() const
{
    std::lock_guard lk(m_lock);
    return m_internalRes;
}

bool TVideoRenderer::leavingLocked(quint64 gen) const
{
    // Needs m_lock held. The three tests stand for the destructor, a newer Load() and a Stop().
    return m_terminate || gen != m_loadGen || m_state == psStopped;
}

void TVideoRenderer::run()
{
    std::unique_lock lk(m_lock);
    while (!m_terminate) {
        if (m_state != psPlaying) {
            m_clock->waitUntil(lk, m_wake, VideoClock::kNoDeadline);
            continue;
        }
        // Copied under the lock because opening runs without it, so that callers are not held up
        // by a slow file. m_decodeLoopDone turns false in the same step, and a Load() from here on
        // waits for this pass.
        const quint64 gen = m_loadGen;
        const QString name = m_fileName;
        const int internalRes = m_internalRes;
        const QSize box = m_box;
        m_decodeLoopDone = false;
        lk.unlock();

        VideoFile file;
        std::vector<uint8_t> buffer;
        bool opened = false;
        // An exception that left the thread function would end the whole program.
        try {
            opened = file.open(name, internalRes, box);
        } catch (const std::exception &e) {
            FFLog(QStringLiteral("[FFPlayer] OpenFile UNHANDLED EXCEPTION: %1 (file: %2)")
                      .arg(QString::fromLocal8Bit(e.what()), name));
            opened = false;
        }
        if (opened) {
            try {
                buffer.assign(size_t(file.renderSize().width()) * file.renderSize().height() * 4, 0);
            } catch (const std::exception &) {
                FFLog(QStringLiteral("[FFPlayer] FAIL CreateDIBSect"));
                opened = false;
            }
        }
        if (!opened)
            file.close();

        LoopEnd end = LoopEnd::Left;
        if (opened) {
            lk.lock();
            // A Load() may have come while the file was opening; the picture and duration then
            // belong to another file and are not published.
            const bool current = gen == m_loadGen;
            if (current) {
                // The previous picture stays readable until this point.
                m_frameBuf.swap(buffer);
                m_renderSize = file.renderSize();
                m_duration = file.duration();
                m_clockStarted = false;
            }
            lk.unlock();
            if (current) {
                try {
                    end = decodeLoop(file, gen);
                } catch (const std::exception &e) {
                    FFLog(QStringLiteral("[FFPlayer] DecodeLoop UNHANDLED EXCEPTION: %1")
                              .arg(QString::fromLocal8Bit(e.what())));
                    // psStopped becomes psIdle below. If the state stayed psPlaying, run() would
                    // open the same file again at once and could fail without end.
                    std::lock_guard g(m_lock);
                    if (gen == m_loadGen)
                        m_state = psStopped;
                }
            }
            file.close();
        }

        lk.lock();
        // For an older generation the state is already that of the new Load() and must not be
        // touched. If it is psPlaying after a Left, a play followed the stop, and the next turn
        // opens the file again.
        if (gen == m_loadGen) {
            if (!opened) {
                m_openFailed = true;
                m_state = psIdle;
            } else if (end == LoopEnd::EndOfFile) {
                // Still playing: looped, or played again since the end; it is
                // opened again on the next turn.
            } else if (m_state == psStopped) {
                m_state = psIdle;
            }
        }
        // Comes last, after the file is closed and the state settled, because a waiting Load()
        // proceeds as soon as it sees this.
        m_decodeLoopDone = true;
        m_loopDoneCv.notify_all();
    }
}

// Moves the file to `seconds` and starts the timing anew there; true when the
// frame there is owed to the screen although the video does not play.
bool TVideoRenderer::seekFile(VideoFile &file, double seconds, AVFrame *fallback)
{
    file.seek(seconds);
    // A frame kept from before the seek must not turn up as the last frame of the file.
    audio::ff().av_frame_unref(fallback);
    std::lock_guard lk(m_lock);
    m_clockStarted = false;
    m_resetTiming = false;
    m_shownEnd = -1;
    m_position = seconds;
    // The file now stands at a key frame that may lie well before the target; deliverFrame() drops
    // the frames up to it.
    m_seekTarget = seconds;
    return m_state != psPlaying;
}

TVideoRenderer::LoopEnd TVideoRenderer::decodeLoop(VideoFile &file, quint64 gen)
{
    using Read = VideoFile::ReadResult;
    // Holds the latest frame dropped on the way to a seek target, for the case that the file ends
    // before the target is reached.
    std::unique_ptr<AVFrame, FrameDeleter> fallback(audio::ff().av_frame_alloc());
    if (!fallback)
        throw std::bad_alloc();
    bool pending = false; // a seek while not playing still owes its frame
    int readErrors = 0;
    m_shownEnd = -1;
    for (;;) {
        double request = -1;
        {
            // Checking and waiting under one lock means that a request made in between cannot be
            // missed.
            std::unique_lock lk(m_lock);
            if (leavingLocked(gen))
                return LoopEnd::Left;
            request = m_seekTo;
            m_seekTo = -1;
            // With pending set, the loop decodes on while paused until the frame at the seek
            // target has been delivered.
            if (request < 0 && !pending && m_state != psPlaying) {
                m_clock->waitUntil(lk, m_wake, VideoClock::kNoDeadline);
                continue;
            }
        }
        if (request >= 0) {
            pending = seekFile(file, request, fallback.get());
            readErrors = 0;
            continue;
        }

        int error = 0;
        const Read read = file.readPacket(&error);
        if (read == Read::OtherStream)
            continue;
        // Counts errors in a row, since a good packet sets the count back to 0. At kMaxReadErrors
        // the file is treated as ended.
        if (read == Read::Error && ++readErrors < kMaxReadErrors)
            continue;
        if (read == Read::Packet) {
            readErrors = 0;
            if (!file.sendPacket())
                continue; // refused packet: skipped
            const FrameResult r = receiveFrames(file, gen, pending, fallback.get());
            if (r == FrameResult::Leave)
                return LoopEnd::Left;
            continue;
        }

        // End of the file, or a file that keeps failing to read.
        if (read == Read::Error)
            FFLog(QStringLiteral("[FFPlayer] av_read_frame ret=%1: %2 errori, fine del file")
                      .arg(error)
                      .arg(readErrors));
        file.sendFlush();
        FrameResult r = receiveFrames(file, gen, pending, fallback.get());
        if (r == FrameResult::Leave)
            return LoopEnd::Left;
        if (r == FrameResult::Seek)
            continue;
        // buf[0] is set only when the frame holds data. With the last frame at 9.96 s, a seek to
        // 20 s drops every frame, and the one kept here is shown with forceLand.
        if (fallback->buf[0]) {
            // A seek past the last frame shows the last one.
            r = deliverFrame(file, fallback.get(), gen, pending, true);
            audio::ff().av_frame_unref(fallback.get());
            if (r == FrameResult::Leave)
                return LoopEnd::Left;
            if (r == FrameResult::Seek)
                continue;
        }
        r = waitAtEndOfFile(gen);
        if (r == FrameResult::Leave)
            return LoopEnd::Left;
        if (r == FrameResult::Shown)
            return LoopEnd::EndOfFile;
        // A seek: the request is taken at the top; it flushes the drained decoder.
        pending = false;
    }
}

// The end comes when the last frame has had its time on screen; while
// paused it waits. Shown: the end is reported; Seek: a seek came first.
TVideoRenderer::FrameResult TVideoRenderer::waitAtEndOfFile(quint64 gen)
{
    std::unique_lock lk(m_lock);
    // Treats the end of the last frame like the time of one more frame: shown at 9.96 s for 0.04
    // s, it ends at 10.00 s. When that end is unknown there is nothing to wait for once playing.
    if (waitForFrameTime(lk, m_shownEnd >= 0, m_shownEnd, gen, false) == FrameResult::Leave)
        return FrameResult::Leave;
    for (;;) {
        if (leavingLocked(gen))
            return FrameResult::Leave;
        if (m_seekTo >= 0)
            return FrameResult::Seek;
        if (m_state == psPlaying) {
            // The end and the state after it change together: a play asked
            // for as soon as the end shows must find the picture idle, or the
            // run loop would idle it after the play.
            m_reachedEOF = true;
            // When looping, the state stays psPlaying, which is what makes run() open the file
            // again.
            if (!m_loop)
                m_state = psIdle;
            return FrameResult::Shown;
        }
        m_clock->waitUntil(lk, m_wake, VideoClock::kNoDeadline);
    }
}

TVideoRenderer::FrameResult TVideoRenderer::receiveFrames(VideoFile &file, quint64 gen, bool &pending,
                                                          AVFrame *fallback)
{
    while (file.receiveFrame()) {
        AVFrame *frame = file.frame();
        const FrameResult r = deliverFrame(file, frame, gen, pending, false);
        if (r == FrameResult::Dropped) {
            // av_frame_move_ref overwrites its target without releasing it, so the older frame
            // goes first. Moving copies no picture and leaves `frame` empty for the next
            // receiveFrame().
            audio::ff().av_frame_unref(fallback);
            audio::ff().av_frame_move_ref(fallback, frame);
            continue;
        }
        audio::ff().av_frame_unref(frame);
        audio::ff().av_frame_unref(fallback); // only a seek still landing needs it
        // On Seek the decoder may still hold frames; seekFile() flushes them.
        if (r == FrameResult::Leave || r == FrameResult::Seek)
            return r;
    }
    return FrameResult::Shown;
}

TVideoRenderer::FrameResult TVideoRenderer::deliverFrame(VideoFile &file, AVFrame *frame, quint64 gen,
                                                         bool &pending, bool forceLand)
{
    double t = 0;
    const bool hasTime = file.frameTime(frame, &t);
    {
        std::unique_lock lk(m_lock);
        if (leavingLocked(gen))
            return FrameResult::Leave;
        if (m_seekTo >= 0)
            return FrameResult::Seek;
        if (m_seekTarget >= 0) {
            // A frame without a time cannot be compared with the target and counts as landed.
            if (!forceLand && hasTime && toMs(t) < toMs(m_seekTarget) - kSeekToleranceMs)
                return FrameResult::Dropped;
            // Landed: the clock runs from the target, so a frame after it
            // waits for its own time.
            m_clockStarted = true;
            m_startTick = m_clock->nowMs();
            m_firstPts = m_seekTarget;
            m_seekTarget = -1;
        }
        const FrameResult r = waitForFrameTime(lk, hasTime, t, gen, pending);
        if (r != FrameResult::Shown)
            return r;
    }

    // Scaling runs without the lock so that callers are not blocked meanwhile, which is why the
    // generation is checked again afterwards.
    const VideoFile::ScaleResult scaled = file.scale(frame);
    std::lock_guard lk(m_lock);
    if (scaled == VideoFile::ScaleResult::NoScaler) {
        FFLog(QStringLiteral("[FFPlayer] FAIL sws_getContext ricreazione"));
        if (gen == m_loadGen)
            m_state = psStopped;
        return FrameResult::Leave;
    }
    if (gen != m_loadGen || m_terminate)
        return FrameResult::Leave;
    if (scaled == VideoFile::ScaleResult::Scaled) {
        // Copied under the lock, so a reader between LockFrame() and UnlockFrame() never sees half
        // a picture. The generation check above also ensures that m_frameBuf is the buffer sized
        // for this file.
        file.copyScaled(m_frameBuf.data());
        m_newFrameReady = true;
    }
    if (hasTime)
        m_position = std::max(t, 0.0);
    // Used by waitAtEndOfFile(); -1 means the end is unknown.
    m_shownEnd = hasTime ? t + file.frameDuration(frame) : -1;
    pending = false;
    return FrameResult::Shown;
}

TVideoRenderer::FrameResult TVideoRenderer::waitForFrameTime(std::unique_lock<std::mutex> &lk, bool hasTime,
                                                             double t, quint64 gen, bool pending)
{
    qint64 capEnd = -1; // end of the longest wait a frame may have
    // Each wait releases m_lock, so anything may have changed on waking; every turn therefore
    // tests all conditions afresh.
    for (;;) {
        if (leavingLocked(gen))
            return FrameResult::Leave;
        if (m_seekTo >= 0)
            return FrameResult::Seek;
        if (m_state != psPlaying) {
            if (pending)
                return FrameResult::Shown; // the preview of a seek while paused
            // Time spent paused does not count towards the longest wait.
            capEnd = -1;
            m_clock->waitUntil(lk, m_wake, VideoClock::kNoDeadline); // held until resumed
            continue;
        }
        if (m_resetTiming) {
            m_resetTiming = false;
            m_clockStarted = false;
            capEnd = -1;
        }
        if (!hasTime)
            return FrameResult::Shown;
        const qint64 now = m_clock->nowMs();
        // The first frame with a time is shown at once and becomes the start from which later ones
        // are measured.
        if (!m_clockStarted) {
            m_clockStarted = true;
            m_startTick = now;
            m_firstPts = t;
            return FrameResult::Shown;
        }
        if (m_reAlignAmount != 0) {
            m_startTick += m_reAlignAmount;
            m_reAlignAmount = 0;
            capEnd = -1;
        }
        // With m_startTick 1000, m_firstPts 2.0 and speed 1.25, a frame at 2.5 s is due at 1400:
        // half a second of video takes 400 ms.
        const qint64 due = m_startTick + std::llround((t - m_firstPts) / m_speed * 1000.0);
        const qint64 delay = due - now;
        // Only a flag for the reader; a late frame is still delivered, without any wait.
        if (m_frameSync)
            m_frameSkip = delay < -kLateFrameMs;
        if (delay <= 1)
            return FrameResult::Shown;
        // Set once per frame and kept across wake-ups, so a stamp far in the future holds the
        // picture for kMaxFrameWaitMs at most while playing.
        if (capEnd < 0)
            capEnd = now + kMaxFrameWaitMs;
        else if (now >= capEnd)
            return FrameResult::Shown;
        m_clock->waitUntil(lk, m_wake, std::min(due, capEnd));
    }
}
