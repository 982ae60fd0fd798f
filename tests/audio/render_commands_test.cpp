// Changes to how a channel plays reach its device's render thread through
// the device's command queue: in the order they were made, none lost, and
// applied by the mix itself. Until the mix applies them, API calls read
// what they asked.

#include "audio_fixtures.h"

#include "audio/audio_api.h"
#include "audio/layer.h"
#include "audio/stream_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

namespace {

constexpr int kMaxChanges = 2500; // each a volume and a tempo: about five queues' worth

// A constant level on both sides; records every tempo value it is given and
// whether the mix gave it.
class RecordingSource final : public audiotest::ConstantLevelSource {
public:
    static constexpr float kLevel = 0.5f;

    RecordingSource() : ConstantLevelSource(kLevel) {}
    QString typeName() const override { return QStringLiteral("recording"); }
    bool acceptsAttribute(quint32 attrib, float &value) const override
    {
        return attrib == audio::AttribTempo && std::isfinite(value);
    }
    bool getAttribute(quint32 attrib, float &value) const override
    {
        if (attrib != audio::AttribTempo)
            return false;
        value = tempo_;
        return true;
    }
    bool setAttribute(quint32 attrib, float value) override
    {
        if (attrib != audio::AttribTempo)
            return false;
        tempo_ = value;
        const int n = count_.load(std::memory_order_relaxed);
        if (n < kMaxChanges) {
            values_[n] = value;
            appliedBy_[n] = audio::isRendering() ? audio::renderingDevice() : nullptr;
            count_.store(n + 1, std::memory_order_release);
        }
        return true;
    }

