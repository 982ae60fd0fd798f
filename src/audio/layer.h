#pragma once
// Inside the audio layer: the channel that wraps every stream source, the
// output devices that mix channels, the sync thread, and the one table that
// owns them all.
//
// Threads: one recursive lock (Layer::lock) guards every table and every
// channel; API calls take it, and so does a device's render thread while it
// mixes one block (it never waits on the sound system with it held), though
// less and less of what the block touches relies on that (below). The lock
// lends its holder the priority of a render thread that waits for it
// (layer_mutex.h), so a holder preempted by ordinary work cannot make a
// block late. Mix-time sync callbacks run inside that block; the calls they
// may make take no lock there (below). The sync thread takes the lock only
// to check that a sync still exists.
//
// What may run at mix time (inside Device::render, isRendering() true): a
// block allocates nothing once its buffers have grown to the block size, and
// never logs. Mix-time callbacks may call only these, which take no lock on
// a render thread and neither allocate nor log:
//   channelGetPosition, channelSetPosition (MIDI: the state chase), the
//   byte/second conversions, channelGetAttribute, channelSetAttribute,
//   channelIsActive, channelSetSyncParam, deferToSyncThread, isRendering,
//   errorCode, and of the MIDI streams midiStreamEvent and midiStreamGetEvent.
// They find the channel they name in the published table (below). Of a
// channel the calling thread mixes (its device's, or one pulled on this
// thread: mixedOnThisThread()) they read and change the mix's own side at
// once: it is the channel's writer. Of another they read what its mix
// published and what API calls asked of it (Channel::asked, posted,
// wantedPlace, placeSeq: written under the lock, each read as one moment),
// and hand a change to the sync thread, which makes it as an API call does:
// such a set returns before it takes effect and reports only what could be
// checked at once.
// Everything else (creating or removing syncs, streams or effects, reading
// marks or event lists, anything with a QString) belongs to other threads:
// a callback hands it over with deferToSyncThread. On a render thread such
// a call takes no lock and fails at once with ErrNotAvailable
// (refusedOnRenderThread()). The capture buffer of
// setCapture (tests only) is the one thing that grows during a block.
//
// What a render thread touches and how it reaches it:
//   through its device's command queue (Device::commands, lock-free and
//   preallocated, applied at the start of each period and each block): which
//   channels the device mixes, and what API calls change of how a channel
//   plays: play, pause and stop, volume, pan and the source's attributes
//   (tempo, key), slides, and the loop and auto-free flags (Layer::post()).
//   The device's channel list (mixHead, Channel::mixNext) runs through the
//   channels, so joining it allocates nothing, and only the thread applying
//   the commands changes or walks it: a channel joins with Attach and leaves
//   with Detach (Layer::attach(), detach()); a move has the old device drop
//   it before the new one takes it. A freed channel leaves the table at once
//   (retire()) and is destroyed once its device applied its Detach
//   (Channel::dropped()): the outermost release of the lock by the freeing
//   thread waits for that, bounded (awaitRetired()); a parked render thread
//   wakes for it (applyWanted); the commands of a device no render thread
//   consumes (the manual clock, a stopped output) are applied by that
//   thread; a render thread that drops one late sends it to the sync thread
//   to destroy (retiredDropped()). The mix's side of these (mixState, volume, pan,
//   slides, mixFlags, the level) is written only by whoever mixes the
//   channel; API calls read what it publishes after each chunk and each
//   command (atomics: shownState, shownVolume, shownPan, shownLevel,
//   shownSlides) or, while commands wait, what those asked (Channel::
//   currentState() and friends). Where the channel is is published the
//   same way, after each chunk and each command, under sequence counts
//   (seq_snapshot.h) so a reader never mixes two publishes and the writer
//   never waits: the position, MIDI tick and end (shownPlace()), the heard
//   marks (heardAt()) and the recent samples (recentSamples()); API calls
//   read those without needing the render thread outside its block, and the
//   frame heard from the device's atomics (mixedFrames, and writeSeq and
//   its pair below). Only whoever mixes a channel writes those: a call that
//   moves its source (a seek, a MIDI position, the end of workOffMix())
//   posts a Moved command before the channel rejoins the mix
//   (Layer::moved()), and the mix takes it before it mixes the channel
//   again (it empties the resampler, clears the heard marks and the end,
//   and publishes the place); until then API calls read the place the move
//   asked for (Channel::placePending(), wantedPlace, placeHeard()). A move
//   to another device has the new device clear the marks when it takes the
//   channel (Attach), and the place read meanwhile is the one before it. A
//   decoding channel's place is published by whoever pulls it, after each
//   pull, and read from the source only by that reader (a mix-time
//   callback reads the sound it works on). A mix-time callback's change to a channel
//   of the device it mixes applies at once, after what waits. A decoding
//   channel, which no device mixes, takes its changes from the thread that
//   pulls it (below).
//   Through the published table (Layer::published(): by handle, a list
//   published whole under the lock when a channel is made or freed, never
//   changed after): the channels a mix-time callback names. A freed channel
//   leaves it at once; the channel, and a list that was replaced, are
//   destroyed only once every device's thread has begun a block since
//   (Device::blockEpoch holds the epoch its block began at, Layer::
//   passed()), so what a block found stays until the block ends.
//   Through lists published by pointer (Channel::syncList_, fxList_), read
//   by whoever pulls the channel (a render thread, the stream that reads
//   it, the reader of a decoding channel) without a lock: a channel's syncs
//   and effects. API calls make the records, publish each change as a new
//   list that is never changed after, and free what left the lists once no
//   pull is under way (the pull counts itself, Channel::readers_;
//   reclaim()), on their own thread. A removed sync or effect is marked dead
//   and taken out of the lists under the lock, and the remove waits for a
//   call under way to return at the outermost release of the lock, with it
//   released (awaitRemovedCalls(); each call counts itself before it checks
//   the mark; a render thread never waits): once the remove returns it is
//   not called again, and a removed effect is destroyed there. A one-time sync is spent by the exchange of
//   that mark, so it fires once whichever thread raises it; a sync's param is atomic, and a mix-time callback
//   that sets it finds the record through the lists of the channels its thread pulls and its device mixes,
//   then of every published channel, without the layer's index (setSyncParamAtMix()). Parameters given to an
//   effect are a record of their own, taken whole by the thread that runs the effect before its next
//   process() (FxRecord::params).
//   Of every channel it mixes, the resampler and the source, and through
//   them the channels a source was given when it was made (a tempo
//   stream's decoding stream, a MIDI stream's channel streams: held by
//   pointer, never looked up by handle): its own while the channel is in
//   its mix. An API call that works on a source takes the channel, and
//   those linked with it, out of the mix first (Channel::worker; the render
//   threads skip them) and waits, with the layer lock released, for the
//   hand-over (Layer::handOver()): every command posted for them applied
//   by their device's thread, and the block that thread was in when they
//   were marked ended (Device::blockSeq, odd inside a block); a device no
//   render thread consumes has its commands applied by that caller. So do
//   a seek and the other long work (workOffMix()), and a move to another
//   device (attach()): the old device's thread applies its Detach before
//   the new device is sent the Attach, so a channel is in one list at a
//   time. A freed channel that a source holds is let go of by whoever
//   pulls that source, through its commands (ChannelCommand::Kind::Unlink,
//   Channel::letGo()), and is destroyed only after (unlinksWaiting). The
//   commands of a decoding channel that a tempo stream reads go to that
//   stream's device (Layer::commandsGoTo()), so only the thread that
//   pulls it writes its mix's side; one no stream reads takes them at once
//   on the caller's thread, its only reader. An API
//   call works out the place a move asks for from the source (out of the
//   mix then) and the resampler's fill its mix published (Channel::
//   shownLag).
//   No read of another thread relies on the layer lock: a source's own
//   attributes (channelGetAttribute) are atomic or never change
//   (StreamSource::getAttribute()); a MIDI stream's event values
//   (midiStreamGetEvent, at mix time or not) are read from what whoever
//   renders it published after each read, event and seek (MidiSource::
//   shownEventValue()), the live ones only by the thread that renders it
//   now; a decoding channel's place and end (channelGetPosition,
//   channelIsActive) are read from what its reader published after each
//   pull and move, by any thread but the one that pulls it now, a command
//   applied on the caller's thread publishes no place (only a move, made
//   while its readers are held back, does), and channelGetData holds the
//   tempo stream that reads it out of the mix (workOffMix()), so one
//   thread at a time pulls it; the device's volume is atomic
//   (Device::gain); a tempo stream's pointer to the stream it reads, read
//   by API calls (its file name, length, original resolution) and cleared
//   by the Unlink on the thread that pulls it, is atomic, and the stream
//   it named is destroyed only after the clear was seen under the lock; a
//   MIDI stream's filter (midiStreamSetFilter, set before the song plays)
//   is changed with the stream handed over (workOffMix()); the capture (tests only) is a ring the mix fills
//   and takeCaptured() empties (Device::Capture). Still under the layer lock, once per block (the clock's
//   loop, the sound-system output's loop): the events API calls send to a MIDI stream (midiStreamEvent),
//   played in place under the lock, and a MIDI stream's new channel stream (midiStreamGetChannel's setTap:
//   handing the stream over would silence a playing song for a block; both need a command the renderer
//   applies). Only the consumer of a device's commands applies them: its render thread while it runs, else a
//   thread holding the layer lock. A full queue is not applied by the poster: the commands that do not fit
//   wait in order behind it (Device::waiting) and the thread that posted them waits for the render thread to
//   make room, with the lock released (Layer::awaitRoom()); a render thread that finds some left asks the
//   sync thread to move them. No render thread posts to another device:
//   the calls that post take the layer lock, which a render thread is
//   refused (refusedOnRenderThread()).
//   Without a lock: the syncs it holds until they are heard (its own ring;
//   stopDevice() touches it only after joining the thread), the heard frame
//   (atomics: writeSeq, writtenFrames, writtenAtNs, queuedFrames and the
//   floor heardFloor), what it changes when its output is lost and others
//   read (atomics: onOutput, which heardClock() reads, backend, fellBack), the sync thread's queue and the
//   underrun counters (lock-free), and the file streams' rings (stream_reader.h).
//   What freeing takes of it: a channel's freed mark (Channel::
//   freePending, atomic) and its auto-free mark, which the mix sets
//   once when the channel drains and hands the freeing to the sync
//   thread (queueAutoFree(): an exchange, then the held syncs or the
//   sync thread's queue). It never frees, and never touches the
//   layer's list of channels whose free waits for a pull (deferred,
//   freeDeferred()): only a pull outside any block (a decoding
//   channel's reader) is waited for that way; what is freed during a
//   block outlives the block anyway (passed()).
// API calls keep what may take long out of the lock, so the block's wait is
// short: files are opened, probed and parsed before it is taken; a
// sound-system output is opened without it (openOutput()); MIDI event and
// mark lists are built from the song, which never changes, after it is
// released; a freed channel is destroyed after it is released and its device
// dropped it (retire()), and never on a render thread.
// What would hold the lock long is done with it released (workOffMix()): a
// seek of a file stream (it waits for the stream's reader), reading a
// decoding stream with channelGetData, a MIDI position set (it replays the
// song's state up to there), setting a MIDI stream's fonts (they load
// into its synthesiser) and making a tempo stream (its time stretcher is set
// up while the stream it reads is held back). Meanwhile the channel and those linked with it are
// out of the mix (the render threads skip them: silence for them only, the
// rest of the device plays on), and other threads' calls on them wait until
// the work is done (Layer::settled()); a mix-time callback, which cannot
// wait, gets ErrNotAvailable for them.
//
// File streams do not read or decode inside the pull: each has a reader
// thread that decodes ahead into a lock-free ring (stream_reader.h), and the
// pull only copies from it; a ring that runs dry plays silence for that
// stream and counts it (dryBlockCount()). Tempo and key run on the render
// thread after the ring, so a change is heard at once.

