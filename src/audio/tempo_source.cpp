#include "audio/tempo_source.h"

#include "audio/layer.h"

#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace audio {

namespace {
constexpr int kInputChunk = 2048;
// About this many frames of SoundTouch's output per put at slow stretches.
constexpr int kPutOutput = 4096;
// Silence fed to push the last frames out at the end, at most (SoundTouch's
// own flush feeds 200 x 128 frames).
constexpr int kFlushSilence = 200 * 128;
constexpr int kFlushChunk = 128;

constexpr double kSlowestTempo = 0.05; // -95 %
constexpr double kFastestTempo = 51.0; // +5000 %
// The key range SoundTouch's buffers are sized for (an octave each way).
constexpr double kPresizedKeyRatio = 2.0;

// The kernel: zero crossings either side, table entries per crossing, and
// the Kaiser window's beta.
constexpr int kZeroCrossings = 8;
constexpr int kTableSteps = 128;
constexpr double kKaiserBeta = 6.5;
constexpr int kMaxRadius = static_cast<int>(kZeroCrossings * KeyShifter::kMaxStep);
// The bank of weights: kPhases rows (fractions of a frame) at the kernel's
// full width; fewer as it widens, where the weights change more slowly from
// row to row, but never fewer than kMinPhases. Between two rows the weights
// are blended linearly, which strays from the kernel less than the table
// itself does. kBankTaps is room for the rows of every width.
constexpr int kPhases = 256;
constexpr int kMinPhases = 16;
constexpr int kMaxTaps = 2 * kMaxRadius;
constexpr int kBankTaps = (kMinPhases + 1) * kMaxTaps;
// Silence after the end of the input: the widest kernel's reach and the
// taps that round a row up.
constexpr int kEndPad = kMaxRadius + 8;
// Output frames one fill of the input is meant to give at the largest step.
constexpr int kShifterChunk = 512;

// SoundTouch whose time stretcher can take a run of silence in one put. Its
// rate stays 1, and at a rate up to 1 the stretcher is the last stage, the
// pipe its output is read from.
class Stretcher final : public soundtouch::SoundTouch {
public:
    void putIntoStretcher(const float *frames, uint count) { output->putSamples(frames, count); }
};

// Silence for presize()'s largest put (stereo up to 96 kHz), never written:
// its pages all map the system's one page of zeros, so it takes no memory,
// and reading it neither faults again nor leaves the cache.
float zeros[size_t(1) << 20];

double keyRatio(float semitones)
{
    return std::exp2(static_cast<double>(semitones) / 12.0);
}
} // namespace

namespace {
// sinc(t) under a Kaiser window over |t| <= kZeroCrossings, kTableSteps
// entries per unit, and each entry's slope to the next; zero at every other
// integer (so a step of 1 at whole positions copies) and past the end.
struct Kernel {
    std::vector<float> value;
    std::vector<float> slope;
};

const Kernel &kernel()
{
    static const Kernel k = [] {
        const size_t size = static_cast<size_t>(kZeroCrossings * kTableSteps) + 4;
        Kernel t{std::vector<float>(size, 0.0f), std::vector<float>(size, 0.0f)};
        const double norm = std::cyl_bessel_i(0.0, kKaiserBeta);
        t.value[0] = 1.0f;
        for (int i = 1; i < kZeroCrossings * kTableSteps; ++i) {
            if (i % kTableSteps == 0)
                continue;
            const double x = static_cast<double>(i) / kTableSteps;
            const double u = x / kZeroCrossings;
            const double window = std::cyl_bessel_i(0.0, kKaiserBeta * std::sqrt(1.0 - u * u)) / norm;
            t.value[static_cast<size_t>(i)] =
                static_cast<float>(std::sin(std::numbers::pi * x) / (std::numbers::pi * x) * window);
        }
        for (size_t i = 0; i + 1 < size; ++i)
            t.slope[i] = t.value[i + 1] - t.value[i];
        return t;
    }();
    return k;
}
} // namespace

