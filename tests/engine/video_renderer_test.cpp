// The video renderer on its own thread, driven by a hand-moved clock: frames
// in time order, pause, seek with preview, resume, speed, re-alignment, end of
// file, looping, failed opens and the render size.

#include "engine/video/ffmpeg_binding.h"
#include "engine/video/video_renderer.h"
#include "test_env.h"
#include "video_fixtures.h"
#include "video_test_clock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>

namespace {

using videofixtures::Result;
using videofixtures::Segment;

QStringList g_log;
std::mutex g_logMutex;

void collectLog(const QString &line)
{
    std::lock_guard g(g_logMutex);
    g_log << line;
}

bool logHas(const QString &line)
{
    std::lock_guard g(g_logMutex);
    return g_log.contains(line);
}

// Renderer plus clock; every step waits until the renderer is blocked again.
struct Driver {
    ManualVideoClock clock;
    TVideoRenderer r{&clock};

    template <class F> void settle(F &&command)
    {
        command();
        ASSERT_TRUE(clock.awaitSettled()) << "renderer did not come to a wait";
    }
    // Moves time to what the renderer waits for.
    void advance()
    {
        ASSERT_NE(clock.deadline(), VideoClock::kNoDeadline);
        settle([&] { clock.advanceTo(clock.deadline()); });
    }
    void load(const QString &path, bool autoplay = true)
    {
        settle([&] { r.Load(path, autoplay); });
    }
    // Frame number of the new frame (acknowledged), or -1 when none is new.
    int takeFrame()
    {
        if (!r.newFrameReady())
            return -1;
        r.LockFrame();
        const QSize size = r.renderSize();
        const uchar *bits = r.frameBits();
        const int index = bits ? videofixtures::greyIndex(
                                     bits[(size.height() / 2) * r.frameStride() + (size.width() / 2) * 4])
                               : -2;
        r.UnlockFrame();
        r.AckFrame();
        return index;
    }
    qint64 waitsFor() const { return clock.deadline() - clock.nowMs(); }
};

class VideoRendererTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        {
            std::lock_guard g(g_logMutex);
            g_log.clear();
        }
        SetFFLogSink(collectLog);
    }
    void TearDown() override { SetFFLogSink(nullptr); }

    // 2 s at 10 fps, 64 x 48, B-frames; empty when the encoder is missing.
    QString makeClip(const QString &name, const QList<Segment> &segments = {{64, 48, 20}},
                     const char *encoder = "libx264")
    {
        const QString path = dir.filePath(name);
        QString error;
        const Result result = videofixtures::writeGreyClip(path, segments, 10, &error, encoder);
        if (result == Result::NoEncoder)
            return {};
        EXPECT_EQ(result, Result::Ok) << error.toStdString();
        return path;
    }

    QTemporaryDir dir;
};

#define MAKE_CLIP(var, ...)                                                                                  \
    const QString var = makeClip(__VA_ARGS__);                                                               \
    if (var.isEmpty())                                                                                       \
        GTEST_SKIP() << "video encoder not available";                                                       \
    ASSERT_FALSE(HasFailure())

TEST_F(VideoRendererTest, PlaysEveryFrameAtItsOwnTime)
{
    MAKE_CLIP(clip, "bframes.mp4");
    Driver d;
    d.load(clip);
    EXPECT_EQ(d.r.state(), psPlaying);
    EXPECT_NEAR(d.r.duration(), 2.0, 0.05);
    EXPECT_EQ(d.r.renderSize(), QSize(64, 48));
    EXPECT_EQ(d.takeFrame(), 0);
    // The clock reads 0 when the first frame starts it.
    EXPECT_EQ(d.clock.deadline(), 100);
    for (int i = 1; i < 20; ++i) {
        d.advance();
        ASSERT_EQ(d.clock.nowMs(), i * 100);
        ASSERT_EQ(d.takeFrame(), i) << "at " << i * 100 << " ms";
        EXPECT_NEAR(d.r.position(), i / 10.0, 1e-6);
        // Frames drained from the decoder at the end keep their pace too, and
        // the last one has its 100 ms before the end is reported.
        ASSERT_EQ(d.clock.deadline(), (i + 1) * 100);
        EXPECT_FALSE(d.r.reachedEOF());
    }
    d.advance();
    EXPECT_EQ(d.clock.nowMs(), 2000);
    EXPECT_TRUE(d.r.reachedEOF());
    EXPECT_FALSE(d.r.openFailed());
    EXPECT_EQ(d.r.state(), psIdle);
    EXPECT_EQ(d.clock.deadline(), VideoClock::kNoDeadline);
    EXPECT_EQ(d.takeFrame(), -1);
}

