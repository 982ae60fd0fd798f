// The video engine's front on a real renderer driven by a hand-moved clock:
// the length read at load, the draw timer from the options, where seeks and
// plays put the picture and the sound, the end of a video (loop, "STOP", the
// next song, the embedded host), a video whose picture cannot be shown but
// whose sound plays to its end, and a file where nothing opens.

#include "player_fixture.h"
#include "test_env.h"
#include "video_fixtures.h"
#include "video_test_clock.h"

#include "common/options.h"
#include "common/player_state.h"
#include "engine/player/next_song.h"
#include "engine/player/player_core.h"
#include "engine/video/ff_engine.h"
#include "engine/video/ffmpeg_binding.h"
#include "engine/video/video_engine.h"

#include <QDir>

using namespace playertest;

namespace {

// What the front asked of the video's sound.
struct SoundLog {
    QList<int> commands;
    QList<qint64> seeks;
    bool ended = false;
};

class VideoEngineTest : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        if (!FFmpegLoadLibraries())
            GTEST_SKIP() << "FFmpeg libraries not usable";
        FFEngineSetClock(&clock_);
    }
    void TearDown() override
    {
        FreeVideoEngine();
        FFEngineSetClock(nullptr);
        SetVideoSoundHooks({});
        SetAacExtractor(nullptr);
        VideoPlaying = false;
        PlayerTest::TearDown();
    }

    // The sound goes to `log_` instead of the song stream.
    void recordSound()
    {
        VideoSoundHooks h;
        h.open = [](const QString &) { return true; };
        h.command = [this](int c) { log_.commands << c; };
        h.seek = [this](qint64 p) { log_.seeks << p; };
        h.positionSeconds = [] { return 0.0; };
        h.ended = [this] { return log_.ended; };
        SetVideoSoundHooks(h);
    }

    // A grey clip of `frames` at `fps`; empty when the encoder is missing.
    QString makeClip(const QString &name, int frames, int fps)
    {
        const QString path = songPath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QString error;
        const videofixtures::Result r = videofixtures::writeGreyClip(path, {{32, 24, frames}}, fps, &error);
        if (r == videofixtures::Result::NoEncoder)
            return {};
        EXPECT_EQ(r, videofixtures::Result::Ok) << error.toStdString();
        return path;
    }

    // Waits until the renderer has done what it can without more time.
    void settle() { ASSERT_TRUE(clock_.awaitSettled()) << "renderer did not come to a wait"; }

    // Moves time on until the renderer reports the end of the file.
    void runToEnd()
    {
        for (int i = 0; i < 1000 && !FFEngineReachedEOF(); ++i) {
            settle();
            if (FFEngineReachedEOF() || clock_.deadline() == VideoClock::kNoDeadline)
                break;
            clock_.advanceTo(clock_.deadline());
        }
        ASSERT_TRUE(FFEngineReachedEOF());
    }

    void startVideoSong(const QString &path)
    {
        CurrentMedia.tipo = mftVideo;
        CurrentMedia.filename = path;
        NextMedia.filename = songPath(QStringLiteral("next.mp3"));
        NextMedia.tipo = mftAudio;
        NextIsStop = false;
        InitVideoEngine();
        ASSERT_TRUE(FFEngineReady());
        ASSERT_TRUE(Video_Load(path));
        settle();
    }

    ManualVideoClock clock_;
    SoundLog log_;
};

#define MAKE_CLIP(var, name, frames, fps)                                                                    \
    const QString var = makeClip(QStringLiteral(name), frames, fps);                                         \
    if (var.isEmpty())                                                                                       \
        GTEST_SKIP() << "video encoder not available";                                                       \
    ASSERT_FALSE(HasFailure())

TEST_F(VideoEngineTest, DrawTimerFollowsTheFrameRateOption)
{
    struct Case {
        qint32 fps;
        int intervalMs;
        bool frameSync;
    };
    for (const Case &c : {Case{100, 16, false}, Case{25, 40, false}, Case{0, 5, true}, Case{60, 16, false}}) {
        VIDEO_MAX_FPS = c.fps;
        InitVideoEngine(); // the monitor opening runs it again with the options of now
        EXPECT_EQ(FFEngineDrawIntervalMs(), c.intervalMs) << c.fps;
        EXPECT_EQ(FFEngineFrameSync(), c.frameSync) << c.fps;
    }
}

