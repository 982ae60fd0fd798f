#include "audio/tempo_source.h"

#include "audio/layer.h"

#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <cmath>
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
// Output frames one fill of the input is meant to give at the largest step.
constexpr int kShifterChunk = 512;

// SoundTouch whose time stretcher can take a run of silence in one put. Its
// rate stays 1, and at a rate up to 1 the stretcher is the last stage, the
// pipe its output is read from.
class Stretcher final : public soundtouch::SoundTouch {
public:
    void putIntoStretcher(const float *frames, uint count) { output->putSamples(frames, count); }
};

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
    : chans_(channels), radius_(kZeroCrossings), kernel_(kernel().value.data()),
      slope_(kernel().slope.data()),
      capacity_(3 * kMaxRadius + static_cast<int>(kShifterChunk * kMaxStep) + 8)
{
    in_.assign(static_cast<size_t>(capacity_) * chans_, 0.0f);
    weights_.assign(static_cast<size_t>(2 * kMaxRadius + 2), 0.0f);
    clear();
}

void KeyShifter::setStep(double step)
{
    step_ = std::clamp(step, 1.0 / kMaxStep, kMaxStep);
    scale_ = std::min(1.0, 1.0 / step_);
    radius_ = kZeroCrossings / scale_;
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
    frames = std::clamp(frames, 0, capacity_ - kMaxRadius - 2 - count_);
    return in_.data() + static_cast<size_t>(count_) * chans_;
}

void KeyShifter::appended(int frames)
{
    count_ += frames;
}

int KeyShifter::needed(int frames) const
{
    const double last = std::floor(pos_ + (frames - 1) * step_ + radius_);
    return std::max(0, static_cast<int>(last) + 1 - count_);
}

void KeyShifter::finish()
{
    if (finished())
        return;
    compact();
    endFrame_ = count_;
    const int pad = kMaxRadius + 2;
    std::fill_n(in_.begin() + static_cast<ptrdiff_t>(count_) * chans_, static_cast<size_t>(pad) * chans_,
                0.0f);
    count_ += pad;
}

int KeyShifter::produce(float *out, int frames)
{
    int done = 0;
    for (; done < frames; ++done, pos_ += step_) {
        if (endFrame_ >= 0 && pos_ >= endFrame_)
            break;
        const int last = static_cast<int>(std::floor(pos_ + radius_));
        if (last >= count_)
            break;
        float *o = out + static_cast<size_t>(done) * chans_;
        const double whole = std::floor(pos_);
        if (step_ == 1.0 && pos_ == whole) {
            const float *x = in_.data() + static_cast<size_t>(whole) * chans_;
            std::copy(x, x + chans_, o);
            continue;
        }
        // The kernel's weights at the taps, then each channel's sum.
        const int first = static_cast<int>(std::floor(pos_ - radius_)) + 1;
        const int taps = last + 1 - first;
        const float reach = static_cast<float>(scale_ * kTableSteps);
        const float from = static_cast<float>((pos_ - first) * scale_ * kTableSteps);
        float *w = weights_.data();
        for (int k = 0; k < taps; ++k) {
            const float t = std::fabs(from - static_cast<float>(k) * reach);
            const int i = static_cast<int>(t);
            w[k] = kernel_[i] + (t - static_cast<float>(i)) * slope_[i];
        }
        const float *x = in_.data() + static_cast<size_t>(first) * chans_;
        const float gain = static_cast<float>(scale_);
        if (chans_ == 2) {
            float l = 0, r = 0;
            for (int k = 0; k < taps; ++k) {
                l += w[k] * x[2 * k];
                r += w[k] * x[2 * k + 1];
            }
            o[0] = gain * l;
            o[1] = gain * r;
            continue;
        }
        for (int c = 0; c < chans_; ++c) {
            float sum = 0;
            for (int k = 0; k < taps; ++k)
                sum += w[k] * x[static_cast<size_t>(k) * chans_ + c];
            o[c] = gain * sum;
        }
    }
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
            const std::vector<float> silence(static_cast<size_t>(reach) * chans_, 0.0f);
            static_cast<Stretcher &>(*st_).putIntoStretcher(silence.data(), static_cast<uint>(reach));
        }
        st_->clear();
    }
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
                st_->putSamples(silence_.data(), static_cast<uint>(put));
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
        if (pulled > 0) {
            st_->putSamples(inBuf_.data(), static_cast<uint>(pulled));
            processing_ = true;
        }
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
    if (&gone == source_)
        source_ = nullptr;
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
