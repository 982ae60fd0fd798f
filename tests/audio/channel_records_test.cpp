// A channel's syncs and effects change while another thread pulls it, with
// no lock between the two: what is removed is not called once its remove
// returned, what exists is not missed, and what an effect is given arrives
// whole on the thread that runs it.

#include "audio/layer.h"
#include "audio_fixtures.h"

#include <gtest/gtest.h>

#include <any>
#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Keeps the calling thread busy for a few microseconds: a callback or an
// effect that takes a while, so a change made meanwhile lands inside it.
void busyFor(std::chrono::microseconds span)
{
    const auto until = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < until) {
    }
}

// Silence that raises a mark sync (type 1) at every read, its data the
// number of the read; `raises` counts the reads whose raise has returned.
class MarkingSource final : public audiotest::EndlessStereoSource {
public:
    QString typeName() const override { return QStringLiteral("marking"); }
    int read(float *out, int frames, audio::SyncSink &syncs) override
    {
        std::fill(out, out + 2 * frames, 0.0f);
        const qint64 n = raises.load(std::memory_order_relaxed);
        syncs.raise(audio::SyncMidiMark, 1, static_cast<quint32>(n + 1));
        raises.store(n + 1, std::memory_order_release);
        pos_ += frames;
        return frames;
    }

    std::atomic<qint64> raises{0};
};

