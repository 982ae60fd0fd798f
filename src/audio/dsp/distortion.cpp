/*
 * Low-passes the input, clips it with tanh, then lifts a band with a peaking filter and scales the
 * result. configure() derives the drive and gains at once, while the filters wait for process(),
 * which knows the rate.
 */
#include "audio/dsp/dsp_effects.h"

#include <algorithm>
#include <cmath>

namespace audio::dsp {

void Distortion::configure(const DistortionParams &p)
{
    p_ = p;
    rate_ = 0; // filters follow at the next block
    const float edge = std::clamp(p.edge, 0.0F, 100.0F);
    drive_ = 1.0F + edge * 0.4F; // edge 100: 41 times into the clipper
    // Makes an input of 1 come out as 1: at drive 1, tanh gives 0.762 and norm_ is 1.313.
    norm_ = 1.0F / std::tanh(drive_);
    gain_ = std::pow(10.0F, std::clamp(p.gain, -60.0F, 0.0F) / 20.0F);
}

void Distortion::reset()
{
    lowPass_.reset();
    postEq_.reset();
}

void Distortion::prepare(int rate)
{
    rate_ = rate;
    lowPass_.lowPass(rate, p_.preLowpassCutoff);
    // The band of the added harmonics is lifted; the rest passes.
    const double centre = limitFrequency(rate, p_.postEqCenterFrequency);
    // A 2400 Hz band around 2400 runs from 1200 to 3600, or 1.58 octaves. The floor of 10 keeps
    // the divisor positive for very wide bands.
    const double octaves =
        std::log2((centre + p_.postEqBandwidth / 2.0) / std::max(10.0, centre - p_.postEqBandwidth / 2.0));
    postEq_.peaking(rate, centre, std::clamp(octaves, 0.1, 4.0), 9.0);
    reset();
}

void Distortion::process(float *samples, int frames, int channels, int rate)
{
    if (rate != rate_)
        prepare(rate);
    const int chans = std::min(channels, 2);
    for (int i = 0; i < frames; ++i) {
        float *frame = samples + static_cast<ptrdiff_t>(i) * channels;
        for (int c = 0; c < chans; ++c) {
            const float x = lowPass_.process(c, frame[c]);
            const float shaped = std::tanh(drive_ * x) * norm_;
            frame[c] = postEq_.process(c, shaped) * gain_;
        }
    }
}

bool Distortion::acceptsParameters(const std::any &params) const
{
    return std::any_cast<DistortionParams>(&params) != nullptr;
}

bool Distortion::setParameters(const std::any &params)
{
    // The pointer form of any_cast yields null on another type instead of throwing.
    const auto *p = std::any_cast<DistortionParams>(&params);
    if (!p)
        return false;
    configure(*p);
    return true;
}

} // namespace audio::dsp
