// MIDI songs play as loud as a mastered recording: the loudness measure
// (EBU R128) reads known signals right, the gain stage moves without a
// click and never lets a sample reach full scale, real songs rendered
// through the layer land between -20 and -14 LUFS, and a stream freed while
// its song is being measured goes cleanly.

#include "midi_test_support.h"
#include "test_env.h"

#include "audio/midi/loudness.h"

#include <QCoreApplication>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace miditest;
using audio::midi::LoudnessMeter;
using audio::midi::SongGain;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Interleaved float frames: a 997 Hz sine of `dbfs` peak on the channels
// marked in `on`, for `seconds`.
void appendSine(std::vector<float> &out, int rate, int channels, double seconds, double dbfs,
                std::vector<bool> on)
{
    const double amp = dbfs <= -200 ? 0.0 : std::pow(10.0, dbfs / 20.0);
    const size_t start = out.size() / static_cast<size_t>(channels);
    const auto frames = static_cast<size_t>(seconds * rate);
    for (size_t i = 0; i < frames; ++i) {
        const double v = amp * std::sin(2 * kPi * 997.0 * static_cast<double>(start + i) / rate);
        for (int c = 0; c < channels; ++c)
            out.push_back(on[static_cast<size_t>(c)] ? static_cast<float>(v) : 0.0f);
    }
}

double measure(const std::vector<float> &s, int rate, int channels)
{
    LoudnessMeter m(rate, channels);
    // In uneven pieces: the blocks do not depend on how the sound arrives.
    size_t at = 0;
    for (int piece = 1; at < s.size(); ++piece) {
        const size_t frames = std::min<size_t>(static_cast<size_t>(piece * 997), (s.size() - at) / channels);
        m.add(s.data() + at, static_cast<int>(frames));
        at += frames * static_cast<size_t>(channels);
    }
    return m.integrated();
}

struct SignalCase {
    const char *name;
    int rate;
    int channels;
    // Sections of sine: seconds, dBFS (-300 silence), channels sounding.
    std::vector<std::tuple<double, double, std::vector<bool>>> sections;
    double lufs;
};

TEST(LoudnessMeter, MeasuresKnownSignalsAndGatesOutSilenceAndQuietParts)
{
    // A full-scale 997 Hz sine in one channel reads -3.01 LUFS; both
    // channels add their power.
    const std::vector<SignalCase> cases = {
        {"stereo -20 dBFS", 44100, 2, {{10, -20, {true, true}}}, -20.0},
        {"one channel -20 dBFS", 44100, 2, {{10, -20, {true, false}}}, -23.01},
        {"mono -30 dBFS at 48 kHz", 48000, 1, {{8, -30, {true}}}, -33.01},
        {"stereo -18 dBFS at 22.05 kHz", 22050, 2, {{8, -18, {true, true}}}, -18.0},
        {"silence around the tone is gated out",
         44100,
         2,
         {{5, -300, {true, true}}, {6, -20, {true, true}}, {10, -300, {true, true}}},
         -20.0},
        {"a part 25 dB below the rest is gated out",
         44100,
         2,
         {{8, -20, {true, true}}, {8, -45, {true, true}}},
         -20.0},
    };
    for (const SignalCase &c : cases) {
        std::vector<float> s;
        for (const auto &[seconds, dbfs, on] : c.sections)
            appendSine(s, c.rate, c.channels, seconds, dbfs, on);
        EXPECT_NEAR(measure(s, c.rate, c.channels), c.lufs, 0.5) << c.name;
    }

    std::vector<float> silence;
    appendSine(silence, 44100, 2, 3, -300, {true, true});
    EXPECT_TRUE(std::isinf(measure(silence, 44100, 2)));
    // Too short for one 400 ms block.
    std::vector<float> blip;
    appendSine(blip, 44100, 2, 0.3, -10, {true, true});
    EXPECT_TRUE(std::isinf(measure(blip, 44100, 2)));
}