TEST_F(VideoEngineTest, TimersRestWhileNoVideoIsLoadedOrAfterAStop)
{
    MAKE_CLIP(clip, "rest.mp4", 6, 10);
    recordSound();
    InitVideoEngine();
    EXPECT_FALSE(FFEngineDrawTimerRunning()); // an idle program is not woken
    startVideoSong(clip);
    EXPECT_TRUE(FFEngineDrawTimerRunning());
    EXPECT_TRUE(VideoTimerRunning());
    Video_Play();
    settle();
    EXPECT_TRUE(FFEngineDrawTimerRunning());
    PauseVideo();
    EXPECT_TRUE(FFEngineDrawTimerRunning()); // a seek while paused shows its frame
    StopVideo();
    EXPECT_FALSE(FFEngineDrawTimerRunning());
    Video_Play(); // played again from the start
    EXPECT_TRUE(FFEngineDrawTimerRunning());
    EXPECT_EQ(FFEngineState(), psPlaying);
    // Another kind of song takes over: the next step is the video timer's last.
    CurrentMedia.tipo = mftMidi;
    VideoTimerTick();
    EXPECT_FALSE(VideoTimerRunning());
    EXPECT_FALSE(FFEngineDrawTimerRunning());
}

TEST_F(VideoEngineTest, LengthIsKnownAtLoadAndSeekAndPlayKeepTheDelay)
{
    MAKE_CLIP(clip, "long.mp4", 220, 20); // 11 s, a frame every 50 ms
    recordSound();
    VIDEO_AUDIODELAY = 150;
    startVideoSong(clip);
    // Read at load, before the renderer has played anything.
    EXPECT_EQ(SongSeconds, 11u);
    EXPECT_TRUE(VideoPlaying);

    SetVideoPosition(100000000); // 10 s
    ASSERT_EQ(log_.seeks.size(), 1);
    EXPECT_EQ(log_.seeks.last(), 100000000);
    settle();
    EXPECT_NEAR(FFEnginePosition(), 10.15, 1e-6);

    Video_Play();
    settle();
    EXPECT_EQ(FFEngineState(), psPlaying);
    ASSERT_EQ(log_.seeks.size(), 2);
    EXPECT_EQ(log_.seeks.last(), 100000000); // the picture at 10.15 s, the sound at 10 s
    EXPECT_EQ(log_.commands.last(), 0);

    PauseVideo();
    settle();
    EXPECT_EQ(FFEngineState(), psPaused);
    EXPECT_EQ(log_.commands.last(), 1);
    UpdateVideoState();
    EXPECT_EQ(VideoState, 2);

    // While paused the picture shows the frame at the target or one up to
    // 50 ms before it.
    SetVideoPosition(0);
    EXPECT_EQ(log_.seeks.last(), 0);
    settle();
    EXPECT_NEAR(FFEnginePosition(), 0.125, 0.025 + 1e-6);
}

TEST_F(VideoEngineTest, EndTable)
{
    MAKE_CLIP(clip, "short.mp4", 6, 10);
    struct Case {
        const char *what;
        bool loop;
        bool nextIsStop;
        bool waitAlways;
        bool embedded;
        // Expected.
        bool playsAgain;
        bool handOver;
        bool soundStopped;
    };
    const Case cases[] = {
        {"next song", false, false, false, false, false, true, false},
        {"loop", true, false, false, false, true, false, false},
        {"STOP", false, true, false, false, false, false, true},
        {"wait always", false, false, true, false, false, false, true},
        {"embedded: the host hears of it", false, false, false, true, false, true, false},
    };
    recordSound();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        log_ = SoundLog{};
        startVideoSong(clip);
        LoopSong = c.loop;
        NextIsStop = c.nextIsStop;
        WAIT_ALWAYS = c.waitAlways;
        EmbeddedMode = c.embedded;
        EndOfSongPending = false;
        SongEnded = false;
        view_.hostFinished = 0;
        view_.resets.clear();
        Video_Play();
        runToEnd();
        EXPECT_FALSE(EndOfSongPending);
        VideoTimerTick();
        settle();

        EXPECT_EQ(FFEngineState() == psPlaying, c.playsAgain);
        EXPECT_EQ(VideoPlaying, c.playsAgain);
        EXPECT_EQ(EndOfSongPending.load(), c.handOver);
        EXPECT_EQ(CurrentMedia.filename == NextMedia.filename, c.handOver);
        EXPECT_EQ(SongEnded.load(), !c.playsAgain);
        EXPECT_EQ(view_.resets.size(), c.playsAgain ? 0 : 1);
        if (!c.playsAgain) {
            EXPECT_EQ(view_.resets.first(), c.nextIsStop || c.waitAlways);
        }
        EXPECT_EQ(view_.hostFinished, c.embedded ? 1 : 0);
        EXPECT_EQ(log_.commands.contains(2), c.soundStopped);
        if (c.playsAgain) {
            EXPECT_EQ(log_.seeks.last(), 0); // the sound starts over with the picture
        }

        // The end is handled once.
        EndOfSongPending = false;
        view_.resets.clear();
        VideoTimerTick();
        EXPECT_FALSE(EndOfSongPending);
        EXPECT_TRUE(view_.resets.isEmpty());
        StopVideo();
        settle();
    }
    EmbeddedMode = false;
}

