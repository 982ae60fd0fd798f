#pragma once
// Synthesisers made ahead of time. Building a FluidSynth synthesiser and
// loading the fonts into it (the loader reads the font's whole structure
// anew each time) takes tens of milliseconds; a stream should start in a
// few. The pool keeps synthesisers ready for each kind recently asked for
// (sample rate, effects on or off, font list): a stream takes one and the
// pool's thread builds the next, once the new stream has had a moment to
// start undisturbed. One is kept of a kind, two when streams of it are
// asked for in pairs (a MIDI song starts with its metronome). A synthesiser taken from the pool
// has never rendered or received an event, so it sounds exactly like one
// built on the spot.
//
// Threads: take() from any thread except a render thread; the pool's own
// thread builds. The pool lives until the program exits; after that take()
// builds on the caller's thread. The pool reads the time from a PoolClock:
// the steady clock, or in tests a clock they move themselves.

#include "audio/midi/midi_api.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;

namespace audio::midi {

struct SynthKey {
    int rate = 44100;
    bool effects = true;
    std::vector<MidiFont> fonts;
    // One stereo output group instead of one per MIDI channel: for a
    // synthesiser whose channels are never mixed apart (the loudness
    // analysis). FluidSynth clears and sums every group at each block.
    bool onePair = false;
    bool operator==(const SynthKey &o) const;
};

// A synthesiser with sixteen stereo output groups (one with `onePair`) and
// its fonts loaded.
struct PreparedSynth {
    fluid_settings_t *settings = nullptr;
    fluid_synth_t *synth = nullptr;
    std::vector<int> sfontIds;

    // Builds one now; synth null when FluidSynth cannot make it.
    static PreparedSynth build(const SynthKey &key);
    void destroy();
};

// Lowers the calling thread's scheduling priority (Linux: the thread's own
// nice value), for background work that must not take the processor from
// the render and UI threads: the pool's builds and the loudness analysis.
void lowerThreadPriority();

// Readies the calling thread for background synthesiser work: a lower
// priority, and FluidSynth's sample preparation (OpenMP) on this thread
// alone, so no team of threads spins beside the program after each font
// load.
void prepareBackgroundThread();

// Gives the pages that the allocator holds free back to the system. Loading
// a font allocates and frees megabytes of scratch memory, which otherwise
// stay resident while the program idles. The registry's thread calls it
// after a preload (the start's, or a change of banks); the pool's builds do
// not, as the next song's start would take those pages back through page
// faults. Never on a render thread.
void returnFreedMemory();

// While held, the pool builds nothing ahead and the fonts' samples are not
// preloaded, so the program's start has the processor; a stream asked for
// meanwhile makes its own synthesiser and loads its fonts itself. Released,
// everything asked for meanwhile is prepared.
void holdBackgroundPreparation(bool held);

// The program's end: holds the background preparation, and the font load
// and synthesiser build under way there give up at their next read of a
// font (nothing half made is kept); returns once neither runs, so the
// threads are joined at once at exit. Never on a render thread.
void abandonBackgroundPreparation();

// Where the pool reads "now" from when it decides whether two takes came as
// a pair and whether a take is recent enough to hold a build back.
class PoolClock {
public:
    using time_point = std::chrono::steady_clock::time_point;
    virtual ~PoolClock() = default;
    virtual time_point now() const = 0;
};

class SynthPool {
public:
    // A take that finds none ready this soon after the previous take of its
    // kind asks for one more to be kept.
    static constexpr std::chrono::milliseconds kPairedTakes{1000};
    // The pool's thread starts no build this soon after any take.
    static constexpr std::chrono::milliseconds kQuietAfterTake{100};

    static SynthPool &get();
    ~SynthPool();

    // A synthesiser for `key`: the prepared one when there is one (or one
    // is being built, which is waited for), else built now. Either way the
    // pool then prepares the next for this key.
    static PreparedSynth take(const SynthKey &key);

    // Asks for `count` synthesisers of `key` to be kept ready (when the
    // default fonts are set, so the first song starts fast too); with
    // `wait`, until they are (or while builds are held, not at all).
    void prime(const SynthKey &key, bool wait, size_t count = 1);

    // Deletes a stream's synthesiser on the pool's thread, so a stream is
    // freed (under the layer's lock) without waiting for a build to end;
    // at once when the pool is gone.
    static void retire(PreparedSynth synth);

    // Drops every prepared synthesiser (fonts removed or replaced).
    void clear();

    // How many takes at a sample rate found a prepared synthesiser, and how
    // many of a kind are ready now (for tests and benchmarks).
    static quint64 preparedTakes(int rate);
    static size_t readyCount(const SynthKey &key);

    // Blocks until as many synthesisers of `key` are ready as the pool keeps
    // of that kind (or the kind is no longer kept, or builds are held);
    // returns how many are ready. Never on a render thread.
    static size_t waitUntilFull(const SynthKey &key);

    // Makes the pool read the time from `clock` (null: the steady clock),
    // for tests that move time by hand. Such a clock stands still between
    // moves and calls clockMoved() after each, so the pool looks again.
    void setClock(const PoolClock *clock);
    void clockMoved();

    // See holdBackgroundPreparation.
    void holdBuilds(bool held);
    // Blocks until the pool's thread builds nothing (held or not).
    void waitWhileBuilding();

private:
    struct Slot {
        SynthKey key;
        std::vector<PreparedSynth> ready;
        size_t depth = 1; // how many to keep ready
        bool building = false;
        PoolClock::time_point lastTake;
    };
    SynthPool() = default;
    PreparedSynth takeOrBuild(const SynthKey &key);
    void run();
    std::vector<Slot>::iterator slotOf(const SynthKey &key);
    PoolClock::time_point now() const;
    void waitForTime(std::unique_lock<std::mutex> &lock, PoolClock::time_point until);

    static constexpr size_t kMaxKinds = 3;
    static constexpr size_t kMaxDepth = 2;

    std::mutex mutex_;
    std::condition_variable wake_;       // the pool's thread: a slot wants a synthesiser
    std::condition_variable built_;      // takers waiting for a build
    std::vector<Slot> slots_;            // most recently asked for first
    std::vector<PreparedSynth> retired_; // to delete
    std::thread thread_;
    bool stopping_ = false;
    bool held_ = false;
    const PoolClock *clock_ = nullptr; // null: the steady clock
    PoolClock::time_point lastTake_;
    std::vector<std::pair<int, quint64>> takesByRate_;
};

} // namespace audio::midi