TEST(LoudnessMeter, MakeupGainReachesTheTargetWithinItsLimit)
{
    const auto db = [](float g) { return 20.0 * std::log10(g); };
    EXPECT_NEAR(db(audio::midi::makeupGainFor(-26.0)), 10.0, 1e-3);
    EXPECT_NEAR(db(audio::midi::makeupGainFor(-12.0)), -4.0, 1e-3);
    EXPECT_NEAR(db(audio::midi::makeupGainFor(-70.0)), audio::midi::kMaxMakeupDb, 1e-3);
    EXPECT_NEAR(db(audio::midi::makeupGainFor(-INFINITY)), audio::midi::kStartMakeupDb, 1e-3);
}

TEST(SongGain, MovesToANewTargetWithoutAClickAndLimitsPeaks)
{
    constexpr int kGainRate = 44100;
    SongGain gain(kGainRate);
    // A steady level: the output may only glide when the target changes.
    std::vector<float> block(2048 * 2, 0.05f);
    gain.process(block.data(), 2048);
    float last = block.back();
    gain.setTarget(8.0f);
    float maxStep = 0;
    for (int n = 0; n < 100; ++n) {
        std::fill(block.begin(), block.end(), 0.05f);
        gain.process(block.data(), 2048);
        for (size_t i = 0; i < block.size(); i += 2) {
            maxStep = std::max(maxStep, std::fabs(block[i] - last));
            last = block[i];
        }
    }
    EXPECT_NEAR(gain.current(), 8.0f, 1e-3f);
    EXPECT_NEAR(last, 0.4f, 1e-3f);
    EXPECT_LT(maxStep, 0.001f); // a click would jump by a large part of 0.35 at once

    // A full-scale sine at +18 dB: not one sample reaches full scale.
    gain.setTarget(8.0f);
    std::vector<float> loud;
    appendSine(loud, kGainRate, 2, 2, 0, {true, true});
    gain.process(loud.data(), static_cast<int>(loud.size() / 2));
    float peak = 0;
    for (float v : loud)
        peak = std::max(peak, std::fabs(v));
    EXPECT_LT(peak, 1.0f);
    EXPECT_GT(peak, 0.8f);
}

TEST(SongGain, StartsAtTheTargetWhenItArrivesBeforeAnySound)
{
    SongGain gain(44100);
    gain.setTarget(3.0f);
    std::vector<float> block(64, 0.1f);
    gain.process(block.data(), 32);
    EXPECT_NEAR(block[0], 0.3f, 1e-6f);
}

// The corpus's songs and the demo song through the layer, as the audience
// hears them. Each is rendered long enough for its gated loudness to settle
// (the analysis is waited for, so the gain is the final one from the start).
constexpr int kMaxSeconds = 40;

QString demoKar()
{
    // Made by the build beside the program: <build>/bin/SONGS.
    const QString path = QCoreApplication::applicationDirPath() +
                         QStringLiteral("/../../bin/SONGS/Twinkle Twinkle Little Star.kar");
    return QFileInfo::exists(path) ? path : QString();
}