TEST_F(VideoEngineTest, EndsOnTheEndOfFileEvenWithoutALength)
{
    // A container that does not say how long it is leaves the length at 0;
    // the end of the file still ends the song.
    MAKE_CLIP(clip, "nolength.mp4", 6, 10);
    recordSound();
    startVideoSong(clip);
    SongSeconds = 0;
    Video_Play();
    EXPECT_TRUE(VideoPlaying);
    runToEnd();
    VideoTimerTick();
    EXPECT_TRUE(EndOfSongPending);
}

TEST_F(VideoEngineTest, AnotherKindOfSongTakesThePictureAwayButNotTheSound)
{
    MAKE_CLIP(clip, "replaced.mp4", 6, 10);
    recordSound();
    startVideoSong(clip);
    Video_Play();
    settle();
    EXPECT_EQ(FFEngineState(), psPlaying);
    CurrentMedia.tipo = mftAudio; // a song start that did not stop the video
    log_ = SoundLog{};
    VideoTimerTick();
    settle();
    EXPECT_NE(FFEngineState(), psPlaying);
    EXPECT_FALSE(VideoPlaying);
    EXPECT_TRUE(log_.commands.isEmpty());
    EXPECT_TRUE(log_.seeks.isEmpty());
}

TEST_F(VideoEngineTest, PictureFollowsTheTempo)
{
    MAKE_CLIP(clip, "tempo.mp4", 6, 10);
    recordSound();
    startVideoSong(clip);
    Video_Play();
    settle();
    TempoFactor = 0.8;
    VideoTimerTick();
    EXPECT_NEAR(FFEngineSpeed(), 0.8, 1e-9);
    TempoFactor = 1.0;
}

TEST_F(VideoEngineTest, BrokenPicturePlaysItsSoundToTheEnd)
{
    const QString path = songPath(QStringLiteral("sound only.mp4"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString error;
    const videofixtures::Result made = videofixtures::writeAudioOnly(path, &error);
    if (made == videofixtures::Result::NoEncoder)
        GTEST_SKIP() << error.toStdString();
    ASSERT_EQ(made, videofixtures::Result::Ok) << error.toStdString();

    CurrentMedia.tipo = mftVideo;
    CurrentMedia.filename = path;
    NextMedia.filename = songPath(QStringLiteral("next.mp3"));
    NextIsStop = false;
    InitVideoEngine();
    ASSERT_TRUE(Video_Load(path));
    EXPECT_TRUE(testenv::notifier().warnings.isEmpty());
    EXPECT_NE(ActiveSongStream(), 0u);
    EXPECT_EQ(SongSeconds, 1u); // the sound's length stands in for the picture's
    Video_Play();
    play(500);
    VideoTimerTick();
    EXPECT_TRUE(VideoPlaying);
    EXPECT_FALSE(EndOfSongPending);
    EXPECT_NEAR(positionMs(ActiveSongStream()), 500, 30);
    play(800);
    VideoTimerTick();
    EXPECT_TRUE(EndOfSongPending);
    EXPECT_EQ(CurrentMedia.filename, NextMedia.filename);
    EXPECT_FALSE(VideoPlaying);
}

TEST_F(VideoEngineTest, NothingOpensGivesTheBanner)
{
    const QString path = songPath(QStringLiteral("broken.mp4"));
    writeFile(path, QByteArray(3000, 'v'));
    SetAacExtractor([](const QString &, QByteArray &) { return false; });
    CurrentMedia.tipo = mftVideo;
    CurrentMedia.filename = path;
    InitVideoEngine();
    EXPECT_FALSE(Video_Load(path));
    EXPECT_FALSE(VideoPlaying);
    ASSERT_EQ(testenv::notifier().warnings.size(), 1);
    EXPECT_TRUE(testenv::notifier().warnings.first().startsWith(QStringLiteral("File not valid!")));
    // Nothing to end: the timer leaves the song alone.
    VideoTimerTick();
    EXPECT_FALSE(EndOfSongPending);
}

} // namespace
