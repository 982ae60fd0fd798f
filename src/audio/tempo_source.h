#pragma once
// A tempo and pitch stream source: reads a decoding channel and changes its
// tempo and key with SoundTouch. Positions and length stay in the source's
// time: after n output frames at tempo t the position has moved n x t source
// frames. With tempo and pitch both neutral the source passes through
// untouched.
//
// Two stages: SoundTouch stretches the time (tempo divided by the key's
// frequency ratio), then KeyShifter resamples by that ratio. SoundTouch's
// own rate setting is not used: every new rate makes it design a new
// anti-alias filter on the heap, and a rate crossing 1 reorders its stages,
// moving samples between buffers that may grow. At rate 1 that stage is
// still no plain copy (a 64-tap low-pass at the top of the band, then an
// interpolation: nearly a third of a stream's work), so a stream with a key
// puts its frames straight into the stretcher, while one without goes
// through SoundTouch whole: tempo alone gives SoundTouch's own output to
// the bit. Which of the two is set whenever SoundTouch starts empty (at
// creation and after a seek); a key change in between keeps it, as a turn
// there would drop or repeat the frames the rate stage holds.
//
// Key and tempo changes are applied at block start on a render thread (the
// device's command queue, a slide), so neither may allocate there:
// - KeyShifter's buffers are made at creation for every key the stream
//   takes (frequency ratios 1/32 to 32), its kernel table once for all;
//   a new key refills its bank of weights in place;
// - SoundTouch's buffers grow to the largest size any tempo change asks
//   for at creation (presize(): a run of silence at the slowest and the
//   fastest time stretch), and a seek or a loop's wrap only empties them.
//   The stretch reaches 1/640 to 1632 (tempo -95 % to +5000 % and key
//   -60 to +60 semitones); what it needs grows with the fastest stretch,
//   so the buffers are sized for keys within an octave at any tempo (about
//   1.2 MB of stretcher input for stereo at 44.1 kHz). A key beyond an
//   octave down together with a tempo near the top may still grow them once.
// The end of the stream is flushed without SoundTouch's flush(), which
// makes a buffer of silence on the heap.
//
// It holds the decoding channel it reads from the start: the render thread
// never looks it up by handle. Freeing that channel unlinks it
// (linkedChannelFreed()), and the tempo stream then ends.
//
// A return to no change at all seeks the source back to what was heard
// (the source then passes untouched); that waits for the source's reader,
// so inside the mix (the end of a slide) the stream goes on through both
// stages, which pass the sound at no change, until its next seek.
//
// Threads: used under the layer's lock (see StreamSource).

#include "audio/stream_source.h"

#include <atomic>
#include <memory>
#include <vector>

namespace soundtouch {
class SoundTouch;
}

namespace audio {

class Channel;

// Changes the key by resampling: each output frame is the input read at
// `pos_`, which moves by `step` input frames per output frame (2 to the
// power of semitones / 12). A Kaiser-windowed sinc, widened by the step
// above 1, keeps aliases out. Its shape is tabled once; a new width fills a
// bank of the weights at evenly spaced fractions of a frame (rows of a
// fixed number of taps), and each output frame blends the two rows either
// side of its fraction, so the inner loops are plain sums the compiler
// vectorises. Every step up to 1 has the same width: a key slide below no
// change refills nothing. At a step of 1 the input passes unchanged.
class KeyShifter {
public:
    static constexpr double kMaxStep = 32.0; // 60 semitones
    explicit KeyShifter(int channels);

    void setStep(double step);
    // Back to the state at creation: nothing held, silence behind.
    void clear();
    // Room for `frames` more input frames (fewer when it holds a lot);
    // write them there and call appended().
    float *space(int &frames);
    void appended(int frames);
    // Input frames it still needs for `frames` output frames.
    int needed(int frames) const;
    // The input has ended: what is held can all be read out.
    void finish();
    bool finished() const { return endFrame_ >= 0; }
    // Up to `frames` output frames; fewer when it needs more input.
    int produce(float *out, int frames);

private:
    void compact();
    // Fills bank_ for the kernel's width scale_.
    void fillBank();
    // produce() with `frame` making one output frame of every channel.
    template <typename Frame> int resample(float *out, int frames, Frame frame);

    int chans_;
    double step_ = 1.0;
    double scale_ = 0;    // the kernel's width: min(1, 1 / step)
    const float *kernel_; // the kernel's table and slopes, shared by every shifter
    const float *slope_;
    int lead_ = 0;   // taps up to and including the frame at pos_
    int taps_ = 0;   // taps of one output frame, a multiple of 4
    int phases_ = 0; // rows of the bank
    int width_ = 0;  // weights of a row: taps_, each twice for stereo
    // phases_ rows (fractions r / phases_ of a frame) of width_ weights,
    // each followed by their change to the next fraction's
    std::vector<float> bank_;
    std::vector<float> in_; // interleaved input frames
    int capacity_;      // frames in_ holds
    int count_ = 0;     // frames held
    double pos_ = 0;    // in frames of in_
    int endFrame_ = -1; // after finish(): where the real input ends
};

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
    // The thread that pulls this stream clears it (Unlink) while API calls,
    // under the layer lock, read the file name, length and resolution
    // through it; the stream it names is destroyed only after the clear is
    // seen, under that lock.
    Channel *source() const { return source_.load(std::memory_order_acquire); }
    bool bypass() const { return tempoChange_ == 0.0f && pitch_ == 0.0f; }
    // SoundTouch's time stretch: tempo over the key's frequency ratio.
    double stretch() const;
    void applySettings();
    void presize();
    // Frames of the source put into SoundTouch at once at `stretch`: about
    // kPutOutput frames of output at slow stretches, so its output buffer
    // stays small whatever the tempo.
    int putFrames(double stretch) const;
    // Puts frames into SoundTouch: straight into its time stretcher while
    // direct_, else through its rate stage.
    void putStretcher(const float *frames, int count);
    // SoundTouch's own flush, without its buffer of silence on the heap.
    void flushStretcher();

    AudioHandle sourceHandle_;
    std::atomic<Channel *> source_; // null once freed
    int rate_;
    int chans_;
    std::unique_ptr<soundtouch::SoundTouch> st_;
    // Written by the channel's writer, read by any thread (a mix-time
    // callback of another device asks for them without the lock).
    std::atomic<float> tempoChange_{0}; // percent
    std::atomic<float> pitch_{0};       // semitones
    double position_ = 0;   // source frames of what has been delivered
    bool sourceEnded_ = false;
    bool flushed_ = false;    // the source's end reached SoundTouch
    qint64 flushLeft_ = 0;    // frames SoundTouch still owes after the end
    int flushFed_ = 0;        // frames of silence put in after the end
    bool processing_ = false; // SoundTouch holds samples
    bool direct_ = false;     // SoundTouch's rate stage is passed by
    std::vector<float> inBuf_;
    std::vector<float> silence_;
    KeyShifter shifter_;
};

} // namespace audio