TEST(MidiLoudness, CorpusSongsAndTheDemoSongPlayAsLoudAsAMasteredSongWithoutClipping)
{
    SKIP_WITHOUT_GM_FONT();
    useGmFont();
    // PiDamaged.mid and SysExTest.mid are damaged and test files, nearly
    // silent: no music to bring to a loudness.
    QStringList songs;
    for (const char *name :
         {"dmidiplayer_haendel_hallelujah.mid", "dmidiplayer_Negra_Sombra.kar", "dmidiplayer_twinkle.kar",
          "dmidiplayer_lindaamiga.mid", "dmidiplayer_test.mid"}) {
        const QString path = testenv::corpusFile(QString::fromLatin1(name));
        if (!path.isEmpty() && QFileInfo::exists(path))
            songs << path;
    }
    if (!demoKar().isEmpty())
        songs << demoKar();
    if (songs.isEmpty())
        GTEST_SKIP() << "neither the corpus nor the demo song is present";

    // Every song's measure runs at once, each on its own worker.
    std::vector<AudioHandle> streams;
    for (const QString &path : songs) {
        streams.push_back(audio::midiStreamCreateFile(path, audio::StreamDecode | audio::StreamFloat, 0));
        ASSERT_NE(streams.back(), 0u) << audio::errorCode();
    }
    for (qsizetype n = 0; n < songs.size(); ++n) {
        const QString &path = songs[n];
        SCOPED_TRACE(path.toStdString());
        const AudioHandle h = streams[static_cast<size_t>(n)];
        audio::MidiLoudness found;
        ASSERT_TRUE(audio::midiStreamGetLoudness(h, true, found)) << audio::errorCode();
        LoudnessMeter meter(kRate, 2);
        float peak = 0;
        std::vector<float> block(static_cast<size_t>(kRate) * 2);
        for (int s = 0; s < kMaxSeconds; ++s) {
            const qint64 got = audio::channelGetData(h, block.data(), static_cast<quint32>(block.size() * 4));
            if (got <= 0)
                break;
            const int frames = static_cast<int>(got / 8);
            meter.add(block.data(), frames);
            for (int i = 0; i < 2 * frames; ++i)
                peak = std::max(peak, std::fabs(block[static_cast<size_t>(i)]));
        }
        audio::streamFree(h);
        const double lufs = meter.integrated();
        RecordProperty(QFileInfo(path).fileName().toStdString(),
                       QStringLiteral("raw %1 LUFS, gain %2 dB, played %3 LUFS, peak %4 dBFS")
                           .arg(found.lufs, 0, 'f', 1)
                           .arg(found.gainDb, 0, 'f', 1)
                           .arg(lufs, 0, 'f', 1)
                           .arg(20 * std::log10(peak), 0, 'f', 1)
                           .toStdString());
        EXPECT_GE(lufs, -20.0);
        EXPECT_LE(lufs, -14.0);
        EXPECT_LT(peak, 1.0f);
    }
}

// A song long enough that its measure is still running when it is freed.
QString longSong()
{
    smf::Track t;
    t.tempo(0, 500000).raw(0, {0xC0, 48});
    for (int i = 0; i < 600; ++i)
        t.noteOn(0, 0, 48 + i % 24, 90)
            .noteOn(0, 0, 55 + i % 12, 80)
            .noteOff(480, 0, 48 + i % 24)
            .noteOff(0, 0, 55 + i % 12);
    t.end();
    return writeSong("long.mid", t);
}

TEST(MidiLoudness, AStreamFreedWhileItsSongIsMeasuredGoesCleanly)
{
    SKIP_WITHOUT_GM_FONT();
    useGmFont();
    const QString path = longSong();

    // Freed at once, many times over: each worker stops and is joined.
    for (int i = 0; i < 8; ++i) {
        const AudioHandle h = audio::midiStreamCreateFile(path, audio::StreamDecode, 0);
        ASSERT_NE(h, 0u) << audio::errorCode();
        if (i % 2)
            render(h, 4410);
        EXPECT_TRUE(audio::streamFree(h));
    }

    // A caller waiting for the measure is released when the stream goes.
    const AudioHandle h = audio::midiStreamCreateFile(path, audio::StreamDecode, 0);
    ASSERT_NE(h, 0u);
    std::atomic<int> answer{-1};
    std::thread waiter([&] {
        audio::MidiLoudness l;
        answer = audio::midiStreamGetLoudness(h, true, l) ? 1 : 0;
    });
    EXPECT_TRUE(audio::streamFree(h));
    waiter.join();
    // Either the measure finished first or it was stopped: never a hang.
    EXPECT_NE(answer.load(), -1);

    // File-less streams measure nothing.
    const AudioHandle live = audio::midiStreamCreate(1, audio::StreamDecode, 0);
    audio::MidiLoudness l;
    EXPECT_FALSE(audio::midiStreamGetLoudness(live, false, l));
    EXPECT_EQ(audio::errorCode(), audio::ErrNotAvailable);
    audio::streamFree(live);
}

} // namespace
