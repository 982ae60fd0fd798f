/*
 * Makes test signals as interleaved 16-bit samples, turns them into files through the audio
 * layer's own writers, and measures what is decoded from them. The fixtures bring the layer up
 * before a test and free it afterwards, on the manual or the real clock. The last helpers let a
 * test mix a channel on its own thread, through a device the layer owns.
 */
#include "audio_fixtures.h"

#include "audio/layer.h"
#include "audio/pcm_files.h"
#include "test_env.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdlib>

namespace audiotest {

qint16 rampValue(qint64 frame)
{
    // Runs from -15000 at frame 0 to 15010 at frame 30010, which fits 16 bits, then starts over: a
    // value gives its frame only modulo 30011.
    return static_cast<qint16>(frame % 30011 - 15000);
}

Samples ramp(int channels, int frames)
{
    Samples s(static_cast<size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s[static_cast<size_t>(i) * channels + c] = rampValue(i);
    return s;
}

QByteArray wavBytes(const Samples &s, int rate, int channels)
{
    return audio::wavFile(s, rate, channels);
}

bool writeWav(const QString &path, const Samples &s, int rate, int channels)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(wavBytes(s, rate, channels)) >= 0;
}

bool encodeFile(const QString &path, const char *encoder, const Samples &s, int rate, int channels)
{
    return audio::encodePcm16File(path, s, rate, channels, encoder);
}

QString tempPath(const QString &name)
{
    QDir().mkpath(testenv::privateHome() + QStringLiteral("/sounds"));
    return testenv::privateHome() + QStringLiteral("/sounds/") + name;
}

Samples readAll(AudioHandle h)
{
    return audio::readPcm16(h);
}

double measureFrequency(const Samples &s, int channels, int rate)
{
    const qint64 frames = static_cast<qint64>(s.size()) / channels;
    const auto at = [&](qint64 i) { return static_cast<int>(s[static_cast<size_t>(i * channels)]); };
    int peak = 0;
    for (qint64 i = 0; i < frames; ++i)
        peak = std::max(peak, std::abs(at(i)));
    // A peak of 8000 gives 1000. A peak under 8 would divide to 0, hence the floor of 1.
    const int swing = std::max(1, peak / 8);
    int crossings = 0;
    qint64 first = -1, last = -1;
    bool low = false;
    for (qint64 i = 0; i < frames; ++i) {
        if (at(i) < -swing) {
            low = true;
        } else if (low && at(i) > swing) {
            low = false;
            if (first < 0)
                first = i;
            else
                ++crossings;
            last = i;
        }
    }
    // The first rise only sets the start, so a single one spans no period and `last - first` would
    // be 0.
    if (crossings == 0)
        return 0;
    // Rises at frames 100, 200 and 300 are two periods in 200 frames: 2 * 44100 / 200 = 441 Hz.
    return crossings * static_cast<double>(rate) / static_cast<double>(last - first);
}

void AudioLayerTest::SetUp()
{
    audio::setManualClock(true);
    ASSERT_TRUE(audio::init(0, 44100, 0));
}

void AudioLayerTest::TearDown()
{
    audio::free();
}

void RealClockLayerTest::SetUp()
{
    audio::setManualClock(false);
    ASSERT_TRUE(audio::init(0, 44100, 0));
}

void RealClockLayerTest::TearDown()
{
    audio::free();
    // Undoes the switch SetUp made, so the real clock does not carry over to later tests.
    audio::setManualClock(true);
}

audio::Device &RealClockLayerTest::device0()
{
    audio::LayerLock lock;
    return *audio::Layer::get().devices.at(0);
}

int ConstantLevelSource::read(float *out, int frames, audio::SyncSink &)
{
    std::fill(out, out + static_cast<size_t>(frames) * 2, level_);
    pos_ += frames;
    return frames;
}

audio::Device *addHandMixedDevice(int number)
{
    audio::LayerLock lock;
    auto d = std::make_unique<audio::Device>();
    d->number = number;
    d->consuming = true;
    // Taken before the move empties `d`; it stays valid until the layer's entry is erased or
    // replaced.
    audio::Device *device = d.get();
    audio::Layer::get().devices[number] = std::move(d);
    return device;
}

void mixChunk(audio::Channel &c, qint64 frame, std::vector<float> &out)
{
    const int frames = static_cast<int>(out.size() / 2);
    std::fill(out.begin(), out.end(), 0.0f);
    c.markHeard(frame, true);
    c.mixInto(out.data(), frames, 44100, false);
    c.markHeard(frame + frames, false);
    c.publish();
}

} // namespace audiotest
