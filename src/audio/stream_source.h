#pragma once
// What a kind of stream plugs into the layer: a StreamSource renders float
// frames and answers its own attributes, position modes and sync kinds; the
// layer wraps it in a channel (handle, state, loop, volume and pan, slides,
// syncs, DSP slot, device). Decoders, tempo streams and MIDI streams are
// sources; registerStream() gives a new source its handle.
//
// Threads: every method runs with the layer's lock held, on the caller's
// thread or a render thread.

#include "audio/audio_api.h"

#include <QString>

#include <memory>

namespace audio {

class Channel;

// Raises syncs of a channel while its source renders. Mix-time syncs run at
// once (inside raise); the others are queued for the sync thread. Neither
// locks nor allocates.
class SyncSink {
public:
    virtual ~SyncSink() = default;
    // Fires every sync of `kind` (SyncKindMask part) whose param equals `param`.
    virtual void raise(quint32 kind, quint64 param, quint32 data) = 0;
    // The same, but the syncs set for every param (param 0) get `anyData`.
    virtual void raise(quint32 kind, quint64 param, quint32 data, quint32 anyData)
    {
        (void)anyData;
        raise(kind, param, data);
    }
    // True when a sync of `kind` is set (lets a source skip its bookkeeping).
    virtual bool wants(quint32 kind) const = 0;
    // The smallest param at or above `from` of the syncs of `kind`, or -1:
    // for position syncs (a MIDI tick) that a source must stop at.
    virtual qint64 nextParam(quint32 kind, quint64 from) const = 0;
};

class StreamSource {
public:
    virtual ~StreamSource() = default;

    virtual int sampleRate() const = 0;
    virtual int channels() const = 0;
    virtual quint32 originalBits() const { return 0; }
    virtual QString typeName() const = 0;
    virtual QString fileName() const { return {}; }

    // Renders up to `frames` interleaved frames; fewer means the end.
    virtual int read(float *out, int frames, SyncSink &syncs) = 0;
    // Total frames, -1 when unknown.
    virtual qint64 lengthFrames() const = 0;
    // The frame of the source's own time that read() delivers next.
    virtual qint64 positionFrames() const = 0;
    virtual bool seekFrames(qint64 frame) = 0;

    // Source-specific attributes (tempo, pitch, ticks per quarter). Any
    // thread may read them while another reads or sets the source (a
    // mix-time callback of another device, without a lock): a source keeps
    // what it reports here atomic or unchanging.
    virtual bool getAttribute(quint32 attrib, float &value) const
    {
        (void)attrib;
        (void)value;
        return false;
    }
    virtual bool setAttribute(quint32 attrib, float value)
    {
        (void)attrib;
        (void)value;
        return false;
    }
    // Whether setAttribute() takes `attrib`; `value` becomes the value it
    // would keep. Asked by API calls before they queue a change for the mix.
    virtual bool acceptsAttribute(quint32 attrib, float &value) const
    {
        (void)attrib;
        (void)value;
        return false;
    }
    // Position modes other than PosByte (MIDI ticks).
    virtual bool getPosition(quint32 mode, qint64 &pos) const
    {
        (void)mode;
        (void)pos;
        return false;
    }
    virtual bool setPosition(quint32 mode, qint64 pos)
    {
        (void)mode;
        (void)pos;
        return false;
    }
    virtual bool getLength(quint32 mode, qint64 &length) const
    {
        (void)mode;
        (void)length;
        return false;
    }
    // Sync kinds other than SyncEnd and SyncSlide that this source raises.
    virtual bool supportsSync(quint32 kind) const
    {
        (void)kind;
        return false;
    }
    // Whether the channel loops (told before every read): a source that reads
    // ahead can go on from the start at the end.
    virtual void setLooping(bool looping) { (void)looping; }
    // False when read() returns at once (nothing to wait for or compute): a
    // decoding channel of it is then read with the layer lock held.
    virtual bool slowRead() const { return true; }
    // Called when the channel is freed, before the source is destroyed.
    virtual void detach() {}
    // A channel this source was given when it was made or wired (the
    // decoding stream a tempo stream reads, a MIDI stream's channel stream)
    // is freed: the source stops using it. The freed channel lives on until
    // the layer destroys it, which is never during a block.
    virtual void linkedChannelFreed(const Channel &gone) { (void)gone; }
};

// Wraps `source` in a new channel with `flags` (StreamDecode, StreamFloat,
// StreamLoop, StreamAutoFree) on the current device; 0 on failure.
AudioHandle registerStream(std::unique_ptr<StreamSource> source, quint32 flags);

// Runs `fn` on the source of `handle` under the layer's lock; false (and
// ErrHandle) when the handle is not a stream. For kind-specific operations
// (MIDI events, marks, filters) built beside the layer.
bool withSource(AudioHandle handle, const std::function<void(StreamSource &)> &fn);

// Sets the calling thread's error code (for operations built beside the layer).
void setError(int code);

} // namespace audio