    int count() const { return count_.load(std::memory_order_acquire); }
    float value(int i) const { return values_[i]; }
    // The device whose mix applied change `i`, null outside a mix.
    const audio::Device *appliedBy(int i) const { return appliedBy_[i]; }

private:
    float tempo_ = 0;
    std::array<float, kMaxChanges> values_{};
    std::array<const audio::Device *, kMaxChanges> appliedBy_{};
    std::atomic<int> count_{0};
};

class RenderCommandsTest : public audiotest::RealClockLayerTest {
protected:
    // A recorded channel that plays on a second clock (device 2); the test
    // resets the simulated devices.
    static void playOnASecondClock(AudioHandle &target, RecordingSource *&source)
    {
        audio::setSimulatedDevices({QStringLiteral("Second")});
        ASSERT_TRUE(audio::init(2, 44100, 0)) << audio::errorCode();
        ASSERT_TRUE(audio::setDevice(2));
        auto owned = std::make_unique<RecordingSource>();
        source = owned.get();
        target = audio::registerStream(std::move(owned), 0);
        ASSERT_NE(target, 0u) << audio::errorCode();
        ASSERT_TRUE(audio::channelPlay(target, false));
        ASSERT_TRUE(audio::setDevice(0));
    }
    // `proc` runs once inside a block of the first clock (device 0): at the
    // end of a short volume slide of a channel that plays there.
    static void runAtMixTimeOnTheFirstClock(audio::SyncProc proc)
    {
        const AudioHandle trigger = audio::registerStream(std::make_unique<RecordingSource>(), 0);
        ASSERT_NE(trigger, 0u) << audio::errorCode();
        ASSERT_NE(audio::channelSetSync(trigger, audio::SyncSlide | audio::SyncMixtime | audio::SyncOnetime,
                                        0, proc, nullptr),
                  0u);
        ASSERT_TRUE(audio::channelPlay(trigger, false));
        ASSERT_TRUE(audio::channelSlideAttribute(trigger, audio::AttribVolume, 0.5f, 30));
    }
};

TEST_F(RenderCommandsTest, ABurstOfChangesFromAnotherThreadArrivesInOrder)
{
    // More changes than a device's queue holds wait for room rather than
    // being applied by the thread that made them; a parked clock wakes to
    // make room for them.
    struct Case {
        const char *name;
        int changes;
        bool playing;
    };
    const Case cases[] = {
        {"playing, fewer than the queue holds", 400, true},
        {"playing, several queues' worth", kMaxChanges, true},
        {"stopped on a parked clock, several queues' worth", kMaxChanges, false},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const int changes = test.changes;
        auto owned = std::make_unique<RecordingSource>();
        RecordingSource &source = *owned;
        const AudioHandle h = audio::registerStream(std::move(owned), 0);
        ASSERT_NE(h, 0u) << audio::errorCode();
        ASSERT_TRUE(audio::channelSetAttribute(h, audio::AttribVolume, 0.0f));
        if (test.playing) {
            audio::setCapture(0, true);
            ASSERT_TRUE(audio::channelPlay(h, false));
        } else {
            device0().parked.wait(false);
        }

        // Volume and tempo rise together, faster than blocks are mixed.
        std::thread burst([h, changes] {
            for (int i = 1; i <= changes; ++i) {
                audio::channelSetAttribute(h, audio::AttribVolume, static_cast<float>(i) / changes);
                audio::channelSetAttribute(h, audio::AttribTempo, static_cast<float>(i));
            }
        });
        burst.join();
        // The last queue's worth waits for the stopped channel's play, as
        // any change to it does.
        if (!test.playing) {
            ASSERT_TRUE(audio::channelPlay(h, false));
        }
        ASSERT_TRUE(waitFor([&] { return source.count() == changes; })) << source.count();

        int fromOtherThreads = 0;
        for (int i = 0; i < changes; ++i) {
            EXPECT_EQ(source.value(i), static_cast<float>(i + 1)) << "change " << i;
            fromOtherThreads += source.appliedBy(i) == &device0() ? 0 : 1;
        }
        EXPECT_EQ(fromOtherThreads, 0) << "changes applied outside the mix";

        float volume = 0;
        ASSERT_TRUE(audio::channelGetAttribute(h, audio::AttribVolume, volume));
        EXPECT_EQ(volume, 1.0f);
        if (test.playing) {
            // A few blocks more, all at the last volume.
            const qint64 from = audio::channelGetPosition(h, audio::PosByte);
            ASSERT_TRUE(
                waitFor([&] { return audio::channelGetPosition(h, audio::PosByte) > from + 4 * 4410 * 4; }));
            const std::vector<float> mixed = audio::takeCaptured(0);
            audio::setCapture(0, false);
            ASSERT_FALSE(mixed.empty());
            // The volumes were heard in the order they were set: the level
            // never falls back, and it ends at the last one.
            int fallsBack = 0;
            for (size_t i = 2; i < mixed.size(); i += 2)
                fallsBack += mixed[i] < mixed[i - 2] ? 1 : 0;
            EXPECT_EQ(fallsBack, 0);
            EXPECT_FLOAT_EQ(mixed.back(), RecordingSource::kLevel);
        }
        EXPECT_TRUE(audio::streamFree(h));
    }
}

// A mix-time callback of one device makes more changes to a channel of
// another than that device's queue holds: they wait for room, in order, and
// that device's own mix applies every one (the sync thread moves them in,
// as the callback's thread may not wait).
TEST_F(RenderCommandsTest, AMixTimeBurstForAnotherMixingDeviceWaitsForItsRenderThread)
{
    constexpr int kBurst = 1500; // more than a queue holds, less than what may wait behind it
    struct Cleanup {
        ~Cleanup() { audio::setSimulatedDevices({}); }
    } cleanup;
    AudioHandle target = 0;
    RecordingSource *recorded = nullptr;
    ASSERT_NO_FATAL_FAILURE(playOnASecondClock(target, recorded));
    RecordingSource &source = *recorded;

    static AudioHandle burstTarget = 0;
    burstTarget = target;
    const audio::SyncProc burst = [](AudioHandle, AudioHandle, quint32, void *) {
        for (int i = 1; i <= kBurst; ++i)
            audio::channelSetAttribute(burstTarget, audio::AttribTempo, static_cast<float>(i));
    };
    ASSERT_NO_FATAL_FAILURE(runAtMixTimeOnTheFirstClock(burst));
    ASSERT_TRUE(waitFor([&] { return source.count() == kBurst; })) << source.count();

    const audio::Device *second = nullptr;
    {
        audio::LayerLock lock;
        second = audio::Layer::get().devices.at(2).get();
    }
    int elsewhere = 0;
    for (int i = 0; i < kBurst; ++i) {
        EXPECT_EQ(source.value(i), static_cast<float>(i + 1)) << "change " << i;
        elsewhere += source.appliedBy(i) == second ? 0 : 1;
    }
    EXPECT_EQ(elsewhere, 0) << "changes applied outside the second device's mix";
}

// A mix-time callback on a render thread that makes a call which takes the
// layer lock (here more changes to another device's channel than its queue
// and the list behind it hold) is refused at once: its block neither waits
// for the lock nor applies the other device's queue.
TEST_F(RenderCommandsTest, ALockTakingBurstFromARenderThreadIsRefusedAtOnce)
{
    constexpr int kBurst = 2 * static_cast<int>(audio::Device::kCommandRoom) + 100;
    struct Cleanup {
        ~Cleanup() { audio::setSimulatedDevices({}); }
    } cleanup;
    AudioHandle target = 0;
    RecordingSource *recorded = nullptr;
    ASSERT_NO_FATAL_FAILURE(playOnASecondClock(target, recorded));
    RecordingSource &source = *recorded;

    struct Burst {
        AudioHandle target = 0;
        std::atomic<int> refused{0};
        std::atomic<bool> done{false};
    };
    static Burst burst;
    burst.target = target;
    burst.refused = 0;
    burst.done = false;
    const audio::SyncProc proc = [](AudioHandle, AudioHandle, quint32, void *) {
        for (int i = 1; i <= kBurst; ++i)
            if (!audio::channelSlideAttribute(burst.target, audio::AttribTempo, static_cast<float>(i), 0) &&
                audio::errorCode() == audio::ErrNotAvailable)
                ++burst.refused;
        burst.done = true;
    };
    ASSERT_NO_FATAL_FAILURE(runAtMixTimeOnTheFirstClock(proc));
    ASSERT_TRUE(waitFor([&] { return burst.done.load(); }));
    EXPECT_EQ(burst.refused.load(), kBurst);
    // Nothing reached the other device, and it mixes on.
    const qint64 from = audio::channelGetPosition(target, audio::PosByte);
    ASSERT_TRUE(waitFor([&] { return audio::channelGetPosition(target, audio::PosByte) > from; }));
    EXPECT_EQ(source.count(), 0);
}

TEST_F(RenderCommandsTest, ReadsShowWhatWaitsForTheMix)
{
    const AudioHandle h = audio::registerStream(std::make_unique<RecordingSource>(), 0);
    ASSERT_NE(h, 0u) << audio::errorCode();
    // Nothing plays: the clock's thread sleeps, so what follows waits for it.
    device0().parked.wait(false);

    ASSERT_TRUE(audio::channelSetAttribute(h, audio::AttribVolume, 0.25f));
    ASSERT_TRUE(audio::channelSetAttribute(h, audio::AttribTempo, 7.0f));
    ASSERT_TRUE(audio::channelSlideAttribute(h, audio::AttribPan, -1.0f, 60000));
    const auto check = [h](const char *when, int state) {
        SCOPED_TRACE(when);
        float v = -1;
        EXPECT_TRUE(audio::channelGetAttribute(h, audio::AttribVolume, v));
        EXPECT_EQ(v, 0.25f);
        EXPECT_TRUE(audio::channelGetAttribute(h, audio::AttribTempo, v));
        EXPECT_EQ(v, 7.0f);
        EXPECT_TRUE(audio::channelIsSliding(h, audio::AttribPan));
        EXPECT_FALSE(audio::channelIsSliding(h, audio::AttribVolume));
        EXPECT_EQ(audio::channelIsActive(h), state);
    };
    check("waiting", audio::StateStopped);
    EXPECT_FALSE(audio::channelPause(h)); // not playing, as far as any call can tell
    EXPECT_EQ(audio::errorCode(), audio::ErrNotPlaying);

    ASSERT_TRUE(audio::channelPlay(h, false));
    ASSERT_TRUE(audio::channelPause(h));
    check("paused before the mix took it", audio::StatePaused);
    ASSERT_TRUE(audio::channelPlay(h, false));
    ASSERT_TRUE(waitFor([h] { return audio::channelGetPosition(h, audio::PosByte) > 0; }));
    check("applied", audio::StatePlaying);
    EXPECT_GT(audio::channelGetLevel(h) & 0xFFFF, 0u);
}

} // namespace