TEST_F(VideoRendererTest, PausedSeekShowsTheFrameAtTheTarget)
{
    MAKE_CLIP(clip, "seek.mp4");
    Driver d;
    d.load(clip);
    d.takeFrame();
    d.settle([&] { d.r.Pause(); });
    EXPECT_EQ(d.r.state(), psPaused);
    EXPECT_EQ(d.clock.deadline(), VideoClock::kNoDeadline);

    struct Case {
        double target;
        int frame;
    };
    const Case cases[] = {
        {0.5, 5},  // decoded from the key frame at 0, frames 0-4 dropped
        {0.0, 0},  // backwards
        {1.3, 13}, // key frame at 1.0
        {1.0, 10}, // a key frame itself
        {0.54, 5}, // 40 ms before the target is close enough
        {0.57, 6}, // 70 ms before is not
        {1.9, 19}, // the last frame: the end is not reported while paused
        {5.0, 19}, // past the end: the last frame
        {0.2, 2},
    };
    for (const Case &c : cases) {
        d.settle([&] { d.r.Seek(c.target); });
        EXPECT_EQ(d.takeFrame(), c.frame) << "seek to " << c.target;
        EXPECT_EQ(d.r.state(), psPaused);
        EXPECT_FALSE(d.r.reachedEOF());
        EXPECT_EQ(d.clock.deadline(), VideoClock::kNoDeadline);
        EXPECT_NEAR(d.r.position(), c.frame / 10.0, 1e-6);
    }
    EXPECT_EQ(d.clock.nowMs(), 0);

    // Resumed on the last frame, the end comes after that frame's time.
    d.settle([&] { d.r.Seek(1.9); });
    EXPECT_EQ(d.takeFrame(), 19);
    d.settle([&] { d.r.ResumePlay(); });
    EXPECT_FALSE(d.r.reachedEOF());
    EXPECT_EQ(d.waitsFor(), 100);
    d.advance();
    EXPECT_TRUE(d.r.reachedEOF());
    EXPECT_EQ(d.r.state(), psIdle);
}

TEST_F(VideoRendererTest, ResumeGoesOnFromTheShownFrame)
{
    MAKE_CLIP(clip, "resume.mp4");
    Driver d;
    d.load(clip);
    for (int i = 0; i < 3; ++i)
        d.advance();
    EXPECT_EQ(d.takeFrame(), 3);
    d.settle([&] { d.clock.advanceTo(350); });
    EXPECT_EQ(d.clock.deadline(), 400);
    d.settle([&] { d.r.Pause(); });
    d.settle([&] { d.clock.advanceTo(5000); }); // a long pause
    EXPECT_EQ(d.takeFrame(), -1);
    EXPECT_EQ(d.clock.deadline(), VideoClock::kNoDeadline);

    d.settle([&] { d.r.ResumePlay(); });
    EXPECT_EQ(d.takeFrame(), -1);
    EXPECT_EQ(d.clock.deadline(), 5100);
    d.advance();
    EXPECT_EQ(d.takeFrame(), 4);
    EXPECT_EQ(d.clock.deadline(), 5200);

    // After a seek while paused, playing goes on from the previewed frame.
    d.settle([&] { d.r.Pause(); });
    d.settle([&] { d.r.Seek(1.0); });
    EXPECT_EQ(d.takeFrame(), 10);
    d.settle([&] { d.r.ResumePlay(); });
    EXPECT_EQ(d.takeFrame(), -1);
    EXPECT_EQ(d.waitsFor(), 100);
    d.advance();
    EXPECT_EQ(d.takeFrame(), 11);
}

