/*
 * Keeps one renderer and one draw timer in a function-local state and puts a layer of null-checked
 * free functions over them. FFEngineInit builds both, FFEngineLoad opens FFmpeg and hands a path
 * to the renderer, and the timer then calls FFEngineDrawFrame, which lends a new frame to the
 * registered sinks under the renderer's lock. A load or a play starts the timer and a stop rests
 * it, while a pause leaves it running. The sink list and the clock pointer outlive FFEngineFree;
 * the renderer and the timer do not.
 */
#include "engine/video/ff_engine.h"

#include "common/ui_thread.h"
#include "engine/video/ffmpeg_binding.h"
#include "engine/video/rest_timer.h"

#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

struct EngineState {
    VideoClock *clock = nullptr;
    bool initDone = false;
    bool ready = false;
    std::unique_ptr<TVideoRenderer> renderer;
    std::unique_ptr<QTimer> drawTimer;
    bool drawing = false; // guards the draw step against re-entry
    bool frameSync = false;
    // Not owned. A sink has to be taken out before it is destroyed, or the next draw, clear or
    // show calls through a dangling pointer.
    QList<VideoFrameSink *> sinks;
};

EngineState &engine()
{
    static EngineState state;
    return state;
}

TVideoRenderer *renderer()
{
    return engine().renderer.get();
}

// The draw step has frames to look for only from a load or a play until the
// next stop: between them the timer rests, so an idle program never wakes
// for it.
void runDrawTimer(bool run)
{
    SetTimerRunning(engine().drawTimer.get(), run);
}

} // namespace

// 25 gives 40 ms and 60 gives 16 ms. 144 is cut to 60 and also gives 16 ms; 5, or a negative rate,
// is raised to 10 and gives 100 ms.
DrawTimerSetting DrawTimerSettingFor(int framesPerSecond)
{
    DrawTimerSetting s;
    if (framesPerSecond == 0) {
        s.intervalMs = 5;
        s.frameSync = true;
        return s;
    }
    const int fps = std::clamp(framesPerSecond, 10, 60);
    s.intervalMs = 1000 / fps;
    s.frameSync = false;
    return s;
}

void FFEngineSetClock(VideoClock *clock)
{
    engine().clock = clock;
}

bool FFEngineInit()
{
    VONLIRA_ASSERT_UI_THREAD();
    EngineState &e = engine();
    if (e.initDone)
        return e.ready;
    e.initDone = true;
    e.ready = false;
    // FFmpeg's libraries are opened by the first video loaded, not here: a
    // start loads none of them.
    // The renderer idles until the first Load starts its thread.
    e.renderer = std::make_unique<TVideoRenderer>(e.clock);
    e.drawTimer = std::make_unique<QTimer>();
    e.drawTimer->setTimerType(Qt::PreciseTimer);
    // 16 ms until FFEngineSetFrameRate changes it. The timer is only set up here, not started.
    e.drawTimer->setInterval(DrawTimerSettingFor(60).intervalMs);
    QObject::connect(e.drawTimer.get(), &QTimer::timeout, [] { FFEngineDrawFrame(); });
    e.ready = true;
    return true;
}

void FFEngineFree()
{
    VONLIRA_ASSERT_UI_THREAD();
    EngineState &e = engine();
    // The timer goes before the renderer it draws from. Clearing initDone below lets the next
    // FFEngineInit build both anew.
    e.drawTimer.reset();
    e.renderer.reset(); // joins the renderer's thread
    e.ready = false;
    e.initDone = false;
    e.frameSync = false;
}

bool FFEngineReady()
{
    return engine().ready;
}

bool FFEngineLoad(const QString &path, bool autoplay)
{
    // The probe keeps its first answer, so once it has failed every later load is refused too.
    if (!engine().ready || !renderer() || !FFmpegLoadLibraries())
        return false;
    renderer()->Load(path, autoplay);
    runDrawTimer(true);
    return true;
}

void FFEngineStop()
{
    if (TVideoRenderer *r = renderer())
        r->Stop();
    // A stopped renderer's frames are never drawn.
    runDrawTimer(false);
}

void FFEnginePlay()
{
    if (TVideoRenderer *r = renderer()) {
        r->ResumePlay();
        runDrawTimer(true);
    }
}

// The draw timer is left on, so a frame that becomes ready during the pause is still drawn.
void FFEnginePause()
{
    if (TVideoRenderer *r = renderer())
        r->Pause();
}

