#include "audio/midi/synth_pool.h"

#include "audio/midi/font_reads.h"
#include "audio/midi/midi_fonts.h"

#include <fluidsynth.h>

#include <dlfcn.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>

namespace audio::midi {

namespace {

// Set when the pool is destroyed at exit: later callers build on their own.
std::atomic<bool> gPoolGone{false};

} // namespace

void lowerThreadPriority()
{
    // On Linux the nice value belongs to the thread; failing leaves it as it was.
    (void)setpriority(PRIO_PROCESS, 0, 10);
}

void prepareBackgroundThread()
{
    lowerThreadPriority();
    // FluidSynth prepares a font's samples in an OpenMP region; its team's
    // threads would spin on every core after each load. One thread here
    // (set for this thread only); nothing when FluidSynth has no OpenMP.
    using SetThreads = void (*)(int);
    if (auto set = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads")))
        set(1);
}

void returnFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

void holdBackgroundPreparation(bool held)
{
    SynthPool::get().holdBuilds(held);
    FontRegistry::get().holdLoads(held);
}

void abandonBackgroundPreparation()
{
    holdBackgroundPreparation(true);
    const AbandonedFontReads abandoned;
    SynthPool::get().waitWhileBuilding();
    FontRegistry::get().waitWhileLoading();
}

bool SynthKey::operator==(const SynthKey &o) const
{
    return rate == o.rate && effects == o.effects && onePair == o.onePair &&
           std::equal(fonts.begin(), fonts.end(), o.fonts.begin(), o.fonts.end(),
                      [](const MidiFont &a, const MidiFont &b) {
                          return a.font == b.font && a.preset == b.preset && a.bank == b.bank;
                      });
}

PreparedSynth PreparedSynth::build(const SynthKey &key)
{
    std::lock_guard fluid(FontRegistry::synthMutex());
    PreparedSynth p;
    p.settings = new_fluid_settings();
    if (!p.settings)
        return p;
    fluid_settings_setnum(p.settings, "synth.sample-rate", key.rate);
    const int groups = key.onePair ? 1 : 16;
    fluid_settings_setint(p.settings, "synth.audio-groups", groups);
    fluid_settings_setint(p.settings, "synth.audio-channels", groups);
    fluid_settings_setint(p.settings, "synth.effects-groups", 1);
    fluid_settings_setint(p.settings, "synth.midi-channels", 16);
    fluid_settings_setint(p.settings, "synth.threadsafe-api",
                          0); // one user at a time, under the layer's lock
    fluid_settings_setint(p.settings, "synth.lock-memory", 0);
    fluid_settings_setint(p.settings, "synth.reverb.active", key.effects ? 1 : 0);
    fluid_settings_setint(p.settings, "synth.chorus.active", key.effects ? 1 : 0);
    p.synth = new_fluid_synth(p.settings);
    if (!p.synth) {
        delete_fluid_settings(p.settings);
        p.settings = nullptr;
        return p;
    }
    FontRegistry::prepareSynth(p.synth);
    p.sfontIds = FontRegistry::get().loadInto(p.synth, key.fonts);
    return p;
}

void PreparedSynth::destroy()
{
    if (!synth && !settings)
        return;
    std::lock_guard fluid(FontRegistry::synthMutex());
    if (synth)
        delete_fluid_synth(synth);
    if (settings)
        delete_fluid_settings(settings);
    synth = nullptr;
    settings = nullptr;
    sfontIds.clear();
}

SynthPool &SynthPool::get()
{
    // The registry the pool's synthesisers load from outlives the pool.
    FontRegistry::get();
    static SynthPool pool;
    return pool;
}

SynthPool::~SynthPool()
{
    gPoolGone = true;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
    for (Slot &s : slots_)
        for (PreparedSynth &p : s.ready)
            p.destroy();
    for (PreparedSynth &p : retired_)
        p.destroy();
}

PreparedSynth SynthPool::take(const SynthKey &key)
{
    if (gPoolGone.load())
        return PreparedSynth::build(key);
    return get().takeOrBuild(key);
}

PreparedSynth SynthPool::takeOrBuild(const SynthKey &key)
{
    std::vector<PreparedSynth> dropped;
    PreparedSynth got;
    {
        std::unique_lock lock(mutex_);
        if (stopping_)
            return PreparedSynth::build(key);
        lastTake_ = now();
        if (!thread_.joinable())
            thread_ = std::thread(&SynthPool::run, this);
        const auto find = [&] {
            return std::find_if(slots_.begin(), slots_.end(), [&](const Slot &s) { return s.key == key; });
        };
        const auto takenAt = lastTake_;
        auto it = find();
        if (it == slots_.end()) {
            slots_.insert(slots_.begin(), Slot{key, {}, 1, false, takenAt});
            while (slots_.size() > kMaxKinds) {
                if (slots_.back().building)
                    break; // the thread drops it when its build is done
                for (PreparedSynth &p : slots_.back().ready)
                    dropped.push_back(p);
                slots_.pop_back();
            }
        } else {
            std::rotate(slots_.begin(), it, it + 1); // most recent first
            // A build under way ends sooner than a new one.
            built_.wait(lock, [&] {
                it = find();
                return stopping_ || it == slots_.end() || !it->building || !it->ready.empty();
            });
            if (it != slots_.end() && it->ready.empty() && takenAt - it->lastTake < kPairedTakes)
                it->depth = std::min(it->depth + 1, kMaxDepth);
            if (it != slots_.end())
                it->lastTake = takenAt;
            if (it != slots_.end() && !it->ready.empty()) {
                got = it->ready.back();
                it->ready.pop_back();
                auto count = std::find_if(takesByRate_.begin(), takesByRate_.end(),
                                          [&](const auto &c) { return c.first == key.rate; });
                if (count == takesByRate_.end())
                    takesByRate_.emplace_back(key.rate, 1);
                else
                    ++count->second;
            }
        }
    }
    wake_.notify_all();
    for (PreparedSynth &p : dropped)
        p.destroy();
    return got.synth ? got : PreparedSynth::build(key);
}

PoolClock::time_point SynthPool::now() const
{
    return clock_ ? clock_->now() : std::chrono::steady_clock::now();
}

void SynthPool::waitForTime(std::unique_lock<std::mutex> &lock, PoolClock::time_point until)
{
    if (clock_)
        wake_.wait(lock); // a test's clock: it says when it moved
    else
        wake_.wait_until(lock, until);
}

void SynthPool::setClock(const PoolClock *clock)
{
    std::lock_guard lock(mutex_);
    clock_ = clock;
    wake_.notify_all();
}

void SynthPool::holdBuilds(bool held)
{
    std::lock_guard lock(mutex_);
    held_ = held;
    wake_.notify_all();
    built_.notify_all(); // those waiting for builds stop waiting while held
}

void SynthPool::waitWhileBuilding()
{
    std::unique_lock lock(mutex_);
    built_.wait(lock, [&] {
        return std::none_of(slots_.begin(), slots_.end(), [](const Slot &s) { return s.building; });
    });
}

void SynthPool::clockMoved()
{
    // Under the lock: the pool's thread has either not read the time yet or
    // is already waiting, so a move is never missed.
    std::lock_guard lock(mutex_);
    wake_.notify_all();
}

std::vector<SynthPool::Slot>::iterator SynthPool::slotOf(const SynthKey &key)
{
    return std::find_if(slots_.begin(), slots_.end(), [&](const Slot &s) { return s.key == key; });
}

void SynthPool::prime(const SynthKey &key, bool wait, size_t count)
{
    std::unique_lock lock(mutex_);
    if (stopping_)
        return;
    if (!thread_.joinable())
        thread_ = std::thread(&SynthPool::run, this);
    auto it = slotOf(key);
    if (it == slots_.end())
        it = slots_.insert(slots_.begin(), Slot{key, {}, 1, false, {}});
    it->depth = std::clamp<size_t>(std::max(it->depth, count), 1, kMaxDepth);
    wake_.notify_all();
    if (!wait)
        return;
    // The slot goes when FluidSynth cannot build for it.
    built_.wait(lock, [&] {
        auto slot = slotOf(key);
        return stopping_ || held_ || slot == slots_.end() ||
               slot->ready.size() >= std::min(count, slot->depth);
    });
}

size_t SynthPool::readyCount(const SynthKey &key)
{
    SynthPool &pool = get();
    std::lock_guard lock(pool.mutex_);
    const auto it = pool.slotOf(key);
    return it == pool.slots_.end() ? 0 : it->ready.size();
}

size_t SynthPool::waitUntilFull(const SynthKey &key)
{
    SynthPool &pool = get();
    std::unique_lock lock(pool.mutex_);
    std::vector<Slot>::iterator it;
    // A slot is dropped when FluidSynth cannot build for it, or by clear().
    pool.built_.wait(lock, [&] {
        it = pool.slotOf(key);
        return pool.stopping_ || pool.held_ || it == pool.slots_.end() || it->ready.size() >= it->depth;
    });
    return it == pool.slots_.end() ? 0 : it->ready.size();
}

quint64 SynthPool::preparedTakes(int rate)
{
    SynthPool &pool = get();
    std::lock_guard lock(pool.mutex_);
    for (const auto &[r, count] : pool.takesByRate_)
        if (r == rate)
            return count;
    return 0;
}

void SynthPool::retire(PreparedSynth synth)
{
    if (!synth.synth && !synth.settings)
        return;
    if (!gPoolGone.load()) {
        SynthPool &pool = get();
        std::lock_guard lock(pool.mutex_);
        if (!pool.stopping_ && pool.thread_.joinable()) {
            pool.retired_.push_back(synth);
            pool.wake_.notify_all();
            return;
        }
    }
    synth.destroy();
}

void SynthPool::clear()
{
    std::vector<PreparedSynth> dropped;
    {
        std::lock_guard lock(mutex_);
        for (Slot &s : slots_) {
            dropped.insert(dropped.end(), s.ready.begin(), s.ready.end());
            s.ready.clear();
        }
        slots_.erase(std::remove_if(slots_.begin(), slots_.end(), [](const Slot &s) { return !s.building; }),
                     slots_.end());
    }
    built_.notify_all(); // those waiting for a slot that is gone stop waiting
    for (PreparedSynth &p : dropped)
        p.destroy();
}

void SynthPool::run()
{
    prepareBackgroundThread();
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (!retired_.empty()) {
            std::vector<PreparedSynth> gone;
            gone.swap(retired_);
            lock.unlock();
            for (PreparedSynth &p : gone)
                p.destroy();
            lock.lock();
            continue;
        }
        auto it = std::find_if(slots_.begin(), slots_.end(),
                               [](const Slot &s) { return !s.building && s.ready.size() < s.depth; });
        if (it == slots_.end() || held_) {
            wake_.wait(lock);
            continue;
        }
        // A build right after a take would compete with the new stream's
        // first buffers (the processor, the allocator, page faults): wait.
        const auto quietUntil = lastTake_ + kQuietAfterTake;
        if (now() < quietUntil) {
            waitForTime(lock, quietUntil);
            continue;
        }
        it->building = true;
        const SynthKey key = it->key;
        lock.unlock();
        PreparedSynth p = PreparedSynth::build(key);
        // A build whose font reads were abandoned lacks fonts: never kept.
        // (The reads stay abandoned until this build is seen to end.)
        const bool abandoned = fontReadsAbandoned();
        lock.lock();
        it = std::find_if(slots_.begin(), slots_.end(), [&](const Slot &s) { return s.key == key; });
        if (it != slots_.end()) {
            it->building = false;
            if (!p.synth) {
                // FluidSynth refused: nothing is kept for this kind, takers build their own.
                slots_.erase(it);
            } else if (!abandoned && it->ready.size() < it->depth) {
                it->ready.push_back(p);
                p = PreparedSynth{};
            }
        }
        built_.notify_all();
        if (p.synth) {
            lock.unlock();
            p.destroy();
            lock.lock();
        }
    }
}

} // namespace audio::midi
