// The reader ring of file streams: a seek refills it from the new place, a
// dry ring plays silence, counts it and catches up in time, and a stream
// stops without waiting for a read that hangs. The input is a slow fake whose
// reads block at a limit the test moves; the test waits on its events.

#include "audio_fixtures.h"

#include "audio/audio_api.h"
#include "audio/decoder_source.h"
#include "audio/stream_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <future>
#include <limits>
#include <mutex>
#include <thread>

using audio::StreamReader;
using Wait = audio::StreamReader::Wait;

namespace {

constexpr qint64 kUnlimited = std::numeric_limits<qint64>::max();

// What the test and the fake input share: the frame its reads may reach, and
// what the reader thread did with it. Outlives the input.
struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    qint64 limit = kUnlimited;
    bool blocked = false;   // a read waits at the limit
    bool destroyed = false; // the input is gone
    int closes = 0;
    qint64 decoded = 0; // frames delivered, all reads together
    int seeks = 0;

    void setLimit(qint64 frames)
    {
        std::lock_guard lock(mutex);
        limit = frames;
        cv.notify_all();
    }
    template <typename Pred> void waitUntil(Pred pred)
    {
        std::unique_lock lock(mutex);
        cv.wait(lock, pred);
    }
    void waitBlocked()
    {
        waitUntil([this] { return blocked; });
    }
    void close()
    {
        std::lock_guard lock(mutex);
        ++closes;
        cv.notify_all();
    }
};

// Mono frames whose value is their own frame number; a read blocks until
// every frame it delivers is below the gate's limit.
class SlowInput final : public audio::FrameProducer {
public:
    SlowInput(std::shared_ptr<Gate> gate, qint64 length) : gate_(std::move(gate)), length_(length) {}
    ~SlowInput() override
    {
        std::lock_guard lock(gate_->mutex);
        gate_->destroyed = true;
        gate_->cv.notify_all();
    }
    int decode(float *out, int frames) override
    {
        const qint64 end = std::min(next_ + frames, length_);
        std::unique_lock lock(gate_->mutex);
        while (gate_->limit < end) {
            gate_->blocked = true;
            gate_->cv.notify_all();
            gate_->cv.wait(lock);
        }
        gate_->blocked = false;
        const int n = static_cast<int>(end - next_);
        for (int i = 0; i < n; ++i)
            out[i] = static_cast<float>(next_ + i);
        next_ = end;
        gate_->decoded += n;
        gate_->cv.notify_all();
        return n;
    }
    bool seek(qint64 frame) override
    {
        std::lock_guard lock(gate_->mutex);
        ++gate_->seeks;
        if (frame > length_)
            return false;
        next_ = frame;
        return true;
    }
    qint64 length() const override { return length_; }

private:
    std::shared_ptr<Gate> gate_;
    qint64 next_ = 0;
    qint64 length_;
};

constexpr qint64 kLength = 200000;
constexpr int kCapacity = 16384;
constexpr int kPrefill = 1000;

std::unique_ptr<StreamReader> slowReader(const std::shared_ptr<Gate> &gate)
{
    return std::make_unique<StreamReader>(std::make_unique<SlowInput>(gate, kLength), 1, kCapacity, kPrefill,
                                          0);
}

// Reads `frames` frames without waiting: the value of the first when they
// are one run of frames in order, -1 when the read is short, -2 otherwise.
float runFrom(StreamReader &r, int frames)
{
    std::vector<float> buf(static_cast<size_t>(frames));
    if (r.read(buf.data(), frames, Wait::Never) != frames)
        return -1;
    for (int i = 0; i < frames; ++i)
        if (buf[size_t(i)] != buf[0] + static_cast<float>(i))
            return -2;
    return buf[0];
}

// True when `frames` frames read without waiting are all silence.
bool silent(StreamReader &r, int frames)
{
    std::vector<float> buf(static_cast<size_t>(frames), 1.0f);
    if (r.read(buf.data(), frames, Wait::Never) != frames)
        return false;
    return std::all_of(buf.begin(), buf.end(), [](float v) { return v == 0.0f; });
}

