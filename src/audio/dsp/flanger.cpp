/*
 * Mixes a copy of the sound, delayed by a slowly swept time, back into the samples in place.
 * configure() clamps and stores the settings, and process() turns them into frame counts for the
 * rate it is given. Both channels share one write position and one LFO phase, which carry over
 * from call to call until reset() clears them, so consecutive blocks join up.
 */
#include "audio/dsp/dsp_effects.h"

#include <algorithm>
#include <cmath>

namespace audio::dsp {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kSweepMs = 2.0; // the delay a full depth adds
constexpr double kMaxRate = 192000;
// Frames per channel: the longest delay (4 ms + the sweep) at the highest rate.
constexpr int kLine = 2048;

double wave(double phase, int waveform)
{
    // Wraps into 0..1, also from below: -0.4 becomes 0.6, so a negative channel offset works.
    phase -= std::floor(phase);
    if (waveform == 0) // triangle, -1..1
        return phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase;
    return std::sin(2 * kPi * phase);
}

double phaseOffset(int phase)
{
    static const double offsets[] = {-0.5, -0.25, 0.0, 0.25, 0.5};
    return offsets[std::clamp(phase, 0, 4)];
}
} // namespace

// One block holds both delay lines, channel 0 in the first kLine entries and channel 1 in the
// next.
Flanger::Flanger() : line_(static_cast<size_t>(kLine) * 2, 0.0F) {}

void Flanger::configure(const FlangerParams &p)
{
    p_ = p;
    p_.wetDryMix = std::clamp(p.wetDryMix, 0.0F, 100.0F);
    p_.depth = std::clamp(p.depth, 0.0F, 100.0F);
    // Staying under 100 % either way makes the repeats die out instead of growing.
    p_.feedback = std::clamp(p.feedback, -99.0F, 99.0F);
    p_.frequency = std::clamp(p.frequency, 0.0F, 10.0F);
    p_.delay = std::clamp(p.delay, 0.0F, 4.0F);
}

void Flanger::reset()
{
    std::fill(line_.begin(), line_.end(), 0.0F);
    write_ = 0;
    lfo_ = 0;
}

void Flanger::process(float *samples, int frames, int channels, int rate)
{
    if (rate <= 0 || rate > kMaxRate)
        return;
    const int chans = std::min(channels, 2);
    const double mix = p_.wetDryMix / 100.0;
    const double feedback = p_.feedback / 100.0;
    const double baseFrames = p_.delay / 1000.0 * rate;
    const double sweepFrames = p_.depth / 100.0 * kSweepMs / 1000.0 * rate;
    const double step = p_.frequency / rate;
    for (int i = 0; i < frames; ++i) {
        float *frame = samples + static_cast<ptrdiff_t>(i) * channels;
        for (int c = 0; c < chans; ++c) {
            float *line = line_.data() + static_cast<ptrdiff_t>(c) * kLine;
            const double sweep = (wave(lfo_ + (c == 1 ? phaseOffset(p_.phase) : 0.0), p_.waveform) + 1) / 2;
            // At least 1, since the slot at write_ gets this frame only after the read. The
            // longest delay is 6 ms at 192000, or 1152 frames, well inside the line.
            const double d =
                std::clamp(baseFrames + sweepFrames * sweep, 1.0, static_cast<double>(kLine - 2));
            double readPos = write_ - d;
            if (readPos < 0)
                readPos += kLine;
            const int r0 = static_cast<int>(readPos);
            const double frac = readPos - r0;
            const float delayed = static_cast<float>(line[r0] * (1 - frac) + line[(r0 + 1) % kLine] * frac);
            const float x = frame[c];
            line[write_] = static_cast<float>(x + feedback * delayed);
            frame[c] = static_cast<float>((1 - mix) * x + mix * delayed);
        }
        write_ = (write_ + 1) % kLine;
        lfo_ += step;
        if (lfo_ >= 1)
            lfo_ -= 1;
    }
}

bool Flanger::acceptsParameters(const std::any &params) const
{
    return std::any_cast<FlangerParams>(&params) != nullptr;
}

bool Flanger::setParameters(const std::any &params)
{
    const auto *p = std::any_cast<FlangerParams>(&params);
    if (!p)
        return false;
    configure(*p);
    return true;
}

} // namespace audio::dsp