#include "audio/audio_api.h"
#include "audio/layer_mutex.h"
#include "audio/seq_snapshot.h"
#include "audio/sound_output.h"
#include "audio/stream_source.h"
#include "common/bounded_queue.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace audio {

class Layer;

// Depth of the synthesiser's render calls on this thread (renderPhase()).
extern thread_local int tSynthDepth;

// A sync or an effect and the lists of them (below): made and changed by
// API calls (layer lock), read without a lock by whoever pulls the channel
// (its device's render thread, the stream that reads it, or the reader of a
// decoding channel), and freed by an API call once no pull can still see
// them (Channel::reclaim()), never on a render thread.
struct ChannelRecord {
    virtual ~ChannelRecord() = default;
};

struct SyncRecord final : ChannelRecord {
    AudioHandle handle = 0;
    quint32 kind = 0;
    bool mixtime = false;
    bool onetime = false;
    SyncProc proc = nullptr;
    void *user = nullptr;
    std::atomic<quint64> param{0};
    // Removed, or a one-time sync that fired: it fires no more. A mix-time
    // callback counts itself in `calls` before it checks this, and a
    // remove sets it before it waits for `calls` to be 0, so once the
    // remove returns the callback is neither running nor called again.
    std::atomic<bool> dead{false};
    std::atomic<int> calls{0};
};

