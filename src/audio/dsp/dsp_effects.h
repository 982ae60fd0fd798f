#pragma once
// The four insert effects of the channel effect slots: distortion, flanger,
// compressor and parametric equaliser. Their parameter records follow the
// usual meaning of these effects' settings (gains in dB, times in ms,
// percentages, the flanger's waveform and phase as numbers), so a table of
// settings reads as it is written.
//
// Each effect processes interleaved float frames (one or two channels) of
// any rate. configure() and process() neither allocate nor lock: the
// flanger's delay line and the compressor's pre-delay are sized when the
// effect is made. So a slot may reconfigure them inside the render pull.
//
// Thread: one effect belongs to one render path at a time; configure it from
// that path, or before it is installed.

#include "audio/audio_api.h"
#include "audio/dsp/biquad.h"

#include <vector>

namespace audio::dsp {

struct DistortionParams {
    float gain = -18;                   // dB, applied after the distortion
    float edge = 15;                    // percent: how hard the signal is clipped
    float postEqCenterFrequency = 2400; // Hz: band where the added harmonics are emphasised
    float postEqBandwidth = 2400;       // Hz
    float preLowpassCutoff = 8000;      // Hz: the input's highest frequency
};

struct FlangerParams {
    float wetDryMix = 50;    // percent of the delayed signal in the output
    float depth = 100;       // percent of the sweep
    float feedback = -50;    // percent, -99 to 99
    float frequency = 0.25F; // Hz of the sweep
    int waveform = 1;        // 0 triangle, 1 sine
    float delay = 2;         // ms, the shortest delay
    int phase = 2;           // right sweep against left: 0 -180, 1 -90, 2 0, 3 +90, 4 +180 degrees
};

struct CompressorParams {
    float gain = 0;        // dB after compression
    float attack = 10;     // ms
    float release = 200;   // ms
    float threshold = -20; // dB
    float ratio = 3;       // n:1 above the threshold
    float predelay = 4;    // ms the signal waits for the level detector (at most 4)
};

struct ParamEqParams {
    float center = 8000;  // Hz
    float bandwidth = 12; // semitones
    float gain = 0;       // dB
};

class Distortion final : public AudioEffect {
public:
    void configure(const DistortionParams &p);
    void reset();
    void process(float *samples, int frames, int channels, int rate) override;
    bool acceptsParameters(const std::any &params) const override;
    bool setParameters(const std::any &params) override;

private:
    void prepare(int rate);
    DistortionParams p_;
    int rate_ = 0;
    Biquad lowPass_, postEq_;
    float drive_ = 1, norm_ = 1, gain_ = 1;
};

class Flanger final : public AudioEffect {
public:
    Flanger();
    void configure(const FlangerParams &p);
    void reset();
    void process(float *samples, int frames, int channels, int rate) override;
    bool acceptsParameters(const std::any &params) const override;
    bool setParameters(const std::any &params) override;

private:
    FlangerParams p_;
    std::vector<float> line_; // two channels, kLine frames each
    int write_ = 0;
    double lfo_ = 0; // 0..1 of a period
};

class Compressor final : public AudioEffect {
public:
    Compressor();
    void configure(const CompressorParams &p);
    void reset();
    void process(float *samples, int frames, int channels, int rate) override;
    bool acceptsParameters(const std::any &params) const override;
    bool setParameters(const std::any &params) override;

private:
    CompressorParams p_;
    std::vector<float> delay_; // two channels
    int write_ = 0;
    double envelope_ = 0; // linear peak level
};

class ParametricEq final : public AudioEffect {
public:
    void configure(const ParamEqParams &p);
    void reset();
    void process(float *samples, int frames, int channels, int rate) override;
    bool acceptsParameters(const std::any &params) const override;
    bool setParameters(const std::any &params) override;

private:
    ParamEqParams p_;
    int rate_ = 0;
    Biquad eq_;
};

} // namespace audio::dsp
