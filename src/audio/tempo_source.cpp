#include "audio/tempo_source.h"

#include "audio/layer.h"

#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <cmath>

namespace audio {

namespace {
constexpr int kInputChunk = 2048;
}

TempoSource::TempoSource(Channel &src)
    : sourceHandle_(src.handle), source_(&src), rate_(src.rate()), chans_(src.chans()),
      st_(std::make_unique<soundtouch::SoundTouch>())
{
    st_->setSampleRate(static_cast<uint>(rate_));
    st_->setChannels(static_cast<uint>(chans_));
    inBuf_.assign(static_cast<size_t>(kInputChunk) * chans_, 0.0f);
    position_ = static_cast<double>(src.positionFrames());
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

void TempoSource::applySettings()
{
    st_->setTempo(1.0 + tempoChange_ / 100.0);
    st_->setPitchSemiTones(static_cast<double>(pitch_));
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
        const uint got =
            st_->receiveSamples(out + static_cast<size_t>(done) * chans_, static_cast<uint>(frames - done));
        done += static_cast<int>(got);
        position_ += got * ratio;
        if (done >= frames)
            break;
        if (sourceEnded_) {
            if (flushed_)
                break;
            st_->flush();
            flushed_ = true;
            continue;
        }
        const int n = src->pull(inBuf_.data(), kInputChunk);
        if (n > 0) {
            st_->putSamples(inBuf_.data(), static_cast<uint>(n));
            processing_ = true;
        }
        if (n < kInputChunk)
            sourceEnded_ = true;
    }
    const qint64 len = lengthFrames();
    if (len >= 0 && position_ > len)
        position_ = static_cast<double>(len);
    if (sourceEnded_ && flushed_ && done < frames)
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
    if (!wasBypass && bypass() && processing_) {
        // Back to the untouched source: continue from what was heard, not
        // from what SoundTouch had already taken in.
        seekFrames(positionFrames());
    }
    return true;
}

} // namespace audio
