// The clock's render thread sleeps while no channel of its device plays: an
// idle program mixes no silent blocks, and a play wakes it at once.

#include "audio_fixtures.h"

#include "audio/audio_api.h"
#include "audio/layer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace audiotest;

namespace {

constexpr int kRate = 44100;

class IdleClockTest : public audiotest::RealClockLayerTest {
protected:
    static qint64 mixedFrames()
    {
        audio::LayerLock lock;
        return device0().mixedFrames;
    }
    // Waits (without a timed sleep) until the clock thread parks.
    static void waitParked() { device0().parked.wait(false); }
    // Yields until the stream's position moved; false after a generous bound.
    static bool waitPlayed(AudioHandle h)
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (audio::channelGetPosition(h, audio::PosByte) == 0) {
            if (std::chrono::steady_clock::now() > giveUp)
                return false;
            std::this_thread::yield();
        }
        return true;
    }
};

TEST_F(IdleClockTest, ParksWhileNothingPlaysAndWakesOnPlay)
{
    // Nothing attached: the thread parks before mixing a single block.
    waitParked();
    EXPECT_EQ(mixedFrames(), 0);

    const QString path = tempPath(QStringLiteral("idle.wav"));
    ASSERT_TRUE(writeWav(path, sine(440, kRate, 2, kRate * 4), kRate, 2));
    const AudioHandle h = audio::streamCreateFile(path, 0, 0, 0);
    ASSERT_NE(h, 0u) << audio::errorCode();
    // A stream that is attached but stopped, paused or ended keeps it parked.
    EXPECT_TRUE(device0().parked.load());
    EXPECT_EQ(mixedFrames(), 0);

    ASSERT_TRUE(audio::channelPlay(h, false));
    EXPECT_FALSE(device0().parked.load()) << "the play did not wake the clock";
    ASSERT_TRUE(waitPlayed(h));
    EXPECT_GT(mixedFrames(), 0);

    // Paused: the clock parks again and mixes nothing more.
    ASSERT_TRUE(audio::channelPause(h));
    waitParked();
    const qint64 atPause = mixedFrames();
    const qint64 posAtPause = audio::channelGetPosition(h, audio::PosByte);
    EXPECT_TRUE(device0().parked.load());
    EXPECT_EQ(mixedFrames(), atPause);

    // Resumed: it plays on from where it paused.
    ASSERT_TRUE(audio::channelPlay(h, false));
    EXPECT_FALSE(device0().parked.load());
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (audio::channelGetPosition(h, audio::PosByte) == posAtPause &&
           std::chrono::steady_clock::now() < giveUp)
        std::this_thread::yield();
    EXPECT_GT(audio::channelGetPosition(h, audio::PosByte), posAtPause);

    // Freeing the device while parked ends the thread (no hang).
    ASSERT_TRUE(audio::channelStop(h));
    waitParked();
}

// A device closed while its new render thread is deciding to park: the
// thread must see the stop rather than park for good (a hang here ends in
// the test's timeout).
TEST_F(IdleClockTest, ClosingAsTheClockParksNeverHangs)
{
    for (int i = 0; i < 1000; ++i) {
        audio::free();
        ASSERT_TRUE(audio::init(0, kRate, 0)) << i;
    }
}

} // namespace
