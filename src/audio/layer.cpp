#include "audio/layer.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace audio {

namespace {
thread_local int tLockDepth = 0;
thread_local int tError = ErrOk;

// Run on the sync thread for a render thread that retired or dropped a
// channel: the release of the lock destroys what its device has dropped.
void destroyRetired(AudioHandle, AudioHandle, quint32, void *)
{
    LayerLock lock;
}

// Waits with `lock` released for what only the render threads can do: every
// 0.5 ms `step` runs with it held and says whether anything is still left.
// Past 500 ms what is left is given up (`giveUp`, with the lock held) to
// whoever comes next.
template <typename Step, typename GiveUp> void pollWithLock(LayerMutex &lock, Step step, GiveUp giveUp)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    for (bool left = true; left;) {
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        lock.lock();
        ++tLockDepth;
        left = step();
        if (left && std::chrono::steady_clock::now() >= until) {
            giveUp();
            left = false;
        }
        --tLockDepth;
        lock.unlock();
    }
}
} // namespace

void setError(int code)
{
    tError = code;
}
int errorCode()
{
    return tError;
}

LayerLock::LayerLock()
{
    Layer::get().lock.lock();
    ++tLockDepth;
}

LayerLock::~LayerLock()
{
    Layer &layer = Layer::get();
    // Destroyed once the lock is released, below.
    std::vector<std::unique_ptr<Channel>> gone;
    bool waiting = false;
    bool roomWanted = false;
    if (tLockDepth == 1) {
        // Commands that found a full queue go into it as far as they fit;
        // the rest wait for the render thread below.
        if (!onRenderThread())
            roomWanted = layer.moveWaiting();
        // Whatever the calls under the lock did (a play, a move to another
        // device, a channel to drop, commands to take), a clock parked while
        // its device was silent wakes for it.
        layer.wakeParkedDevices();
        // The sync thread does not wait: the render thread's drop sends it
        // back for what remains (Layer::retiredDropped()).
        if (!onRenderThread() && !layer.retired.empty())
            waiting = layer.collectRetired(gone) && !layer.dispatcher.onSyncThread();
    }
    const bool outermost = --tLockDepth == 0;
    layer.lock.unlock();
    // A remove made under the lock returns once the call of the removed
    // sync or effect under way is over: waited for here, with the lock
    // released, since the call may take it.
    if (outermost)
        awaitRemovedCalls();
    // Room in the queues comes as the render threads mix, which they do
    // with the lock: waited for with it released. It comes before the wait
    // for freed channels, whose drop may be among what waits.
    if (roomWanted)
        layer.awaitRoom();
    // A freed channel is destroyed once its render thread has dropped it:
    // usually within a block, before the call that freed it returns.
    if (waiting)
        layer.awaitRetired(gone);
}

bool refusedOnRenderThread()
{
    if (!onRenderThread())
        return false;
    setError(ErrNotAvailable);
    return true;
}

bool LayerLock::heldByThisThread()
{
    return tLockDepth > 0;
}

Layer &Layer::get()
{
    static Layer layer;
    return layer;
}

Layer::~Layer()
{
    {
        std::lock_guard dm(deviceMutex);
        closeAllDevices();
    }
    {
        LayerLock lock;
        std::vector<Channel *> all;
        for (auto &[h, c] : channels)
            all.push_back(c.get());
        for (Channel *c : all)
            if (channels.count(c->handle))
                freeChannel(c);
    }
    dispatcher.stop();
}

Channel *Layer::published(AudioHandle h) const
{
    const HandleTable *t = table_.load();
    if (!t || h == 0)
        return nullptr;
    const auto it = std::lower_bound(t->entries.begin(), t->entries.end(), h,
                                     [](const auto &e, AudioHandle key) { return e.first < key; });
    return it != t->entries.end() && it->first == h ? it->second : nullptr;
}