TEST_F(VideoRendererTest, SeekWhilePlayingRunsTheClockFromTheTarget)
{
    MAKE_CLIP(clip, "playseek.mp4");
    Driver d;
    d.load(clip);
    d.settle([&] { d.clock.advanceTo(40); });
    d.settle([&] { d.r.Seek(1.23); });
    // 1.2 lies 30 ms before the target: shown at once; 1.3 is due 70 ms later.
    EXPECT_EQ(d.takeFrame(), 12);
    EXPECT_EQ(d.clock.deadline(), 40 + 70);
    d.advance();
    EXPECT_EQ(d.takeFrame(), 13);
    EXPECT_EQ(d.waitsFor(), 100);
}

TEST_F(VideoRendererTest, EndOfFileGoesIdleOrLoops)
{
    MAKE_CLIP(clip, "loop.mp4");
    Driver d;
    d.load(clip);
    while (!d.r.reachedEOF() && d.clock.deadline() != VideoClock::kNoDeadline)
        d.advance();
    EXPECT_TRUE(d.r.reachedEOF());
    EXPECT_EQ(d.r.state(), psIdle);
    d.r.AckEOF();
    EXPECT_FALSE(d.r.reachedEOF());
    d.takeFrame();

    // From idle after the end, playing starts again from 0.
    d.settle([&] { d.r.ResumePlay(); });
    EXPECT_EQ(d.takeFrame(), 0);
    EXPECT_EQ(d.r.state(), psPlaying);

    // Looping: the end is reported and the file starts again at 0.
    d.r.SetLoop(true);
    for (int i = 1; i < 20; ++i)
        d.advance();
    EXPECT_EQ(d.takeFrame(), 19);
    EXPECT_FALSE(d.r.reachedEOF());
    d.advance();
    EXPECT_TRUE(d.r.reachedEOF());
    EXPECT_EQ(d.r.state(), psPlaying);
    EXPECT_EQ(d.takeFrame(), 0);
    EXPECT_NEAR(d.r.position(), 0.0, 1e-9);
    EXPECT_EQ(d.waitsFor(), 100);
    d.advance();
    EXPECT_EQ(d.takeFrame(), 1);
}

TEST_F(VideoRendererTest, StopWakesThePacingAndGoesIdle)
{
    MAKE_CLIP(clip, "stop.mp4");
    Driver d;
    d.load(clip);
    d.settle([&] { d.r.ReAlign(100000); });
    EXPECT_EQ(d.waitsFor(), TVideoRenderer::kMaxFrameWaitMs); // never more than 10 s at a time
    d.settle([&] { d.r.Stop(); });
    EXPECT_EQ(d.r.state(), psIdle);
    EXPECT_EQ(d.clock.deadline(), VideoClock::kNoDeadline);
    EXPECT_FALSE(d.r.reachedEOF());
    d.takeFrame();
    d.settle([&] { d.r.ResumePlay(); });
    EXPECT_EQ(d.takeFrame(), 0);
}

TEST_F(VideoRendererTest, LoadDuringALongWaitOpensTheNewFileAtOnce)
{
    MAKE_CLIP(first, "first.mp4");
    MAKE_CLIP(second, "second.mp4", {{48, 96, 20}});
    Driver d;
    d.load(first);
    d.settle([&] { d.r.ReAlign(100000); });
    d.settle([&] { d.r.Load(second, true); });
    // The clock never moved: the old wait was woken, not waited out.
    EXPECT_EQ(d.clock.nowMs(), 0);
    EXPECT_EQ(d.r.renderSize(), QSize(18, 36));
    EXPECT_EQ(d.takeFrame(), 0);
    EXPECT_EQ(d.clock.deadline(), 100);
    EXPECT_FALSE(logHas(QStringLiteral("[FFPlayer] WARNING: DecodeLoop non uscito in tempo")));

    // Loading without autoplay stops the file that plays.
    d.settle([&] { d.r.Load(first, false); });
    EXPECT_EQ(d.r.state(), psIdle);
    EXPECT_EQ(d.clock.deadline(), VideoClock::kNoDeadline);
    EXPECT_FALSE(d.r.newFrameReady());
    d.settle([&] { d.r.ResumePlay(); });
    EXPECT_EQ(d.r.renderSize(), QSize(64, 48));
    EXPECT_EQ(d.takeFrame(), 0);
}

