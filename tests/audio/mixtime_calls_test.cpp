// Mix-time callbacks on a thread that mixes without the layer lock: the API
// calls they may make reach other channels without the lock (so a block
// never waits for another thread that holds it), a channel freed meanwhile
// is not destroyed under a call that found it, and the remove of a sync or
// an effect whose call is under way waits for that call with the lock
// released.

#include "audio/layer.h"
#include "audio_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

using audiotest::waitFor;

// Silence that raises a tick sync at every read.
class TickingSilence final : public audiotest::EndlessStereoSource {
public:
    QString typeName() const override { return QStringLiteral("ticking"); }
    int read(float *out, int frames, audio::SyncSink &syncs) override
    {
        std::fill(out, out + 2 * frames, 0.0f);
        syncs.raise(audio::SyncMidiTick, 0, 0);
        pos_ += frames;
        return frames;
    }
};

constexpr quint32 kSlowAttrib = 0x7001;
constexpr float kSlowValue = 0.25f;
constexpr float kVolume = 0.5f;
constexpr float kPan = -0.5f;

// Silence whose own attribute takes a while to read: a channel freed while
// a call reads it would be destroyed under the read.
class SlowAttributeSource final : public audiotest::EndlessStereoSource {
public:
    QString typeName() const override { return QStringLiteral("slow attribute"); }
    int read(float *out, int frames, audio::SyncSink &) override
    {
        std::fill(out, out + 2 * frames, 0.0f);
        pos_ += frames;
        return frames;
    }
    bool getAttribute(quint32 attrib, float &value) const override
    {
        if (attrib != kSlowAttrib)
            return false;
        std::this_thread::sleep_for(50us);
        value = value_;
        return true;
    }

private:
    float value_ = kSlowValue;
};

// What the callback reads of another channel, given by handle.
struct Reader {
    std::atomic<AudioHandle> target{0};
    std::atomic<int> found{0}; // calls whose reads all found the channel
    std::atomic<int> wrong{0}; // reads that found it but gave other values
    std::atomic<int> setsRefused{0};
};

void readTarget(AudioHandle, AudioHandle, quint32, void *user)
{
    auto &r = *static_cast<Reader *>(user);
    const AudioHandle h = r.target.load();
    if (!h)
        return;
    float volume = 0;
    float slow = 0;
    const qint64 pos = audio::channelGetPosition(h, audio::PosByte);
    const bool gotVolume = audio::channelGetAttribute(h, audio::AttribVolume, volume);
    const bool gotSlow = audio::channelGetAttribute(h, kSlowAttrib, slow);
    const int state = audio::channelIsActive(h);
    const double seconds = audio::channelBytes2Seconds(h, 44100 * 4);
    // Another device's channel: the sync thread passes the set on.
    if (!audio::channelSetAttribute(h, audio::AttribPan, kPan) && audio::errorCode() != audio::ErrHandle)
        ++r.setsRefused;
    if (pos < 0 || !gotVolume || !gotSlow || seconds < 0)
        return; // freed meanwhile
    ++r.found;
    if (volume != kVolume || slow != kSlowValue || state != audio::StateStopped || seconds != 1.0)
        ++r.wrong;
}

class MixTimeCalls : public audiotest::AudioLayerTest {};