KeyShifter::KeyShifter(int channels)
    : chans_(channels), kernel_(kernel().value.data()), slope_(kernel().slope.data()),
      capacity_(3 * kMaxRadius + static_cast<int>(kShifterChunk * kMaxStep) + kEndPad)
{
    in_.assign(static_cast<size_t>(capacity_) * chans_, 0.0f);
    // Each row's weights and their change to the next row's.
    bank_.assign(static_cast<size_t>(2 * kBankTaps) * (chans_ == 2 ? 2 : 1), 0.0f);
    setStep(1.0);
    clear();
}

void KeyShifter::setStep(double step)
{
    step_ = std::clamp(step, 1.0 / kMaxStep, kMaxStep);
    const double scale = std::min(1.0, 1.0 / step_);
    if (scale != scale_) {
        scale_ = scale;
        fillBank();
    }
}

void KeyShifter::fillBank()
{
    // Tap k of a frame at fraction f (of the frame at pos_) sits
    // lead_ - 1 - k + f input frames behind pos_: the taps reach the
    // kernel's whole width whatever the fraction, and those past it get 0.
    // The gain of the widened kernel is part of the weights.
    lead_ = static_cast<int>(std::ceil(kZeroCrossings / scale_));
    taps_ = (2 * lead_ + 3) / 4 * 4;
    const int wanted = std::max(kMinPhases, static_cast<int>(std::ceil(kPhases * scale_)));
    phases_ = std::min(wanted, kBankTaps / taps_ - 1);
    const int copies = chans_ == 2 ? 2 : 1;
    width_ = taps_ * copies;
    const double reach = scale_ * kTableSteps;
    const float gain = static_cast<float>(scale_);
    for (int r = 0; r <= phases_; ++r) {
        float *row = bank_.data() + static_cast<size_t>(r) * 2 * width_;
        const double fraction = static_cast<double>(r) / phases_;
        for (int k = 0; k < taps_; ++k) {
            const double t = std::fabs(fraction + lead_ - 1 - k) * reach;
            float w = 0;
            if (t < kZeroCrossings * kTableSteps) {
                const int i = static_cast<int>(t);
                w = gain * (kernel_[i] + static_cast<float>(t - i) * slope_[i]);
            }
            std::fill_n(row + static_cast<ptrdiff_t>(k) * copies, copies, w);
        }
    }
    for (int r = 0; r < phases_; ++r) {
        float *row = bank_.data() + static_cast<size_t>(r) * 2 * width_;
        for (int i = 0; i < width_; ++i)
            row[width_ + i] = row[2 * width_ + i] - row[i];
    }
}

void KeyShifter::clear()
{
    std::fill_n(in_.begin(), static_cast<size_t>(kMaxRadius) * chans_, 0.0f);
    count_ = kMaxRadius;
    pos_ = kMaxRadius;
    endFrame_ = -1;
}

void KeyShifter::compact()
{
    // Keep the widest kernel's reach behind the position.
    const int drop = static_cast<int>(std::floor(pos_)) - kMaxRadius - 1;
    if (drop <= 0)
        return;
    std::copy(in_.begin() + static_cast<ptrdiff_t>(drop) * chans_,
              in_.begin() + static_cast<ptrdiff_t>(count_) * chans_, in_.begin());
    count_ -= drop;
    pos_ -= drop;
    if (endFrame_ >= 0)
        endFrame_ -= drop;
}

float *KeyShifter::space(int &frames)
{
    compact();
    // finish() needs room for its silence.
    frames = std::clamp(frames, 0, capacity_ - kEndPad - count_);
    return in_.data() + static_cast<size_t>(count_) * chans_;
}

void KeyShifter::appended(int frames)
{
    count_ += frames;
}

int KeyShifter::needed(int frames) const
{
    const double last = std::floor(pos_ + (frames - 1) * step_);
    return std::max(0, static_cast<int>(last) - lead_ + 1 + taps_ - count_);
}

void KeyShifter::finish()
{
    if (finished())
        return;
    compact();
    endFrame_ = count_;
    std::fill_n(in_.begin() + static_cast<ptrdiff_t>(count_) * chans_, static_cast<size_t>(kEndPad) * chans_,
                0.0f);
    count_ += kEndPad;
}

