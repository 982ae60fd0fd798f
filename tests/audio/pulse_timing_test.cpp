// Positions as heard, against real time: a file with a click every second
// plays through the private sound server; the reported position is sampled
// every few milliseconds with the wall clock while the sink's monitor is
// recorded, and each click must be heard when the position says it is.

#include "audio_fixtures.h"
#include "pulse_server.h"

#include "audio/audio_api.h"
#include "audio/layer.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace pulsetest;

namespace {

constexpr int kClicks = 4;
constexpr double kToleranceMs = 20.0;

// Silence with a short full-scale burst at 1, 2, 3 and 4 s; 4.3 s long.
testsound::Samples clickTrack()
{
    const int frames = kRate * 43 / 10;
    testsound::Samples s(size_t(frames) * 2, 0);
    for (int k = 1; k <= kClicks; ++k)
        for (int i = 0; i < 40; ++i) {
            const qint16 v = (i / 4) % 2 ? -30000 : 30000;
            s[size_t(k * kRate + i) * 2] = v;
            s[size_t(k * kRate + i) * 2 + 1] = v;
        }
    return s;
}

struct Sample {
    double ns;
    double seconds;
};

class PulseTiming : public PulseSinkTest {};

// The wall time at which the sampled position first reached `seconds`.
double crossingNs(const std::vector<Sample> &trace, double seconds)
{
    for (size_t i = 1; i < trace.size(); ++i)
        if (trace[i].seconds >= seconds && trace[i - 1].seconds < seconds) {
            const Sample &a = trace[i - 1], &b = trace[i];
            return a.ns + (b.ns - a.ns) * (seconds - a.seconds) / (b.seconds - a.seconds);
        }
    return -1;
}

// Plays the click track from its start and checks each click against the
// moment the reported position crossed it.
void expectClicksHeardOnTime(MonitorRecorder &recorder, const QString &path)
{
    const AudioHandle h = audio::streamCreateFile(path, 0, 0, 0);
    ASSERT_NE(h, 0u);

    const qint64 from = recorder.frames();
    ASSERT_TRUE(audio::channelPlay(h, false));
    std::vector<Sample> trace;
    const qint64 deadline = nowNs() + 7'000'000'000LL;
    while (audio::channelIsActive(h) == audio::StatePlaying && nowNs() < deadline) {
        const double pos = audio::channelBytes2Seconds(h, audio::channelGetPosition(h, audio::PosByte));
        trace.push_back({double(nowNs()), pos});
        recorder.poll(2);
    }
    recorder.recordFor(300);
    audio::streamFree(h);

    // The clicks in the recording, in order.
    std::vector<double> heardNs;
    const auto &s = recorder.samples();
    for (qint64 i = from; i < recorder.frames() && int(heardNs.size()) < kClicks; ++i)
        if (std::fabs(s[size_t(i * 2)]) > 0.4) {
            heardNs.push_back(recorder.frameTimeNs(i));
            i += kRate / 2;
        }
    ASSERT_EQ(int(heardNs.size()), kClicks) << "the clicks did not all reach the sink";
    for (int k = 0; k < kClicks; ++k) {
        const double crossed = crossingNs(trace, k + 1.0);
        ASSERT_GT(crossed, 0) << "the position never reached " << k + 1 << " s";
        EXPECT_NEAR((heardNs[size_t(k)] - crossed) / 1e6, 0.0, kToleranceMs)
            << "click " << k + 1 << ": heard minus position crossing, in ms";
    }
}

// True once device 1's render thread has stopped the output and sleeps;
// false when it still runs after `ms`.
bool outputStopsWithin(MonitorRecorder &recorder, int ms)
{
    const auto &parked = []() -> const std::atomic<bool> & {
        audio::LayerLock lock;
        return audio::Layer::get().devices.at(1)->parked;
    }();
    const qint64 deadline = nowNs() + qint64(ms) * 1'000'000;
    while (!parked.load() && nowNs() < deadline)
        recorder.poll(5);
    return parked.load();
}

TEST_F(PulseTiming, EachClickIsHeardWhenThePositionReachesIt)
{
    const QString path = audiotest::tempPath(QStringLiteral("clicks.wav"));
    ASSERT_TRUE(audiotest::writeWav(path, clickTrack(), kRate, 2));
    expectClicksHeardOnTime(recorder_, path);
}

// With nothing to play the output stops (the program leaves the sound server
// alone while idle); the next song starts it again, its positions still as
// heard, and a song after that the same.
TEST_F(PulseTiming, AnOutputThatWentQuietStartsAgainWithPositionsAsHeard)
{
    const QString path = audiotest::tempPath(QStringLiteral("clicks-again.wav"));
    ASSERT_TRUE(audiotest::writeWav(path, clickTrack(), kRate, 2));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_TRUE(outputStopsWithin(recorder_, 2000)) << "the output kept running with nothing to play";
        expectClicksHeardOnTime(recorder_, path);
    }
    EXPECT_TRUE(outputStopsWithin(recorder_, 2000));
}

