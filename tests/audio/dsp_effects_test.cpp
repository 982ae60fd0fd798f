// The insert effects of the channel effect slots, measured on rendered
// buffers: the equaliser's band and what it leaves alone, the clipper's
// harmonics, the compressor's gain above and below its threshold, the
// flanger's comb, and that reconfiguring never reads outside its lines.

#include "audio/dsp/dsp_effects.h"

#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <iterator>
#include <vector>

using namespace audio::dsp;

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

std::vector<float> sine(double hz, double seconds, double amplitude, int channels = 2, int rate = kRate)
{
    const int frames = static_cast<int>(seconds * rate);
    std::vector<float> out(static_cast<size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            out[static_cast<size_t>(i) * channels + c] =
                static_cast<float>(amplitude * std::sin(2 * kPi * hz * i / rate));
    return out;
}

// RMS of channel `c` over the second half (after the filters settled).
double rmsTail(const std::vector<float> &s, int channels = 2, int c = 0)
{
    const size_t frames = s.size() / channels;
    double sum = 0;
    size_t n = 0;
    for (size_t i = frames / 2; i < frames; ++i, ++n)
        sum += double(s[i * channels + c]) * s[i * channels + c];
    return std::sqrt(sum / std::max<size_t>(n, 1));
}

double db(double ratio)
{
    return 20 * std::log10(ratio);
}

// Amplitude of `hz` in channel 0 (a single-bin DFT over the second half).
double amplitudeAt(const std::vector<float> &s, double hz, int channels = 2, int rate = kRate)
{
    const size_t frames = s.size() / channels;
    double re = 0, im = 0;
    size_t n = 0;
    for (size_t i = frames / 2; i < frames; ++i, ++n) {
        const double w = 2 * kPi * hz * double(i) / rate;
        re += s[i * channels] * std::cos(w);
        im += s[i * channels] * std::sin(w);
    }
    return 2 * std::hypot(re, im) / double(n);
}

template <typename Effect>
std::vector<float> run(Effect &fx, std::vector<float> s, int block = 512, int channels = 2)
{
    const int frames = static_cast<int>(s.size()) / channels;
    for (int off = 0; off < frames; off += block)
        fx.process(s.data() + static_cast<size_t>(off) * channels, std::min(block, frames - off), channels,
                   kRate);
    return s;
}

} // namespace

TEST(DspEffects, EqualiserCutsItsBandAndLeavesTheRest)
{
    struct Case {
        double hz;
        double expectDb;
        double tolerance;
    };
    // The bass emphasis of the channel effects: 590 Hz, one octave, -15 dB;
    // half an octave off the centre is the band's edge.
    const Case cases[] = {{590, -15, 0.5}, {5000, 0, 0.5}, {50, 0, 0.5}, {417, -7.5, 2.0}};
    for (const Case &c : cases) {
        ParametricEq eq;
        eq.configure({590, 12, -15});
        const auto in = sine(c.hz, 1.0, 0.25);
        const auto out = run(eq, in);
        EXPECT_NEAR(db(rmsTail(out) / rmsTail(in)), c.expectDb, c.tolerance) << c.hz << " Hz";
        EXPECT_NEAR(db(rmsTail(out, 2, 1) / rmsTail(in, 2, 1)), c.expectDb, c.tolerance) << "right " << c.hz;
    }
}

TEST(DspEffects, EqualiserBoostAndLimits)
{
    // +13 dB at 7 kHz; gains beyond +-15 dB and bandwidths beyond 36
    // semitones are held at those limits rather than blowing up.
    ParametricEq boost;
    boost.configure({7000, 12, 13});
    const auto in = sine(7000, 1.0, 0.05);
    EXPECT_NEAR(db(rmsTail(run(boost, in)) / rmsTail(in)), 13, 0.5);
    ParametricEq extreme;
    extreme.configure({590, 200, -90});
    const auto in2 = sine(590, 1.0, 0.25);
    EXPECT_NEAR(db(rmsTail(run(extreme, in2)) / rmsTail(in2)), -15, 0.5);
}

TEST(DspEffects, DistortionAddsOddHarmonicsAndFollowsItsGain)
{
    DistortionParams p{-6, 50, 2400, 2400, 8000};
    Distortion d;
    d.configure(p);
    const auto in = sine(440, 1.0, 0.5);
    const auto out = run(d, in);
    const double fundamental = amplitudeAt(out, 440);
    const double third = amplitudeAt(out, 1320);
    EXPECT_GT(fundamental, 0.05);
    EXPECT_GT(third / fundamental, 0.1) << "a clipped sine carries its third harmonic";
    EXPECT_LT(amplitudeAt(in, 1320), 1e-4);
    // 20 dB less gain: 20 dB less output.
    Distortion quieter;
    p.gain = -26;
    quieter.configure(p);
    EXPECT_NEAR(db(rmsTail(run(quieter, in)) / rmsTail(out)), -20, 0.1);
    // Nothing in, nothing out.
    Distortion silent;
    silent.configure(p);
    std::vector<float> zeros(2048, 0.0F);
    for (float v : run(silent, zeros))
        ASSERT_EQ(v, 0.0F);
}

