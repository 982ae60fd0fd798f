// The editor's waveform: 16-bit WAV files written into a temporary folder,
// decoded through the audio layer, one peak per 30 ms of file time.

#include "audio/audio_api.h"
#include "audio/pcm_files.h"
#include "karaoke/waveform/waveform_peaks.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int kBucketMs = 30;

class WaveformPeaks : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        audio::setManualClock(true);
        ASSERT_TRUE(audio::init(0, 44100, 0));
    }
    void TearDown() override { audio::free(); }

    QString write(const QString &name, const QByteArray &bytes) const
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write(bytes);
        return path;
    }
    QString wav(const QString &name, const std::vector<qint16> &samples, int rate, int channels) const
    {
        return write(name, audio::wavFile(samples, rate, channels));
    }
    static std::vector<float> peaksOf(const QString &path, double lengthSec)
    {
        std::vector<float> peaks = {0.25f}; // emptied first in every case
        ComputeWaveformPeaks(path, kBucketMs, peaks, lengthSec);
        return peaks;
    }

    QTemporaryDir dir;
};

TEST_F(WaveformPeaks, NothingWithoutADecodableFile)
{
    const QString good = wav("good.wav", std::vector<qint16>(4410, 1000), 44100, 1);
    const struct {
        const char *name;
        QString path;
        int bucketMs;
    } cases[] = {
        {"empty name", QString(), kBucketMs},
        {"missing file", dir.filePath("missing.wav"), kBucketMs},
        {"not sound", write("notes.wav", QByteArray(5000, 'x')), kBucketMs},
        {"empty file", write("empty.mp3", QByteArray()), kBucketMs},
        {"no bucket length", good, 0},
    };
    for (const auto &c : cases) {
        std::vector<float> peaks = {0.5f};
        ComputeWaveformPeaks(c.path, c.bucketMs, peaks, 10);
        EXPECT_TRUE(peaks.empty()) << c.name;
    }
    EXPECT_EQ(peaksOf(good, 10).size(), 4u); // 100 ms: three buckets and the start of a fourth
}

TEST_F(WaveformPeaks, BucketsStopAtTheSongLengthOrTheFileEnd)
{
    // 10.5 s of a quiet tone at 8 kHz.
    std::vector<qint16> tone(84000);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = (i / 4) % 2 ? 3277 : -3277;
    const QString path = wav("tone.wav", tone, 8000, 1);
    // Length 10 s: trunc(10,000 / 30) + 1 buckets, though more sound follows.
    const std::vector<float> ten = peaksOf(path, 10);
    ASSERT_EQ(ten.size(), 334u);
    for (float p : ten)
        EXPECT_NEAR(p, 0.1, 1e-4);
    // A length past the end: the buckets the file fills (10.5 s = 350 x 30 ms).
    EXPECT_EQ(peaksOf(path, 20).size(), 350u);
    // Length 0: the first bucket only.
    EXPECT_EQ(peaksOf(path, 0).size(), 1u);
}

TEST_F(WaveformPeaks, FullScaleIsOne)
{
    std::vector<qint16> samples(4410, 0);
    samples[1500] = -32768; // in the second bucket (1,323 frames each)
    samples[3000] = 32767;  // in the third
    const std::vector<float> peaks = peaksOf(wav("full.wav", samples, 44100, 1), 10);
    ASSERT_EQ(peaks.size(), 4u);
    EXPECT_EQ(peaks[0], 0.0f);
    EXPECT_EQ(peaks[1], 1.0f);
    EXPECT_FLOAT_EQ(peaks[2], 32767.0f / 32768.0f);
    EXPECT_EQ(peaks[3], 0.0f);
}

TEST_F(WaveformPeaks, ConstantHalfScaleAtOddBucketSizes)
{
    // 30 ms at 22,050 Hz is 661.5 frames and at 11,025 Hz 330.75: buckets end
    // on whole frames, so no sample is read across two.
    const struct {
        int rate;
        int channels;
    } cases[] = {{22050, 1}, {22050, 2}, {11025, 1}, {11025, 2}};
    for (const auto &c : cases) {
        const std::vector<qint16> samples(size_t(c.rate) * c.channels, -16384); // one second
        const std::vector<float> peaks = peaksOf(
            wav(QStringLiteral("half%1_%2.wav").arg(c.rate).arg(c.channels), samples, c.rate, c.channels), 1);
        ASSERT_EQ(peaks.size(), 34u) << c.rate << " " << c.channels; // 33 and a third buckets
        for (size_t i = 0; i < peaks.size(); ++i)
            EXPECT_EQ(peaks[i], 0.5f) << c.rate << " " << c.channels << " bucket " << i;
    }
}

TEST_F(WaveformPeaks, AClickStaysInTheBucketOfItsTime)
{
    // A click exactly 9 s in: bucket 300 at every rate, in either channel.
    const int rates[] = {11025, 22050, 44100, 48000};
    for (int rate : rates) {
        for (int channels : {1, 2}) {
            std::vector<qint16> samples(size_t(rate) * 10 * channels, 0);
            samples[size_t(rate) * 9 * channels + channels - 1] = 20000; // the last channel
            const QString path =
                wav(QStringLiteral("click%1_%2.wav").arg(rate).arg(channels), samples, rate, channels);
            const std::vector<float> peaks = peaksOf(path, 10);
            ASSERT_EQ(peaks.size(), 334u) << rate << " " << channels;
            for (size_t i = 0; i < peaks.size(); ++i)
                EXPECT_EQ(peaks[i], i == 300 ? 20000.0f / 32768.0f : 0.0f)
                    << rate << " Hz, " << channels << " channels, bucket " << i;
        }
    }
}

TEST_F(WaveformPeaks, StereoTakesTheLouderChannelOfEachBucket)
{
    // 44.1 kHz stereo: 1,323 frames (5,292 bytes) per bucket. Left grows
    // bucket by bucket, right is loud in every third bucket only.
    const int buckets = 12;
    const int frames = 1323;
    std::vector<qint16> samples;
    std::vector<float> expected;
    for (int b = 0; b < buckets; ++b) {
        const qint16 left = static_cast<qint16>(1000 * (b + 1));
        const qint16 right = b % 3 == 0 ? qint16(-30000) : qint16(0);
        for (int f = 0; f < frames; ++f) {
            samples.push_back(f % 2 ? left : qint16(-left));
            samples.push_back(right);
        }
        expected.push_back((b % 3 == 0 ? 30000.0f : 1000.0f * (b + 1)) / 32768.0f);
    }
    const std::vector<float> peaks = peaksOf(wav("stereo.wav", samples, 44100, 2), 10);
    EXPECT_EQ(peaks, expected);
}

} // namespace