// Parameters given to an effect: taken by the thread that runs it, before
// its next process().
struct EffectParams final : ChannelRecord {
    std::any value;
};

struct FxRecord final : ChannelRecord {
    AudioHandle handle = 0;
    int priority = 0;
    // Destroyed by the remove (an API call) once no call is under way: a
    // pull checks `dead` after counting itself in `calls`, as for syncs.
    std::unique_ptr<AudioEffect> effect;
    std::atomic<bool> dead{false};
    std::atomic<int> calls{0};
    // The parameters set last and not yet taken by the pull, and the
    // record that keeps them (API side).
    std::atomic<const EffectParams *> params{nullptr};
    std::unique_ptr<EffectParams> paramsKept;
};

// What a pull walks: published whole by an API call, never changed after.
template <typename Record> struct RecordList final : ChannelRecord {
    std::vector<Record *> items;
};

struct Slide {
    bool active = false;
    quint32 attrib = 0;
    float from = 0;
    float to = 0;
    double elapsedMs = 0;
    double totalMs = 0;
};

class Channel;
class Device;

// A change an API call makes to how a channel on an output plays: queued for
// the device's render thread (Device::commands) and applied at the start of
// its next block, in the order posted (Layer::post()).
struct ChannelCommand {
    // Attach and Detach add the channel to the device's mix and take it out.
    // Moved: the source was moved (attrib: Channel::Move* flags), the mix's
    // side follows and publishes the new place (Layer::moved()). Unlink:
    // `linked`, a channel the source was given when it was made (a tempo
    // stream's decoding stream, a MIDI stream's channel stream), was freed:
    // the source lets go of it (StreamSource::linkedChannelFreed()) on the
    // thread that pulls it.
    enum class Kind : quint8 { Play, Pause, Stop, Set, Slide, Flags, Attach, Detach, Moved, Unlink };
    Channel *channel = nullptr;
    quint64 seq = 0; // the channel's count of posted commands
    Kind kind = Kind::Play;
    quint32 attrib = 0; // Set, Slide; the new flags for Flags
    float value = 0;    // Set, Slide
    quint32 ms = 0;     // Slide
    Channel *linked = nullptr; // Unlink
};

// One stream: its source plus everything the layer adds around it.
class Channel final : public SyncSink {
public:
    Channel(AudioHandle handle, std::unique_ptr<StreamSource> source, quint32 flags);
    ~Channel() override;

    int rate() const { return rate_; }
    int chans() const { return chans_; }
    int blockAlign() const { return align_; }
    // Fixed when the channel is made: any thread reads it without a lock.
    bool isDecode() const { return decode_; }

    // Renders up to `frames` frames of the stream's rate: end, loop wraps,
    // end syncs and the DSP slot. Fewer frames means the stream ended.
    int pull(float *out, int frames);
    // Mixes `frames` frames at `deviceRate` into stereo `out`.
    void mixInto(float *out, int frames, int deviceRate, bool monoDevice);
    // True when nothing more will sound (ended and nothing left buffered).
    bool drained() const;

    qint64 positionFrames() const;
    // Where the channel is, as its writer (the render thread that mixes it,
    // or an API call while no render thread does) last published it: read
    // by any thread without a lock, never half of one publish and half of
    // the next.
    struct Place {
        qint64 pos = 0;   // positionFrames()
        qint64 tick = -1; // the MIDI tick, -1 for other streams
        bool ended = false;
    };
    Place shownPlace() const { return shownPlace_.load(); }
    void publishPlace();
    // Frames the source is ahead of the sound mixed so far (held by the
    // resampler), as the channel's writer last published it: with it an
    // API call works out where a quiet channel is (Layer::moved()) without
    // reading the mix's side.
    std::atomic<qint64> shownLag{0};
    bool seekFrames(qint64 frame);
    // The source moved: the channel plays on from there (its writer).
    void afterSeek();
    // What a move of the source asks of the mix's side (ChannelCommand::
    // Kind::Moved): MoveRestart empties the resampler and clears the end
    // (a seek), MoveUnheard clears the heard marks and the end (a seek, a
    // MIDI position). With neither the place is only published again.
    static constexpr quint32 MoveRestart = 1;
    static constexpr quint32 MoveUnheard = 2;
    // The API's side: where the channel is once the moves posted so far are
    // applied. While one waits (placePending()), that is where it asked to
    // be (wantedPlace, kept by Layer::moved() and Layer::attach()); the heard
    // marks and what the mix published are of the place before it.
    bool placePending() const
    {
        return applied.load(std::memory_order_acquire) < placeSeq.load(std::memory_order_acquire);
    }
    Place currentPlace() const { return placePending() ? wantedPlace.load() : shownPlace(); }
    // The place an API call reports: currentPlace(), but once the mix has
    // followed every move, the position and tick heard at device frame
    // `heard` where the heard marks tell (a negative `heard`: the frame
    // mixed is the frame heard).
    Place placeHeard(double heard) const;
    // Written by API calls (layer lock), read by any thread: the place is
    // stored before the count that makes it pending.
    SeqSnapshot<Place> wantedPlace;
    quint32 wantedMove = 0;           // the Move* flags of the moves that wait
    std::atomic<quint64> placeSeq{0}; // the command of the last of them

