#pragma once
// Loudness of rendered sound and the gain stage that brings a MIDI song to
// the loudness of a mastered recording.
//
// LoudnessMeter measures integrated loudness as EBU R128 defines it
// (ITU-R BS.1770): each channel is K-weighted (a high shelf near 1.7 kHz and
// a high pass near 38 Hz), the mean square of the channels is summed over
// 400 ms blocks that overlap by 75 %, blocks below -70 LUFS are dropped
// (absolute gate), then blocks more than 10 LU below the mean of the rest
// (relative gate); the integrated loudness is the mean of what is left. It
// also keeps the sample peak. It allocates as blocks are added: it runs on a
// worker thread, never on a render thread.
//
// SongGain is the gain stage of a MIDI stream's output, on the render thread:
// a makeup gain that moves smoothly (no click) towards the target a worker
// hands over through an atomic, then a peak limiter with instant attack and
// a smooth release, so no sample reaches full scale. It neither allocates
// nor locks.

#include <atomic>
#include <vector>

namespace audio::midi {

// The loudness a song is brought to, the limit of the gain that brings it
// there (a near-silent file is not blown up), and the gain a song plays at
// until its loudness is known.
inline constexpr double kTargetLufs = -16.0;
inline constexpr double kMaxMakeupDb = 24.0;
inline constexpr double kStartMakeupDb = 6.0;

class LoudnessMeter {
public:
    LoudnessMeter(int rate, int channels);

    // Adds interleaved frames.
    void add(const float *samples, int frames);

    // Integrated loudness in LUFS; -infinity when no block passes the gates.
    double integrated() const;
    // The largest absolute sample so far.
    float peak() const { return peak_; }
    double seconds() const { return static_cast<double>(frames_) / rate_; }

private:
    struct Biquad {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double run(double x, double &z1, double &z2) const
        {
            const double y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }
    };

    int rate_;
    int channels_;
    Biquad shelf_;
    Biquad highPass_;
    std::vector<double> state_; // four filter states per channel
    int stepFrames_;            // 100 ms: a quarter of a block
    int stepFill_ = 0;
    double stepSum_ = 0;
    double steps_[4] = {0, 0, 0, 0}; // the last four quarters' sums
    int stepCount_ = 0;
    std::vector<double> blocks_; // mean square of each 400 ms block
    float peak_ = 0;
    long long frames_ = 0;
};

// The makeup gain (linear) that brings a song measured at `lufs` (with no
// gain) to the target loudness, within the limit; the start gain when the
// measure found nothing to go by.
float makeupGainFor(double lufs);

class SongGain {
public:
    explicit SongGain(int rate);

    // The worker's result: the gain the stream moves to from now on.
    void setTarget(float gain) { target_.store(gain, std::memory_order_release); }
    float target() const { return target_.load(std::memory_order_acquire); }
    // The gain now applied (render thread).
    float current() const { return static_cast<float>(gain_); }

    // Scales and limits interleaved stereo frames in place.
    void process(float *samples, int frames);

private:
    std::atomic<float> target_;
    // Double: the per-frame steps are far below a float's resolution.
    double gain_;
    double limit_ = 1.0; // the limiter's gain
    double smooth_;      // per-frame step of the makeup gain towards the target
    double release_;     // per-frame recovery of the limiter's gain
    bool started_ = false;
};

} // namespace audio::midi
