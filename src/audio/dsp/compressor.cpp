/*
 * Reduces loud passages by tracking one peak envelope over up to two channels and applying the
 * same gain to both, which preserves their balance. Samples wait in a ring buffer while the
 * envelope sees them at once, so the gain can start falling before a peak comes out. Envelope,
 * ring and write position carry over between blocks and through configure(); reset() clears them.
 */
#include "audio/dsp/dsp_effects.h"

#include <algorithm>
#include <cmath>

namespace audio::dsp {

namespace {
constexpr int kDelay = 1024; // frames per channel: 4 ms at up to 192 kHz
}

Compressor::Compressor() : delay_(static_cast<size_t>(kDelay) * 2, 0.0F) {}

void Compressor::configure(const CompressorParams &p)
{
    p_ = p;
    p_.gain = std::clamp(p.gain, -60.0F, 60.0F);
    // Times above zero and a ratio of at least 1 keep the divisions in process() defined.
    p_.attack = std::clamp(p.attack, 0.01F, 500.0F);
    p_.release = std::clamp(p.release, 50.0F, 3000.0F);
    p_.threshold = std::clamp(p.threshold, -60.0F, 0.0F);
    p_.ratio = std::clamp(p.ratio, 1.0F, 100.0F);
    p_.predelay = std::clamp(p.predelay, 0.0F, 4.0F);
}

void Compressor::reset()
{
    std::fill(delay_.begin(), delay_.end(), 0.0F);
    write_ = 0;
    envelope_ = 0;
}

void Compressor::process(float *samples, int frames, int channels, int rate)
{
    if (rate <= 0)
        return;
    const int chans = std::min(channels, 2);
    const double attack = std::exp(-1.0 / (p_.attack / 1000.0 * rate));
    const double release = std::exp(-1.0 / (p_.release / 1000.0 * rate));
    const int lag = std::clamp(static_cast<int>(p_.predelay / 1000.0 * rate), 0, kDelay - 1);
    const double makeup = std::pow(10.0, p_.gain / 20.0);
    const double slope = 1.0 - 1.0 / p_.ratio;
    for (int i = 0; i < frames; ++i) {
        float *frame = samples + static_cast<ptrdiff_t>(i) * channels;
        double peak = 0;
        for (int c = 0; c < chans; ++c)
            peak = std::max(peak, static_cast<double>(std::fabs(frame[c])));
        envelope_ = peak > envelope_ ? attack * envelope_ + (1 - attack) * peak
                                     : release * envelope_ + (1 - release) * peak;
        // The floor avoids log10(0) on silence.
        const double levelDb = 20.0 * std::log10(std::max(envelope_, 1e-9));
        const double overDb = levelDb - p_.threshold;
        // With threshold -20 and ratio 3, a level of -8 is 12 dB over and drops by 8 to -16,
        // before makeup.
        const double gain = makeup * (overDb > 0 ? std::pow(10.0, -overDb * slope / 20.0) : 1.0);
        // Adding kDelay keeps the index from going negative: write_ 5 with lag 192 reads 837.
        const int read = (write_ - lag + kDelay) % kDelay;
        for (int c = 0; c < chans; ++c) {
            float *line = delay_.data() + static_cast<ptrdiff_t>(c) * kDelay;
            // Stored before the read, so a lag of 0 returns the current sample.
            line[write_] = frame[c];
            frame[c] = static_cast<float>(line[read] * gain);
        }
        write_ = (write_ + 1) % kDelay;
    }
}

bool Compressor::acceptsParameters(const std::any &params) const
{
    return std::any_cast<CompressorParams>(&params) != nullptr;
}

bool Compressor::setParameters(const std::any &params)
{
    const auto *p = std::any_cast<CompressorParams>(&params);
    if (!p)
        return false;
    configure(*p);
    return true;
}

} // namespace audio::dsp