    // The mix's side (the render thread, or any thread for a decoding
    // channel, which no device mixes).
    bool setAttribute(quint32 attrib, float value);
    bool getAttribute(quint32 attrib, float &value) const;
    bool slideAttribute(quint32 attrib, float value, quint32 ms);
    bool isSliding(quint32 attrib) const;
    void advanceSlides(double ms);
    // Applies a posted command and publishes the result.
    void apply(const ChannelCommand &cmd);
    // The source lets go of `gone`, a freed channel it was given when it
    // was made (the Unlink command; whoever pulls this channel).
    void letGo(Channel &gone);
    // Publishes what API calls read of the mix's state (shown* below) and,
    // with `place`, where the channel is (publishPlace(): only its writer,
    // which may read the source).
    void publish(bool place = true);

    // A decoding channel: the device its commands were posted to last (the
    // one whose thread pulls it through a tempo stream), -1 when they were
    // applied at once (API side, layer lock; Layer::commandsGoTo()).
    int commandDevice = -1;
    // The API's side: what a channel does once the commands posted so far
    // are applied. While none waits, that is what the mix published; while
    // some wait, it is what they asked (wanted* below, kept by
    // Layer::post()).
    // Any thread, without a lock (a mix-time callback of another device).
    bool commandsPending() const
    {
        return posted.load(std::memory_order_acquire) != applied.load(std::memory_order_acquire);
    }
    int currentState() const;
    bool currentAttribute(quint32 attrib, float &value) const;
    bool currentlySliding(quint32 attrib) const;
    quint32 currentLevel() const { return shownLevel.load(std::memory_order_relaxed); }

    // Syncs and effects, the API's side (layer lock): each change publishes
    // a new list that the pull reads without a lock (syncList_, fxList_).
    AudioHandle addSync(AudioHandle h, quint32 type, quint64 param, SyncProc proc, void *user);
    // False when `sync` is not live. Once it returns, the sync's callback
    // is neither running (unless this thread runs it) nor called again.
    bool removeSync(AudioHandle sync);
    bool setSyncParam(AudioHandle sync, quint64 param);
    // Sets the param of `sync` when it is a live sync of this channel, found
    // through the list the pull reads: any thread, without a lock.
    bool setListedSyncParam(AudioHandle sync, quint64 param) const;
    // The channel pulled further out on this thread (pull()).
    Channel *pulledOuter() const { return pulledOuter_; }
    // Takes out the one-time syncs that fired; returns the handles of the
    // mix-time ones, which the layer's index may forget.
    void compactSyncs(std::vector<AudioHandle> &forget);
    const std::vector<std::shared_ptr<SyncRecord>> &syncRecords() const { return syncs_; }
    // Higher priorities run first.
    void addEffect(AudioHandle h, std::unique_ptr<AudioEffect> effect, int priority);
    // False when `fx` is not here. Once it returns the effect is destroyed
    // and was not called since (unless by this thread).
    bool removeEffect(AudioHandle fx);
    // Hands `params` to the effect, which takes them before its next
    // process(): 1 done, 0 not the effect's parameters, -1 no such effect.
    int setEffectParameters(AudioHandle fx, const std::any &params);
    const std::vector<std::shared_ptr<FxRecord>> &effectRecords() const { return fx_; }

    // The pull's side, any thread, without a lock.
    void raise(quint32 kind, quint64 param, quint32 data) override;
    void raise(quint32 kind, quint64 param, quint32 data, quint32 anyData) override;
    bool wants(quint32 kind) const override;
    qint64 nextParam(quint32 kind, quint64 from) const override;
    void runEffects(float *samples, int frames);
    bool hasEffects() const { return fxList_.load(std::memory_order_acquire) != nullptr; }

    // Copies the most recent rendered samples (newest last). Any thread,
    // without a lock: the samples are those of one moment of the mix.
    int recentSamples(float *out, int frames) const;

    // Positions as heard on a sound-system output. While it mixes, the
    // device records which position of the channel went into which of its
    // frames; a query maps the frame leaving the output now back to the
    // channel's position (interpolated, held across pauses). A seek or a
    // move to another device clears the record: the position then reads the
    // new place at once and holds it until that sound is heard.
    struct HeardMark {
        qint64 frame = 0; // device frame
        qint64 pos = 0;   // positionFrames() there
        qint64 tick = -1; // MIDI tick there, -1 for other streams
    };
    // Render thread: the channel's position at device frame `frame`.
    void markHeard(qint64 frame, bool chunkStart);
    // The channel's writer: whoever mixes it (a move or an Attach it
    // applies, a lost output).
    void clearHeard();
    // False when nothing is recorded (the position is the fed one). Any
    // thread, without a lock: the record is read as one moment of it.
    bool heardAt(double frame, qint64 &pos, qint64 &tick) const;
    // Device frames from the start of the current chunk to the sound that the
    // source is producing now (a sync raised inside the pull sits there).
    double framesAheadInChunk() const;
    // The device frame where the channel drained at the feed, -1 when it did
    // not (or when it ended on the clock): it sounds until that is heard.
    std::atomic<qint64> drainFrame{-1};

    const AudioHandle handle;
    std::unique_ptr<StreamSource> source;
    quint32 flags;
    int device = -1; // -1 for decoding channels
    // The mix's state: written by whoever mixes the channel (its device's
    // render thread, through commands), published below.
    int mixState = StateStopped;
    quint32 mixFlags = 0;
    bool ended = false;
    // A pull of the channel is under way (whoever pulls it writes this; a
    // thread that frees it while in its own pull leaves it to
    // Layer::freeDeferred()).
    std::atomic<bool> rendering{false};
    // Freed (layer lock): read by its device's render thread without it.
    std::atomic<bool> freePending{false};
    // The thread working on the source with the layer lock released
    // (Layer::workOffMix), or none: render threads skip the channel meanwhile
    // and other threads wait for it (Layer::settled).
    // Atomic: render threads and mix-time callbacks read it without the lock.
    std::atomic<std::thread::id> worker{};
    bool offMix() const { return worker.load() != std::thread::id{}; }
    // Ended with StreamAutoFree: the sync thread frees it once the syncs
    // raised before (the end sync above all) have been delivered. Set by
    // whoever saw it end (its render thread without the lock), cleared
    // under the lock by a play and by the sync thread.
    std::atomic<bool> autoFreeQueued{false};
    AudioHandle ownerTempo = 0; // the tempo stream that reads this one
    bool loopsWithOwner = false; // read by a looping tempo stream
    AudioHandle owner = 0;      // a stream this one belongs to: freed with it
    float volume = 1.0f;
    float pan = 0.0f;
    quint32 level = 0;
    std::array<Slide, 4> slides{};
    // Published by the mix after each chunk and each command.
    std::atomic<int> shownState{StateStopped};
    std::atomic<float> shownVolume{1.0f};
    std::atomic<float> shownPan{0.0f};
    std::atomic<quint32> shownLevel{0};
    std::array<std::atomic<quint32>, 4> shownSlides{}; // the attribute of each active slide, 0 when idle
    // Commands: posted counts those queued (API side), applied the last one
    // the mix applied.
    // `posted` is written under the layer lock and read by any thread.
    std::atomic<quint64> posted{0};
    std::atomic<quint64> applied{0};
    // What the waiting commands asked (API side, valid while some wait).
    struct WantedAttribute {
        quint32 attrib = 0;
        float value = 0;
    };
    int wantedState = StateStopped;
    std::array<WantedAttribute, 4> wantedAttribs{}; // attrib 0: free
    std::array<quint32, 4> wantedSlides{};          // attrib 0: free
    // The wanted state and attributes as one record for readers without
    // the lock: published by Layer::post() before the count of posted
    // commands that makes them current.
    struct Asked {
        int state = StateStopped;
        std::array<WantedAttribute, 4> attribs{};
    };
    SeqSnapshot<Asked> asked;
    // Starts the wanted state from what the mix published (no command waits).
    void wantFromShown();
    void want(const ChannelCommand &cmd);

