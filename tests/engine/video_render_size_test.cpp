// Render size of video frames and the FFmpeg probe.

#include "engine/video/ffmpeg_binding.h"
#include "engine/video/video_render_size.h"

#include <gtest/gtest.h>

namespace {

TEST(VideoRenderSize, Table)
{
    struct Case {
        int w, h, res;
        QSize box;
        QSize expected;
    };
    const Case cases[] = {
        {1920, 1080, 1024, {}, {1024, 576}},
        {1080, 1920, 1024, {}, {432, 768}}, // portrait in a 1024 x 768 box
        {640, 360, 1024, {}, {640, 360}},   // smaller than the limit: box 640 x 480
        {640, 480, 0, {}, {640, 480}},      // its own size
        {1920, 1080, -1, {320, 240}, {320, 180}},
        {1920, 1080, -1, {0, 240}, {1920, 1080}}, // a box without area
        {1920, 1080, -1, {}, {1920, 1080}},
        {1920, 1080, 2, {}, {1920, 1080}}, // box 2 x 0
        {100, 1, 1024, {}, {100, 1}},
        {10000, 1, 1024, {}, {1024, 1}},              // never below one pixel
        {64, 48, -1, {100000, 100000}, {8192, 6144}}, // huge boxes are limited
        {20000, 10000, 0, {}, {8192, 4096}},
        {0, 480, 1024, {}, {}},
        {640, -1, 1024, {}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VideoRenderSize(c.w, c.h, c.res, c.box), c.expected)
            << c.w << "x" << c.h << " res " << c.res << " box " << c.box.width() << "x" << c.box.height();
}

QStringList g_lines;
void collect(const QString &line)
{
    g_lines << line;
}

TEST(FFmpegBinding, ProbeChecksTheLinkedLibraries)
{
    g_lines.clear();
    SetFFLogSink(collect);
    const QStringList ok{"[FFmpeg] VerifyFFmpegStructs: OK (Linux, tutti gli offset combaciano)"};
    EXPECT_TRUE(FFmpegLoadLibraries());
    EXPECT_TRUE(FFmpegLoadLibraries());
    // The probe runs at the process's first load only, which an earlier
    // suite of this process may have made: once at most, and it passed.
    EXPECT_TRUE(g_lines.isEmpty() || g_lines == ok) << g_lines.join('\n').toStdString();
    g_lines.clear();
    EXPECT_TRUE(VerifyFFmpegStructs());
    EXPECT_EQ(g_lines, ok);

    g_lines.clear();
    QList<FFmpegLibVersion> libs = FFmpegLinkedVersions();
    ASSERT_EQ(libs.size(), 4);
    libs[1].loadedMajor = libs[1].expectedMajor + 2;
    EXPECT_FALSE(VerifyFFmpegStructs(libs));
    EXPECT_EQ(g_lines, QStringList{QStringLiteral("[FFmpeg] STRUCT MISMATCH avcodec: atteso %1, calcolato %2")
                                       .arg(libs[1].expectedMajor)
                                       .arg(libs[1].loadedMajor)});
    SetFFLogSink(nullptr);
}

} // namespace