TEST_F(VideoRendererTest, ReAlignShiftsTheClock)
{
    MAKE_CLIP(clip, "realign.mp4");
    Driver d;
    d.load(clip);
    d.settle([&] { d.r.ReAlign(200); });
    EXPECT_EQ(d.clock.deadline(), 300);
    d.advance();
    EXPECT_EQ(d.takeFrame(), 1);
    EXPECT_EQ(d.clock.deadline(), 400);
    // Behind the sound: the picture catches up at once (the clock origin goes below 0).
    d.settle([&] { d.r.ReAlign(-300); });
    EXPECT_EQ(d.takeFrame(), 4);
    EXPECT_EQ(d.clock.deadline(), 400);
    EXPECT_EQ(d.clock.nowMs(), 300);
}

TEST_F(VideoRendererTest, SpeedIsLimitedAndPacesTheFrames)
{
    struct Case {
        double rate;
        double stored;
    };
    const Case cases[] = {{3, 2},      {2, 2},     {1.5, 1.5},
                          {0.1, 0.25}, {-1, 0.25}, {std::numeric_limits<double>::quiet_NaN(), 1.0}};
    for (const Case &c : cases) {
        TVideoRenderer r;
        r.SetSpeed(c.rate);
        EXPECT_DOUBLE_EQ(r.speed(), c.stored) << c.rate;
    }

    MAKE_CLIP(clip, "speed.mp4");
    Driver d;
    d.load(clip);
    // The clock restarts at the next frame, which then comes every 50 ms.
    d.settle([&] { d.r.SetSpeed(2); });
    EXPECT_EQ(d.takeFrame(), 1);
    EXPECT_EQ(d.waitsFor(), 50);
    d.advance();
    EXPECT_EQ(d.takeFrame(), 2);
    d.settle([&] { d.r.SetSpeed(0.25); });
    EXPECT_EQ(d.takeFrame(), 3);
    EXPECT_EQ(d.waitsFor(), 400);
}

TEST_F(VideoRendererTest, FilesThatCannotBeOpenedReportAFailedOpen)
{
    const QString audio = dir.filePath("sound.m4a");
    QString error;
    const Result made = videofixtures::writeAudioOnly(audio, &error);
    if (made == Result::NoEncoder)
        GTEST_SKIP() << error.toStdString();
    ASSERT_EQ(made, Result::Ok) << error.toStdString();
    MAKE_CLIP(clip, "real.mp4");
    const QString garbage = dir.filePath("garbage.mp4");
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, '\x5a'));
    }
    struct Case {
        QString path;
        QString line;
    };
    const Case cases[] = {
        {audio, "[FFPlayer] FAIL nessuno stream video"},
        {dir.filePath("missing.mp4"), ""},
        {garbage, ""},
        // Names that other protocols would take are plain file names here.
        {"concat:" + clip + "|" + clip, ""},
        {"http://127.0.0.1:9/video.mp4", ""},
        {"subfile:" + clip, ""},
    };
    for (const Case &c : cases) {
        Driver d;
        d.load(c.path);
        EXPECT_TRUE(d.r.openFailed()) << c.path.toStdString();
        EXPECT_FALSE(d.r.reachedEOF());
        EXPECT_EQ(d.r.state(), psIdle);
        EXPECT_FALSE(d.r.newFrameReady());
        if (!c.line.isEmpty()) {
            EXPECT_TRUE(logHas(c.line)) << c.line.toStdString();
        }
    }

    // A name with a colon and accents is a file like any other.
    const QString odd = dir.filePath(QStringLiteral("canzone: caffè.mp4"));
    ASSERT_TRUE(QFile::copy(clip, odd));
    Driver d;
    d.load(odd);
    EXPECT_FALSE(d.r.openFailed());
    EXPECT_EQ(d.takeFrame(), 0);
}

