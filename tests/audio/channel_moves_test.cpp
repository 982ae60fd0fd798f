// A channel sought by API calls while a plain thread mixes it without the
// layer lock, as a render thread does: the moves reach the mix through the
// device's commands, so once a seek returned the place an API call reads
// (the heard position included) is never one from before it, and until the
// next seek it never goes back.

#include "audio/layer.h"
#include "audio_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Endless silence at 44.1 kHz whose seek may come from another thread while
// it is read (a file stream's seek waits for its reader instead): a read that
// a seek overtook leaves the position where the seek put it.
class SeekableSilence final : public audio::StreamSource {
public:
    int sampleRate() const override { return 44100; }
    int channels() const override { return 2; }
    QString typeName() const override { return QStringLiteral("silence"); }
    int read(float *out, int frames, audio::SyncSink &) override
    {
        std::fill(out, out + 2 * frames, 0.0f);
        qint64 from = pos_.load();
        pos_.compare_exchange_strong(from, from + frames);
        return frames;
    }
    qint64 lengthFrames() const override { return -1; }
    qint64 positionFrames() const override { return pos_.load(); }
    bool seekFrames(qint64 frame) override
    {
        pos_.store(frame);
        return frame >= 0;
    }

private:
    std::atomic<qint64> pos_{0};
};

TEST(ChannelMoves, SeeksWhileItMixesWithoutTheLockNeverShowTheOldPlace)
{
    constexpr int kDevice = 250; // no test opens it
    constexpr int kChunk = 256;
    constexpr qint64 kLag = 2048;     // the output's delay: heard = mixed - kLag
    constexpr qint64 kPerSeek = 4096; // frames mixed after each seek before the next
    constexpr int kSeeks = 500;
    // How far the place may be past the frames mixed since the seek: the
    // chunk under way, and what the source read between the seek and the
    // mix's taking it (up to the resampler's 4,096 frames), which the
    // resampler then drops. A real seek keeps the channel out of the mix
    // until its move is posted, so no read comes between; here a stale
    // place is still millions of frames off.
    constexpr qint64 kAhead = 2 * kChunk + 4096;
    audio::Layer &layer = audio::Layer::get();
    auto owned = std::make_unique<SeekableSilence>();
    SeekableSilence &source = *owned;
    audio::Channel c(1, std::move(owned), 0);
    audio::Device *device = audiotest::addHandMixedDevice(kDevice); // the mixer below
    c.device = kDevice;

    std::atomic<qint64> mixed{0};
    std::atomic<bool> stop{false};
    std::thread mixer([&] {
        std::vector<float> out(static_cast<size_t>(kChunk) * 2);
        c.mixState = audio::StatePlaying;
        for (qint64 frame = 0; !stop.load(); frame += kChunk) {
            device->applyCommands();
            audiotest::mixChunk(c, frame, out);
            mixed.store(frame + kChunk, std::memory_order_release);
        }
    });

    // Far back and far ahead by turns: a place from before a seek is below
    // its target after a jump ahead, and above what the mix has reached
    // since after a jump back.
    qint64 reads = 0;
    qint64 stale = 0;
    qint64 back = 0;
    for (int k = 0; k < kSeeks; ++k) {
        const qint64 target = (k % 2 ? 40'000'000 : 1'000'000) + k * 1000;
        // What the mix reaches from the seek on counts, including what it
        // read from the sought source before the move was posted (this
        // thread may be held up between the two).
        const qint64 sought = mixed.load(std::memory_order_acquire);
        {
            audio::LayerLock lock;
            source.seekFrames(target);
            layer.moved(c, audio::Channel::MoveRestart | audio::Channel::MoveUnheard);
        }
        const qint64 at = mixed.load(std::memory_order_acquire);
        qint64 last = target;
        for (qint64 m = at; m < at + kPerSeek; m = mixed.load(std::memory_order_acquire)) {
            const double heard = static_cast<double>(std::max<qint64>(0, m - kLag)) + 0.5;
            const audio::Channel::Place place = c.placeHeard(heard);
            const qint64 since = mixed.load(std::memory_order_acquire) - sought;
            if (place.pos < target || place.pos > target + since + kAhead || place.ended)
                ++stale;
            else if (place.pos < last)
                ++back;
            last = std::max(last, place.pos);
            ++reads;
        }
    }
    stop.store(true);
    mixer.join();
    {
        audio::LayerLock lock;
        layer.devices.erase(kDevice);
    }
    EXPECT_EQ(stale, 0) << "of " << reads << " reads: a place from before the seek";
    EXPECT_EQ(back, 0) << "of " << reads << " reads: a place that went back";
}

} // namespace