namespace {
// One output frame from the taps at `x`, with `row` a row of the bank: its
// weights, then their change to the next row's, of which `blend` is added.
// The sums run in separate lanes, one for every fourth weight (every eighth
// for stereo, whose rows hold each weight twice: the even lanes sum the
// left channel, the odd ones the right), so the compiler makes vector sums
// of them without reordering any lane's adds. Out of line: inlined into
// the loop over the frames, the compiler's vector code for them ran slower.
// The stereo sum is also built for AVX2 (picked when the program loads),
// which takes all eight lanes at once: about 20 % less time, the same
// result to the bit (no fused multiply-adds).
[[gnu::noinline]] void monoFrame(const float *x, const float *row, int width, float blend, float *o)
{
    const float *change = row + width;
    float sum[4] = {};
    for (int i = 0; i < width; i += 4)
        for (int j = 0; j < 4; ++j)
            sum[j] += (row[i + j] + blend * change[i + j]) * x[i + j];
    o[0] = (sum[0] + sum[1]) + (sum[2] + sum[3]);
}

// The thread sanitizer's runtime is not up yet when the loader calls the
// chooser between the two, which crashes there: a program built with it
// has the default one only.
#ifdef __SANITIZE_THREAD__
#define ALSO_FOR_AVX2
#else
#define ALSO_FOR_AVX2 [[gnu::target_clones("avx2", "default")]]
#endif
[[gnu::noinline]] ALSO_FOR_AVX2 void stereoFrame(const float *x, const float *row, int width, float blend,
                                                 float *o)
{
    const float *change = row + width;
    float sum[8] = {};
    for (int i = 0; i < width; i += 8)
        for (int j = 0; j < 8; ++j)
            sum[j] += (row[i + j] + blend * change[i + j]) * x[i + j];
    o[0] = (sum[0] + sum[2]) + (sum[4] + sum[6]);
    o[1] = (sum[1] + sum[3]) + (sum[5] + sum[7]);
}

#undef ALSO_FOR_AVX2

void anyFrame(const float *x, const float *row, int width, int chans, float blend, float *o)
{
    const float *change = row + width;
    for (int c = 0; c < chans; ++c) {
        float sum = 0;
        for (int k = 0; k < width; ++k)
            sum += (row[k] + blend * change[k]) * x[static_cast<size_t>(k) * chans + c];
        o[c] = sum;
    }
}
} // namespace

int KeyShifter::produce(float *out, int frames)
{
    const int width = width_;
    switch (chans_) {
    case 1:
        return resample(out, frames, [width](const float *x, const float *row, float blend, float *o) {
            monoFrame(x, row, width, blend, o);
        });
    case 2:
        return resample(out, frames, [width](const float *x, const float *row, float blend, float *o) {
            stereoFrame(x, row, width, blend, o);
        });
    default:
        return resample(out, frames,
                        [width, chans = chans_](const float *x, const float *row, float blend, float *o) {
                            anyFrame(x, row, width, chans, blend, o);
                        });
    }
}

template <typename Frame> int KeyShifter::resample(float *out, int frames, Frame frame)
{
    const int chans = chans_;
    const bool copies = step_ == 1.0;
    const double end = endFrame_ >= 0 ? endFrame_ : std::numeric_limits<double>::infinity();
    // The last whole frame whose taps are all held.
    const int lastWhole = count_ - taps_ + lead_ - 1;
    const float *in = in_.data();
    const float *bank = bank_.data();
    double pos = pos_;
    int done = 0;
    for (; done < frames; ++done, pos += step_) {
        // pos never falls below kMaxRadius: its whole frames are its
        // truncation.
        const int whole = static_cast<int>(pos);
        if (pos >= end || whole > lastWhole)
            break;
        float *o = out + static_cast<size_t>(done) * chans;
        if (copies && pos == whole) {
            const float *x = in + static_cast<size_t>(whole) * chans;
            std::copy(x, x + chans, o);
            continue;
        }
        const double phase = (pos - whole) * phases_;
        const int row = static_cast<int>(phase);
        frame(in + static_cast<size_t>(whole - lead_ + 1) * chans,
              bank + static_cast<size_t>(row) * 2 * width_, static_cast<float>(phase - row), o);
    }
    pos_ = pos;
    return done;
}

