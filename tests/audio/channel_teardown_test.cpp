// Freed streams are torn down with the layer's lock released: a source's
// destructor (a reader to stop, a loudness worker to join, the user's close
// callback) never runs under the lock, whichever way the stream goes.

#include "audio_fixtures.h"

#include "audio/audio_api.h"
#include "audio/layer.h"
#include "audio/stream_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

using namespace audiotest;

namespace {

constexpr int kRate = 44100;
constexpr int kFrames = 1000;

// The test body owns this and it outlives the source. Its counters are atomic because the source
// may be destroyed on the sync thread while the test thread reads them.
struct Teardown {
    std::atomic<int> destroyed{0};
    std::atomic<int> underLock{0};
};

// Silence of kFrames frames that reports how it was destroyed.
class ProbeSource final : public audio::StreamSource {
public:
    explicit ProbeSource(Teardown &t) : t_(t) {}
    ~ProbeSource() override
    {
        // The check runs in the destructor, on whichever thread drops the source, so it sees the
        // lock state of that very teardown.
        if (audio::LayerLock::heldByThisThread())
            ++t_.underLock;
        ++t_.destroyed;
    }
    int sampleRate() const override { return kRate; }
    int channels() const override { return 2; }
    QString typeName() const override { return QStringLiteral("probe"); }
    int read(float *out, int frames, audio::SyncSink &) override
    {
        // Clamped to what is left: at position 900 a request for 512 frames yields 100, and at
        // 1000 it yields 0, the end of the stream.
        const int n = static_cast<int>(std::min<qint64>(frames, kFrames - pos_));
        std::fill(out, out + static_cast<size_t>(n) * 2, 0.0f);
        pos_ += n;
        return n;
    }
    qint64 lengthFrames() const override { return kFrames; }
    qint64 positionFrames() const override { return pos_; }
    bool seekFrames(qint64 frame) override
    {
        pos_ = frame;
        return frame >= 0 && frame <= kFrames;
    }

private:
    Teardown &t_;
    qint64 pos_ = 0;
};

class ChannelTeardownTest : public AudioLayerTest {};

// One way for a stream to go: the flags it is registered with and the action that ends it.
struct Case {
    const char *name;
    quint32 flags;
    std::function<void(AudioHandle)> free;
};

TEST_F(ChannelTeardownTest, SourcesAreDestroyedWithTheLockReleased)
{
    const Case cases[] = {
        {"freed by the caller", 0, [](AudioHandle h) { EXPECT_TRUE(audio::streamFree(h)); }},
        {"freed by the sync thread once it ended", audio::StreamAutoFree,
         [](AudioHandle h) {
             ASSERT_TRUE(audio::channelPlay(h, false));
             // 4000 frames run well past the 1000 of the source, so the stream ends by itself
             // inside this call.
             ASSERT_TRUE(audio::pump(4 * kFrames));
         }},
        {"stopped with auto-free", audio::StreamAutoFree,
         [](AudioHandle h) {
             ASSERT_TRUE(audio::channelPlay(h, false));
             ASSERT_TRUE(audio::channelStop(h));
             // Nothing is pumped after the stop, so the pending work is flushed before the
             // counters are read.
             audio::flushSyncs();
         }},
        {"freed with every stream", 0, [](AudioHandle) { EXPECT_TRUE(audio::free()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Freeing the whole layer closes the device, so a case that finds none opens it again on
        // the manual clock.
        if (!audio::manualClock() || audio::currentDevice() < 0) {
            audio::setManualClock(true);
            ASSERT_TRUE(audio::init(0, kRate, 0));
        }
        Teardown t;
        const AudioHandle h = audio::registerStream(std::make_unique<ProbeSource>(t), c.flags);
        ASSERT_NE(h, 0u) << audio::errorCode();
        c.free(h);
        EXPECT_EQ(t.destroyed, 1);
        EXPECT_EQ(t.underLock, 0);
        // This query on the dead handle also sets the error that the next line reads, so the two
        // must stay in this order.
        EXPECT_EQ(audio::channelIsActive(h), audio::StateStopped);
        EXPECT_EQ(audio::errorCode(), audio::ErrHandle);
    }
}

TEST_F(ChannelTeardownTest, ATempoStreamTakesItsSourceWithIt)
{
    Teardown source;
    const AudioHandle decode =
        audio::registerStream(std::make_unique<ProbeSource>(source), audio::StreamDecode);
    ASSERT_NE(decode, 0u);
    // With this flag the tempo stream owns the decode stream: freeing the tempo handle alone must
    // destroy the probe once and leave the decode handle invalid.
    const AudioHandle tempo = audio::tempoCreate(decode, audio::TempoFreeSource);
    ASSERT_NE(tempo, 0u) << audio::errorCode();
    ASSERT_TRUE(audio::streamFree(tempo));
    EXPECT_EQ(source.destroyed, 1);
    EXPECT_EQ(source.underLock, 0);
    EXPECT_FALSE(audio::streamFree(decode));
}

} // namespace
