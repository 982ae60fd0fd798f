#pragma once
// A second-order filter section (transposed direct form II) with the
// cookbook designs the effects use. Coefficients are computed on the
// caller's thread; process() neither allocates nor locks.

#include <array>
#include <cmath>

namespace audio::dsp {

class Biquad {
public:
    // Peaking equaliser: `gainDb` at `centreHz`, `octaves` wide.
    void peaking(double rate, double centreHz, double octaves, double gainDb);
    // Band-pass (0 dB at the centre), `widthHz` wide.
    void bandPass(double rate, double centreHz, double widthHz);
    // Low-pass, Butterworth.
    void lowPass(double rate, double cutoffHz);
    // Lets everything through.
    void bypass();

    void reset() { z_ = {}; }
    // One sample of channel `c` (0 or 1).
    float process(int c, float x)
    {
        auto &z = z_[static_cast<size_t>(c)];
        const double y = b0_ * x + z[0];
        z[0] = b1_ * x - a1_ * y + z[1];
        z[1] = b2_ * x - a2_ * y;
        return static_cast<float>(y);
    }

private:
    void set(double b0, double b1, double b2, double a0, double a1, double a2);
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    std::array<std::array<double, 2>, 2> z_{};
};

// Frequencies are kept below the Nyquist limit of the rate they run at.
inline double limitFrequency(double rate, double hz)
{
    return std::fmin(std::fmax(hz, 10.0), rate * 0.45);
}

} // namespace audio::dsp
