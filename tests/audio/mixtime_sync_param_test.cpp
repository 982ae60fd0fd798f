// A mix-time callback moves a sync on to its next place (as the metronome
// does at every beat) while another thread holds the layer lock: the param
// is set through the lists the pull reads, so the block neither waits for
// the lock nor needs the layer's index of syncs.

#include "audio/layer.h"
#include "audio_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Silence that raises a tick sync at every read, its param and data the
// number of the read.
class TickingSilence final : public audiotest::EndlessStereoSource {
public:
    QString typeName() const override { return QStringLiteral("ticking"); }
    int read(float *out, int frames, audio::SyncSink &syncs) override
    {
        std::fill(out, out + 2 * frames, 0.0f);
        syncs.raise(audio::SyncMidiTick, static_cast<quint64>(reads_), static_cast<quint32>(reads_));
        ++reads_;
        pos_ += frames;
        return frames;
    }
    qint64 reads() const { return reads_; }

private:
    qint64 reads_ = 0;
};

class Idle final : public audio::StreamSource {
public:
    int sampleRate() const override { return 44100; }
    int channels() const override { return 2; }
    QString typeName() const override { return QStringLiteral("idle"); }
    int read(float *out, int frames, audio::SyncSink &) override
    {
        std::fill(out, out + 2 * frames, 0.0f);
        return frames;
    }
    qint64 lengthFrames() const override { return -1; }
    qint64 positionFrames() const override { return 0; }
    bool seekFrames(qint64) override { return true; }
};

constexpr AudioHandle kOwnSync = 9001;
constexpr AudioHandle kOtherSync = 9002;

// What the callback sets: its own sync to the next read, and a sync of
// another channel of the device to `offset` past it.
struct Rearm {
    AudioHandle target = 0;
    quint64 offset = 0;
    std::atomic<int> fired{0};
    std::atomic<int> refused{0};
};

void rearm(AudioHandle sync, AudioHandle, quint32 data, void *user)
{
    auto &r = *static_cast<Rearm *>(user);
    ++r.fired;
    if (!audio::channelSetSyncParam(sync, data + 1ULL))
        ++r.refused;
    if (r.target && !audio::channelSetSyncParam(r.target, data + r.offset))
        ++r.refused;
}

void never(AudioHandle, AudioHandle, quint32, void *) {}

TEST(MixTimeSyncParam, ACallbackMovesSyncsOnWhileAnotherThreadHoldsTheLayerLock)
{
    constexpr int kBlocks = 300;
    constexpr int kFrames = 441;
    auto owned = std::make_unique<TickingSilence>();
    TickingSilence &source = *owned;
    audio::Channel ticking(1, std::move(owned), 0);
    audio::Channel other(2, std::make_unique<Idle>(), 0);
    Rearm rearmed;
    rearmed.target = kOtherSync;
    rearmed.offset = 1000;
    ticking.addSync(kOwnSync, audio::SyncMidiTick | audio::SyncMixtime, 0, &rearm, &rearmed);
    other.addSync(kOtherSync, audio::SyncMidiTick | audio::SyncMixtime, 0, &never, nullptr);

    // Both in the device's mix, the ticking one playing.
    audio::Device device;
    using Kind = audio::ChannelCommand::Kind;
    device.applyCommand({&ticking, 1, Kind::Attach});
    device.applyCommand({&ticking, 2, Kind::Play});
    device.applyCommand({&other, 1, Kind::Attach});

    auto mixed = std::async(std::launch::async, [&] {
        std::vector<float> out(static_cast<size_t>(kFrames) * 2);
        for (int i = 0; i < kBlocks; ++i)
            device.render(out.data(), kFrames);
    });
    bool done = false;
    {
        const audio::LayerLock lock;
        done = mixed.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    }
    mixed.wait();
    device.unlinkAll();
    EXPECT_TRUE(done) << "the blocks waited for the layer lock";
    EXPECT_EQ(rearmed.refused.load(), 0);
    // Every read fired the sync once: each callback moved it to the next.
    EXPECT_GT(source.reads(), 50);
    EXPECT_EQ(rearmed.fired.load(), source.reads());
    EXPECT_EQ(other.syncRecords().front()->param.load(), static_cast<quint64>(source.reads() - 1 + 1000));
}

} // namespace