TEST(DspEffects, CompressorReducesAboveTheThresholdOnly)
{
    // Threshold -18 dB, ratio 3, no makeup gain: a sine peaking at -6 dB is
    // 12 dB over and comes out 8 dB lower; one at -30 dB passes.
    CompressorParams p{0, 3, 1500, -18, 3, 0};
    Compressor loud;
    loud.configure(p);
    const auto hot = sine(200, 2.0, std::pow(10.0, -6 / 20.0));
    EXPECT_NEAR(db(rmsTail(run(loud, hot)) / rmsTail(hot)), -8, 1.0);
    Compressor soft;
    soft.configure(p);
    const auto quiet = sine(200, 2.0, std::pow(10.0, -30 / 20.0));
    EXPECT_NEAR(db(rmsTail(run(soft, quiet)) / rmsTail(quiet)), 0, 0.2);
    // The makeup gain is added after.
    Compressor makeup;
    p.gain = 7;
    makeup.configure(p);
    EXPECT_NEAR(db(rmsTail(run(makeup, quiet)) / rmsTail(quiet)), 7, 0.2);
}

TEST(DspEffects, FlangerMixesADelayedCopy)
{
    // Without a sweep, a 1 ms delay mixed half and half is a comb: 500 Hz
    // (half a period late) cancels, 1 kHz (a whole period) adds up.
    FlangerParams p{50, 0, 0, 0, 1, 1.0F, 2};
    struct Case {
        double hz;
        double expectDb;
    };
    for (const Case &c : {Case{500, -40}, Case{1000, 0}}) {
        Flanger f;
        f.configure(p);
        const auto in = sine(c.hz, 0.5, 0.5);
        const double got = db(rmsTail(run(f, in)) / rmsTail(in));
        if (c.expectDb < -20)
            EXPECT_LT(got, c.expectDb) << c.hz;
        else
            EXPECT_NEAR(got, c.expectDb, 0.2) << c.hz;
    }
}

TEST(DspEffects, FlangerStaysInsideItsLineAtEveryRateAndSetting)
{
    // The longest delay and sweep at the highest rate, odd block sizes,
    // mono and stereo: the output stays finite and bounded (the sanitizers
    // see any read outside the line).
    for (int rate : {8000, 44100, 192000})
        for (int channels : {1, 2}) {
            Flanger f;
            f.configure({100, 100, 99, 10, 0, 4.0F, 4});
            auto s = sine(300, 0.2, 0.5, channels, rate);
            const int frames = static_cast<int>(s.size()) / channels;
            for (int off = 0; off < frames; off += 333)
                f.process(s.data() + static_cast<size_t>(off) * channels, std::min(333, frames - off),
                          channels, rate);
            for (float v : s)
                ASSERT_TRUE(std::isfinite(v) && std::fabs(v) < 100.0F) << rate << " " << channels;
        }
}

TEST(DspEffects, ParameterRecordsOfAnotherEffectAreRefused)
{
    ParametricEq eq;
    Distortion d;
    Flanger f;
    Compressor c;
    EXPECT_TRUE(eq.setParameters(std::any(ParamEqParams{})));
    EXPECT_FALSE(eq.setParameters(std::any(DistortionParams{})));
    EXPECT_FALSE(d.setParameters(std::any(42)));
    EXPECT_TRUE(f.setParameters(std::any(FlangerParams{})));
    EXPECT_FALSE(c.setParameters(std::any(FlangerParams{})));

    // What the layer asks before it hands a record over agrees with what
    // the effect then takes.
    audio::AudioEffect *const effects[] = {&d, &f, &c, &eq};
    const std::any records[] = {DistortionParams{}, FlangerParams{}, CompressorParams{}, ParamEqParams{},
                                std::any(42)};
    for (size_t e = 0; e < std::size(effects); ++e)
        for (size_t r = 0; r < std::size(records); ++r) {
            SCOPED_TRACE(testing::Message() << "effect " << e << ", record " << r);
            EXPECT_EQ(effects[e]->acceptsParameters(records[r]), e == r);
            EXPECT_EQ(effects[e]->setParameters(records[r]), e == r);
        }
}