    // The mix's membership: the device whose list holds the channel and its
    // neighbours there, written only by the consumer of that device's
    // commands (Device::applyCommand()). `mixDevice` is atomic: a mix-time
    // callback compares it with its own device to tell whether its thread
    // is the channel's writer.
    std::atomic<Device *> mixDevice{nullptr};
    Channel *mixPrev = nullptr;
    Channel *mixNext = nullptr;
    // A freed channel: the command that takes it out of its device's mix and
    // that device (API side). It is destroyed once that command is applied.
    quint64 dropSeq = 0;
    int dropDevice = -1;
    // The thread that freed it and waits to destroy it (awaitRetired()):
    // no other thread destroys it meanwhile (layer lock).
    std::thread::id awaitedBy{};
    // Unlink commands posted to the streams that held it and not applied
    // yet: it outlives them (their appliers decrement this last).
    std::atomic<int> unlinksWaiting{0};
    bool dropped() const
    {
        return (dropSeq == 0 || applied.load(std::memory_order_acquire) >= dropSeq) &&
               unlinksWaiting.load(std::memory_order_acquire) == 0;
    }
    // When it left the published table (Layer::published()): destroyed only
    // once every render thread has begun a block since (Layer::passed()).
    quint64 unpublishedAt = 0;

private:
    void resetResampler();
    // Source frames held by the resampler and not yet mixed.
    qint64 resamplerLag() const;
    void keepRecent(const float *samples, int frames);
    void fire(SyncRecord &r, quint32 data);
    // Publishes the live records as the pull's new list; the old one is
    // freed once no pull can see it (reclaim()).
    template <typename Record>
    void publishList(const std::vector<std::shared_ptr<Record>> &live,
                     std::atomic<const RecordList<Record> *> &shown,
                     std::unique_ptr<RecordList<Record>> &kept);
    // Frees what was taken out of the lists when no pull is under way: a
    // pull that starts later reads the lists published since.
    void reclaim();

    // The live syncs and effects (API side, layer lock), in the order the
    // pull walks them, and what the pull reads of them.
    // Shared: a remove's wait for a call under way (awaitRemovedCalls())
    // keeps the record until it is over.
    std::vector<std::shared_ptr<SyncRecord>> syncs_;
    std::vector<std::shared_ptr<FxRecord>> fx_;
    std::atomic<const RecordList<SyncRecord> *> syncList_{nullptr}; // null: none
    std::atomic<const RecordList<FxRecord> *> fxList_{nullptr};
    std::unique_ptr<RecordList<SyncRecord>> syncListKept_;
    std::unique_ptr<RecordList<FxRecord>> fxListKept_;
    // Pulls under way that read the lists (raise, wants, nextParam,
    // runEffects), and what waits for none to be freed.
    mutable std::atomic<int> readers_{0};
    std::vector<std::shared_ptr<ChannelRecord>> retired_;

    const bool decode_;
    int rate_;
    int chans_;
    int align_; // bytes per frame: the sample format never changes
    Channel *pulledOuter_ = nullptr;
    // Resampling to the device rate.
    std::vector<float> rsBuf_;
    int rsAvail_ = 0;
    double rsPos_ = 0;
    int rsCapacity_ = 0;
    std::vector<float> frameBuf_;
    SeqSnapshot<Place> shownPlace_;
    // The recent samples: written by the mix, read by API calls (recentSeq_).
    std::unique_ptr<std::atomic<float>[]> recent_;
    std::atomic<int> recentFrames_{0};
    std::atomic<int> recentHead_{0};
    SeqCount recentSeq_;
    // The heard marks: a ring, oldest at heardHead_, written by the mix and
    // read by API calls (heardSeq_).
    struct HeardSlot {
        std::atomic<qint64> frame{0};
        std::atomic<qint64> pos{0};
        std::atomic<qint64> tick{-1};
    };
    std::unique_ptr<HeardSlot[]> heard_;
    size_t heardSize_ = 0;
    std::atomic<size_t> heardHead_{0};
    std::atomic<size_t> heardCount_{0};
    SeqCount heardSeq_;
    // Where the sound produced now will be mixed (framesAheadInChunk()).
    double mixRatio_ = 1.0;
    double aheadBase_ = 0;
    int pullDone_ = 0;
};

// Delivers the syncs that are not mix-time on one thread.
class SyncDispatcher {
public:
    struct Event {
        AudioHandle sync = 0;
        AudioHandle channel = 0;
        quint32 data = 0;
        SyncProc proc = nullptr;
        void *user = nullptr;
        bool forget = false;   // a one-time sync: drop it from the index once delivered
        bool autoFree = false; // no sync: free `channel` if it is still stopped and queued
        bool deferred = false; // no sync: a call handed over by a mix-time callback
    };