TEST_F(MixTimeCalls, ReadsOfAnotherDevicesChannelNeitherWaitForTheLockNorOutliveIt)
{
    constexpr int kDevice = 248; // no test opens it
    constexpr int kFrames = 441;
    constexpr int kFrees = 300;
    audio::Layer &layer = audio::Layer::get();
    audio::Channel ticking(0x7FFF0001, std::make_unique<TickingSilence>(), 0);
    Reader reader;
    ticking.addSync(0x7FFF0002, audio::SyncMidiTick | audio::SyncMixtime, 0, &readTarget, &reader);
    audio::Device *device = audiotest::addHandMixedDevice(kDevice); // the mixer below
    using Kind = audio::ChannelCommand::Kind;
    device->applyCommand({&ticking, 1, Kind::Attach});
    device->applyCommand({&ticking, 2, Kind::Play});

    // The channel read: on device 0 (the manual clock), stopped.
    const auto makeTarget = [] {
        const AudioHandle h = audio::registerStream(std::make_unique<SlowAttributeSource>(), 0);
        EXPECT_NE(h, 0u);
        EXPECT_TRUE(audio::channelSetAttribute(h, audio::AttribVolume, kVolume));
        return h;
    };

    std::atomic<bool> stop{false};
    std::atomic<qint64> blocks{0};
    std::thread mixer([&] {
        std::vector<float> out(static_cast<size_t>(kFrames) * 2);
        while (!stop.load()) {
            device->render(out.data(), kFrames);
            ++blocks;
        }
    });

    // The blocks go on while another thread holds the layer lock.
    reader.target.store(makeTarget());
    ASSERT_TRUE(waitFor([&] { return reader.found.load() > 0; }));
    qint64 heldBlocks = 0;
    int heldFound = 0;
    {
        const audio::LayerLock lock;
        const qint64 blocksBefore = blocks.load();
        const int foundBefore = reader.found.load();
        std::this_thread::sleep_for(200ms);
        heldBlocks = blocks.load() - blocksBefore;
        heldFound = reader.found.load() - foundBefore;
    }
    EXPECT_GT(heldBlocks, 20) << "the blocks waited for the layer lock";
    EXPECT_GT(heldFound, 10);
    EXPECT_TRUE(waitFor([&] {
        float pan = 0;
        return audio::channelGetAttribute(reader.target.load(), audio::AttribPan, pan) && pan == kPan;
    })) << "the pan set at mix time never arrived";

    // Channels read by the callbacks are freed under them.
    for (int i = 0; i < kFrees; ++i) {
        const AudioHandle h = reader.target.load();
        // Freed once a call has read it: the next may be reading it.
        const int foundBefore = reader.found.load();
        ASSERT_TRUE(waitFor([&] { return reader.found.load() > foundBefore; }));
        EXPECT_TRUE(audio::streamFree(h));
        reader.target.store(makeTarget());
    }
    stop.store(true);
    mixer.join();
    audio::streamFree(reader.target.load());
    {
        audio::LayerLock lock;
        device->unlinkAll();
        layer.devices.erase(kDevice);
    }
    EXPECT_EQ(reader.wrong.load(), 0);
    EXPECT_EQ(reader.setsRefused.load(), 0);
    EXPECT_GE(reader.found.load(), kFrees);
}

// What a callback saw of a decoding channel that another thread reads.
struct DecodeWatch {
    AudioHandle target = 0;
    std::atomic<qint64> lastPos{-1};
    std::atomic<bool> sawEnd{false};
};

void watchDecode(AudioHandle, AudioHandle, quint32, void *user)
{
    auto &w = *static_cast<DecodeWatch *>(user);
    const bool stopped = audio::channelIsActive(w.target) == audio::StateStopped;
    const qint64 pos = audio::channelGetPosition(w.target, audio::PosByte);
    w.lastPos.store(pos);
    if (stopped)
        w.sawEnd.store(true);
}

TEST_F(MixTimeCalls, ADecodingChannelReadOnAnotherThreadShowsWhereItsReaderLeftIt)
{
    // The stream a tempo stream on another device reads: its reader pulls it
    // without the lock while this device's callbacks ask where it is.
    constexpr int kDevice = 247; // no test opens it
    constexpr int kFrames = 441;
    constexpr qint64 kLength = 44100;
    constexpr int kRead = 256;
    audio::Layer &layer = audio::Layer::get();
    DecodeWatch watch;
    watch.target =
        audio::registerStream(std::make_unique<audiotest::ShortSilence>(kLength), audio::StreamDecode);
    ASSERT_NE(watch.target, 0u);
    audio::Channel *decode = nullptr;
    {
        audio::LayerLock lock;
        decode = layer.channel(watch.target);
    }
    audio::Device *device = audiotest::addHandMixedDevice(kDevice); // the mixer below
    ASSERT_NE(decode, nullptr);
    audio::Channel ticking(0x7FFF0021, std::make_unique<TickingSilence>(), 0);
    ticking.addSync(0x7FFF0022, audio::SyncMidiTick | audio::SyncMixtime, 0, &watchDecode, &watch);
    using Kind = audio::ChannelCommand::Kind;
    device->applyCommand({&ticking, 1, Kind::Attach});
    device->applyCommand({&ticking, 2, Kind::Play});

    std::atomic<bool> stop{false};
    std::thread mixer([&] {
        std::vector<float> out(static_cast<size_t>(kFrames) * 2);
        while (!stop.load())
            device->render(out.data(), kFrames);
    });
    std::thread reader([&] {
        std::vector<float> out(2 * kRead);
        while (decode->pull(out.data(), kRead) == kRead)
            std::this_thread::sleep_for(200us);
    });
    reader.join();
    EXPECT_TRUE(waitFor([&] { return watch.sawEnd.load(); })) << "the end its reader reached was never seen";
    stop.store(true);
    mixer.join();
    {
        audio::LayerLock lock;
        device->unlinkAll();
        layer.devices.erase(kDevice);
    }
    EXPECT_TRUE(audio::streamFree(watch.target));
    EXPECT_EQ(watch.lastPos.load(), kLength * 4) << "the place its reader left it at was never seen";
}

