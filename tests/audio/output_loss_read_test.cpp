// A render thread loses its output while another thread reads where the
// device is heard, without the layer lock: what the loss changes is read
// whole (the thread sanitizer sees no race), the frame heard never goes
// back, and once the device is a clock it stays one.

#include "audio/layer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(OutputLossRead, TheHeardFrameReadWhileTheRenderThreadLosesTheOutput)
{
    constexpr qint64 kBlock = 441;
    constexpr int kBlocks = 20000;
    audio::Device d;
    d.backend = audio::Device::Backend::SoundSystem;
    d.rate = 44100;
    d.bufferFrames = 4410;
    d.onOutput.store(true);
    std::atomic<bool> done{false};
    std::thread render([&] {
        for (int i = 0; i < kBlocks; ++i) {
            d.mixedFrames.store(d.mixedFrames.load() + kBlock);
            if (i == kBlocks / 2)
                d.loseOutput();
            else if (d.heardClock())
                d.noteWritten(kBlock, d.bufferFrames);
        }
        done.store(true);
    });
    qint64 reads = 0;
    qint64 back = 0;
    qint64 returned = 0;
    double last = 0;
    bool lost = false;
    while (!done.load()) {
        const bool heard = d.heardClock();
        const double frame = d.heardFrame();
        back += frame < last ? 1 : 0;
        returned += lost && heard ? 1 : 0;
        lost = lost || !heard;
        last = frame;
        ++reads;
    }
    render.join();
    EXPECT_EQ(back, 0) << "of " << reads << " reads";
    EXPECT_EQ(returned, 0) << "the output came back after it was lost";
    EXPECT_FALSE(d.heardClock());
    EXPECT_TRUE(d.fellBack.load());
    EXPECT_NE(d.backend.load(), audio::Device::Backend::SoundSystem);
    EXPECT_EQ(d.heardFrame(), static_cast<double>(kBlocks * kBlock));
}

} // namespace
