#pragma once
// A tempo and pitch stream source: reads a decoding channel and changes its
// tempo and key with SoundTouch. Positions and length stay in the source's
// time: after n output frames at tempo t the position has moved n x t source
// frames. With tempo and pitch both neutral the source passes through
// untouched.
//
// It holds the decoding channel it reads from the start: the render thread
// never looks it up by handle. Freeing that channel unlinks it
// (linkedChannelFreed()), and the tempo stream then ends.
//
// Threads: used under the layer's lock (see StreamSource).

#include "audio/stream_source.h"

#include <memory>
#include <vector>

namespace soundtouch {
class SoundTouch;
}

namespace audio {

class Channel;

class TempoSource final : public StreamSource {
public:
    explicit TempoSource(Channel &source);
    ~TempoSource() override;

    int sampleRate() const override { return rate_; }
    int channels() const override { return chans_; }
    quint32 originalBits() const override;
    QString typeName() const override { return QStringLiteral("tempo"); }
    QString fileName() const override;

    int read(float *out, int frames, SyncSink &syncs) override;
    qint64 lengthFrames() const override;
    qint64 positionFrames() const override;
    bool seekFrames(qint64 frame) override;
    bool getAttribute(quint32 attrib, float &value) const override;
    bool setAttribute(quint32 attrib, float value) override;
    bool acceptsAttribute(quint32 attrib, float &value) const override;
    // The stream read loops with this one.
    void setLooping(bool looping) override;
    void linkedChannelFreed(const Channel &gone) override;

    AudioHandle sourceHandle() const { return sourceHandle_; }

private:
    Channel *source() const { return source_; }
    bool bypass() const { return tempoChange_ == 0.0f && pitch_ == 0.0f; }
    void applySettings();

    AudioHandle sourceHandle_;
    Channel *source_; // null once freed
    int rate_;
    int chans_;
    std::unique_ptr<soundtouch::SoundTouch> st_;
    float tempoChange_ = 0; // percent
    float pitch_ = 0;       // semitones
    double position_ = 0;   // source frames of what has been delivered
    bool sourceEnded_ = false;
    bool flushed_ = false;
    bool processing_ = false; // SoundTouch holds samples
    std::vector<float> inBuf_;
};

} // namespace audio