Channel *Layer::atMix(AudioHandle h) const
{
    Channel *c = published(h);
    if (!c) {
        setError(ErrHandle);
        return nullptr;
    }
    if (c->offMix() && c->worker.load() != std::this_thread::get_id()) {
        setError(ErrNotAvailable);
        return nullptr;
    }
    return c;
}

bool Layer::setPublishedSyncParam(AudioHandle sync, quint64 param) const
{
    const HandleTable *t = table_.load();
    if (t)
        for (const auto &[h, c] : t->entries)
            if (c->setListedSyncParam(sync, param))
                return true;
    return false;
}

quint64 Layer::publishTable()
{
    auto t = std::make_unique<HandleTable>();
    t->entries.reserve(channels.size());
    for (const auto &[h, c] : channels)
        if (!c->freePending)
            t->entries.emplace_back(h, c.get());
    std::sort(t->entries.begin(), t->entries.end());
    table_.store(t.get());
    // A block that begins from here on reads the new list.
    const quint64 from = epoch.fetch_add(1) + 1;
    if (tableKept_)
        oldTables_.emplace_back(std::move(tableKept_), from);
    tableKept_ = std::move(t);
    oldTables_.erase(std::remove_if(oldTables_.begin(), oldTables_.end(),
                                    [this](const auto &old) { return passed(old.second); }),
                     oldTables_.end());
    return from;
}

bool Layer::passed(quint64 from) const
{
    for (const auto &[n, d] : devices)
        if (d->blockEpoch.load() < from)
            return false;
    return true;
}

Channel *Layer::channel(AudioHandle h) const
{
    if (h == 0)
        return nullptr;
    auto it = channels.find(h);
    if (it == channels.end() || it->second->freePending)
        return nullptr;
    return it->second.get();
}

Channel *Layer::settled(AudioHandle h)
{
    Channel *c = channel(h);
    const std::thread::id me = std::this_thread::get_id();
    while (c && c->offMix() && c->worker != me) {
        if (tLockDepth != 1 || onRenderThread()) {
            setError(ErrNotAvailable);
            return nullptr;
        }
        std::unique_lock held(lock, std::adopt_lock);
        offMixDone.wait(held);
        held.release();
        c = channel(h); // freed meanwhile?
    }
    if (!c)
        setError(ErrHandle);
    return c;
}

namespace {
// `c` and the channels whose sources reach its source, or its theirs.
std::vector<Channel *> linkedWith(Layer &layer, Channel &c)
{
    std::vector<Channel *> group{&c};
    for (const AudioHandle h : {c.ownerTempo, c.owner})
        if (Channel *other = layer.channel(h))
            group.push_back(other);
    for (auto &[h, other] : layer.channels)
        if (!other->freePending && (other->ownerTempo == c.handle || other->owner == c.handle))
            group.push_back(other.get());
    return group;
}
} // namespace

bool Layer::workOffMix(Channel &c, const std::function<bool()> &work, quint32 move)
{
    const std::thread::id me = std::this_thread::get_id();
    if (tLockDepth != 1 || onRenderThread() || c.worker == me) {
        const bool done = work();
        if (done && move)
            moved(c, move);
        return done;
    }
    const std::vector<Channel *> group = linkedWith(*this, c);
    // Out of the mix: the render threads skip the group from their next
    // block on, apply what was posted for it before, and nothing new is
    // posted meanwhile (its look-ups wait, see settled(), so none of it is
    // freed either).
    for (Channel *g : group)
        g->worker = me;
    handOver(group);
    struct Relock {
        Layer &layer;
        const std::vector<Channel *> &group;
        const bool &done;
        const quint32 move;
        ~Relock()
        {
            layer.lock.lock();
            tLockDepth = 1;
            // The work moved the sources: what API calls read of them
            // follows, published by whoever mixes them, who takes the move
            // before it mixes them again.
            for (Channel *g : group) {
                layer.moved(*g, g == group.front() && done ? move : 0);
                g->worker = std::thread::id{};
            }
            layer.offMixDone.notify_all();
        }
    };
    tLockDepth = 0;
    lock.unlock();
    bool done = false;
    const Relock relock{*this, group, done, move};
    done = work();
    return done;
}