TEST(StreamReader, ASeekRefillsTheRingFromTheNewPlace)
{
    struct Case {
        qint64 target;
        Wait wait;
    };
    for (const Case c : {Case{120000, Wait::ForData}, Case{7, Wait::ForData}, Case{150001, Wait::Never},
                         Case{kLength - 100, Wait::ForData}}) {
        SCOPED_TRACE(c.target);
        auto gate = std::make_shared<Gate>();
        auto r = slowReader(gate);
        r->waitBuffered(kCapacity / 2);
        EXPECT_EQ(runFrom(*r, 500), 0.0f);
        ASSERT_TRUE(r->seek(c.target, c.wait));
        EXPECT_EQ(r->position(), c.target); // at once, before the reader answers
        if (c.wait == Wait::Never)
            r->waitBuffered(kPrefill);
        const int n = static_cast<int>(std::min<qint64>(256, kLength - c.target));
        EXPECT_EQ(runFrom(*r, n), static_cast<float>(c.target));
        EXPECT_EQ(r->position(), c.target + n);
        EXPECT_EQ(r->dryBlocks(), 0u);
    }
}

TEST(StreamReader, TheEndIsShortNotDry)
{
    auto gate = std::make_shared<Gate>();
    auto r = slowReader(gate);
    ASSERT_TRUE(r->seek(kLength - 10, Wait::ForData));
    float buf[64];
    EXPECT_EQ(r->read(buf, 64, Wait::Never), 10);
    EXPECT_EQ(r->read(buf, 64, Wait::Never), 0);
    EXPECT_EQ(r->position(), kLength);
    EXPECT_EQ(r->dryBlocks(), 0u);
    // A failed seek (past the end) leaves the stream where it was.
    EXPECT_FALSE(r->seek(kLength + 1, Wait::ForData));
    EXPECT_EQ(r->position(), kLength);
    ASSERT_TRUE(r->seek(5, Wait::ForData));
    EXPECT_EQ(runFrom(*r, 16), 5.0f);
}

TEST(StreamReader, ADryRingPlaysSilenceCountsItAndCatchesUp)
{
    auto gate = std::make_shared<Gate>();
    gate->setLimit(5000); // the disk stalls after the first 4096 frames
    auto r = slowReader(gate);
    gate->waitBlocked();
    const quint64 layerDry = audio::dryBlockCount();
    EXPECT_EQ(runFrom(*r, 4096), 0.0f);
    EXPECT_EQ(r->dryBlocks(), 0u);

    EXPECT_TRUE(silent(*r, 512)); // not the end
    EXPECT_TRUE(silent(*r, 512));
    EXPECT_EQ(r->dryBlocks(), 2u);
    EXPECT_EQ(audio::dryBlockCount(), layerDry + 2);
    EXPECT_EQ(r->position(), 5120); // the silence took its time

    // The disk comes back: the stream goes on where the time has got to.
    gate->setLimit(kUnlimited);
    r->waitBuffered(4096);
    EXPECT_EQ(runFrom(*r, 256), 5120.0f);
    EXPECT_EQ(r->position(), 5376);
    EXPECT_EQ(r->dryBlocks(), 2u);
}

TEST(StreamReader, AReadThatMayWaitWaitsForTheReader)
{
    auto gate = std::make_shared<Gate>();
    gate->setLimit(5000);
    auto r = slowReader(gate);
    gate->waitBlocked();
    std::thread disk([&] { gate->setLimit(kUnlimited); });
    std::vector<float> buf(8192);
    EXPECT_EQ(r->read(buf.data(), 8192, Wait::ForData), 8192);
    disk.join();
    for (int i = 0; i < 8192; ++i)
        ASSERT_EQ(buf[size_t(i)], static_cast<float>(i));
    EXPECT_EQ(r->dryBlocks(), 0u);
}

