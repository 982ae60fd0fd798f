// Which channels a device mixes is its render thread's own list, changed
// through the device's commands: a channel moved between two mixing devices
// is in one list at a time, and a freed one is destroyed only once its
// render thread has dropped it, never on that thread and never under the
// layer's lock, and before the call that freed it returns.

#include "audio_fixtures.h"

#include "audio/audio_api.h"
#include "audio/layer.h"
#include "audio/stream_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace {

constexpr int kRate = 44100;
constexpr float kLevel = 0.5f;

struct Teardown {
    std::atomic<int> destroyed{0};
    std::atomic<int> underLock{0};
    std::atomic<int> onRenderThread{0};
};

// An endless constant level that reports how it was destroyed.
class LevelSource final : public audiotest::ConstantLevelSource {
public:
    explicit LevelSource(Teardown *t = nullptr) : ConstantLevelSource(kLevel), t_(t) {}
    ~LevelSource() override
    {
        if (!t_)
            return;
        if (audio::LayerLock::heldByThisThread())
            ++t_->underLock;
        if (audio::onRenderThread())
            ++t_->onRenderThread;
        ++t_->destroyed;
    }
    QString typeName() const override { return QStringLiteral("level"); }

private:
    Teardown *t_;
};

class MixMembershipTest : public audiotest::RealClockLayerTest {
protected:
    void TearDown() override
    {
        audiotest::RealClockLayerTest::TearDown();
        audio::setSimulatedDevices({});
    }
    static bool playedOn(AudioHandle h)
    {
        const qint64 from = audio::channelGetPosition(h, audio::PosByte);
        return waitFor([&] { return audio::channelGetPosition(h, audio::PosByte) > from; });
    }
};

TEST_F(MixMembershipTest, AFreedChannelIsDestroyedOnceItsRenderThreadDroppedIt)
{
    struct Case {
        const char *name;
        std::function<void(AudioHandle)> before; // how the channel stands when freed
    };
    const Case cases[] = {
        {"playing", [](AudioHandle h) { ASSERT_TRUE(audio::channelPlay(h, false)); }},
        {"paused, its clock parked",
         [](AudioHandle h) {
             ASSERT_TRUE(audio::channelPlay(h, false));
             ASSERT_TRUE(playedOn(h));
             ASSERT_TRUE(audio::channelPause(h));
             device0().parked.wait(false);
         }},
        {"never played, its clock parked", [](AudioHandle) { device0().parked.wait(false); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Teardown t;
        const AudioHandle h = audio::registerStream(std::make_unique<LevelSource>(&t), 0);
        ASSERT_NE(h, 0u) << audio::errorCode();
        c.before(h);
        ASSERT_TRUE(audio::streamFree(h));
        EXPECT_EQ(t.destroyed, 1) << "not destroyed when the free returned";
        EXPECT_EQ(t.underLock, 0);
        EXPECT_EQ(t.onRenderThread, 0);
        EXPECT_FALSE(audio::streamFree(h));
        // The clock plays on with what is left, and parks with nothing.
        device0().parked.wait(false);
    }
}

TEST_F(MixMembershipTest, AChannelMovedBetweenMixingDevicesIsInOneMixAtATime)
{
    audio::setSimulatedDevices({QStringLiteral("Second")});
    ASSERT_TRUE(audio::init(2, kRate, 0)) << audio::errorCode(); // a second clock
    ASSERT_TRUE(audio::setDevice(0));
    const AudioHandle h = audio::registerStream(std::make_unique<LevelSource>(), 0);
    ASSERT_NE(h, 0u) << audio::errorCode();
    audio::setCapture(0, true);
    audio::setCapture(2, true);
    ASSERT_TRUE(audio::channelPlay(h, false));

    // Moves back and forth while both render threads mix, faster than blocks.
    std::thread mover([h] {
        for (int i = 0; i < 400; ++i)
            audio::channelSetDevice(h, i % 2 == 0 ? 2 : 0);
    });
    mover.join();
    ASSERT_EQ(audio::channelGetDevice(h), 0);
    ASSERT_TRUE(audio::channelSetDevice(h, 2));
    ASSERT_TRUE(playedOn(h));

    // Device 0 mixes it no more, so it parks; device 2 goes on with it.
    audio::Device *second = nullptr;
    {
        audio::LayerLock lock;
        second = audio::Layer::get().devices.at(2).get();
    }
    device0().parked.wait(false);
    EXPECT_FALSE(second->parked.load());
    const std::vector<float> first = audio::takeCaptured(0);
    std::vector<float> other = audio::takeCaptured(2);
    ASSERT_TRUE(playedOn(h));
    const std::vector<float> later0 = audio::takeCaptured(0);
    const std::vector<float> later2 = audio::takeCaptured(2);
    EXPECT_TRUE(later0.empty()) << "device 0 mixed after it parked";
    ASSERT_FALSE(later2.empty());
    EXPECT_FLOAT_EQ(later2.back(), kLevel);
    // In one list at most once: no block ever held it twice.
    const auto loudest = [](const std::vector<float> &v) {
        return v.empty() ? 0.0f : *std::max_element(v.begin(), v.end());
    };
    EXPECT_LE(loudest(first), kLevel);
    EXPECT_LE(loudest(other), kLevel);
    EXPECT_LE(loudest(later2), kLevel);
    audio::setCapture(0, false);
    audio::setCapture(2, false);
}

} // namespace