TempoSource::TempoSource(Channel &src)
    : sourceHandle_(src.handle), source_(&src), rate_(src.rate()), chans_(src.chans()),
      st_(std::make_unique<Stretcher>()), shifter_(src.chans())
{
    st_->setSampleRate(static_cast<uint>(rate_));
    st_->setChannels(static_cast<uint>(chans_));
    inBuf_.assign(static_cast<size_t>(kInputChunk) * chans_, 0.0f);
    silence_.assign(static_cast<size_t>(kFlushChunk) * chans_, 0.0f);
    position_ = static_cast<double>(src.positionFrames());
    presize();
    applySettings();
}

TempoSource::~TempoSource() = default;

quint32 TempoSource::originalBits() const
{
    Channel *s = source();
    return s ? s->source->originalBits() : 0;
}

QString TempoSource::fileName() const
{
    Channel *s = source();
    return s ? s->source->fileName() : QString();
}

double TempoSource::stretch() const
{
    return (1.0 + tempoChange_ / 100.0) / keyRatio(pitch_);
}

void TempoSource::applySettings()
{
    // SoundTouch's rate and pitch stay at 1: only its tempo changes.
    st_->setTempo(stretch());
    shifter_.setStep(keyRatio(pitch_));
}

int TempoSource::putFrames(double stretch) const
{
    return static_cast<int>(std::clamp(std::ceil(kPutOutput * stretch), 1.0, double(kInputChunk)));
}

void TempoSource::presize()
{
    // SoundTouch's output buffer grows with what one put gives at a slow
    // stretch; silence put and taken the way read() does grows it to its
    // largest. Its stretcher's input grows with the stretch: it holds a
    // whole skip (its latency) before it splices, plus what the last put
    // brought, however the puts fall; one put of more than that grows it
    // past any of them. clear() keeps the memory.
    constexpr qint64 kWayOfRead = 8LL * kInputChunk;
    for (const double s : {kSlowestTempo / kPresizedKeyRatio, kFastestTempo * kPresizedKeyRatio}) {
        st_->setTempo(s);
        const int put = putFrames(s);
        const qint64 reach = st_->getSetting(SETTING_INITIAL_LATENCY) + 2LL * kInputChunk + kFlushChunk;
        for (qint64 fed = 0; fed < std::min(reach, kWayOfRead); fed += put) {
            st_->putSamples(inBuf_.data(), static_cast<uint>(put));
            st_->receiveSamples(st_->numSamples());
        }
        if (reach > kWayOfRead) {
            const size_t size = static_cast<size_t>(reach) * chans_;
            std::vector<float> more;
            if (size > std::size(zeros))
                more.assign(size, 0.0f);
            static_cast<Stretcher &>(*st_).putIntoStretcher(more.empty() ? zeros : more.data(),
                                                            static_cast<uint>(reach));
        }
        st_->clear();
    }
}

void TempoSource::putStretcher(const float *frames, int count)
{
    if (!processing_) {
        // SoundTouch is empty: the one moment its input may change course
        // without dropping or repeating what its rate stage holds.
        direct_ = pitch_ != 0.0f;
        processing_ = true;
    }
    if (direct_)
        static_cast<Stretcher &>(*st_).putIntoStretcher(frames, static_cast<uint>(count));
    else
        st_->putSamples(frames, static_cast<uint>(count));
}

void TempoSource::flushStretcher()
{
    // What SoundTouch still holds, as output at the present stretch.
    flushLeft_ = static_cast<qint64>(st_->numSamples()) +
                 std::llround(static_cast<double>(st_->numUnprocessedSamples()) / stretch());
    flushFed_ = 0;
    flushed_ = true;
}

