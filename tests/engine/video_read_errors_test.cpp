// A file whose reads keep failing ends instead of being retried forever. The
// failures come from av_read_frame itself: the function below stands in for
// it in the program's FFmpeg table (it forwards to FFmpeg's unless told to
// fail).

#include "audio/ffmpeg_library.h"
#include "engine/video/ffmpeg_binding.h"
#include "engine/video/video_renderer.h"
#include "video_fixtures.h"
#include "video_test_clock.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {
std::atomic<bool> g_failReads{false};
std::atomic<int> g_failedReads{0};
decltype(&av_read_frame) g_realReadFrame = nullptr;

int failingReadFrame(AVFormatContext *s, AVPacket *pkt)
{
    if (g_failReads) {
        ++g_failedReads;
        return AVERROR(EIO);
    }
    return g_realReadFrame(s, pkt);
}

QStringList g_lines;
std::mutex g_linesMutex;
void collect(const QString &line)
{
    std::lock_guard g(g_linesMutex);
    g_lines << line;
}

TEST(VideoReadErrors, RepeatedReadErrorsEndTheFile)
{
    QTemporaryDir dir;
    const QString clip = dir.filePath("clip.mp4");
    QString error;
    const auto made = videofixtures::writeGreyClip(clip, {{64, 48, 20}}, 10, &error);
    if (made == videofixtures::Result::NoEncoder)
        GTEST_SKIP() << error.toStdString();
    ASSERT_EQ(made, videofixtures::Result::Ok) << error.toStdString();
    SetFFLogSink(collect);
    ASSERT_NE(audio::ffmpeg(), nullptr);
    audio::FFmpegApi &table = audio::ffmpegTableForTest();
    g_realReadFrame = table.av_read_frame;
    table.av_read_frame = &failingReadFrame;
    // Put back once the renderer below has joined its thread.
    struct Restore {
        audio::FFmpegApi &table;
        ~Restore() { table.av_read_frame = g_realReadFrame; }
    } restore{table};

    ManualVideoClock clock;
    TVideoRenderer r(&clock);
    r.Load(clip, true);
    ASSERT_TRUE(clock.awaitSettled());
    g_failReads = true;
    // The frames still in the decoder are shown at their times, then the end.
    for (int step = 0; step < 50 && clock.deadline() != VideoClock::kNoDeadline; ++step) {
        clock.advanceTo(clock.deadline());
        ASSERT_TRUE(clock.awaitSettled());
    }
    g_failReads = false;
    EXPECT_TRUE(r.reachedEOF());
    EXPECT_EQ(r.state(), psIdle);
    EXPECT_EQ(g_failedReads.load(), TVideoRenderer::kMaxReadErrors);
    {
        std::lock_guard g(g_linesMutex);
        EXPECT_TRUE(
            g_lines.contains(QStringLiteral("[FFPlayer] av_read_frame ret=%1: %2 errori, fine del file")
                                 .arg(AVERROR(EIO))
                                 .arg(TVideoRenderer::kMaxReadErrors)))
            << g_lines.join('\n').toStdString();
    }
    SetFFLogSink(nullptr);
}

} // namespace