AudioHandle Layer::newHandle()
{
    quint32 h = nextHandle_.fetch_add(1);
    if (h == 0) // after four billion handles: refuse rather than reuse
        nextHandle_.store(0);
    return h;
}

AudioHandle Layer::addChannel(std::unique_ptr<StreamSource> source, quint32 flags)
{
    const AudioHandle h = newHandle();
    if (h == 0) {
        setError(ErrMemory);
        return 0;
    }
    auto c = std::make_unique<Channel>(h, std::move(source), flags);
    Channel *raw = c.get();
    channels.emplace(h, std::move(c));
    if (!raw->isDecode()) {
        int dev = current;
        if (dev < 0 || !devices.count(dev)) {
            channels.erase(h);
            setError(ErrInit);
            return 0;
        }
        attach(raw, dev);
    }
    publishTable();
    setError(ErrOk);
    return h;
}

void Layer::post(Channel &c, ChannelCommand cmd)
{
    cmd.channel = &c;
    if (!c.commandsPending())
        c.wantFromShown();
    c.want(cmd);
    c.asked.store({c.wantedState, c.wantedAttribs});
    Device *d = commandsGoTo(c);
    if (c.isDecode())
        c.commandDevice = d ? d->number : -1;
    cmd.seq = c.posted.load(std::memory_order_relaxed) + 1;
    c.posted.store(cmd.seq, std::memory_order_release);
    if (!d) {
        c.apply(cmd); // nothing mixes it: the caller is its only user
        return;
    }
    if (renderingDevice() == d) {
        // A mix-time callback of this device: at once, after what waits.
        d->applyWaiting();
        d->applyCommand(cmd);
        return;
    }
    // A thread waits for a drop and an unlink to be applied.
    const bool detaching =
        cmd.kind == ChannelCommand::Kind::Detach || cmd.kind == ChannelCommand::Kind::Unlink;
    if (d->waiting.empty() && d->commands.push(cmd)) {
        if (detaching)
            d->applyWanted.store(true, std::memory_order_relaxed);
        return;
    }
    // The queue is full, or commands wait for room already.
    if (!d->consuming.load()) {
        // No render thread consumes the device, so this thread is its
        // consumer.
        d->applyWaiting();
        d->applyCommand(cmd);
        return;
    }
    // Only the device's own thread applies its queue. No render thread
    // gets here for another device: the calls that post take the lock,
    // which a render thread is refused (refusedOnRenderThread()).

    // It waits behind the others, and this thread's outermost release of the
    // lock waits for the render thread to make room (awaitRoom()).
    d->waiting.push_back(cmd);
    d->commandsWaiting.store(true, std::memory_order_relaxed);
    if (detaching)
        d->applyWanted.store(true, std::memory_order_relaxed);
}

Device *Layer::commandsGoTo(const Channel &c) const
{
    int number = c.device;
    if (c.isDecode()) {
        // Pulled by the tempo stream that reads it (through a chain of
        // them): that stream's device applies its commands, behind what it
        // was sent before.
        number = -1;
        if (c.commandsPending()) {
            number = c.commandDevice;
        } else {
            const Channel *reader = channel(c.ownerTempo);
            for (int depth = 0; reader && reader->isDecode() && depth < 8; ++depth)
                reader = channel(reader->ownerTempo);
            if (reader && !reader->isDecode())
                number = reader->device;
        }
    }
    auto it = devices.find(number);
    return it == devices.end() ? nullptr : it->second.get();
}

