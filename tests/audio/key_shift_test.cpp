// A tempo stream's key change: a tone comes out at its new pitch and its own
// length, what would fold back above the new top of the band is filtered
// out, and a key slide (across no change, or back to it inside the mix)
// leaves no step or gap in the sound.

#include "audio_fixtures.h"

#include "audio/audio_api.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>
#include <vector>

using namespace audiotest;

namespace {

constexpr int kRate = 44100;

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
};

INSTANTIATE_TEST_SUITE_P(TempoStream, KeySlide, ::testing::ValuesIn(kSlides),
                         [](const ::testing::TestParamInfo<SlideCase> &info) { return info.param.name; });

} // namespace
