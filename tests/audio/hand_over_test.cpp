// A channel an API call works on is handed over by the thread that mixes it,
// which may do so without the layer lock: a seek waits for the block that
// reads the stream to end, a move to another device waits for the old
// device's thread to drop it before the new one takes it, and a stream that
// held a freed one lets go of it on the thread that pulls it. Here plain
// threads mix the devices without the lock, as render threads do.

#include "audio/layer.h"
#include "audio/midi/midi_api.h"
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

template <typename Done> bool waitFor(Done done, std::chrono::milliseconds bound = 10s)
{
    const auto giveUp = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// What a source saw of the threads that used it.
struct Watch {
    std::atomic<bool> inRead{false};
    std::atomic<int> reads{0};
    std::atomic<int> overlaps{0}; // a seek, a read or a let-go during a read
    std::atomic<std::thread::id> lastReader{};
    std::atomic<int> letGo{0};
};

// Keeps a read under way for a while, so another thread's touch of the
// source meanwhile is seen.
void holdRead(Watch &w)
{
    const auto until = std::chrono::steady_clock::now() + 20us;
    while (std::chrono::steady_clock::now() < until) {
    }
    w.lastReader.store(std::this_thread::get_id());
    ++w.reads;
}

// Endless silence that counts whatever touches it during a read. It may
// also hold a channel it was given, as a tempo stream holds the one it reads.
class WatchedSilence final : public audiotest::EndlessStereoSource {
public:
    explicit WatchedSilence(Watch &w) : w_(w) {}
    QString typeName() const override { return QStringLiteral("watched"); }
    int read(float *out, int frames, audio::SyncSink &) override
    {
        if (w_.inRead.exchange(true))
            ++w_.overlaps;
        std::fill(out, out + 2 * frames, 0.0f);
        if (const audio::Channel *c = linked.load(); c && c->handle == 0)
            ++w_.overlaps; // never: a handle is not 0
        holdRead(w_);
        pos_ += frames;
        w_.inRead.store(false);
        return frames;
    }
    bool seekFrames(qint64 frame) override
    {
        if (w_.inRead.load())
            ++w_.overlaps;
        return EndlessStereoSource::seekFrames(frame);
    }
    void linkedChannelFreed(const audio::Channel &gone) override
    {
        if (w_.inRead.load())
            ++w_.overlaps;
        if (&gone == linked.load()) {
            linked.store(nullptr);
            ++w_.letGo;
        }
    }
    std::atomic<const audio::Channel *> linked{nullptr};

private:
    Watch &w_;
};

constexpr quint32 kOwnAttrib = 0x7101;

// Silence that a tempo stream would read: counts an attribute set during a
// read and remembers the thread of the last set.
class PulledSilence final : public audiotest::EndlessStereoSource {
public:
    explicit PulledSilence(Watch &w) : w_(w) {}
    QString typeName() const override { return QStringLiteral("pulled"); }
    int read(float *out, int frames, audio::SyncSink &) override
    {
        w_.inRead.store(true);
        std::fill(out, out + 2 * frames, 0.0f);
        holdRead(w_);
        pos_ += frames;
        w_.inRead.store(false);
        return frames;
    }
    bool acceptsAttribute(quint32 attrib, float &) const override { return attrib == kOwnAttrib; }
    bool setAttribute(quint32 attrib, float) override
    {
        if (attrib != kOwnAttrib)
            return false;
        if (w_.inRead.load())
            ++w_.overlaps;
        setBy.store(std::this_thread::get_id());
        ++sets;
        return true;
    }
    std::atomic<std::thread::id> setBy{};
    std::atomic<int> sets{0};

private:
    Watch &w_;
};

// Reads the decoding channel it was given, as a tempo stream does.
class Puller final : public audiotest::EndlessStereoSource {
public:
    QString typeName() const override { return QStringLiteral("puller"); }
    int read(float *out, int frames, audio::SyncSink &) override
    {
        if (audio::Channel *c = from.load())
            c->pull(out, std::min(frames, 256));
        std::fill(out, out + 2 * frames, 0.0f);
        pos_ += frames;
        return frames;
    }
    void linkedChannelFreed(const audio::Channel &gone) override
    {
        if (&gone == from.load())
            from.store(nullptr);
    }
    std::atomic<audio::Channel *> from{nullptr};
};

// A device mixed by a plain thread, block after block, without the lock.
class Mixer {
public:
    explicit Mixer(int number) : device_(audiotest::addHandMixedDevice(number)), number_(number)
    {
        thread_ = std::thread([this] {
            std::vector<float> out(441 * 2);
            while (!stop_.load())
                device_->render(out.data(), 441);
        });
        id_ = thread_.get_id();
    }
    ~Mixer()
    {
        stop();
        // What is still on it leaves its list before it goes.
        audio::LayerLock lock;
        device_->applyWaiting();
        device_->unlinkAll();
        audio::Layer::get().devices.erase(number_);
    }
    // From here on what is posted to it is applied by the poster.
    void stop()
    {
        if (!thread_.joinable())
            return;
        stop_.store(true);
        thread_.join();
        audio::LayerLock lock;
        device_->consuming = false;
    }
    std::thread::id threadId() const { return id_; }

private:
    audio::Device *device_;
    int number_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::thread::id id_;
};

// A playing stream on hand-mixed device `device`.
AudioHandle playOn(std::unique_ptr<audio::StreamSource> source, int device)
{
    const AudioHandle h = audio::registerStream(std::move(source), 0);
    EXPECT_NE(h, 0u);
    EXPECT_TRUE(audio::channelSetDevice(h, device));
    EXPECT_TRUE(audio::channelPlay(h, false));
    return h;
}

class HandOver : public audiotest::AudioLayerTest {};

TEST_F(HandOver, ASeekWaitsForTheBlockThatReadsTheStream)
{
    constexpr int kSeeks = 300;
    Watch watch;
    Mixer mixer(246);
    const AudioHandle h = playOn(std::make_unique<WatchedSilence>(watch), 246);
    ASSERT_TRUE(waitFor([&] { return watch.reads.load() > 0; }));
    for (int i = 0; i < kSeeks; ++i) {
        // Sought while a block reads it.
        ASSERT_TRUE(waitFor([&] { return watch.inRead.load(); }));
        const int before = watch.reads.load();
        ASSERT_TRUE(audio::channelSetPosition(h, (i % 7) * 4096, audio::PosByte));
        ASSERT_TRUE(waitFor([&] { return watch.reads.load() > before; })) << "the stream never came back";
    }
    mixer.stop();
    EXPECT_TRUE(audio::streamFree(h));
    EXPECT_EQ(watch.overlaps.load(), 0) << "a seek ran while a block read the stream";
}

TEST_F(HandOver, AMoveBetweenMixingDevicesIsInOneMixAtATime)
{
    constexpr int kMoves = 200;
    Watch watch;
    Mixer first(245);
    Mixer second(244);
    const AudioHandle h = playOn(std::make_unique<WatchedSilence>(watch), 245);
    ASSERT_TRUE(waitFor([&] { return watch.lastReader.load() == first.threadId(); }));
    for (int i = 0; i < kMoves; ++i) {
        const bool toSecond = i % 2 == 0;
        ASSERT_TRUE(audio::channelSetDevice(h, toSecond ? 244 : 245));
        const std::thread::id now = (toSecond ? second : first).threadId();
        ASSERT_TRUE(waitFor([&] { return watch.lastReader.load() == now; }, 2s))
            << "move " << i << ": the new device never mixed it";
    }
    first.stop();
    second.stop();
    EXPECT_TRUE(audio::streamFree(h));
    EXPECT_EQ(watch.overlaps.load(), 0) << "two devices mixed it at once";
}

TEST_F(HandOver, AStreamLetsGoOfAFreedLinkedOneOnTheThreadThatPullsIt)
{
    constexpr int kFrees = 100;
    Watch watch;
    Mixer mixer(243);
    auto owned = std::make_unique<WatchedSilence>(watch);
    WatchedSilence &holder = *owned;
    const AudioHandle h = playOn(std::move(owned), 243);
    Watch unused;
    for (int i = 0; i < kFrees; ++i) {
        // Held by the playing stream, as a tempo stream holds the stream it reads.
        const AudioHandle linked =
            audio::registerStream(std::make_unique<WatchedSilence>(unused), audio::StreamDecode);
        ASSERT_NE(linked, 0u);
        {
            audio::LayerLock lock;
            audio::Channel *c = audio::Layer::get().channel(linked);
            c->ownerTempo = h;
            holder.linked.store(c);
        }
        // Freed while a block reads the stream that holds it.
        const int before = watch.reads.load();
        ASSERT_TRUE(waitFor([&] { return watch.reads.load() > before && watch.inRead.load(); }));
        ASSERT_TRUE(audio::streamFree(linked));
        EXPECT_EQ(watch.letGo.load(), i + 1) << "the freed stream was not let go before the free returned";
    }
    mixer.stop();
    EXPECT_TRUE(audio::streamFree(h));
    EXPECT_EQ(watch.overlaps.load(), 0) << "let go while the stream was read";
}

TEST_F(HandOver, ADecodingStreamsChangesReachTheThreadThatPullsIt)
{
    constexpr int kSets = 200;
    Watch watch;
    Mixer mixer(242);
    auto ownedPulled = std::make_unique<PulledSilence>(watch);
    PulledSilence &pulled = *ownedPulled;
    const AudioHandle decoding = audio::registerStream(std::move(ownedPulled), audio::StreamDecode);
    ASSERT_NE(decoding, 0u);
    auto ownedPuller = std::make_unique<Puller>();
    Puller &puller = *ownedPuller;
    const AudioHandle h = playOn(std::move(ownedPuller), 242);
    {
        audio::LayerLock lock;
        audio::Channel *c = audio::Layer::get().channel(decoding);
        c->ownerTempo = h;
        puller.from.store(c);
    }
    for (int i = 0; i < kSets; ++i) {
        ASSERT_TRUE(waitFor([&] { return watch.inRead.load(); }));
        ASSERT_TRUE(audio::channelSetAttribute(decoding, kOwnAttrib, static_cast<float>(i)));
        ASSERT_TRUE(waitFor([&] { return pulled.sets.load() == i + 1; }));
        EXPECT_EQ(pulled.setBy.load(), mixer.threadId())
            << "set " << i << " applied off the thread that pulls it";
    }
    EXPECT_TRUE(audio::streamFree(decoding));
    mixer.stop();
    EXPECT_TRUE(audio::streamFree(h));
    EXPECT_EQ(watch.overlaps.load(), 0) << "set while the stream was read";
}

bool countEvent(AudioHandle, int, const audio::MidiEvent &, bool, void *user)
{
    ++*static_cast<std::atomic<int> *>(user);
    return true;
}

TEST_F(HandOver, AMidiStreamsFilterChangesWithTheStreamHandedOver)
{
    // The thread that mixes the stream reads its filter at every event: API
    // calls change it with the stream out of the mix. Channel streams asked
    // for meanwhile leave the stream playing.
    constexpr int kChanges = 40;
    Mixer mixer(240);
    std::vector<audio::MidiEvent> events;
    for (quint32 tick = 0; tick < 120; tick += 10)
        events.push_back({audio::MidiEventVolume, 50 + tick / 10, 0, tick, 0});
    const AudioHandle h =
        audio::midiStreamCreateEvents(events, 480, audio::StreamLoop | audio::MidiSilent, 44100);
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(audio::channelSetDevice(h, 240));
    ASSERT_TRUE(audio::channelPlay(h, false));
    std::atomic<int> counts[2] = {0, 0};
    for (int i = 0; i < kChanges; ++i) {
        std::atomic<int> &now = counts[i % 2];
        ASSERT_TRUE(audio::midiStreamSetFilter(h, false, &countEvent, &now));
        const int before = now.load();
        ASSERT_TRUE(waitFor([&] { return now.load() > before; }))
            << "change " << i << ": the filter never ran";
        EXPECT_NE(audio::midiStreamGetChannel(h, static_cast<quint32>(i % 16)), 0u);
    }
    mixer.stop();
    EXPECT_TRUE(audio::streamFree(h));
}

} // namespace