void Layer::moved(Channel &c, quint32 what)
{
    // A move that waits still counts: its resampler is emptied first.
    if (c.placePending())
        what |= c.wantedMove;
    else
        c.wantedMove = 0;
    Channel::Place p;
    // With the resampler emptied the channel is where its source is; else
    // the resampler still holds what its mix published last (the channel
    // is quiet: out of the mix, or its mix waits for the lock).
    const qint64 lag = (what & Channel::MoveRestart) ? 0 : c.shownLag.load(std::memory_order_relaxed);
    p.pos = std::max<qint64>(0, c.source->positionFrames() - lag);
    if (!c.source->getPosition(PosMidiTick, p.tick))
        p.tick = -1;
    p.ended = (what & (Channel::MoveRestart | Channel::MoveUnheard)) ? false : c.currentPlace().ended;
    c.wantedPlace.store(p);
    c.wantedMove |= what;
    // Read as pending from before the command can be applied.
    c.placeSeq = c.posted + 1;
    ChannelCommand cmd;
    cmd.kind = ChannelCommand::Kind::Moved;
    cmd.attrib = what;
    post(c, cmd);
}

bool Layer::moveWaiting()
{
    bool left = false;
    for (auto &[n, d] : devices) {
        if (d->waiting.empty())
            continue;
        if (!d->consuming.load()) {
            d->applyWaiting(); // its render thread stopped: nobody else will
            continue;
        }
        size_t moved = 0;
        while (moved < d->waiting.size() && d->commands.push(d->waiting[moved]))
            ++moved;
        d->waiting.erase(d->waiting.begin(), d->waiting.begin() + static_cast<std::ptrdiff_t>(moved));
        if (d->waiting.empty())
            d->commandsWaiting.store(false, std::memory_order_relaxed);
        else
            left = true;
    }
    return left;
}

void Layer::awaitRoom()
{
    // A render thread empties its queue at the start of every period, and a
    // parked one wakes for commands that wait. One that does not within the
    // bound (its output stalled) asks the sync thread to move the rest once
    // it runs again (Device::applyCommandsAtMix()).
    pollWithLock(
        lock,
        [this] {
            const bool left = moveWaiting();
            wakeParkedDevices();
            return left;
        },
        [] {});
}

bool Layer::canHandOver() const
{
    return tLockDepth == 1 && !onRenderThread();
}

void Layer::handOver(const std::vector<Channel *> &group)
{
    // The devices that may pull the group, and where each one's thread was
    // when the group was marked (read after the marks: a block that began
    // later skips the group).
    struct Seen {
        Device *device;
        quint64 seq;
    };
    std::vector<Seen> seen;
    const auto note = [&seen](Device *d) {
        if (d && std::none_of(seen.begin(), seen.end(), [d](const Seen &s) { return s.device == d; }))
            seen.push_back({d, d->blockSeq.load()});
    };
    for (Channel *g : group) {
        auto it = devices.find(g->isDecode() ? g->commandDevice : g->device);
        if (it != devices.end())
            note(it->second.get());
        note(g->mixDevice.load());
    }
    const auto open = [this](const Device *d) {
        return std::any_of(devices.begin(), devices.end(),
                           [d](const auto &e) { return e.second.get() == d; });
    };
    for (;;) {
        bool left = false;
        for (const Seen &s : seen) {
            if (!open(s.device))
                continue; // closed meanwhile: its list was emptied
            if (!s.device->consuming.load())
                s.device->applyWaiting(); // this thread is its consumer
            else if ((s.seq & 1) && s.device->blockSeq.load() == s.seq)
                left = true; // the block that may still pull the group
        }
        for (const Channel *g : group)
            left = left || g->commandsPending();
        if (!left)
            return;
        // The render threads apply what waits at their next period; a
        // parked one wakes for it, one waiting for its output's room
        // applies it meanwhile.
        for (const Seen &s : seen)
            if (open(s.device))
                s.device->applyWanted.store(true, std::memory_order_relaxed);
        moveWaiting();
        wakeParkedDevices();
        tLockDepth = 0;
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        lock.lock();
        tLockDepth = 1;
    }
}