// Pulls `c` on its own thread without the lock, as a render thread does,
// until destroyed.
class Puller {
public:
    explicit Puller(audio::Channel &c)
        : thread_([this, &c] {
              std::vector<float> out(2 * 64);
              while (!stop_.load())
                  c.pull(out.data(), 64);
          })
    {
    }
    ~Puller()
    {
        stop_.store(true);
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// One call of a sync or an effect that a remove overtakes: the first call
// waits for the remove to begin, gives it time to reach its wait, then tries
// the layer lock the remover took.
struct Overtaken {
    std::atomic<bool> removing{false};
    std::atomic<bool> inside{false};
    std::atomic<bool> ended{false};
    std::atomic<bool> lockFree{false};
    std::atomic<int> calls{0};
    std::atomic<bool> destroyed{false};
    std::atomic<bool> destroyedInside{false};

    void call()
    {
        ++calls;
        if (inside.exchange(true))
            return;
        while (!removing.load())
            std::this_thread::yield();
        std::this_thread::sleep_for(30ms);
        audio::LayerMutex &lock = audio::Layer::get().lock;
        if (lock.try_lock()) {
            lockFree.store(true);
            lock.unlock();
        }
        if (destroyed.load())
            destroyedInside.store(true);
        ended.store(true);
    }
};

void overtakenSync(AudioHandle, AudioHandle, quint32, void *user)
{
    static_cast<Overtaken *>(user)->call();
}

class OvertakenEffect final : public audio::AudioEffect {
public:
    explicit OvertakenEffect(Overtaken &o) : o_(o) {}
    ~OvertakenEffect() override { o_.destroyed.store(true); }
    void process(float *, int, int, int) override { o_.call(); }
    bool acceptsParameters(const std::any &) const override { return false; }
    bool setParameters(const std::any &) override { return false; }

private:
    Overtaken &o_;
};

TEST(MixTimeRemoves, ARemoveWaitsForTheCallUnderWayWithTheLayerLockReleased)
{
    constexpr AudioHandle kRecord = 0x7FFF0010;
    struct Case {
        const char *what;
        bool effect;
    };
    for (const Case &k : {Case{"sync", false}, Case{"effect", true}}) {
        SCOPED_TRACE(k.what);
        Overtaken o;
        audio::Channel c(0x7FFF0011, std::make_unique<TickingSilence>(), 0);
        if (k.effect)
            c.addEffect(kRecord, std::make_unique<OvertakenEffect>(o), 0);
        else
            c.addSync(kRecord, audio::SyncMidiTick | audio::SyncMixtime, 0, &overtakenSync, &o);
        int callsAtReturn = 0;
        {
            const Puller puller(c);
            ASSERT_TRUE(waitFor([&] { return o.inside.load(); }));
            o.removing.store(true);
            bool removed = false;
            {
                // As the API removes it: under the lock, which its outermost
                // release lets go of before it waits for the call.
                const audio::LayerLock lock;
                removed = k.effect ? c.removeEffect(kRecord) : c.removeSync(kRecord);
            }
            callsAtReturn = o.calls.load();
            EXPECT_TRUE(removed);
            EXPECT_TRUE(o.ended.load()) << "the remove returned while the call was under way";
            EXPECT_TRUE(o.lockFree.load()) << "the remove waited for the call holding the layer lock";
            std::this_thread::sleep_for(20ms); // the puller goes on
        }
        EXPECT_EQ(o.calls.load(), callsAtReturn) << "called after its remove returned";
        EXPECT_FALSE(o.destroyedInside.load());
        EXPECT_EQ(o.destroyed.load(), k.effect) << "a removed effect is destroyed by its remove";
    }
}

} // namespace
