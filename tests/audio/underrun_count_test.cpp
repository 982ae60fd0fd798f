// Underruns as the outputs count them: a render thread held up past the
// output's buffer makes the sound server run dry, and the blocks after it
// count late; dry blocks counted from several threads add up, and the log
// line reads the totals.

#include "audio_fixtures.h"
#include "pulse_server.h"

#include "audio/audio_api.h"
#include "audio/underruns.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace pulsetest;

namespace {

TEST(UnderrunCounts, DryBlocksFromManyThreadsAddUpAndTheLogLineReadsTheTotals)
{
    const audio::UnderrunTotals before = audio::UnderrunCounts();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 1000; ++i)
                audio::CountDryBlock();
        });
    for (std::thread &t : threads)
        t.join();
    const audio::UnderrunTotals after = audio::UnderrunCounts();
    EXPECT_EQ(after.dry - before.dry, 4000u);

    const audio::UnderrunTotals shown{3, 0, 12};
    EXPECT_EQ(audio::UnderrunLogText(shown), QStringLiteral("underruns late 3 short 0 dry 12"));
}

// Holds the render thread inside the stream's DSP slot while `hold` is set.
class StallEffect : public audio::AudioEffect {
public:
    void process(float *, int, int, int) override
    {
        while (hold.load()) {
            stalled.store(true);
            stalled.notify_all();
            hold.wait(true);
        }
    }
    bool acceptsParameters(const std::any &) const override { return false; }
    bool setParameters(const std::any &) override { return false; }
    void release()
    {
        hold.store(false);
        hold.notify_all();
    }

    std::atomic<bool> hold{false};
    std::atomic<bool> stalled{false};
};

class PulseUnderrunCount : public PulseSinkTest {};

TEST_F(PulseUnderrunCount, ABlockMixedAfterTheOutputRanDryCountsLate)
{
    const QString path = audiotest::tempPath(QStringLiteral("underrun-tone.wav"));
    ASSERT_TRUE(audiotest::writeWav(path, testsound::sine(330, kRate, 2, kRate * 20, 0.3), kRate, 2));
    const AudioHandle h = audio::streamCreateFile(path, 0, 0, 0);
    ASSERT_NE(h, 0u);
    auto effect = std::make_unique<StallEffect>();
    StallEffect *stall = effect.get();
    ASSERT_NE(audio::channelSetFX(h, std::move(effect), 0), 0u);
    ASSERT_TRUE(audio::channelPlay(h, false));
    recorder_.recordFor(500); // the output is fed and playing

    const quint64 before = audio::UnderrunCounts().late;
    stall->hold.store(true);
    const qint64 t0 = nowNs();
    while (!stall->stalled.load() && nowNs() - t0 < 5'000'000'000LL)
        recorder_.recordFor(20);
    ASSERT_TRUE(stall->stalled.load()) << "the render thread never reached the stream";
    // Three buffers' worth: whatever the output held has played out.
    recorder_.recordFor(3 * static_cast<int>(kTestBufferMs) + 300);
    stall->release();

    const qint64 t1 = nowNs();
    while (audio::UnderrunCounts().late == before && nowNs() - t1 < 5'000'000'000LL)
        recorder_.recordFor(20);
    EXPECT_GT(audio::UnderrunCounts().late, before);
    audio::streamFree(h);
}

} // namespace