bool Layer::attach(Channel *c, int device)
{
    const std::thread::id me = std::this_thread::get_id();
    auto old = devices.find(c->device);
    const bool waits = !c->isDecode() && old != devices.end() && old->second->consuming.load();
    if (waits && (!canHandOver() || c->worker == me)) {
        setError(ErrNotAvailable);
        return false;
    }
    detach(c);
    // The old device drops it before the new one takes it: a channel is in
    // one device's list at a time. Its render thread applies the drop while
    // the channel and those linked with it are out of the mix.
    if (waits) {
        const std::vector<Channel *> group = linkedWith(*this, *c);
        std::vector<Channel *> marked;
        for (Channel *g : group)
            if (g->worker.load() != me) {
                g->worker = me;
                marked.push_back(g);
            }
        handOver(group);
        for (Channel *g : marked)
            g->worker = std::thread::id{};
        offMixDone.notify_all();
    } else if (old != devices.end()) {
        old->second->applyWaiting(); // no render thread consumes it: this thread does
    }
    auto it = devices.find(device);
    if (it == devices.end())
        return true;
    c->device = device;
    // The heard marks are frames of another device: the new one clears them
    // when it takes the channel, and until then the place is read as it is.
    c->drainFrame = -1;
    c->wantedPlace.store(c->currentPlace());
    c->placeSeq = c->posted + 1;
    ChannelCommand cmd;
    cmd.kind = ChannelCommand::Kind::Attach;
    post(*c, cmd);
    return true;
}

void Layer::detach(Channel *c)
{
    if (c->isDecode() || !devices.count(c->device))
        return;
    ChannelCommand cmd;
    cmd.kind = ChannelCommand::Kind::Detach;
    post(*c, cmd);
    c->dropSeq = c->posted;
    c->dropDevice = c->device;
}

void Layer::queueAutoFree(Channel *c)
{
    if (c->freePending || c->autoFreeQueued.exchange(true))
        return;
    SyncDispatcher::Event e;
    e.channel = c->handle;
    e.autoFree = true;
    dispatcher.ensureRunning();
    // A channel that drained on a sound-system output goes once it has been
    // heard, behind its end sync, which waits for that too.
    Device *dev = renderingDevice();
    if (c->drainFrame >= 0 && dev && dev->holdSync(e, static_cast<double>(c->drainFrame.load())))
        return;
    dispatcher.push(e);
}

void Layer::freeChannel(Channel *c)
{
    if (c->freePending)
        return;
    // Out of its device's mix through the device's commands, after what
    // waits for it there; destroyed once the device has applied that
    // (retire()).
    detach(c);
    // A decoding channel whose commands wait for the tempo stream's device
    // that pulls it outlives them.
    if (c->isDecode() && c->commandsPending() && devices.count(c->commandDevice)) {
        c->dropSeq = c->posted;
        c->dropDevice = c->commandDevice;
    }
    c->freePending = true;
    // Mix-time callbacks find it no more; a block that found it before
    // keeps it until that block ends (collectRetired()).
    c->unpublishedAt = publishTable();
    for (const std::shared_ptr<SyncRecord> &r : c->syncRecords())
        syncIndex.erase(r->handle);
    for (const std::shared_ptr<FxRecord> &f : c->effectRecords())
        fxIndex.erase(f->handle);
    // The stream that reads this one (a tempo stream) or that it belongs to
    // (a MIDI stream feeding its channel stream) holds it by pointer: it
    // lets go of it on the thread that pulls it, and this one outlives that.
    for (const AudioHandle linked : {c->ownerTempo, c->owner})
        if (Channel *other = channel(linked)) {
            c->unlinksWaiting.fetch_add(1, std::memory_order_relaxed);
            ChannelCommand cmd;
            cmd.kind = ChannelCommand::Kind::Unlink;
            cmd.linked = c;
            post(*other, cmd);
        }
    // A freed tempo stream releases (or frees) the stream it read.
    std::vector<Channel *> sources;
    for (auto &[h, other] : channels)
        if (other->ownerTempo == c->handle)
            sources.push_back(other.get());
    for (Channel *s : sources) {
        s->ownerTempo = 0;
        if (c->flags & TempoFreeSource)
            freeChannel(s);
    }
    // Streams that belong to this one (a MIDI stream's channel streams) go with it.
    std::vector<Channel *> owned;
    for (auto &[h, other] : channels)
        if (other->owner == c->handle)
            owned.push_back(other.get());
    for (Channel *o : owned)
        freeChannel(o);
    // A pull under way outside a block (a callback inside the read of a
    // decoding channel freed it) still uses it: it goes once that pull
    // returned. Inside a block no such wait is needed: what is retired
    // there outlives the block (passed()).
    if (c->rendering && !isRendering()) {
        deferred.push_back(c);
        return;
    }
    retire(c);
}