    SyncDispatcher();
    ~SyncDispatcher();
    // Lock-free and allocation-free; false (the event is dropped, counted and
    // logged later by the sync thread) when the queue is full.
    bool push(const Event &e);
    bool running() const { return running_.load(); }
    void ensureRunning();
    void stop();
    void flush();
    bool onSyncThread() const;

private:
    void run();
    bool pop(Event &e);

    BoundedQueue<Event, 4096> queue_;
    std::atomic<quint64> pushed_{0};
    std::atomic<quint64> dropped_{0};
    std::atomic<quint32> wake_{0};
    std::atomic<bool> running_{false};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    std::mutex doneMutex_;
    std::condition_variable doneCv_;
    quint64 delivered_ = 0;
};

// One opened output.
class Device {
public:
    enum class Backend { Clock, ManualClock, SoundSystem };

    Device();

    int number = 0;
    quint32 rate = 44100;
    bool mono = false;
    // Changed by the render thread when its output is lost (loseOutput()):
    // read without the layer lock.
    std::atomic<Backend> backend{Backend::Clock};
    int paIndex = -1; // PortAudio's output; -1: ALSA's default PCM
    std::atomic<bool> fellBack{false};
    std::atomic<float> gain{1.0f}; // set by API calls, read by the mix without a lock
    // The channels it mixes, in the order they joined: a list through the
    // channels themselves (Channel::mixPrev, mixNext), so joining never
    // allocates. Only the consumer of the commands below changes or walks it.
    Channel *mixHead = nullptr;
    Channel *mixTail = nullptr;
    // Changes to which channels it mixes and how they play, applied at the
    // start of each block (applyCommands()). Any thread posts; the consumer
    // is the thread that mixes the device while it runs (`consuming`), or
    // one holding the layer lock while it does not.
    static constexpr size_t kCommandRoom = 1024;
    BoundedQueue<ChannelCommand, kCommandRoom> commands;
    void applyCommands();
    void applyCommand(const ChannelCommand &cmd);
    // What the render thread does first in each period, before it decides
    // whether there is a block to mix: applies what waits, as at mix time.
    void applyCommandsAtMix();
    // Commands that found the queue full wait here for room, in the order
    // posted, and what is posted while some wait goes behind them (layer
    // lock; Layer::post()). The poster moves them into the queue at its
    // outermost release of the lock, waiting with it released until the
    // render thread has made room (Layer::awaitRoom()); a render thread that
    // finds some still waiting asks the sync thread to move them (moveAsked).
    // Room for a queue's worth is made when the device is, so a mix-time
    // callback posting here does not allocate.
    std::vector<ChannelCommand> waiting;
    std::atomic<bool> commandsWaiting{false}; // `waiting` is not empty
    std::atomic<bool> moveAsked{false};
    // The consumer's apply when it holds the layer lock (a device no render
    // thread consumes, or a mix the lock keeps still): the queue, then what
    // waits behind it.
    void applyWaiting();
    std::atomic<bool> consuming{false};
    // Another thread waits for this device to apply its commands (a freed
    // channel to drop or to unlink, a channel handed over to an API call,
    // Layer::handOver()): a parked render thread wakes for it
    // (Layer::wakeParkedDevices), and one that waits for room in its
    // output applies them meanwhile.
    std::atomic<bool> applyWanted{false};
    // A channel of its mix plays (the consumer, after applying what waits).
    bool mixesAny() const;
    // Takes every channel out of its list (the device is closing; its render
    // thread has ended).
    void unlinkAll();
    // The mix as rendered, kept for tests (setCapture(), takeCaptured()): a
    // ring made at the first setCapture and never grown, filled by the thread
    // that mixes the device and emptied by takeCaptured(), so a block neither
    // allocates nor waits for it; what does not fit is dropped.
    struct Capture {
        explicit Capture(size_t floats) : data(std::make_unique<float[]>(floats)), size(floats) {}
        std::unique_ptr<float[]> data;
        size_t size;
        std::atomic<size_t> written{0}; // floats ever kept, by the mixing thread
        std::atomic<size_t> taken{0};   // floats ever taken, by takeCaptured()
    };
    std::atomic<bool> capture{false};
    std::atomic<Capture *> captured{nullptr}; // made and owned by captureRing
    std::unique_ptr<Capture> captureRing;
    void keepCaptured(const float *out, int frames);

    // Mixes one block into `out` (interleaved stereo); layer lock held.
    void render(float *out, int frames);
    // While the device's thread is inside a block (or applies its commands
    // at mix time): the layer's epoch when it began (Layer::epoch), else
    // kIdle. What left the published table before that epoch is not
    // reached by the block (Layer::passed()).
    static constexpr quint64 kIdle = ~quint64{0};
    std::atomic<quint64> blockEpoch{kIdle};
    // Counts the device thread's blocks and command applies at mix time:
    // odd while one is under way, even between them. A thread that took a
    // channel out of the mix waits for the one under way then to end
    // (Layer::handOver()); the device's thread never waits for anyone.
    std::atomic<quint64> blockSeq{0};
    // The clock's render thread sleeps here while no channel plays, so an
    // idle program does not wake every period; the layer lock's last
    // release after a channel starts clears it (Layer::wakeParkedDevices).
    std::atomic<bool> parked{false};
    // A channel started on this clock while it slept between periods: the
    // clock mixes at once and counts its periods from then, so a song's
    // first block does not wait for the period a channel started before it
    // (a song's metronome) began.
    std::atomic<bool> playStarted{false};

    // Positions as heard. A sound-system output delays what it is given by
    // its output latency; on the clocks (device 0 and every fall-back) the
    // frame mixed is the frame heard.
    // Any thread, without a lock: the device plays on its sound-system
    // output (set once the output is started, cleared when it stops and by
    // the render thread when the output is lost).
    bool heardClock() const { return onOutput.load(std::memory_order_acquire); }
    std::atomic<bool> onOutput{false};
    // The device frame leaving the output now, from the atomics below (any
    // thread, without a lock).
    double heardFrame() const;
    // Frames mixed since the device opened: written by the thread that
    // mixes it, read by any.
    std::atomic<qint64> mixedFrames{0};
    // Written by the render thread after each write, read by heardFrame():
    // frames handed to the sound system and the steady-clock time of it, kept
    // consistent by a sequence count (odd while the pair changes).
    std::atomic<quint64> writeSeq{0};
    std::atomic<qint64> writtenFrames{0};
    std::atomic<qint64> writtenAtNs{0};
    std::atomic<qint64> queuedFrames{0}; // written but not yet played, at that time
    // After each write: `frames` more written, `queued` of all written still
    // waiting to be played (-1 when the sound system cannot tell).
    void noteWritten(qint64 frames, qint64 queued);
    double outputLatency = 0; // seconds, as the sound system reports it
    // heardFrame() never goes back: the queued count moves in the sound
    // system's steps, which would make positions jitter by a few ms. Read by
    // API calls under the layer lock and by the render thread without it.
    mutable std::atomic<double> heardFloor{0};
    long bufferFrames = 0; // the output's buffer, measured when it starts empty

