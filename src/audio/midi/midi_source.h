#pragma once
// The MIDI stream source: our sequencer plays a MidiSequence into one
// FluidSynth synthesiser with sixteen output groups, so every MIDI channel
// can render into a stereo pair of its own; each pair gets the channel's
// level and the effects of the channel's sub-stream, then the pairs and the
// shared reverb and chorus are summed. While every channel plays at its full
// level with no effect of its own, which is how most songs play, the
// synthesiser sums them into one pair itself; the choice is made block by
// block and both ways give the same samples. Rendering into one pair, a
// synthesiser with no voice whose output has stayed below hearing for half a
// second rests: it gives silence without running its effects until the next
// note, which starts on the frame it would have started on anyway.
//
// The clock is song time: at the file's own tempo the position advances one
// frame per rendered frame and the tick follows from the tempo map; after a
// tempo event sent from outside, the tick advances at that tempo until the
// file's next tempo event, and the position is the song time of the tick.
//
// Threads: used under the layer's lock (see StreamSource); read() raises the
// MIDI syncs and calls the event filter, which may send events back
// (applyEvent) or move the stream (seekFrames) from inside it. The values
// the events set (eventValue()) belong to whoever renders the stream; the
// other threads read what it publishes after each read, each event sent and
// each seek (shownEventValue()).
//
// Loudness: a stream that plays a sequence starts a SongLoudness worker when
// it is made and passes its output through a SongGain (makeup gain and peak
// limiter), so songs play near the loudness of a mastered recording whatever
// the file's own levels. File-less streams play at FluidSynth's own gain.

#include "audio/midi/loudness.h"
#include "audio/midi/midi_sequence.h"
#include "audio/stream_source.h"

#include "audio/midi/song_loudness.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;

namespace audio::midi {

class MidiSource final : public StreamSource {
public:
    // seq may be null: a file-less stream of `channels` channels. Returns
    // null when the synthesiser cannot be made (ErrMemory).
    static std::unique_ptr<MidiSource> create(std::shared_ptr<const MidiSequence> seq, int channels,
                                              quint32 flags, int rate, const QString &fileName,
                                              const std::vector<MidiFont> &fonts);
    // A source for the loudness analysis: no gain stage, no analysis of its
    // own; null when the synthesiser cannot be made. It keeps reverb and
    // chorus: in songs that send much to them they carry a large part of
    // what is heard (10 dB and more of some corpus songs).
    static std::unique_ptr<MidiSource> createAnalysis(std::shared_ptr<const MidiSequence> seq, int rate,
                                                      const std::vector<MidiFont> &fonts);
    ~MidiSource() override;

    void setHandle(AudioHandle h) { handle_ = h; }

    int sampleRate() const override { return rate_; }
    int channels() const override { return 2; }
    QString typeName() const override { return QStringLiteral("midi"); }
    QString fileName() const override { return fileName_; }

    int read(float *out, int frames, SyncSink &syncs) override;
    qint64 lengthFrames() const override;
    qint64 positionFrames() const override;
    bool seekFrames(qint64 frame) override;

    bool getAttribute(quint32 attrib, float &value) const override;
    bool getPosition(quint32 mode, qint64 &pos) const override;
    bool setPosition(quint32 mode, qint64 pos) override;
    bool getLength(quint32 mode, qint64 &length) const override;
    bool supportsSync(quint32 kind) const override;

    // An event sent from outside; false when the channel is not the stream's.
    bool sendEvent(quint32 chan, quint32 type, quint32 param);
    // The value an event of `type` last set on `chan` (-1 for a type that
    // keeps none): live, for the thread that renders the stream.
    qint64 eventValue(quint32 chan, quint32 type) const;
    // The same as its renderer last published it: any thread, without a
    // lock, never a value from the middle of a read or a seek's chase.
    qint64 shownEventValue(quint32 chan, quint32 type) const;
    const MidiSequence *sequence() const { return seq_.get(); }
    int channelCount() const { return channels_; }
    // Bytes of the stream at a tick of the song.
    quint32 bytesOfTick(quint32 tick) const;
    // The song and what turns its ticks into the stream's bytes, which never
    // change: lists of its events and marks are read from it without the
    // layer's lock.
    struct SongView {
        std::shared_ptr<const MidiSequence> seq; // null for a file-less stream
        int rate = 0;
        int blockAlign = 0;
        quint32 bytesOfTick(quint32 tick) const;
    };
    SongView songView() const { return {seq_, rate_, blockAlign()}; }
    int blockAlign() const { return (flags_ & StreamFloat) ? 8 : 4; }

    void setFilter(MidiFilterProc proc, void *user, bool seeking);
    void setFonts(const std::vector<MidiFont> &fonts);
    const std::vector<MidiFont> &fonts() const { return fonts_; }
    // The song's loudness analysis; null for file-less and silent streams.
    std::shared_ptr<LoudnessResult> loudness() const;
    const SongGain &gain() const { return gain_; }