void Layer::retire(Channel *c)
{
    auto it = channels.find(c->handle);
    if (it == channels.end())
        return;
    // The thread that frees it destroys it before its call returns; a
    // render thread does not, the sync thread's next release of the lock
    // does, and the sync thread does not wait for a render thread.
    if (onRenderThread())
        retiredDropped();
    else if (!dispatcher.onSyncThread())
        c->awaitedBy = std::this_thread::get_id();
    retired.push_back(std::move(it->second));
    channels.erase(it);
}

void Layer::retiredDropped()
{
    dispatcher.push({0, 0, 0, &destroyRetired, nullptr, false, false, true});
}

bool Layer::collectRetired(std::vector<std::unique_ptr<Channel>> &gone)
{
    bool waiting = false;
    const std::thread::id me = std::this_thread::get_id();
    for (std::unique_ptr<Channel> &c : retired) {
        if (c->awaitedBy != std::thread::id{} && c->awaitedBy != me)
            continue; // another thread waits for it
        if (!c->dropped()) {
            if (!devices.count(c->dropDevice))
                c->dropSeq = 0; // its device closed, and emptied its list then
            // A device whose commands nobody else applies (the manual clock,
            // a stopped output) has this thread apply them: its drop, or the
            // unlink by a stream on it that held this one.
            for (auto &[n, d] : devices)
                if (!d->consuming.load() && (n == c->dropDevice || c->unlinksWaiting.load() > 0))
                    d->applyWaiting();
        }
        if (c->dropped() && passed(c->unpublishedAt))
            gone.push_back(std::move(c));
        else if (c->awaitedBy == me)
            waiting = true;
    }
    retired.erase(std::remove(retired.begin(), retired.end(), nullptr), retired.end());
    return waiting;
}

void Layer::awaitRetired(std::vector<std::unique_ptr<Channel>> &gone)
{
    // A render thread applies its commands at the start of every block, and
    // a parked one wakes for a drop; one that has not done so by then (its
    // output stalled) leaves the channel to the sync thread, which its drop
    // wakes (Device::applyCommand()).
    pollWithLock(
        lock, [this, &gone] { return collectRetired(gone); },
        [this] {
            // Whoever comes next destroys them.
            const std::thread::id me = std::this_thread::get_id();
            for (const std::unique_ptr<Channel> &c : retired)
                if (c->awaitedBy == me)
                    c->awaitedBy = {};
        });
}

void Layer::freeDeferred()
{
    // Channels still on the stack of a render further out wait for it.
    std::vector<Channel *> now;
    auto keep =
        std::partition(deferred.begin(), deferred.end(), [](Channel *c) { return c->rendering.load(); });
    now.assign(keep, deferred.end());
    deferred.erase(keep, deferred.end());
    for (Channel *c : now)
        retire(c);
}

void Layer::compact(Channel *c)
{
    std::vector<AudioHandle> forget;
    c->compactSyncs(forget);
    for (AudioHandle h : forget)
        syncIndex.erase(h);
}

} // namespace audio