TEST(StreamReader, ALoopGoesOnWithTheStartAlreadyDecoded)
{
    // Shorter than the ring: the start is decoded again behind every end.
    constexpr int kPass = 3000;
    auto gate = std::make_shared<Gate>();
    StreamReader r(std::make_unique<SlowInput>(gate, kPass), 1, kCapacity, kPrefill, 0);
    r.setLooping(true);
    r.waitBuffered(kPass);
    float buf[64];
    for (int pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(runFrom(r, kPass), 0.0f); // never waits, never dry
        // The reader has gone back to the start behind the end, once per
        // pass: the loop itself asks it for nothing.
        gate->waitUntil([&] { return gate->decoded >= (pass + 2) * kPass; });
        {
            std::lock_guard lock(gate->mutex);
            EXPECT_EQ(gate->seeks, pass + 1);
        }
        EXPECT_EQ(r.read(buf, 64, Wait::Never), 0);
        EXPECT_EQ(r.position(), kPass);
        ASSERT_TRUE(r.seek(0, Wait::Never)); // the loop, from a render thread
        EXPECT_EQ(r.position(), 0);
        r.waitBuffered(kPass); // the frames decoded behind the end are in the ring
    }
    EXPECT_EQ(r.dryBlocks(), 0u);
}

TEST(StreamReader, StoppingNeverWaitsForAReadThatHangs)
{
    for (const bool stuck : {true, false}) {
        SCOPED_TRACE(stuck);
        auto gate = std::make_shared<Gate>();
        if (stuck)
            gate->setLimit(kCapacity / 2);
        auto r = slowReader(gate);
        if (stuck)
            gate->waitBlocked();
        else
            r->waitBuffered(kCapacity); // full: the reader sleeps
        r->stop([gate] { gate->close(); });
        {
            std::lock_guard lock(gate->mutex);
            // Idle, the reader is gone at once; stuck, it still holds the input.
            EXPECT_EQ(gate->destroyed, !stuck);
            EXPECT_EQ(gate->closes, stuck ? 0 : 1);
        }
        r.reset();
        gate->setLimit(kUnlimited);
        gate->waitUntil([&] { return gate->destroyed && gate->closes == 1; });
    }
}

// Wraps an input and, as the last thing the reader thread does with it,
// counts itself freed in a plain int: only a real hand-over from the reader
// thread makes that count visible (ThreadSanitizer checks it).
class CountedInput final : public audio::FrameProducer {
public:
    CountedInput(std::unique_ptr<audio::FrameProducer> inner, int &freed)
        : inner_(std::move(inner)), freed_(freed)
    {
    }
    ~CountedInput() override
    {
        inner_.reset();
        ++freed_;
    }
    int decode(float *out, int frames) override { return inner_->decode(out, frames); }
    bool seek(qint64 frame) override { return inner_->seek(frame); }
    qint64 length() const override { return inner_->length(); }

private:
    std::unique_ptr<audio::FrameProducer> inner_;
    int &freed_;
};

// A test that changes what every reader uses (the FFmpeg table) waits for the
// readers first; a reader left in a read counts until it has let its input go.
TEST(StreamReader, WaitingForTheReadersOutlastsOneLeftInARead)
{
    auto gate = std::make_shared<Gate>();
    gate->setLimit(kCapacity / 2);
    int freed = 0;
    auto r = std::make_unique<StreamReader>(
        std::make_unique<CountedInput>(std::make_unique<SlowInput>(gate, kLength), freed), 1, kCapacity,
        kPrefill, 0);
    gate->waitBlocked();
    r->stop();
    r.reset();
    std::thread opener([gate] { gate->setLimit(kUnlimited); });
    audio::awaitReaderThreads();
    EXPECT_EQ(freed, 1);
    opener.join();
}