int TempoSource::read(float *out, int frames, SyncSink &syncs)
{
    (void)syncs;
    Channel *src = source();
    if (!src)
        return 0;
    if (bypass() && !processing_) {
        const int n = src->pull(out, frames);
        position_ += n;
        return n;
    }
    const double ratio = 1.0 + tempoChange_ / 100.0;
    int done = 0;
    while (done < frames) {
        const int got = shifter_.produce(out + static_cast<size_t>(done) * chans_, frames - done);
        done += got;
        position_ += got * ratio;
        if (done >= frames || shifter_.finished())
            break;
        // The shifter takes what it needs from SoundTouch; after the end,
        // no more than the flush's tail.
        int room = std::max(shifter_.needed(frames - done), 1);
        float *to = shifter_.space(room);
        if (flushed_)
            room = static_cast<int>(std::min<qint64>(room, flushLeft_));
        const uint n = room > 0 ? st_->receiveSamples(to, static_cast<uint>(room)) : 0;
        if (n > 0) {
            shifter_.appended(static_cast<int>(n));
            if (flushed_)
                flushLeft_ -= n;
            continue;
        }
        if (flushed_) {
            // Silence pushes the last frames out, a little at a time.
            if (flushLeft_ > 0 && flushFed_ < kFlushSilence) {
                const int put = std::min(kFlushChunk, putFrames(stretch()));
                putStretcher(silence_.data(), put);
                flushFed_ += put;
            } else {
                shifter_.finish();
            }
            continue;
        }
        if (sourceEnded_) {
            flushStretcher();
            continue;
        }
        const int want = putFrames(stretch());
        const int pulled = src->pull(inBuf_.data(), want);
        if (pulled > 0)
            putStretcher(inBuf_.data(), pulled);
        if (pulled < want)
            sourceEnded_ = true;
    }
    const qint64 len = lengthFrames();
    if (len >= 0 && position_ > len)
        position_ = static_cast<double>(len);
    if (shifter_.finished() && done < frames)
        position_ = len >= 0 ? static_cast<double>(len) : position_;
    return done;
}

qint64 TempoSource::lengthFrames() const
{
    Channel *s = source();
    return s ? s->source->lengthFrames() : -1;
}

qint64 TempoSource::positionFrames() const
{
    return static_cast<qint64>(std::llround(position_));
}

bool TempoSource::seekFrames(qint64 frame)
{
    Channel *src = source();
    if (!src || !src->seekFrames(frame))
        return false;
    st_->clear();
    shifter_.clear();
    processing_ = false;
    sourceEnded_ = false;
    flushed_ = false;
    position_ = static_cast<double>(frame);
    return true;
}

void TempoSource::setLooping(bool looping)
{
    if (Channel *src = source())
        src->loopsWithOwner = looping;
}

void TempoSource::linkedChannelFreed(const Channel &gone)
{
    if (&gone == source())
        source_.store(nullptr, std::memory_order_release);
}

bool TempoSource::getAttribute(quint32 attrib, float &value) const
{
    if (attrib == AttribTempo) {
        value = tempoChange_;
        return true;
    }
    if (attrib == AttribTempoPitch) {
        value = pitch_;
        return true;
    }
    return false;
}

bool TempoSource::acceptsAttribute(quint32 attrib, float &value) const
{
    if ((attrib != AttribTempo && attrib != AttribTempoPitch) || !std::isfinite(value))
        return false;
    value = attrib == AttribTempo ? std::clamp(value, -95.0f, 5000.0f) : std::clamp(value, -60.0f, 60.0f);
    return true;
}

bool TempoSource::setAttribute(quint32 attrib, float value)
{
    if (!acceptsAttribute(attrib, value))
        return false;
    const bool wasBypass = bypass();
    if (attrib == AttribTempo)
        tempoChange_ = value;
    else
        pitch_ = value;
    applySettings();
    if (!wasBypass && bypass() && processing_ && !isRendering()) {
        // Back to the untouched source: continue from what was heard, not
        // from what SoundTouch had already taken in. Inside the mix the
        // seek would wait for the source's reader: the stages go on.
        seekFrames(positionFrames());
    }
    return true;
}

} // namespace audio