// Pulls `c` on its own thread, as a render thread does, until destroyed.
class Puller {
public:
    explicit Puller(audio::Channel &c)
        : thread_([this, &c] {
              std::array<float, 2 * 64> out{};
              while (!stop_.load())
                  c.pull(out.data(), 64);
          })
    {
    }
    ~Puller()
    {
        stop_.store(true);
        thread_.join();
    }
    std::thread::id id() const { return thread_.get_id(); }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// What the test knows of one sync, and what its callback saw.
struct SyncProbe {
    enum State { Added = 1, Removing, Removed };
    int id = 0;
    std::atomic<int> state{0};
    std::atomic<int> fired{0};
    quint32 lastData = 0;           // the pulling thread's
    std::atomic<int> lateStarts{0}; // called after its remove returned
    std::atomic<int> lateEnds{0};   // still running when its remove returned
};

// The callbacks run on the pulling thread only: the order they come in.
struct FiringOrder {
    quint32 data = 0;
    int lastId = 0;
    int wrong = 0;
} gOrder;

void probeSync(AudioHandle, AudioHandle, quint32 data, void *user)
{
    auto &probe = *static_cast<SyncProbe *>(user);
    if (probe.state.load() == SyncProbe::Removed)
        ++probe.lateStarts;
    // Within one raise the syncs fire in the order they were added; each
    // sees the raises in order.
    if ((data == gOrder.data && probe.id <= gOrder.lastId) || data <= probe.lastData)
        ++gOrder.wrong;
    gOrder.data = data;
    gOrder.lastId = probe.id;
    probe.lastData = data;
    ++probe.fired;
    busyFor(std::chrono::microseconds(3));
    if (probe.state.load() == SyncProbe::Removed)
        ++probe.lateEnds;
}

TEST(ChannelRecords, SyncsAddedAndRemovedWhileItIsPulledFireOnlyWhileTheyExist)
{
    constexpr int kSyncs = 3000;
    constexpr int kLive = 8; // syncs that exist at once
    auto owned = std::make_unique<MarkingSource>();
    MarkingSource &source = *owned;
    audio::Channel c(1, std::move(owned), 0);
    std::vector<std::unique_ptr<SyncProbe>> probes;
    for (int i = 0; i < kSyncs; ++i) {
        probes.push_back(std::make_unique<SyncProbe>());
        probes.back()->id = i + 1;
    }
    gOrder = {};

    int removedLive = 0;
    int removedSpent = 0;
    {
        const Puller puller(c);
        // Removes the oldest once a raise that began after it was added
        // has ended: by then it has fired, even a one-time sync.
        const auto removeOldest = [&](int i) {
            SyncProbe &p = *probes[static_cast<size_t>(i)];
            p.state.store(SyncProbe::Removing);
            const bool removed = c.removeSync(static_cast<AudioHandle>(p.id));
            p.state.store(SyncProbe::Removed);
            (removed ? removedLive : removedSpent) += 1;
            std::vector<AudioHandle> forget;
            c.compactSyncs(forget);
        };
        std::vector<qint64> addedAt(kSyncs);
        for (int i = 0; i < kSyncs; ++i) {
            SyncProbe &p = *probes[static_cast<size_t>(i)];
            const quint32 once = i % 4 == 3 ? audio::SyncOnetime : 0;
            c.addSync(static_cast<AudioHandle>(p.id), audio::SyncMidiMark | audio::SyncMixtime | once, 1,
                      &probeSync, &p);
            p.state.store(SyncProbe::Added);
            addedAt[static_cast<size_t>(i)] = source.raises.load(std::memory_order_acquire);
            if (i >= kLive) {
                const qint64 due = addedAt[static_cast<size_t>(i - kLive)] + 2;
                while (source.raises.load(std::memory_order_acquire) < due)
                    std::this_thread::yield();
                removeOldest(i - kLive);
            }
        }
        for (int i = kSyncs - kLive; i < kSyncs; ++i) {
            while (source.raises.load(std::memory_order_acquire) < addedAt[static_cast<size_t>(i)] + 2)
                std::this_thread::yield();
            removeOldest(i);
        }
    }

    int late = 0;
    int running = 0;
    int missed = 0;
    int repeated = 0;
    for (int i = 0; i < kSyncs; ++i) {
        const SyncProbe &p = *probes[static_cast<size_t>(i)];
        late += p.lateStarts.load();
        running += p.lateEnds.load();
        missed += p.fired.load() == 0 ? 1 : 0;
        repeated += i % 4 == 3 && p.fired.load() > 1 ? 1 : 0;
    }
    EXPECT_EQ(late, 0) << "callbacks started after their remove returned";
    EXPECT_EQ(running, 0) << "callbacks still running when their remove returned";
    EXPECT_EQ(missed, 0) << "syncs that never fired";
    EXPECT_EQ(repeated, 0) << "one-time syncs that fired more than once";
    EXPECT_EQ(gOrder.wrong, 0) << "callbacks out of order";
    EXPECT_EQ(removedLive, kSyncs - kSyncs / 4);
    EXPECT_EQ(removedSpent, kSyncs / 4) << "a fired one-time sync is not live";
}

// Four copies of one number: a record read while it was being written shows
// two different ones.
struct Quad {
    std::array<int, 4> v{};
};

struct EffectProbe {
    std::atomic<bool> removed{false};
    std::atomic<int> lateCalls{0}; // process() or setParameters() after the remove returned
    std::atomic<int> processed{0};
    std::atomic<int> torn{0};      // a record seen half old, half new
    std::atomic<int> backwards{0}; // an older record after a newer one
    std::thread::id destroyedBy{};
    std::atomic<bool> destroyed{false};
};

class ProbeEffect final : public audio::AudioEffect {
public:
    explicit ProbeEffect(EffectProbe &probe) : probe_(probe) {}
    ~ProbeEffect() override
    {
        probe_.destroyedBy = std::this_thread::get_id();
        probe_.destroyed.store(true);
    }
    void process(float *, int, int, int) override
    {
        if (probe_.removed.load())
            ++probe_.lateCalls;
        // The record as the effect holds it, read over a few microseconds.
        const int first = params_.v[0];
        busyFor(std::chrono::microseconds(2));
        if (params_.v[1] != first || params_.v[2] != first || params_.v[3] != first)
            ++probe_.torn;
        if (first < seen_)
            ++probe_.backwards;
        seen_ = first;
        ++probe_.processed;
        if (probe_.removed.load())
            ++probe_.lateCalls;
    }
    bool acceptsParameters(const std::any &params) const override
    {
        return std::any_cast<Quad>(&params) != nullptr;
    }
    bool setParameters(const std::any &params) override
    {
        if (probe_.removed.load())
            ++probe_.lateCalls;
        const auto *q = std::any_cast<Quad>(&params);
        if (!q)
            return false;
        for (size_t i = 0; i < q->v.size(); ++i) {
            params_.v[i] = q->v[i];
            if (i == 1)
                busyFor(std::chrono::microseconds(1));
        }
        return true;
    }

private:
    EffectProbe &probe_;
    Quad params_;
    int seen_ = 0;
};

TEST(ChannelRecords, EffectsSetChangedAndRemovedWhileItIsPulled)
{
    constexpr int kEffects = 400;
    constexpr int kLive = 4;  // effects in the slot at once
    constexpr int kSets = 40; // parameter records per effect
    auto owned = std::make_unique<MarkingSource>();
    MarkingSource &source = *owned;
    audio::Channel c(1, std::move(owned), 0);
    std::vector<std::unique_ptr<EffectProbe>> probes;
    for (int e = 0; e < kEffects; ++e)
        probes.push_back(std::make_unique<EffectProbe>());
    std::vector<qint64> addedAt(kEffects);
    std::thread::id puller;
    int refused = 0;
    int notDestroyed = 0;
    {
        const Puller pulling(c);
        puller = pulling.id();
        // Removes the oldest, which runs last (the newest has the highest
        // priority), once a pull that began after it was added has ended.
        const auto removeOldest = [&](int e) {
            while (source.raises.load(std::memory_order_acquire) < addedAt[static_cast<size_t>(e)] + 2)
                std::this_thread::yield();
            const auto fx = static_cast<AudioHandle>(e + 1);
            EffectProbe &probe = *probes[static_cast<size_t>(e)];
            EXPECT_TRUE(c.removeEffect(fx));
            probe.removed.store(true);
            notDestroyed += probe.destroyed.load() ? 0 : 1;
            EXPECT_EQ(c.setEffectParameters(fx, Quad{}), -1);
        };
        for (int e = 0; e < kEffects; ++e) {
            const auto fx = static_cast<AudioHandle>(e + 1);
            c.addEffect(fx, std::make_unique<ProbeEffect>(*probes[static_cast<size_t>(e)]), e);
            for (int s = 1; s <= kSets; ++s) {
                Quad q;
                q.v.fill(s);
                EXPECT_EQ(c.setEffectParameters(fx, q), 1);
                busyFor(std::chrono::microseconds(5));
            }
            refused += c.setEffectParameters(fx, 7) == 0 ? 1 : 0;
            addedAt[static_cast<size_t>(e)] = source.raises.load(std::memory_order_acquire);
            if (e >= kLive)
                removeOldest(e - kLive);
        }
        for (int e = kEffects - kLive; e < kEffects; ++e)
            removeOldest(e);
    }
    EXPECT_EQ(refused, kEffects);
    EXPECT_EQ(notDestroyed, 0) << "effects that outlived their remove";
    int late = 0;
    int torn = 0;
    int backwards = 0;
    int unused = 0;
    int onPuller = 0;
    for (const auto &p : probes) {
        late += p->lateCalls.load();
        torn += p->torn.load();
        backwards += p->backwards.load();
        unused += p->processed.load() == 0 ? 1 : 0;
        onPuller += p->destroyedBy == puller ? 1 : 0;
    }
    EXPECT_EQ(late, 0) << "effects called after their remove returned";
    EXPECT_EQ(torn, 0) << "parameter records read half written";
    EXPECT_EQ(backwards, 0);
    EXPECT_EQ(unused, 0) << "effects the pull never ran";
    EXPECT_EQ(onPuller, 0) << "effects destroyed on the pulling thread";
}

} // namespace