    // Syncs that are not mix-time, raised while this device mixed, wait here
    // until their sound is heard, then go to the sync thread. Only the
    // device's render thread touches them (stopDevice() after joining it);
    // allocation-free.
    bool holdSync(const SyncDispatcher::Event &e, double frame);
    void releaseHeldSyncs(double heard);
    struct HeldSync {
        SyncDispatcher::Event event;
        double frame = 0;
    };
    std::array<HeldSync, 1024> held{};
    size_t heldHead = 0;
    size_t heldCount = 0;

    // The sound system failed while playing (the server stopped, the sink
    // went away): the render thread goes on, paced by the clock. What it
    // changes that others read is atomic (onOutput, backend, fellBack,
    // consuming); the rest is its own.
    void loseOutput();

    std::unique_ptr<SoundOutput> out;
    std::thread thread;
    std::atomic<bool> stop{false};
    std::mutex sleepMutex;
    std::condition_variable sleepCv;
    std::vector<float> block;

private:
    void link(Channel *c);
    void unlink(Channel *c);
    // The next channel of the block being mixed: a channel taken out of the
    // list meanwhile moves it on.
    Channel **mixCursor_ = nullptr;
    friend class Layer;
};

// A sound-system output opened and started, not yet given to a device.
struct OpenedOutput {
    std::unique_ptr<SoundOutput> out; // null when it did not open (or the device is a clock)
    double latency = 0;               // seconds, as the sound system reports it
    long bufferFrames = 0;            // room in the started, empty output
};

// Opens the output of a device that plays on the sound system; may block for
// a while, so it is called without the layer lock.
OpenedOutput openOutput(const Device &d, quint32 bufferMs);

class Layer {
public:
    static Layer &get();
    ~Layer();

    LayerMutex lock;                        // recursive; a holder inherits a waiting render thread's priority
    std::condition_variable_any offMixDone; // a workOffMix() ended
    std::mutex deviceMutex; // init/free/buffer changes; never taken by render threads

    Channel *channel(AudioHandle h) const;
    // Handle -> channel for mix-time callbacks, read without the lock: a
    // list published whole by API calls (layer lock) when a channel is made
    // or freed, never changed after. A freed channel leaves it at once; the
    // channel, and a list that was replaced, are destroyed only once every
    // device's thread has begun a block since (passed()), so the pointer
    // found stays good until the block of the thread that found it ends.
    // Null when `h` is no live stream. Any thread inside a block, or one
    // holding the layer lock.
    Channel *published(AudioHandle h) const;
    // At mix time, without the lock: the channel of `h` from the published
    // table (valid until this thread's block ends), or null with ErrHandle,
    // or with ErrNotAvailable while another thread works on its source
    // (workOffMix()), as settled() gives a thread that cannot wait.
    Channel *atMix(AudioHandle h) const;
    // At mix time: sets the param of `sync` when it belongs to a published
    // channel (through the list its pull reads).
    bool setPublishedSyncParam(AudioHandle sync, quint64 param) const;
    // Publishes the live channels as a new list (layer lock); returns the
    // epoch from which no block reaches what the old one held.
    quint64 publishTable();
    // Every device's thread is outside a block, or began its block at or
    // after `epoch` (layer lock, so the devices stay).
    bool passed(quint64 epoch) const;
    // Counts the publishes; a device's block records it when it begins.
    std::atomic<quint64> epoch{1};
    // The channel of `h` once no other thread works on it: a thread that
    // holds the lock once and is no render thread waits for the work to end
    // (the lock released meanwhile); others get null with ErrNotAvailable.
    // Null with ErrHandle when `h` is no live stream.
    Channel *settled(AudioHandle h);
    // Runs `work` (which touches only the source of `c`) with the layer lock
    // released: `c` and the channels linked with it (a tempo stream and the
    // stream it reads, a MIDI stream and its channel streams) are out of the
    // mix meanwhile, so a long seek or font load delays no block. Where the
    // lock is held deeper, or on a render thread, `work` runs under the lock.
    // When `work` succeeds, `move` (Channel::Move*) tells the mix of `c` how
    // its source moved (moved()), posted before `c` rejoins the mix.
    bool workOffMix(Channel &c, const std::function<bool()> &work, quint32 move = 0);
    AudioHandle newHandle();
    AudioHandle addChannel(std::unique_ptr<StreamSource> source, quint32 flags);
    // Sends `cmd` to the mix of `c`: queued for its device (behind the
    // commands that wait for room there, Device::waiting), or applied at
    // once for a decoding channel, on the thread that mixes the device, and
    // by the caller when no render thread consumes the device.
    void post(Channel &c, ChannelCommand cmd);
    // The device whose consumer applies the commands posted for `c`, null
    // when the caller applies them: a decoding channel's go to the device
    // of the tempo stream that pulls it (behind the ones sent there
    // before), so only the thread that pulls it writes its mix's side.
    Device *commandsGoTo(const Channel &c) const;
    // The source of `c` was moved (layer lock held, the source quiet): the
    // mix's side follows through its commands (`what`: Channel::Move*), so
    // only the thread that mixes the channel writes its heard marks, place
    // and end; until then API calls read the place it asked for.
    void moved(Channel &c, quint32 what);
    // Moves the commands that wait for room into their queues as far as they
    // fit, applying those of a device no render thread consumes (layer lock
    // held); true when some still wait.
    bool moveWaiting();
    // With the layer lock released: waits (bounded) until the render threads
    // have made room for every command that waits.
    void awaitRoom();
    // The calling thread may wait for the render threads with the layer
    // lock released (handOver()): it holds the lock once and mixes nothing.
    bool canHandOver() const;
    // Hands the channels of `group`, which this thread has marked out of
    // the mix (Channel::worker), over from the render threads: returns
    // once each device that may pull them has applied every command posted
    // for them and ended the block it was in when they were marked (the
    // blocks after it skip them). Waits with the layer lock released
    // (canHandOver()), and returns with it held again; applies the
    // commands of a device no render thread consumes itself.
    void handOver(const std::vector<Channel *> &group);
    // Frees now, or after the current render when the channel is rendering.
    void freeChannel(Channel *c);
    void freeDeferred();
    // Takes a freed channel (whose Detach is posted) out of the table. It is
    // destroyed once its device applied that, when the outermost layer lock
    // of a thread other than a render thread is released: destroying one
    // stops its reader, joins its loudness worker and runs the user's close
    // callback, none of which belongs under the lock or on a render thread.
    void retire(Channel *c);
    std::vector<std::unique_ptr<Channel>> retired;
    // Moves the retired channels that their devices have dropped into `gone`
    // (applying the commands of a device nobody else consumes), but not those
    // another thread waits for; true when some this thread waits for are not
    // dropped yet (layer lock held).
    bool collectRetired(std::vector<std::unique_ptr<Channel>> &gone);
    // With the layer lock released: waits (bounded) for the render threads
    // to drop what is retired, adding what they dropped to `gone`.
    void awaitRetired(std::vector<std::unique_ptr<Channel>> &gone);
    // A render thread dropped a freed channel: the sync thread destroys it
    // (lock-free and allocation-free).
    void retiredDropped();
    // Adds `c` to the mix of `device` (through its commands), taking it out
    // of the mix of the one it was on: that device's render thread drops it
    // first, and this thread waits for that (handOver()). False with
    // ErrNotAvailable, and nothing changed, where it cannot wait.
    bool attach(Channel *c, int device);
    // Takes `c` out of its device's mix (through its commands).
    void detach(Channel *c);
    // A channel on `d` plays, or will once what waits is applied (API side).
    bool playsOn(const Device &d) const;
    void compact(Channel *c);

