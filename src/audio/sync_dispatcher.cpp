/*
 * Runs queued sync callbacks on a thread of their own, so they don't hold up the mix. push()
 * queues an event and bumps wake_; run() drains the queue, holding the layer's lock while it
 * checks or frees a channel but not during the callback. Events pushed before ensureRunning() wait
 * in the queue. pushed_ and delivered_ count events in and out, which is how flush() knows when to
 * return.
 */
#include "audio/layer.h"

#include "common/log.h"

#include <chrono>

namespace audio {

namespace {
thread_local bool tOnSyncThread = false;
}

SyncDispatcher::SyncDispatcher() = default;

SyncDispatcher::~SyncDispatcher()
{
    stop();
}

bool SyncDispatcher::push(const Event &e)
{
    if (!queue_.push(e)) {
        // Full: the event is lost rather than blocking the mix.
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    pushed_.fetch_add(1, std::memory_order_release);
    wake_.fetch_add(1, std::memory_order_release);
    wake_.notify_one();
    return true;
}

bool SyncDispatcher::pop(Event &e)
{
    return queue_.pop(e);
}

void SyncDispatcher::ensureRunning()
{
    if (running_.load())
        return;
    stopping_ = false;
    running_ = true;
    thread_ = std::thread([this] { run(); });
}

void SyncDispatcher::stop()
{
    // A callback that gets here returns at once: the thread can't join itself.
    if (!running_.load() || onSyncThread())
        return;
    stopping_ = true;
    wake_.fetch_add(1);
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
    running_ = false;
}

bool SyncDispatcher::onSyncThread() const
{
    return tOnSyncThread;
}

void SyncDispatcher::flush()
{
    // The sync thread would wait for itself, and a caller holding the layer's lock would block
    // run(), which needs it.
    if (!running_.load() || onSyncThread() || LayerLock::heldByThisThread())
        return;
    // Later pushes don't extend the wait: with 12 pushed, it ends when delivered_ reaches 12, or
    // after ten seconds.
    const quint64 target = pushed_.load(std::memory_order_acquire);
    std::unique_lock lk(doneMutex_);
    doneCv_.wait_for(lk, std::chrono::seconds(10), [&] { return delivered_ >= target; });
}

void SyncDispatcher::run()
{
    tOnSyncThread = true;
    Event e;
    for (;;) {
        // Read before draining, so no push is missed: if w is 5 and a push makes it 6, wait(5)
        // returns at once.
        const quint32 w = wake_.load(std::memory_order_acquire);
        bool any = false;
        while (pop(e)) {
            any = true;
            bool live = false;
            if (e.deferred) {
                live = true;
            } else if (e.autoFree) {
                LayerLock lock;
                Layer &layer = Layer::get();
                Channel *c = layer.settled(e.channel);
                // Played again since it ended: it stays.
                if (c && c->autoFreeQueued && c->currentState() == StateStopped) {
                    layer.freeChannel(c);
                    layer.freeDeferred();
                } else if (c) {
                    c->autoFreeQueued = false;
                }
            } else {
                // A sync no longer in the index is skipped. The lookup precedes the erase, so a
                // sync to be forgotten still fires this time.
                LayerLock lock;
                Layer &layer = Layer::get();
                auto it = layer.syncIndex.find(e.sync);
                live = it != layer.syncIndex.end() && layer.channel(e.channel) != nullptr;
                if (it != layer.syncIndex.end() && e.forget)
                    layer.syncIndex.erase(it);
            }
            if (live && e.proc) {
                try {
                    e.proc(e.sync, e.channel, e.data, e.user);
                } catch (...) {
                    LogText(QStringLiteral("audio sync"), QStringLiteral("callback threw"));
                }
            }
            {
                // Skipped events count too, or flush() would wait for them in vain.
                std::lock_guard lk(doneMutex_);
                ++delivered_;
            }
            doneCv_.notify_all();
        }
        if (const quint64 lost = dropped_.exchange(0, std::memory_order_relaxed))
            LogUnsigned(QStringLiteral("audio syncs lost (queue full)"), static_cast<quint32>(lost));
        // Tested between drains, so stopping doesn't cut one short.
        if (stopping_.load())
            break;
        if (!any)
            wake_.wait(w, std::memory_order_acquire);
    }
    tOnSyncThread = false;
}

} // namespace audio
