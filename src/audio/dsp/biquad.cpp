/*
 * Turns filter settings into coefficients for Biquad::process(). Each design hands a raw numerator
 * and denominator to set() for scaling. The sample history is left alone, so a clean start needs
 * reset().
 */
#include "audio/dsp/biquad.h"

namespace audio::dsp {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

void Biquad::set(double b0, double b1, double b2, double a0, double a1, double a2)
{
    // process() has no a0 term, so the others are divided by it; a0 must not be zero.
    b0_ = b0 / a0;
    b1_ = b1 / a0;
    b2_ = b2 / a0;
    a1_ = a1 / a0;
    a2_ = a2 / a0;
}

void Biquad::peaking(double rate, double centreHz, double octaves, double gainDb)
{
    // The centre response is a squared, hence 40: 12 dB gives a = 1.995 and a gain of 3.98.
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w0 = 2 * kPi * limitFrequency(rate, centreHz) / rate;
    const double sn = std::sin(w0);
    // The factor w0 / sn offsets the narrowing of the band near Nyquist.
    const double alpha = sn * std::sinh(std::log(2.0) / 2 * std::fmax(octaves, 0.01) * w0 / sn);
    const double cs = std::cos(w0);
    set(1 + alpha * a, -2 * cs, 1 - alpha * a, 1 + alpha / a, -2 * cs, 1 - alpha / a);
}

void Biquad::bandPass(double rate, double centreHz, double widthHz)
{
    const double f0 = limitFrequency(rate, centreHz);
    const double q = f0 / std::fmax(widthHz, 1.0);
    const double w0 = 2 * kPi * f0 / rate;
    const double alpha = std::sin(w0) / (2 * q);
    const double cs = std::cos(w0);
    set(alpha, 0, -alpha, 1 + alpha, -2 * cs, 1 - alpha);
}

void Biquad::lowPass(double rate, double cutoffHz)
{
    const double w0 = 2 * kPi * limitFrequency(rate, cutoffHz) / rate;
    const double alpha = std::sin(w0) / (2 * std::sqrt(0.5));
    const double cs = std::cos(w0);
    set((1 - cs) / 2, 1 - cs, (1 - cs) / 2, 1 + alpha, -2 * cs, 1 - alpha);
}

void Biquad::bypass()
{
    set(1, 0, 0, 1, 0, 0);
}

} // namespace audio::dsp