    // Device catalogue: names of outputs 2.. and their sound-system indexes.
    void refreshCatalog();
    int deviceCount();
    QString deviceName(int device);
    // Opening a device is three steps, so that the sound system's open (which
    // may block) runs without the layer lock: the device and its backend are
    // chosen under the lock, the output is opened without it
    // (openOutput()), and the device is installed and started under it (on
    // the clock when the output did not open).
    std::unique_ptr<Device> planDevice(int number, quint32 freq, quint32 flags);
    void installDevice(std::unique_ptr<Device> d, OpenedOutput opened);
    void startDevice(Device &d, OpenedOutput opened);
    // The render thread of a sound-system output (sound_system_output.cpp).
    void runSoundSystemOutput(Device &d, int frames);
    void stopDevice(Device &d);
    void closeAllDevices();
    // Wakes the parked clocks of devices where a channel now plays, and the
    // clocks sleeping between periods where one started (layer lock held;
    // allocation-free and lock-free, so render threads may call it).
    void wakeParkedDevices();

    std::unordered_map<AudioHandle, std::unique_ptr<Channel>> channels;
    std::unordered_map<AudioHandle, AudioHandle> syncIndex; // sync -> channel
    std::unordered_map<AudioHandle, AudioHandle> fxIndex;   // effect -> channel
    std::map<int, std::unique_ptr<Device>> devices;
    std::vector<Channel *> deferred;
    int current = -1;
    quint32 bufferMs = 100;
    quint32 periodMs = 10;
    std::atomic<bool> manual{false}; // read by a render thread that loses its output
    SyncDispatcher dispatcher;
    // Stops an auto-free channel and queues its freeing behind the syncs it
    // has raised, so the end sync is delivered before the handle goes away.
    void queueAutoFree(Channel *c);

    // Catalogue.
    bool catalogReady = false;
    bool portAudioUp = false;
    QStringList outputNames;  // devices 2..
    QList<int> outputIndexes; // PortAudio index per entry
    bool simulated = false;
    QStringList simulatedNames;
    QList<int> simulatedFailing;

private:
    Layer() = default;
    std::atomic<quint32> nextHandle_{1};
    struct HandleTable {
        std::vector<std::pair<AudioHandle, Channel *>> entries; // by handle
    };
    std::atomic<const HandleTable *> table_{nullptr};
    std::unique_ptr<HandleTable> tableKept_;
    // Lists replaced, each with the epoch its replacement was published at.
    std::vector<std::pair<std::unique_ptr<HandleTable>, quint64>> oldTables_;
};

// Scoped layer lock that also counts how deep the calling thread holds it.
class LayerLock {
public:
    LayerLock();
    ~LayerLock();
    LayerLock(const LayerLock &) = delete;
    LayerLock &operator=(const LayerLock &) = delete;
    static bool heldByThisThread();
};

// A call that takes the layer lock, made on a render thread (a mix-time
// callback may make only the calls listed at the top, which take no lock
// there): true, with ErrNotAvailable, so the call returns at once rather
// than hold up the block.
bool refusedOnRenderThread();

// Routes ALSA's messages into the debug log (once).
void installAlsaLogHandler();

// Frames rendered per period at `rate`.
int periodFrames(quint32 rate, quint32 periodMs);

// At mix time: sets the param of `sync` through the lists the pulls read (no
// lock, no index): first those of the channels this thread pulls now and
// its device mixes, then those of every published channel; false when it is
// on none of them.
bool setSyncParamAtMix(AudioHandle sync, quint64 param);

// At mix time: the calling thread is the one that mixes `c` (its device's
// thread inside a block, or the pull of `c` is under way on this thread),
// so it may read the mix's side of `c` directly.
bool mixedOnThisThread(const Channel &c);

// The waits of the removes of syncs and effects this thread made under the
// layer lock: each returns once no call of the removed record is under way
// (then a removed effect is destroyed). Run at the outermost release of the
// lock, with it released (LayerLock), so a callback under way never waits
// for the remover's lock.
void awaitRemovedCalls();

// The device whose block the calling thread mixes, and the device frame where
// the current chunk starts (nullptr outside Device::render).
Device *renderingDevice();
qint64 renderingChunkFrame();
// True on the thread of an output device (clock or sound system), inside a
// block or between blocks.
bool onRenderThread();

} // namespace audio
