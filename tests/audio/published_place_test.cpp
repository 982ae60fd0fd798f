// What the render thread publishes of a channel, read by other threads while
// it mixes: never half of one publish and half of the next.

#include "audio/layer.h"
#include "audio/seq_snapshot.h"
#include "audio_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace {

// An endless stereo stream at 44.1 kHz whose frame i holds the value i on
// both sides, so a run of samples shows whether it is one stretch.
class RampSource : public audiotest::EndlessStereoSource {
public:
    QString typeName() const override { return QStringLiteral("ramp"); }
    int read(float *out, int frames, audio::SyncSink &) override
    {
        for (int i = 0; i < frames; ++i)
            out[2 * i] = out[2 * i + 1] = static_cast<float>(pos_ + i);
        pos_ += frames;
        return frames;
    }
};

TEST(SeqSnapshot, AReaderNeverSeesHalfOfOneWriteAndHalfOfTheNext)
{
    struct Place {
        qint64 pos;
        qint64 heard;
        qint64 tick;
    };
    constexpr qint64 kWrites = 2'000'000;
    audio::SeqSnapshot<Place> shown;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (qint64 i = 1; i <= kWrites; ++i)
            shown.store({i, i, i});
        done.store(true);
    });
    qint64 reads = 0;
    qint64 torn = 0;
    qint64 last = 0;
    while (!done.load()) {
        const Place p = shown.load();
        if (p.pos != p.heard || p.pos != p.tick || p.pos < last)
            ++torn;
        last = p.pos;
        ++reads;
    }
    writer.join();
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    EXPECT_EQ(shown.load().pos, kWrites);
}

// A channel mixed on one thread as a device mixes it (a heard mark at each
// chunk's start and end, then the publish) while another reads its recent
// samples, its heard position and its place. At the stream's rate the
// position heard at device frame x is x itself.
TEST(PublishedChannel, ReadsWhileItMixesSeeOneMomentOfIt)
{
    audio::Channel c(1, std::make_unique<RampSource>(), 0);
    constexpr int kChunk = 256;
    constexpr qint64 kChunks = 6000; // past the heard record's room, so its oldest marks are overwritten
    constexpr int kRecent = 8192;    // all the channel keeps, the oldest being overwritten
    std::atomic<qint64> mixed{0};
    std::thread mixer([&] {
        std::vector<float> out(static_cast<size_t>(kChunk) * 2);
        c.mixState = audio::StatePlaying;
        for (qint64 i = 0; i < kChunks; ++i) {
            const qint64 frame = i * kChunk;
            audiotest::mixChunk(c, frame, out);
            mixed.store(frame + kChunk, std::memory_order_release);
        }
    });
    std::vector<float> recent(static_cast<size_t>(kRecent) * 2);
    std::mt19937 rng(7);
    std::uniform_int_distribution<qint64> back(0, 4096 * kChunk);
    std::uniform_int_distribution<qint64> oldest(4090 * kChunk, 4096 * kChunk);
    qint64 reads = 0;
    qint64 badSamples = 0;
    qint64 badHeard = 0;
    qint64 badPlace = 0;
    qint64 lastPlace = 0;
    for (qint64 m = 0; m < kChunks * kChunk; m = mixed.load(std::memory_order_acquire)) {
        const int n = c.recentSamples(recent.data(), kRecent);
        for (int i = 1; i < n; ++i)
            if (recent[2 * i] != recent[2 * i - 2] + 1.0f || recent[2 * i + 1] != recent[2 * i]) {
                ++badSamples;
                break;
            }
        // Anywhere in what the record covers, and every other read among its
        // oldest marks, which the mix overwrites. Before the record the
        // answer is its start: past x by no more than the mix moved on.
        const qint64 behind = reads % 2 ? back(rng) : oldest(rng);
        const double x = static_cast<double>(std::max<qint64>(0, m - behind)) + 0.5;
        qint64 pos = -1;
        qint64 tick = 0;
        const bool recorded = c.heardAt(x, pos, tick);
        const qint64 movedOn = mixed.load(std::memory_order_acquire) - m;
        if (recorded && pos != static_cast<qint64>(std::floor(x)) &&
            !(static_cast<double>(pos) > x && static_cast<double>(pos) - x <= movedOn + 2 * kChunk))
            ++badHeard;
        const audio::Channel::Place place = c.shownPlace();
        if (place.pos % kChunk != 0 || place.pos < lastPlace || place.tick != -1 || place.ended)
            ++badPlace;
        lastPlace = place.pos;
        ++reads;
    }
    mixer.join();
    EXPECT_EQ(badSamples, 0) << "of " << reads << " reads";
    EXPECT_EQ(badHeard, 0) << "of " << reads << " reads";
    EXPECT_EQ(badPlace, 0) << "of " << reads << " reads";
    EXPECT_EQ(c.shownPlace().pos, kChunks * kChunk);
    qint64 pos = -1;
    qint64 tick = 0;
    ASSERT_TRUE(c.heardAt(kChunks * kChunk - 0.5, pos, tick));
    EXPECT_EQ(pos, kChunks * kChunk - 1);
}

} // namespace
