/*
 * Runs the first two channels through one peaking filter, in place. configure() only stores the
 * settings and sets rate_ to 0, so the next process() call sees a changed rate and works out the
 * filter again.
 */
#include "audio/dsp/dsp_effects.h"

#include <algorithm>

namespace audio::dsp {

void ParametricEq::configure(const ParamEqParams &p)
{
    p_ = p;
    rate_ = 0;
}

void ParametricEq::reset()
{
    eq_.reset();
}

void ParametricEq::process(float *samples, int frames, int channels, int rate)
{
    if (rate != rate_) {
        rate_ = rate;
        // The bandwidth is divided by 12 after clamping, so 18 becomes 1.5 and the range is 1/12
        // to 3.
        eq_.peaking(rate, p_.center, std::clamp(p_.bandwidth, 1.0F, 36.0F) / 12.0,
                    std::clamp(p_.gain, -15.0F, 15.0F));
        eq_.reset();
    }
    const int chans = std::min(channels, 2);
    for (int i = 0; i < frames; ++i) {
        float *frame = samples + static_cast<ptrdiff_t>(i) * channels;
        for (int c = 0; c < chans; ++c)
            frame[c] = eq_.process(c, frame[c]);
    }
}

bool ParametricEq::acceptsParameters(const std::any &params) const
{
    return std::any_cast<ParamEqParams>(&params) != nullptr;
}

bool ParametricEq::setParameters(const std::any &params)
{
    const auto *p = std::any_cast<ParamEqParams>(&params);
    if (!p)
        return false;
    configure(*p);
    return true;
}

} // namespace audio::dsp
