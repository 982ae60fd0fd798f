// A tempo stream's key change: the resampler gives the windowed sinc it
// stands for, a tone comes out at its new pitch and its own length, what
// would fold back above the new top of the band is filtered out, and a key
// slide (across no change, back to it inside the mix, or out of it with a
// tempo) leaves no step or gap in the sound.

#include "audio_fixtures.h"

#include "audio/audio_api.h"
#include "audio/tempo_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>
#include <vector>

using namespace audiotest;

namespace {

constexpr int kRate = 44100;

// The resampler's kernel: sinc(x) under a Kaiser window (beta 6.5) over
// 8 zero crossings either side.
double windowedSinc(double x)
{
    const double ax = std::fabs(x);
    if (ax >= 8)
        return 0;
    if (ax == 0)
        return 1;
    const double u = ax / 8;
    const double window = std::cyl_bessel_i(0.0, 6.5 * std::sqrt(1 - u * u)) / std::cyl_bessel_i(0.0, 6.5);
    return std::sin(std::numbers::pi * ax) / (std::numbers::pi * ax) * window;
}

struct ResampleCase {
    int channels;
    double step; // input frames per output frame
};

void PrintTo(const ResampleCase &c, std::ostream *os)
{
    *os << c.channels << " channels, step " << c.step;
}

// Output frame n is the input read at n x step, with silence before the
// input: sum over j of x[j] s h((n step - j) s), s = min(1, 1 / step), the
// kernel widened by the step above 1. Worked out here in double precision,
// the shifter's tabled and banked weights stay within 5e-5 of it on noise
// of amplitude 0.5 (-92 dB of full scale; they come to 2.5e-5, and weights
// taken from the nearest row of the bank instead of blended between two
// come to 4e-3); it gives every frame before the input's end and no more.
// The input goes in in small pieces, so the shifter's buffer moves often.
TEST(KeyShifter, GivesTheWindowedSincOfTheInputAtEachFramesPosition)
{
    const ResampleCase cases[] = {
        {1, 0.5}, {2, 0.8909}, {2, 1.0594631}, {2, 1.122462}, {1, 2.0},
        {3, 1.5}, {2, 7.0},    {2, 32.0},      {2, 1.0 / 32}, {1, 1.0},
    };
    for (const ResampleCase &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c));
        const int inFrames = static_cast<int>(std::ceil(700 * c.step)) + 50;
        std::vector<float> in(static_cast<size_t>(inFrames) * c.channels);
        quint32 noise = 7;
        for (float &v : in) {
            noise = noise * 1664525u + 1013904223u;
            v = static_cast<float>((noise >> 8) / 16777216.0 - 0.5);
        }
        audio::KeyShifter shifter(c.channels);
        shifter.setStep(c.step);
        std::vector<float> out;
        std::vector<float> piece(64 * static_cast<size_t>(c.channels));
        int fed = 0;
        for (;;) {
            const int got = shifter.produce(piece.data(), 64);
            out.insert(out.end(), piece.begin(), piece.begin() + got * c.channels);
            if (got == 64)
                continue;
            if (shifter.finished())
                break;
            int room = 97;
            float *to = shifter.space(room);
            room = std::min(room, inFrames - fed);
            if (room <= 0) {
                shifter.finish();
                continue;
            }
            std::copy_n(in.begin() + static_cast<ptrdiff_t>(fed) * c.channels, room * c.channels, to);
            shifter.appended(room);
            fed += room;
        }

        const size_t frames = out.size() / static_cast<size_t>(c.channels);
        EXPECT_EQ(frames, static_cast<size_t>(std::ceil(inFrames / c.step)));
        const double scale = std::min(1.0, 1.0 / c.step);
        double worst = 0;
        for (size_t n = 0; n < frames; ++n) {
            const double pos = static_cast<double>(n) * c.step;
            const int first = std::max(0, static_cast<int>(std::floor(pos - 8 / scale)));
            const int last = std::min(inFrames - 1, static_cast<int>(std::ceil(pos + 8 / scale)));
            for (int ch = 0; ch < c.channels; ++ch) {
                double expected = 0;
                for (int j = first; j <= last; ++j)
                    expected += in[static_cast<size_t>(j) * c.channels + ch] * scale *
                                windowedSinc((pos - j) * scale);
                worst = std::max(worst, std::fabs(expected - out[n * c.channels + ch]));
            }
        }
        EXPECT_LT(worst, 5e-5);
    }
}

class KeyShift : public AudioLayerTest {
protected:
    // A decoding tempo stream of `seconds` of a mono tone at the key.
    static Samples shifted(double freq, float semitones, int seconds)
    {
        const QString path = tempPath(QStringLiteral("key.wav"));
        EXPECT_TRUE(writeWav(path, sine(freq, kRate, 1, seconds * kRate), kRate, 1));
        const AudioHandle t = audio::tempoCreate(audio::streamCreateFile(path, 0, 0, audio::StreamDecode),
                                                 audio::StreamDecode | audio::TempoFreeSource);
        EXPECT_NE(t, 0u) << audio::errorCode();
        EXPECT_TRUE(audio::channelSetAttribute(t, audio::AttribTempoPitch, semitones));
        return readAll(t);
    }

    static double rms(const Samples &s, size_t from, size_t to)
    {
        double sum = 0;
        for (size_t i = from; i < to; ++i)
            sum += double(s[i]) * s[i];
        return std::sqrt(sum / double(to - from));
    }
};

