#pragma once
// Small sound files made inside the tests: a PCM WAV writer, an encoder for
// compressed formats (FFmpeg's own encoders) and signal measurements.

#include "audio/audio_api.h"
#include "audio/stream_source.h"
#include "test_sound.h"

#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace audio {
class Channel;
class Device;
} // namespace audio

namespace audiotest {

// Yields until `done` holds; false after a generous bound.
template <typename Done> bool waitFor(Done done)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::yield();
    }
    return true;
}

using testsound::Samples;
using testsound::sine;

// Sample i of every channel is a distinct value (i mod 30011 - 15000): a
// position can be read back from the sample found there.
Samples ramp(int channels, int frames);
qint16 rampValue(qint64 frame);

QByteArray wavBytes(const Samples &s, int rate, int channels);
bool writeWav(const QString &path, const Samples &s, int rate, int channels);
// Encodes with the named FFmpeg encoder into the container of the path's extension.
bool encodeFile(const QString &path, const char *encoder, const Samples &s, int rate, int channels);

QString tempPath(const QString &name);

// Reads a decoding stream to its end as 16-bit samples.
Samples readAll(AudioHandle h);
// Frequency of the first channel by rising crossings. A crossing counts only
// once the signal has swung from below -1/8 to above +1/8 of its peak, so the
// low noise a lossy codec leaves in a file's padding adds none.
double measureFrequency(const Samples &s, int channels, int rate);

// Device 0 with the manual clock, freed after the test.
class AudioLayerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// Device 0 on the real clock, so a render thread mixes it; freed after the
// test.
class RealClockLayerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Device 0, looked up under the layer's lock.
    static audio::Device &device0();
    template <typename Done> static bool waitFor(Done done) { return audiotest::waitFor(done); }
};

// An endless stereo stream at 44.1 kHz that is where its reads and seeks
// put it; a test's source says what it reads.
class EndlessStereoSource : public audio::StreamSource {
public:
    int sampleRate() const override { return 44100; }
    int channels() const override { return 2; }
    qint64 lengthFrames() const override { return -1; }
    qint64 positionFrames() const override { return pos_; }
    bool seekFrames(qint64 frame) override
    {
        pos_ = frame;
        return frame >= 0;
    }

protected:
    qint64 pos_ = 0;
};

// Silence that ends after `frames` frames.
class ShortSilence final : public EndlessStereoSource {
public:
    explicit ShortSilence(qint64 frames) : frames_(frames) {}
    QString typeName() const override { return QStringLiteral("short"); }
    qint64 lengthFrames() const override { return frames_; }
    int read(float *out, int frames, audio::SyncSink &) override
    {
        const int n = static_cast<int>(std::min<qint64>(frames, frames_ - pos_));
        std::fill(out, out + 2 * n, 0.0f);
        pos_ += n;
        return n;
    }

private:
    qint64 frames_;
};

// One constant level on both sides.
class ConstantLevelSource : public EndlessStereoSource {
public:
    explicit ConstantLevelSource(float level) : level_(level) {}
    int read(float *out, int frames, audio::SyncSink &) override;

private:
    float level_;
};

// Registers device `number` in the layer with no output behind it: the test's
// own mixing thread applies its commands; the test erases it when done.
audio::Device *addHandMixedDevice(int number);

// Mixes the next `out.size() / 2` frames of `c` from `frame` on, as a render
// thread does without an output: marks what is heard, mixes into `out`
// (cleared first) and publishes the channel's place.
void mixChunk(audio::Channel &c, qint64 frame, std::vector<float> &out);

} // namespace audiotest