TEST_F(VideoRendererTest, PortraitClipFitsTheBox)
{
    MAKE_CLIP(clip, "portrait.mp4", {{48, 96, 5}});
    struct Case {
        int resolution;
        QSize box;
        QSize render;
    };
    const Case cases[] = {
        {1024, {}, {18, 36}},        // box 48 x 36
        {0, {}, {48, 96}},           // its own size
        {-1, {100, 100}, {50, 100}}, // the owner's box
        {-1, {}, {48, 96}},          // no box yet
        {16, {}, {6, 12}},           // box 16 x 12
    };
    for (const Case &c : cases) {
        Driver d;
        d.r.SetResolution(c.resolution);
        d.r.setRenderBox(c.box);
        d.load(clip);
        ASSERT_EQ(d.r.renderSize(), c.render) << c.resolution;
        d.r.LockFrame();
        const uchar *bits = d.r.frameBits();
        ASSERT_NE(bits, nullptr);
        EXPECT_EQ(d.r.frameStride(), c.render.width() * 4);
        for (int y = 0; y < c.render.height(); ++y)
            for (int x = 0; x < c.render.width(); ++x)
                ASSERT_EQ(bits[y * d.r.frameStride() + x * 4 + 3], 255) << "opaque";
        d.r.UnlockFrame();
        EXPECT_EQ(d.takeFrame(), 0);
    }
}

TEST_F(VideoRendererTest, SizeChangeInTheStreamKeepsTheRenderSize)
{
    MAKE_CLIP(clip, "sizes.ts", {{64, 48, 10}, {32, 64, 10}});
    Driver d;
    d.load(clip);
    QList<int> shown{d.takeFrame()};
    for (int step = 0; step < 100 && d.clock.deadline() != VideoClock::kNoDeadline; ++step) {
        d.advance();
        const int index = d.takeFrame();
        if (index >= 0)
            shown << index;
        ASSERT_EQ(d.r.renderSize(), QSize(64, 48));
    }
    EXPECT_TRUE(d.r.reachedEOF());
    EXPECT_EQ(d.r.state(), psIdle);
    QList<int> expected;
    for (int i = 0; i < 20; ++i)
        expected << i;
    EXPECT_EQ(shown, expected);
}

TEST_F(VideoRendererTest, NamedDecodersForVp8Vp9AndAv1)
{
    struct Case {
        const char *encoder;
        const char *file;
        const char *line;
    };
    const Case cases[] = {
        {"libvpx", "vp8.webm", "[FFPlayer] stream 0: forzo libvpx per il probe"},
        {"libvpx-vp9", "vp9.webm", "[FFPlayer] stream 0: forzo libvpx-vp9 per il probe"},
        {"libaom-av1", "av1.mkv", "[FFPlayer] stream 0: forzo libdav1d per il probe"},
    };
    int tried = 0;
    for (const Case &c : cases) {
        const QString clip = makeClip(c.file, {{64, 48, 5}}, c.encoder);
        ASSERT_FALSE(HasFailure());
        if (clip.isEmpty())
            continue;
        ++tried;
        Driver d;
        d.load(clip);
        EXPECT_FALSE(d.r.openFailed()) << c.encoder;
        EXPECT_TRUE(logHas(QString::fromLatin1(c.line))) << c.line;
        EXPECT_EQ(d.takeFrame(), 0) << c.encoder;
        d.advance();
        EXPECT_EQ(d.takeFrame(), 1) << c.encoder;
    }
    if (tried == 0)
        GTEST_SKIP() << "no VP8, VP9 or AV1 encoder";
}

TEST_F(VideoRendererTest, CorpusVideoPlaysToItsEnd)
{
    SKIP_WITHOUT_CORPUS();
    const QString file = testenv::corpusFile("taglib_blank_video.m4v");
    ASSERT_TRUE(QFile::exists(file));
    Driver d;
    d.load(file);
    ASSERT_FALSE(d.r.openFailed());
    // The default limit of 1024 makes the box 640 x 480 for this 640 x 360 video.
    const QSize box(640, 480);
    int frames = 0;
    for (int step = 0; step < 1000; ++step) {
        if (d.takeFrame() != -1)
            ++frames;
        const QSize size = d.r.renderSize();
        ASSERT_TRUE(size.width() <= box.width() && size.height() <= box.height()) << step;
        if (d.clock.deadline() == VideoClock::kNoDeadline)
            break;
        d.advance();
    }
    EXPECT_EQ(d.r.renderSize(), QSize(640, 360));
    EXPECT_TRUE(d.r.reachedEOF());
    EXPECT_EQ(d.r.state(), psIdle);
    EXPECT_GE(frames, 25);
    EXPECT_NEAR(d.r.duration(), 0.975, 0.01);
    // The end comes when the last frame has had its time.
    EXPECT_NEAR(d.clock.nowMs(), 960, 40);
}

} // namespace