TEST_F(PulseTiming, ASeekReadsItsTargetAtOnceAndHoldsUntilHeard)
{
    const QString path = audiotest::tempPath(QStringLiteral("clicks-seek.wav"));
    ASSERT_TRUE(audiotest::writeWav(path, clickTrack(), kRate, 2));
    const AudioHandle h = audio::streamCreateFile(path, 0, 0, 0);
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(audio::channelPlay(h, false));
    recorder_.recordFor(400);
    ASSERT_TRUE(audio::channelSetPosition(h, audio::channelSeconds2Bytes(h, 3.0), audio::PosByte));
    const double at = audio::channelBytes2Seconds(h, audio::channelGetPosition(h, audio::PosByte));
    EXPECT_NEAR(at, 3.0, 0.001);
    // It never reads less than the target afterwards, and moves on in real time.
    const qint64 t0 = nowNs();
    double last = at;
    while (nowNs() - t0 < 600'000'000LL) {
        const double p = audio::channelBytes2Seconds(h, audio::channelGetPosition(h, audio::PosByte));
        EXPECT_GE(p, 3.0);
        EXPECT_GE(p, last);
        last = p;
        recorder_.poll(5);
    }
    EXPECT_GT(last, 3.2);
    EXPECT_LT(last, 3.0 + (nowNs() - t0) / 1e9 + 0.05);
}

TEST_F(PulseTiming, TheEndSyncArrivesWhenTheLastSoundIsHeard)
{
    // One second: silence, then a click over its last 20 ms.
    testsound::Samples s(size_t(kRate) * 2, 0);
    for (int i = kRate * 98 / 100; i < kRate; ++i)
        s[size_t(i) * 2] = s[size_t(i) * 2 + 1] = (i / 4) % 2 ? -30000 : 30000;
    const QString path = audiotest::tempPath(QStringLiteral("end-click.wav"));
    ASSERT_TRUE(audiotest::writeWav(path, s, kRate, 2));
    const AudioHandle h = audio::streamCreateFile(path, 0, 0, 0);
    ASSERT_NE(h, 0u);
    std::atomic<qint64> endNs{0};
    audio::channelSetSync(
        h, audio::SyncEnd, 0,
        [](AudioHandle, AudioHandle, quint32, void *p) {
            static_cast<std::atomic<qint64> *>(p)->store(nowNs());
        },
        &endNs);
    const qint64 from = recorder_.frames();
    ASSERT_TRUE(audio::channelPlay(h, false));
    qint64 lastPlayingNs = 0;
    const qint64 deadline = nowNs() + 3'000'000'000LL;
    while (endNs.load() == 0 && nowNs() < deadline) {
        if (audio::channelIsActive(h) == audio::StatePlaying)
            lastPlayingNs = nowNs();
        recorder_.poll(2);
    }
    recorder_.recordFor(300);
    ASSERT_NE(endNs.load(), 0) << "no end sync";
    EXPECT_NE(audio::channelIsActive(h), audio::StatePlaying);

    double clickNs = -1;
    for (qint64 i = from; i < recorder_.frames() && clickNs < 0; ++i)
        if (std::fabs(recorder_.samples()[size_t(i * 2)]) > 0.4)
            clickNs = recorder_.frameTimeNs(i);
    ASSERT_GT(clickNs, 0) << "the click did not reach the sink";
    // The click's 20 ms, then at most one render period and the tolerance.
    const double afterMs = (double(endNs.load()) - clickNs) / 1e6;
    EXPECT_GT(afterMs, 20.0 - kToleranceMs);
    EXPECT_LT(afterMs, 20.0 + 10.0 + kToleranceMs);
    // And it plays until then.
    EXPECT_NEAR((double(lastPlayingNs) - clickNs) / 1e6, 20.0, kToleranceMs)
        << "the channel must play until its last sound is heard";
}

} // namespace
