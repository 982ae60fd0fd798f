/*
 * Measures how loud rendered sound is and turns that into a gain for playing it.
 * LoudnessMeter::add gathers filtered samples into step sums and those into overlapping blocks;
 * integrated() gates the blocks, makeupGainFor turns the result into a linear gain, and SongGain
 * applies such a gain with a limiter behind it. Only SongGain's atomic target is meant to cross
 * between threads.
 */
#include "audio/midi/loudness.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace audio::midi {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kAbsoluteGate = -70.0; // LUFS
constexpr double kRelativeGate = -10.0; // LU below the mean of the blocks above the absolute gate
constexpr double kMinMakeupDb = -12.0;
constexpr double kCeiling = 0.891;       // -1 dBFS: the limiter's ceiling
constexpr double kSmoothSeconds = 0.25;  // time constant of the makeup gain's moves
constexpr double kReleaseSeconds = 0.15; // time constant of the limiter's release

double loudnessOf(double meanSquare)
{
    return meanSquare > 0 ? -0.691 + 10.0 * std::log10(meanSquare) : -std::numeric_limits<double>::infinity();
}

// The share of a distance left after one frame: 0.25 s at 48000 Hz gives exp(-1/12000), about
// 0.99992, so after 12000 frames about 37 % remains.
double perFrame(double seconds, int rate)
{
    return std::exp(-1.0 / (seconds * rate));
}

} // namespace

// --- LoudnessMeter ---------------------------------------------------------

LoudnessMeter::LoudnessMeter(int rate, int channels)
    : rate_(rate), channels_(channels), state_(static_cast<size_t>(channels) * 4, 0.0),
      stepFrames_(std::max(1, rate / 10))
{
    // The K-weighting filter of BS.1770 for any sample rate: its two stages
    // as analogue prototypes through the bilinear transform.
    double f0 = 1681.974450955533;
    double q = 0.7071752369554196;
    double k = std::tan(kPi * f0 / rate);
    const double vh = std::pow(10.0, 3.999843853973347 / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1.0 + k / q + k * k;
    shelf_.b0 = (vh + vb * k / q + k * k) / a0;
    shelf_.b1 = 2.0 * (k * k - vh) / a0;
    shelf_.b2 = (vh - vb * k / q + k * k) / a0;
    shelf_.a1 = 2.0 * (k * k - 1.0) / a0;
    shelf_.a2 = (1.0 - k / q + k * k) / a0;

    f0 = 38.13547087602444;
    q = 0.5003270373238773;
    k = std::tan(kPi * f0 / rate);
    a0 = 1.0 + k / q + k * k;
    // The numerator stays 1, -2, 1 without division by a0, as BS.1770 has it; the -0.691 in
    // loudnessOf goes with that scaling.
    highPass_.b0 = 1.0;
    highPass_.b1 = -2.0;
    highPass_.b2 = 1.0;
    highPass_.a1 = 2.0 * (k * k - 1.0) / a0;
    highPass_.a2 = (1.0 - k / q + k * k) / a0;
}

// Filter states and the part-filled step outlast the call, so a song may come in pieces of any
// size. At 48000 Hz a step is 4800 frames: the first block is ready after 19200 and another after
// each further 4800. A shorter sound yields no block.
void LoudnessMeter::add(const float *samples, int frames)
{
    for (int i = 0; i < frames; ++i) {
        double sum = 0;
        for (int c = 0; c < channels_; ++c) {
            const float x = samples[static_cast<size_t>(i) * channels_ + c];
            peak_ = std::max(peak_, std::fabs(x));
            double *z = &state_[static_cast<size_t>(c) * 4];
            const double y = highPass_.run(shelf_.run(x, z[0], z[1]), z[2], z[3]);
            sum += y * y;
        }
        stepSum_ += sum;
        if (++stepFill_ < stepFrames_)
            continue;
        // A quarter block is complete: a block ends here once four are in.
        steps_[stepCount_ % 4] = stepSum_;
        ++stepCount_;
        stepSum_ = 0;
        stepFill_ = 0;
        if (stepCount_ >= 4)
            blocks_.push_back((steps_[0] + steps_[1] + steps_[2] + steps_[3]) / (4.0 * stepFrames_));
    }
    frames_ += frames;
}

double LoudnessMeter::integrated() const
{
    double sum = 0;
    int count = 0;
    for (double b : blocks_)
        if (loudnessOf(b) > kAbsoluteGate) {
            sum += b;
            ++count;
        }
    if (count == 0)
        return -std::numeric_limits<double>::infinity();
    // The mean is taken of the energies, not of the decibels. If it comes to -20 LUFS, only blocks
    // above -30 count.
    const double gate = loudnessOf(sum / count) + kRelativeGate;
    double kept = 0;
    int keptCount = 0;
    for (double b : blocks_) {
        const double l = loudnessOf(b);
        if (l > kAbsoluteGate && l > gate) {
            kept += b;
            ++keptCount;
        }
    }
    return keptCount ? loudnessOf(kept / keptCount) : -std::numeric_limits<double>::infinity();
}

float makeupGainFor(double lufs)
{
    if (!std::isfinite(lufs))
        return static_cast<float>(std::pow(10.0, kStartMakeupDb / 20.0));
    // A song at -23 LUFS gets 7 dB, a factor of about 2.24; one at -50 would need 34 dB and is
    // held to 24.
    const double db = std::clamp(kTargetLufs - lufs, kMinMakeupDb, kMaxMakeupDb);
    return static_cast<float>(std::pow(10.0, db / 20.0));
}

// --- SongGain --------------------------------------------------------------

SongGain::SongGain(int rate)
    : target_(static_cast<float>(std::pow(10.0, kStartMakeupDb / 20.0))), gain_(target_.load()),
      smooth_(perFrame(kSmoothSeconds, rate)), release_(perFrame(kReleaseSeconds, rate))
{
}

void SongGain::process(float *samples, int frames)
{
    const double target = target_.load(std::memory_order_acquire);
    // Nothing has sounded yet: the stream starts at the gain it will keep.
    if (!started_) {
        // An empty call leaves started_ false, so a target set before the first real frame still
        // applies at once, without a glide.
        gain_ = target;
        started_ = frames > 0;
    }
    double g = gain_;
    double limit = limit_;
    for (int i = 0; i < frames; ++i) {
        g = target + (g - target) * smooth_;
        // The limiter first recovers a small share of the way back to 1; the peak test below then
        // cuts it again where needed.
        limit = 1.0 - (1.0 - limit) * release_;
        const double l = samples[2 * i] * g;
        const double r = samples[2 * i + 1] * g;
        const double peak = std::max(std::fabs(l), std::fabs(r));
        // One gain for both channels keeps their balance. A peak of 1.5 sets it to 0.594, which
        // brings the output to 0.891.
        if (peak * limit > kCeiling)
            limit = kCeiling / peak;
        samples[2 * i] = static_cast<float>(l * limit);
        samples[2 * i + 1] = static_cast<float>(r * limit);
    }
    gain_ = g;
    limit_ = limit;
}

} // namespace audio::midi