    AudioHandle tap(int chan) const { return taps_[static_cast<size_t>(chan)]; }
    // The channel stream of MIDI channel `chan`: its handle for the API and
    // the channel itself for the render, which never looks it up by handle.
    void setTap(int chan, AudioHandle h, Channel *c)
    {
        taps_[static_cast<size_t>(chan)] = h;
        tapChannels_[static_cast<size_t>(chan)] = c;
    }
    void linkedChannelFreed(const Channel &gone) override;
    // True while some channel needs its own stereo pair: a mix level other
    // than 100 % or an effect on its channel stream. Otherwise the song
    // renders straight into one pair (render thread, under the layer's lock).
    bool mixesChannelPairs() const;
    // Told by the channel before every read.
    void setLooping(bool looping) override { looping_ = looping; }

private:
    struct ChannelState {
        std::array<int, 71> value{};       // by event type
        int transpose = 0;                 // semitones
        int mixLevel = 100;                // percent
        std::array<qint16, 128> noteMap{}; // sounding key of each played key; -1 none, -2 dropped
    };

    MidiSource(std::shared_ptr<const MidiSequence> seq, int channels, quint32 flags, int rate,
               const QString &name);
    // `pooled`: taken from the SynthPool (which then prepares the next of
    // its kind), else built on the spot.
    bool makeSynth(const std::vector<MidiFont> &fonts, bool effects, bool pooled);

    void resetChannel(ChannelState &c, int chan);
    void resetAll();
    void applyEvent(quint32 chan, quint32 type, quint32 param, bool fromFile);
    void playNote(ChannelState &c, int ch, quint32 param);
    void applyChannelValue(ChannelState &c, int ch, quint32 type, quint32 param, fluid_synth_t *s);
    void resetControllers(ChannelState &c, int ch, fluid_synth_t *s);
    void applyFx(quint32 type);
    void sendSends(int chan);
    void pushState();
    // Publishes the event values when an event or a seek changed them.
    void publishValues();

    void dispatchDue(SyncSink &syncs);
    void playEvent(const SeqEvent &e, SyncSink &syncs);
    int framesToStop(SyncSink &syncs, int limit) const;
    void render(float *out, int frames);
    void renderOnePair(float *out, int frames);
    // Counts the frames just rendered into `out` towards the synthesiser's
    // rest: none while a voice sounds or a sample can be heard.
    void countQuietFrames(const float *out, int frames);
    void advance(int frames);
    bool atEnd() const;

    double frameOfTick(double tick) const;
    double tickOfFrame(double frame) const;
    double ticksPerFrame() const;
    quint32 fileTempoAt(double tick) const;
    void chaseTo(double tick);

    std::shared_ptr<const MidiSequence> seq_;
    int channels_;
    quint32 flags_;
    int rate_;
    QString fileName_;
    AudioHandle handle_ = 0;
    std::vector<MidiFont> fonts_;
    std::vector<int> sfontIds_;
    fluid_settings_t *settings_ = nullptr;
    fluid_synth_t *synth_ = nullptr;

    std::array<ChannelState, 16> chan_{};
    std::array<int, 42> fx_{}; // reverb and chorus parameters by event type
    std::array<AudioHandle, 16> taps_{};
    std::array<Channel *, 16> tapChannels_{}; // null once freed
    bool looping_ = false;
    quint32 tempo_ = 500000;
    bool tempoInjected_ = false;
    bool chasing_ = false;
    // The event values as the renderer last published them (publishValues()),
    // and whether they changed since.
    struct ShownChannel {
        std::array<std::atomic<int>, 71> value{};
        std::atomic<int> transpose{0};
        std::atomic<int> mixLevel{100};
    };
    std::array<ShownChannel, 16> shownChan_{};
    std::array<std::atomic<int>, 42> shownFx_{};
    std::atomic<quint32> shownTempo_{500000};
    bool valuesChanged_ = true;

    double songFrames_ = 0;
    double curTick_ = 0;
    qint64 lengthFrames_ = -1;
    size_t nextEvent_ = 0;
    size_t nextMark_ = 0;
    quint64 tickSyncFrom_ = 0;
    bool decaying_ = false;
    qint64 decayFrames_ = 0;
    bool ended_ = false;
    // Frames rendered in a row with no voice and below hearing, and how many
    // make the synthesiser at rest.
    qint64 quietFrames_ = 0;
    qint64 restFrames_;

    MidiFilterProc filter_ = nullptr;
    void *filterUser_ = nullptr;
    bool filterSeeking_ = false;

    // Rendered into one pair always, on a synthesiser with one output group
    // (the loudness analysis).
    bool onePair_ = false;
    std::vector<float> groups_; // 32 planar buffers
    std::vector<float> fxMix_;  // 2 planar buffers
    std::vector<float> tapBuf_; // one channel interleaved, for its effects

    SongGain gain_;
    bool gainOn_ = false;
    // Declared last: the worker, which writes into gain_, is joined first.
    std::unique_ptr<SongLoudness> analysis_;
};

// The sub-stream that stands for one MIDI channel: it renders nothing itself;
// its effect slot is run by the MIDI stream on that channel's pair.
class MidiChannelTap final : public StreamSource {
public:
    explicit MidiChannelTap(int rate) : rate_(rate) {}
    int sampleRate() const override { return rate_; }
    int channels() const override { return 2; }
    QString typeName() const override { return QStringLiteral("midi channel"); }
    int read(float *, int, SyncSink &) override { return 0; }
    bool slowRead() const override { return false; }
    qint64 lengthFrames() const override { return 0; }
    qint64 positionFrames() const override { return 0; }
    bool seekFrames(qint64 frame) override { return frame == 0; }

private:
    int rate_;
};

} // namespace audio::midi
