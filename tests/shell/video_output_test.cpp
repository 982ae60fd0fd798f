// The video engine's frames on the windows' picture areas: a frame reaches a
// shown surface on an offscreen platform (and is painted there), a hidden
// surface takes none, clearing makes the picture black, a surface that goes
// away leaves the engine's list, the video window's joins it when the window
// first shows, and the picture is fitted or stretched.

#include "../engine/video_fixtures.h"
#include "../engine/video_test_clock.h"

#include "engine/video/ff_engine.h"
#include "engine/video/ffmpeg_binding.h"
#include "shell/widgets/form_video.h"
#include "shell/widgets/form_video_surface.h"
#include "shell/widgets/form_video_wiring.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

class VideoOutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!FFmpegLoadLibraries())
            GTEST_SKIP() << "FFmpeg libraries not usable";
        FFEngineSetClock(&clock_);
        ASSERT_TRUE(FFEngineInit());
    }
    void TearDown() override
    {
        FFEngineSetFrameSinks({});
        FFEngineFree();
        FFEngineSetClock(nullptr);
    }
    void settle() { ASSERT_TRUE(clock_.awaitSettled()) << "renderer did not come to a wait"; }

    ManualVideoClock clock_;
    QTemporaryDir dir_;
};

TEST_F(VideoOutputTest, AFrameReachesAShownSurfaceOnly)
{
    const QString clip = dir_.filePath(QStringLiteral("clip.mp4"));
    QString error;
    const videofixtures::Result made = videofixtures::writeGreyClip(clip, {{32, 24, 4}}, 10, &error);
    if (made == videofixtures::Result::NoEncoder)
        GTEST_SKIP() << "video encoder not available";
    ASSERT_EQ(made, videofixtures::Result::Ok) << error.toStdString();

    QWidget panel;
    panel.resize(160, 120);
    VideoSurfaceWidget shown(&panel, true);
    auto hidden = std::make_unique<VideoSurfaceWidget>(&panel, true);
    hidden->hide();
    panel.show();
    EXPECT_EQ(shown.geometry(), panel.rect());
    FFEngineSetFrameSinks({&shown, hidden.get()});

    ASSERT_TRUE(FFEngineLoad(clip, true));
    settle();
    // Frame 2 (frame 0 is black): the draw step copies only the newest.
    for (int i = 0; i < 2; ++i) {
        clock_.advanceTo(clock_.deadline());
        settle();
    }
    EXPECT_TRUE(FFEngineDrawFrame());
    EXPECT_EQ(shown.framesTaken(), 1);
    EXPECT_EQ(hidden->framesTaken(), 0);
    ASSERT_EQ(shown.picture().size(), QSize(32, 24));
    const QRgb pixel = shown.picture().pixel(16, 12);
    EXPECT_EQ(videofixtures::greyIndex(static_cast<unsigned char>(qBlue(pixel))), 2);
    // Nothing new: nothing copied.
    EXPECT_FALSE(FFEngineDrawFrame());
    EXPECT_EQ(shown.framesTaken(), 1);

    // The widget paints the frame over its whole area (same aspect ratio).
    const QImage painted = shown.grab().toImage();
    EXPECT_EQ(painted.pixel(80, 60), pixel);
    EXPECT_EQ(painted.pixel(2, 2), pixel);

    FFEngineClearImages();
    EXPECT_EQ(shown.picture().pixel(16, 12), qRgb(0, 0, 0));

    hidden.reset();
    EXPECT_EQ(FFEngineFrameSinks(), QList<VideoFrameSink *>{&shown});
    FFEngineStop();
    settle();
}

// The video window's picture area is made at the window's first show and
// joins the engine's outputs then.
TEST_F(VideoOutputTest, TheVideoWindowsPictureJoinsTheOutputsAtItsFirstShow)
{
    const std::unique_ptr<QWidget> window(CreateVideoWindow());
    auto *form = dynamic_cast<TFormVideo *>(window.get());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->surface(), nullptr);
    EXPECT_TRUE(FFEngineFrameSinks().isEmpty());
    form->show();
    ASSERT_NE(form->surface(), nullptr);
    EXPECT_EQ(FFEngineFrameSinks(), QList<VideoFrameSink *>{form->surface()});
    form->hide();
}

TEST(VideoSurface, PictureIsFittedOrStretched)
{
    struct Case {
        QSize picture;
        QRect area;
        bool keepRatio;
        QRect expected;
    };
    for (const Case &c : {
             Case{{320, 240}, {0, 0, 400, 400}, true, {0, 50, 400, 300}},
             Case{{240, 320}, {0, 0, 400, 400}, true, {50, 0, 300, 400}},
             Case{{320, 240}, {10, 20, 400, 400}, true, {10, 70, 400, 300}},
             Case{{320, 240}, {0, 0, 400, 400}, false, {0, 0, 400, 400}},
             Case{{0, 0}, {0, 0, 400, 400}, true, {0, 0, 400, 400}},
         })
        EXPECT_EQ(VideoSurfaceWidget::pictureRect(c.picture, c.area, c.keepRatio), c.expected)
            << c.picture.width() << "x" << c.picture.height() << " keep " << c.keepRatio;
}

TEST(VideoSurface, RefusesAFrameWithAShortStride)
{
    VideoSurfaceWidget surface(nullptr, false);
    const uchar bits[16] = {};
    surface.takeFrame(bits, 4, 1, 8); // 4 pixels need 16 bytes a row
    EXPECT_EQ(surface.framesTaken(), 0);
    surface.takeFrame(bits, 4, 1, 16);
    EXPECT_EQ(surface.framesTaken(), 1);
}

} // namespace