void FFEngineSeek(double seconds)
{
    if (TVideoRenderer *r = renderer())
        r->Seek(seconds);
}

void FFEngineReAlign(qint64 milliseconds)
{
    if (TVideoRenderer *r = renderer())
        r->ReAlign(milliseconds);
}

void FFEngineSetResolution(int value)
{
    if (TVideoRenderer *r = renderer())
        r->SetResolution(value);
}

void FFEngineSetSpeed(double rate)
{
    if (TVideoRenderer *r = renderer())
        r->SetSpeed(rate);
}

double FFEngineSpeed()
{
    const TVideoRenderer *r = renderer();
    return r ? r->speed() : 1.0;
}

double FFEngineDuration()
{
    const TVideoRenderer *r = renderer();
    return r ? r->duration() : 0.0;
}

double FFEnginePosition()
{
    const TVideoRenderer *r = renderer();
    return r ? r->position() : 0.0;
}

int FFEngineState()
{
    const TVideoRenderer *r = renderer();
    return r ? r->state() : psIdle;
}

bool FFEngineReachedEOF()
{
    const TVideoRenderer *r = renderer();
    return r && r->reachedEOF();
}

void FFEngineAckEOF()
{
    if (TVideoRenderer *r = renderer())
        r->AckEOF();
}

bool FFEngineOpenFailed()
{
    const TVideoRenderer *r = renderer();
    return r && r->openFailed();
}

void FFEngineSetFrameSinks(const QList<VideoFrameSink *> &sinks)
{
    VONLIRA_ASSERT_UI_THREAD();
    QList<VideoFrameSink *> list;
    // Nulls and repeats are dropped and the first place counts: {a, null, b, a} becomes {a, b}. A
    // repeated sink would otherwise copy each frame twice.
    for (VideoFrameSink *s : sinks)
        if (s && !list.contains(s))
            list << s;
    engine().sinks = list;
}

QList<VideoFrameSink *> FFEngineFrameSinks()
{
    return engine().sinks;
}

void FFEngineRemoveFrameSink(VideoFrameSink *sink)
{
    engine().sinks.removeAll(sink);
}

void FFEngineClearImages()
{
    for (VideoFrameSink *s : engine().sinks)
        s->clearFrame();
}

void FFEngineShowImages(bool shown)
{
    for (VideoFrameSink *s : engine().sinks)
        s->showOutput(shown);
}

void FFEngineSetFrameRate(int framesPerSecond)
{
    EngineState &e = engine();
    if (!e.drawTimer)
        return;
    const DrawTimerSetting s = DrawTimerSettingFor(framesPerSecond);
    e.frameSync = s.frameSync;
    if (e.renderer)
        e.renderer->setFrameSync(s.frameSync);
    e.drawTimer->setInterval(s.intervalMs);
}

int FFEngineDrawIntervalMs()
{
    const EngineState &e = engine();
    return e.drawTimer ? e.drawTimer->interval() : 0;
}

bool FFEngineDrawTimerRunning()
{
    const EngineState &e = engine();
    return e.drawTimer && e.drawTimer->isActive();
}

bool FFEngineFrameSync()
{
    return engine().frameSync;
}

bool FFEngineDrawFrame()
{
    VONLIRA_ASSERT_UI_THREAD();
    EngineState &e = engine();
    TVideoRenderer *r = e.renderer.get();
    // A frame refused here is not acknowledged. The drawing flag covers a sink whose takeFrame
    // leads back into this function, which would otherwise take the frame lock a second time.
    if (e.drawing || !r || !r->newFrameReady() || r->state() == psStopped)
        return false;
    e.drawing = true;
    // Pointer, size and stride are read under one lock so that they describe the same frame, and
    // the lock is held until the last sink has copied from the renderer's memory.
    r->LockFrame();
    const uchar *bits = r->frameBits();
    const QSize size = r->renderSize();
    const int stride = r->frameStride();
    if (bits && size.width() > 0 && size.height() > 0) {
        for (VideoFrameSink *s : e.sinks)
            if (s->wantsFrames())
                s->takeFrame(bits, size.width(), size.height(), stride);
    }
    r->UnlockFrame();
    // Acknowledged even when the frame was empty or no sink wanted it, so that the same frame is
    // not taken again at the next tick.
    r->AckFrame();
    e.drawing = false;
    return true;
}