// The same through the layer: a playing file stream freed while its input
// hangs in a read; the user's close runs once the read has returned.
class ReaderLayerTest : public audiotest::AudioLayerTest {};

TEST_F(ReaderLayerTest, FreeingAStreamWhoseReadHangsReturnsAndClosesLater)
{
    auto gate = std::make_shared<Gate>();
    gate->setLimit(kCapacity / 2);
    auto source = std::make_unique<audio::DecoderSource>(std::make_unique<SlowInput>(gate, kLength), 44100, 1,
                                                         16, QStringLiteral("slow"), QString());
    source->setOnClose([gate] { gate->close(); });
    const AudioHandle h = audio::registerStream(std::move(source), 0);
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(audio::channelPlay(h, false));
    ASSERT_TRUE(audio::pump(2048));
    gate->waitBlocked();
    EXPECT_TRUE(audio::streamFree(h));
    {
        std::lock_guard lock(gate->mutex);
        EXPECT_EQ(gate->closes, 0);
    }
    gate->setLimit(kUnlimited);
    gate->waitUntil([&] { return gate->destroyed && gate->closes == 1; });
}

// A seek that waits for its slow reader takes only its own stream out of
// the mix: blocks of the device go on being delivered with the other
// streams in them, and the seek lands where it was asked.
TEST_F(ReaderLayerTest, ASeekHeldByItsReaderLeavesTheOtherStreamsPlaying)
{
    // The reader fills the ring (4 s) and rests; after the seek it waits at
    // the gate.
    constexpr qint64 kLong = 400000;
    constexpr qint64 kTarget = 300000;
    auto gate = std::make_shared<Gate>();
    gate->setLimit(kTarget - 1);
    auto source = std::make_unique<audio::DecoderSource>(std::make_unique<SlowInput>(gate, kLong), 44100, 1,
                                                         16, QStringLiteral("slow"), QString());
    const AudioHandle slow = audio::registerStream(std::move(source), 0);
    const QString path = audiotest::tempPath(QStringLiteral("held_seek_other.wav"));
    ASSERT_TRUE(audiotest::writeWav(path, audiotest::sine(440, 44100, 1, 44100, 0.5), 44100, 1));
    const AudioHandle other = audio::streamCreateFile(path, 0, 0, 0);
    ASSERT_NE(slow, 0u);
    ASSERT_NE(other, 0u);
    ASSERT_TRUE(audio::channelPlay(slow, false));
    ASSERT_TRUE(audio::channelPlay(other, false));
    ASSERT_TRUE(audio::pump(1024));
    audio::setCapture(0, true);

    bool seeked = false;
    std::thread seeker([&] { seeked = audio::channelSetPosition(slow, kTarget * 2, audio::PosByte); });
    // The reader has the seek and waits at the gate for the frames after it.
    gate->waitUntil([&] { return gate->seeks >= 1 && gate->blocked; });
    auto block = std::async(std::launch::async, [] { return audio::pump(2048); });
    // Bounded only so that a block stuck behind the seek fails instead of hanging.
    const bool delivered = block.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    gate->setLimit(kUnlimited);
    seeker.join();
    EXPECT_TRUE(block.get());
    ASSERT_TRUE(delivered) << "the block waited for another stream's seek";
    const std::vector<float> mix = audio::takeCaptured(0);
    ASSERT_EQ(mix.size(), 2048u * 2);
    float peak = 0;
    for (const float v : mix)
        peak = std::max(peak, std::fabs(v));
    // The sine alone: the held stream's samples (their frame numbers) are not in it.
    EXPECT_GT(peak, 0.1f);
    EXPECT_LE(peak, 1.0f);

    EXPECT_TRUE(seeked);
    EXPECT_EQ(audio::channelGetPosition(slow, audio::PosByte), kTarget * 2);
    ASSERT_TRUE(audio::pump(1024));
    EXPECT_EQ(audio::channelGetPosition(slow, audio::PosByte), (kTarget + 1024) * 2);
}

} // namespace