TEST_F(KeyShift, AToneComesOutAtItsNewPitchAndItsOwnLength)
{
    for (const float semitones : {-24.0f, -12.0f, -5.0f, -0.5f, 7.0f, 12.0f, 19.0f}) {
        SCOPED_TRACE(semitones);
        const Samples out = shifted(440, semitones, 2);
        EXPECT_NEAR(double(out.size()), 2.0 * kRate, kRate / 20.0);
        ASSERT_GT(out.size(), size_t(kRate * 3 / 2));
        const Samples middle(out.begin() + kRate / 2, out.begin() + kRate * 3 / 2);
        const double expected = 440.0 * std::exp2(semitones / 12.0);
        EXPECT_NEAR(measureFrequency(middle, 1, kRate), expected, std::max(1.0, expected * 0.003));
    }
}

struct BandCase {
    double freq;
    float semitones;
    bool kept; // the new frequency is below the top of the band
};

void PrintTo(const BandCase &c, std::ostream *os)
{
    *os << c.freq << " Hz " << c.semitones << " semitones";
}

TEST_F(KeyShift, WhatRisesAboveTheTopOfTheBandIsFilteredOut)
{
    const BandCase cases[] = {
        {5000, 12, true},   // 10 kHz
        {15000, -12, true}, // 7.5 kHz
        {15000, 12, false}, // 30 kHz would fold back to 14.1 kHz
        {12000, 7, true},   // 18 kHz
        {10000, 19, false}, // 30 kHz would fold back to 14.1 kHz
    };
    for (const BandCase &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c));
        const Samples out = shifted(c.freq, c.semitones, 1);
        ASSERT_GT(out.size(), size_t(kRate * 3 / 4));
        const double level = rms(out, kRate / 4, kRate * 3 / 4) / (0.5 * 32767 / std::numbers::sqrt2);
        if (c.kept)
            EXPECT_NEAR(level, 1.0, 0.1);
        else
            EXPECT_LT(level, 0.01);
    }
}

struct SlideCase {
    const char *name;
    float tempo;
    float from; // semitones
    float to;
    quint32 ms;
};

void PrintTo(const SlideCase &c, std::ostream *os)
{
    *os << c.name;
}

class KeySlide : public KeyShift, public ::testing::WithParamInterface<SlideCase> {};

// Played on the device and captured: the sound of a 440 Hz tone through a
// slide moves no faster than the highest pitch it reaches allows, and no
// block of it falls silent.
TEST_P(KeySlide, LeavesNoStepOrGap)
{
    const SlideCase &c = GetParam();
    const QString path = tempPath(QStringLiteral("slide.wav"));
    ASSERT_TRUE(writeWav(path, sine(440, kRate, 2, 6 * kRate), kRate, 2));
    const AudioHandle t =
        audio::tempoCreate(audio::streamCreateFile(path, 0, 0, audio::StreamDecode), audio::TempoFreeSource);
    ASSERT_NE(t, 0u) << audio::errorCode();
    ASSERT_TRUE(audio::channelSetAttribute(t, audio::AttribTempo, c.tempo));
    ASSERT_TRUE(audio::channelSetAttribute(t, audio::AttribTempoPitch, c.from));
    ASSERT_TRUE(audio::channelPlay(t, false));
    ASSERT_TRUE(audio::pump(kRate / 4)); // past the stages' first frames
    audio::setCapture(0, true);
    ASSERT_TRUE(audio::pump(kRate / 10));
    ASSERT_TRUE(audio::channelSlideAttribute(t, audio::AttribTempoPitch, c.to, c.ms));
    ASSERT_TRUE(audio::pump(static_cast<quint32>(kRate * (c.ms + 300) / 1000)));
    const std::vector<float> mix = audio::takeCaptured(0);
    audio::setCapture(0, false);

    float value = 0;
    ASSERT_TRUE(audio::channelGetAttribute(t, audio::AttribTempoPitch, value));
    EXPECT_FLOAT_EQ(value, c.to);
    const size_t frames = mix.size() / 2;
    ASSERT_GT(frames, size_t(kRate / 2));
    float peak = 0;
    for (size_t i = 0; i < frames; ++i)
        peak = std::max(peak, std::fabs(mix[2 * i]));
    ASSERT_GT(peak, 0.1f);
    const double top = 440.0 * std::exp2(std::max(c.from, c.to) / 12.0);
    const double steepest = peak * 2 * std::numbers::pi * top / kRate;
    double largest = 0;
    for (size_t i = 1; i < frames; ++i)
        largest = std::max(largest, double(std::fabs(mix[2 * i] - mix[2 * i - 2])));
    EXPECT_LT(largest, 1.05 * steepest);
    constexpr size_t kBlock = kRate / 100;
    for (size_t b = 0; b + kBlock <= frames; b += kBlock) {
        float blockPeak = 0;
        for (size_t i = b; i < b + kBlock; ++i)
            blockPeak = std::max(blockPeak, std::fabs(mix[2 * i]));
        EXPECT_GT(blockPeak, 0.5f * peak) << "block at frame " << b;
    }
}

const SlideCase kSlides[] = {
    {"AcrossNoChange", 0, -3, 3, 500},
    {"AcrossNoChangeWithATempo", 20, 4, -4, 400},
    {"BackToNoChangeInTheMix", 0, 3, 0, 300},
    // Out of no key while the tempo is changed: the stream keeps the path
    // into the time stretcher it started on, whose stages hold frames.
    {"FromNoKeyWithATempo", 10, 0, 3, 300},
};

INSTANTIATE_TEST_SUITE_P(TempoStream, KeySlide, ::testing::ValuesIn(kSlides),
                         [](const ::testing::TestParamInfo<SlideCase> &info) { return info.param.name; });

} // namespace
