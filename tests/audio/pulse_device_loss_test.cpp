// An output that disappears while a song plays: the sound server stops. The
// layer plays on, on the clock, in real time, with the device reported as
// fallen back; nothing hangs or crashes, and freeing returns. This test runs
// a sound server of its own (the run's private one is shared) and kills it.

#include "audio_fixtures.h"
#include "pulse_server.h"

#include "audio/audio_api.h"
#include "audio/underruns.h"

#include <gtest/gtest.h>

#include <future>

using namespace pulsetest;

namespace {

TEST(PulseDeviceLoss, AServerThatStopsMidSongLeavesTheSongPlayingOnTheClock)
{
    SKIP_WITHOUT_PULSE_SERVER();
    OwnServer server;
    ASSERT_TRUE(server.start()) << "could not start a second PulseAudio server";
    MonitorRecorder recorder;
    ASSERT_TRUE(recorder.start(QStringLiteral("own_null.monitor"), server.address()));
    recorder.recordFor(300);

    const QString path = audiotest::tempPath(QStringLiteral("long-tone.wav"));
    ASSERT_TRUE(audiotest::writeWav(path, testsound::sine(330, kRate, 2, kRate * 30, 0.3), kRate, 2));
    audio::setManualClock(false);
    ASSERT_TRUE(audio::init(1, kRate, 0));
    ASSERT_FALSE(audio::deviceFellBack(1)) << "device 1 did not open on the test's server";
    const AudioHandle h = audio::streamCreateFile(path, 0, 0, 0);
    ASSERT_NE(h, 0u);
    std::atomic<int> ends{0};
    audio::channelSetSync(
        h, audio::SyncEnd, 0,
        [](AudioHandle, AudioHandle, quint32, void *p) { ++*static_cast<std::atomic<int> *>(p); }, &ends);
    const qint64 from = recorder.frames();
    ASSERT_TRUE(audio::channelPlay(h, false));
    recorder.recordFor(2000);
    EXPECT_GT(recorder.rms(from, recorder.frames()), 0.05) << "the tone did not reach the sink";

    const quint64 shortBefore = audio::UnderrunCounts().shortBlocks;
    recorder.stop();
    server.stop();
    // The layer notices within a few writes and plays on.
    const qint64 t0 = nowNs();
    while (!audio::deviceFellBack(1) && nowNs() - t0 < 3'000'000'000LL)
        recorder.recordFor(20);
    ASSERT_TRUE(audio::deviceFellBack(1)) << "the lost output was not noticed";
    EXPECT_GT(audio::UnderrunCounts().shortBlocks, shortBefore) << "the block the output refused";
    EXPECT_EQ(audio::channelIsActive(h), audio::StatePlaying);
    const double p1 = audio::channelBytes2Seconds(h, audio::channelGetPosition(h, audio::PosByte));
    const qint64 t1 = nowNs();
    recorder.recordFor(500);
    const double p2 = audio::channelBytes2Seconds(h, audio::channelGetPosition(h, audio::PosByte));
    const double wall = (nowNs() - t1) / 1e9;
    EXPECT_NEAR(p2 - p1, wall, 0.15) << "the song must neither stall nor race to its end";
    EXPECT_EQ(ends.load(), 0);

    auto freed = std::async(std::launch::async, [] { return audio::free(); });
    ASSERT_EQ(freed.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "freeing hangs";
    EXPECT_TRUE(freed.get());
}

} // namespace
