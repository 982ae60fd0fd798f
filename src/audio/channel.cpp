#include "audio/layer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

namespace audio {

namespace {
constexpr int kFrameChunk = 1024;     // frames rendered per source read
constexpr int kResampleFrames = 4096; // frames held for resampling
constexpr int kRecentFrames = 8192;   // frames kept for channelGetData on playing channels
// Heard marks kept: two per mixed chunk of 256 frames at most, so at 44.1 kHz
// this covers well over the longest output buffer (5 s).
constexpr size_t kHeardMarks = 4096;

float clampAttrib(quint32 attrib, float v)
{
    if (attrib == AttribVolume)
        return std::clamp(v, 0.0f, 1.0f);
    if (attrib == AttribPan)
        return std::clamp(v, -1.0f, 1.0f);
    return v;
}
} // namespace

Channel::Channel(AudioHandle h, std::unique_ptr<StreamSource> src, quint32 f)
    : handle(h), source(std::move(src)), flags(f), mixFlags(f), decode_((f & StreamDecode) != 0)
{
    rate_ = std::max(1, source->sampleRate());
    chans_ = std::max(1, source->channels());
    align_ = chans_ * ((flags & StreamFloat) ? 4 : 2);
    frameBuf_.assign(static_cast<size_t>(kFrameChunk) * chans_, 0.0f);
    if (!isDecode()) {
        rsCapacity_ = kResampleFrames;
        rsBuf_.assign(static_cast<size_t>(rsCapacity_) * chans_, 0.0f);
        recent_ = std::make_unique<std::atomic<float>[]>(static_cast<size_t>(kRecentFrames) * chans_);
        heard_ = std::make_unique<HeardSlot[]>(kHeardMarks);
        heardSize_ = kHeardMarks;
    }
    publishPlace();
}

Channel::~Channel()
{
    if (source)
        source->detach();
}

namespace {
// The channel this thread pulls now (a stream a pull reads is pulled inside
// that pull): Channel::pulledOuter() leads out.
thread_local Channel *tPulled = nullptr;
} // namespace

int Channel::pull(float *out, int frames)
{
    const bool wasRendering = rendering.load(std::memory_order_relaxed);
    rendering.store(true, std::memory_order_relaxed);
    pulledOuter_ = tPulled;
    tPulled = this;
    int done = 0;
    int emptyWraps = 0;
    pullDone_ = 0;
    source->setLooping((mixFlags & StreamLoop) != 0 || loopsWithOwner);
    while (done < frames && !ended) {
        const int n = source->read(out + static_cast<size_t>(done) * chans_, frames - done, *this);
        done += std::max(0, n);
        pullDone_ = done;
        if (done >= frames)
            break;
        if (mixFlags & StreamLoop) {
            raise(SyncEnd, 0, 0);
            if (!source->seekFrames(0) || (n <= 0 && ++emptyWraps > 1)) {
                ended = true; // nothing to loop over
                break;
            }
            continue;
        }
        ended = true;
        raise(SyncEnd, 0, 0);
    }
    if (done > 0)
        runEffects(out, done);
    // No device mixes a decoding channel: whoever pulls it publishes where
    // it is, for the threads that do not (a mix-time callback elsewhere).
    if (isDecode())
        publishPlace();
    rendering.store(wasRendering, std::memory_order_relaxed);
    tPulled = pulledOuter_;
    pulledOuter_ = nullptr;
    pullDone_ = 0;
    return done;
}

void Channel::resetResampler()
{
    rsAvail_ = 0;
    rsPos_ = 0;
}

bool Channel::drained() const
{
    if (!ended)
        return false;
    if (rsCapacity_ == 0)
        return true;
    return static_cast<int>(std::floor(rsPos_)) >= rsAvail_;
}

void Channel::keepRecent(const float *samples, int frames)
{
    if (!recent_ || frames <= 0)
        return;
    const auto relaxed = std::memory_order_relaxed;
    const auto write = SeqCount::kWrite;
    int head = recentHead_.load(relaxed);
    recentSeq_.beginWrite();
    for (int i = 0; i < frames; ++i) {
        std::atomic<float> *to = &recent_[static_cast<size_t>(head) * chans_];
        const float *from = samples + static_cast<size_t>(i) * chans_;
        for (int ch = 0; ch < chans_; ++ch)
            to[ch].store(from[ch], write);
        head = (head + 1) % kRecentFrames;
    }
    recentHead_.store(head, write);
    recentFrames_.store(std::min(kRecentFrames, recentFrames_.load(relaxed) + frames), write);
    recentSeq_.endWrite();
}

int Channel::recentSamples(float *out, int frames) const
{
    if (!recent_)
        return 0;
    const auto read = SeqCount::kRead;
    int n = 0;
    recentSeq_.read([&] {
        // What a write under way leaves is thrown away, but stays in bounds.
        n = std::clamp(std::min(frames, recentFrames_.load(read)), 0, kRecentFrames);
        int idx = (recentHead_.load(read) - n + kRecentFrames) % kRecentFrames;
        for (int i = 0; i < n; ++i) {
            const std::atomic<float> *from = &recent_[static_cast<size_t>(idx) * chans_];
            float *to = out + static_cast<size_t>(i) * chans_;
            for (int ch = 0; ch < chans_; ++ch)
                to[ch] = from[ch].load(read);
            idx = (idx + 1) % kRecentFrames;
        }
    });
    return n;
}

void Channel::mixInto(float *out, int frames, int deviceRate, bool monoDevice)
{
    const double ratio = static_cast<double>(rate_) / deviceRate;
    mixRatio_ = ratio;
    float peakL = 0, peakR = 0;
    const float gl = volume * std::min(1.0f, 1.0f - pan);
    const float gr = volume * std::min(1.0f, 1.0f + pan);
    int produced = 0;
    while (produced < frames) {
        int i0 = static_cast<int>(std::floor(rsPos_));
        if (i0 + 1 >= rsAvail_ && !ended) {
            // Keep the frames still needed and fetch more from the source.
            const int keep = std::max(0, rsAvail_ - i0);
            if (keep > 0 && i0 > 0)
                std::memmove(rsBuf_.data(), rsBuf_.data() + static_cast<size_t>(i0) * chans_,
                             sizeof(float) * keep * chans_);
            rsPos_ -= std::min(i0, rsAvail_);
            rsAvail_ = keep;
            const int want = std::min(rsCapacity_ - rsAvail_, kFrameChunk);
            // A sync raised in this pull sounds after what is mixed and buffered.
            aheadBase_ = produced + std::max(0.0, rsAvail_ - rsPos_) / ratio;
            const int got = pull(rsBuf_.data() + static_cast<size_t>(rsAvail_) * chans_, want);
            keepRecent(rsBuf_.data() + static_cast<size_t>(rsAvail_) * chans_, got);
            rsAvail_ += got;
            continue;
        }
        if (i0 >= rsAvail_)
            break; // ended and everything played
        const float frac = static_cast<float>(rsPos_ - i0);
        const float *a = &rsBuf_[static_cast<size_t>(i0) * chans_];
        const float *b = i0 + 1 < rsAvail_ ? a + chans_ : a; // the last frame holds
        float l = a[0] + (b[0] - a[0]) * frac;
        float r = chans_ > 1 ? a[1] + (b[1] - a[1]) * frac : l;
        if (monoDevice)
            l = r = 0.5f * (l + r);
        l *= gl;
        r *= gr;
        out[2 * produced] += l;
        out[2 * produced + 1] += r;
        peakL = std::max(peakL, std::fabs(l));
        peakR = std::max(peakR, std::fabs(r));
        ++produced;
        rsPos_ += ratio;
    }
    const auto toLevel = [](float p) { return static_cast<quint32>(std::min(1.0f, p) * 32768.0f); };
    level = toLevel(peakL) | (toLevel(peakR) << 16);
    aheadBase_ = frames; // a slide that ends here ends with this chunk
    advanceSlides(frames * 1000.0 / deviceRate);
    aheadBase_ = 0;
}

double Channel::framesAheadInChunk() const
{
    return aheadBase_ + pullDone_ / mixRatio_;
}

void Channel::markHeard(qint64 frame, bool chunkStart)
{
    if (!heard_)
        return;
    const auto relaxed = std::memory_order_relaxed;
    const auto write = SeqCount::kWrite;
    const qint64 pos = positionFrames();
    qint64 tick = -1;
    if (!source->getPosition(PosMidiTick, tick))
        tick = -1;
    const size_t head = heardHead_.load(relaxed);
    size_t count = heardCount_.load(relaxed);
    if (chunkStart && count > 0) {
        // Only a break (a pause, a seek, a wrap) needs a mark of its own: a
        // chunk that follows on the last one starts where that one ended.
        const HeardSlot &last = heard_[(head + count - 1) % heardSize_];
        if (last.frame.load(relaxed) == frame && last.pos.load(relaxed) == pos &&
            last.tick.load(relaxed) == tick)
            return;
    }
    heardSeq_.beginWrite();
    if (count == heardSize_) {
        heardHead_.store((head + 1) % heardSize_, write);
        --count;
    }
    HeardSlot &m = heard_[(heardHead_.load(relaxed) + count) % heardSize_];
    m.frame.store(frame, write);
    m.pos.store(pos, write);
    m.tick.store(tick, write);
    heardCount_.store(count + 1, write);
    heardSeq_.endWrite();
}

void Channel::clearHeard()
{
    heardSeq_.beginWrite();
    heardHead_.store(0, SeqCount::kWrite);
    heardCount_.store(0, SeqCount::kWrite);
    heardSeq_.endWrite();
    drainFrame = -1;
}

bool Channel::heardAt(double frame, qint64 &pos, qint64 &tick) const
{
    if (!heard_)
        return false;
    const auto read = SeqCount::kRead;
    // The marks around `frame`, copied as one moment of the record: `lo` is
    // the number of marks at or before it.
    size_t count = 0;
    size_t lo = 0;
    HeardMark a;
    HeardMark b;
    heardSeq_.read([&] {
        const size_t head = heardHead_.load(read);
        count = std::min(heardCount_.load(read), heardSize_);
        const auto at = [&](size_t i) {
            const HeardSlot &s = heard_[(head + i) % heardSize_];
            return HeardMark{s.frame.load(read), s.pos.load(read), s.tick.load(read)};
        };
        size_t hi = count;
        lo = 0;
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            if (static_cast<double>(at(mid).frame) <= frame)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (count == 0)
            return;
        a = at(lo == 0 ? 0 : lo - 1);
        if (lo > 0 && lo < count)
            b = at(lo);
    });
    if (count == 0)
        return false;
    pos = a.pos;
    tick = a.tick;
    // Before the first mark: where the record starts; past the last mix:
    // held (paused, stopped or drained).
    if (lo == 0 || lo == count)
        return true;
    // Between two marks the position moves evenly; a jump back (a loop wrap)
    // holds until the frame where it happened.
    if (b.frame <= a.frame || b.pos < a.pos)
        return true;
    const double t = (frame - static_cast<double>(a.frame)) / static_cast<double>(b.frame - a.frame);
    pos = a.pos + static_cast<qint64>(std::floor(t * static_cast<double>(b.pos - a.pos)));
    if (a.tick >= 0 && b.tick >= a.tick)
        tick = a.tick + static_cast<qint64>(std::floor(t * static_cast<double>(b.tick - a.tick)));
    return true;
}

qint64 Channel::resamplerLag() const
{
    return rsCapacity_ > 0 ? static_cast<qint64>(std::ceil(std::max(0.0, rsAvail_ - rsPos_))) : 0;
}

qint64 Channel::positionFrames() const
{
    return std::max<qint64>(0, source->positionFrames() - resamplerLag());
}

bool Channel::seekFrames(qint64 frame)
{
    if (!source->seekFrames(frame))
        return false;
    afterSeek();
    return true;
}

void Channel::afterSeek()
{
    ended = false;
    resetResampler();
    clearHeard();
    publishPlace();
}

Channel::Place Channel::placeHeard(double heard) const
{
    if (placePending())
        return wantedPlace.load();
    Place place = shownPlace();
    qint64 pos = 0;
    qint64 tick = -1;
    if (heard >= 0 && heardAt(heard, pos, tick)) {
        place.pos = pos;
        if (tick >= 0)
            place.tick = tick;
    }
    return place;
}

void Channel::publishPlace()
{
    shownLag.store(resamplerLag(), std::memory_order_relaxed);
    Place p;
    p.pos = positionFrames();
    if (!source->getPosition(PosMidiTick, p.tick))
        p.tick = -1;
    p.ended = ended;
    shownPlace_.store(p);
}

bool Channel::setAttribute(quint32 attrib, float value)
{
    if (attrib == AttribVolume) {
        volume = clampAttrib(attrib, value);
        return true;
    }
    if (attrib == AttribPan) {
        pan = clampAttrib(attrib, value);
        return true;
    }
    return source->setAttribute(attrib, value);
}

bool Channel::getAttribute(quint32 attrib, float &value) const
{
    if (attrib == AttribVolume) {
        value = volume;
        return true;
    }
    if (attrib == AttribPan) {
        value = pan;
        return true;
    }
    return source->getAttribute(attrib, value);
}

bool Channel::slideAttribute(quint32 attrib, float value, quint32 ms)
{
    float from = 0;
    if (!getAttribute(attrib, from))
        return false;
    value = clampAttrib(attrib, value);
    Slide *slot = nullptr;
    for (Slide &s : slides)
        if (s.active && s.attrib == attrib)
            slot = &s;
    if (!slot)
        for (Slide &s : slides)
            if (!s.active) {
                slot = &s;
                break;
            }
    if (!slot)
        return false;
    if (ms == 0) {
        slot->active = false;
        setAttribute(attrib, value);
        raise(SyncSlide, attrib, attrib);
        return true;
    }
    *slot = Slide{true, attrib, from, value, 0.0, static_cast<double>(ms)};
    return true;
}

void Channel::apply(const ChannelCommand &cmd)
{
    switch (cmd.kind) {
    case ChannelCommand::Kind::Play:
        mixState = StatePlaying;
        break;
    case ChannelCommand::Kind::Pause:
        if (mixState == StatePlaying)
            mixState = StatePaused;
        break;
    case ChannelCommand::Kind::Stop:
        mixState = StateStopped;
        level = 0;
        break;
    case ChannelCommand::Kind::Set:
        // Setting an attribute ends its slide.
        for (Slide &s : slides)
            if (s.active && s.attrib == cmd.attrib)
                s.active = false;
        setAttribute(cmd.attrib, cmd.value);
        break;
    case ChannelCommand::Kind::Slide:
        slideAttribute(cmd.attrib, cmd.value, cmd.ms);
        break;
    case ChannelCommand::Kind::Flags:
        mixFlags = cmd.attrib;
        break;
    case ChannelCommand::Kind::Attach:
        clearHeard(); // frames of the device it was on
        break;        // the device's list: Device::applyCommand()
    case ChannelCommand::Kind::Detach:
        break;
    case ChannelCommand::Kind::Unlink:
        letGo(*cmd.linked);
        break;
    case ChannelCommand::Kind::Moved:
        if (cmd.attrib & (MoveRestart | MoveUnheard))
            ended = false;
        if (cmd.attrib & MoveRestart)
            resetResampler();
        if (cmd.attrib & MoveUnheard)
            clearHeard();
        break;
    }
    // A decoding channel takes its commands on the caller's thread, which
    // is not its reader (a tempo stream's render thread may pull it): only
    // a move, made while its readers are held back, publishes its place.
    publish(!isDecode() || cmd.kind == ChannelCommand::Kind::Moved);
    // The last touch: a freed channel may be destroyed once this is seen.
    // A mix-time change of the channel's writer counts no posted command.
    if (cmd.seq != 0)
        applied.store(cmd.seq, std::memory_order_release);
}

void Channel::letGo(Channel &gone)
{
    source->linkedChannelFreed(gone);
    // The last touch of `gone`: it may be destroyed once this is seen.
    if (gone.unlinksWaiting.fetch_sub(1, std::memory_order_acq_rel) == 1 && onRenderThread())
        Layer::get().retiredDropped();
}

void Channel::publish(bool place)
{
    shownState.store(mixState, std::memory_order_relaxed);
    shownVolume.store(volume, std::memory_order_relaxed);
    shownPan.store(pan, std::memory_order_relaxed);
    shownLevel.store(level, std::memory_order_relaxed);
    for (size_t i = 0; i < slides.size(); ++i)
        shownSlides[i].store(slides[i].active ? slides[i].attrib : 0, std::memory_order_relaxed);
    if (place)
        publishPlace();
}

void Channel::wantFromShown()
{
    wantedState = shownState.load(std::memory_order_relaxed);
    wantedAttribs[0] = {AttribVolume, shownVolume.load(std::memory_order_relaxed)};
    wantedAttribs[1] = {AttribPan, shownPan.load(std::memory_order_relaxed)};
    wantedAttribs[2] = {};
    wantedAttribs[3] = {};
    for (size_t i = 0; i < wantedSlides.size(); ++i)
        wantedSlides[i] = shownSlides[i].load(std::memory_order_relaxed);
}

void Channel::want(const ChannelCommand &cmd)
{
    const auto forgetSlide = [&] {
        for (quint32 &s : wantedSlides)
            if (s == cmd.attrib)
                s = 0;
    };
    switch (cmd.kind) {
    case ChannelCommand::Kind::Play:
        wantedState = StatePlaying;
        break;
    case ChannelCommand::Kind::Pause:
        if (wantedState == StatePlaying)
            wantedState = StatePaused;
        break;
    case ChannelCommand::Kind::Stop:
        wantedState = StateStopped;
        break;
    case ChannelCommand::Kind::Set: {
        forgetSlide();
        WantedAttribute *slot = nullptr;
        for (WantedAttribute &w : wantedAttribs)
            if (w.attrib == cmd.attrib || (!slot && w.attrib == 0))
                slot = &w;
        if (slot)
            *slot = {cmd.attrib, cmd.value};
        break;
    }
    case ChannelCommand::Kind::Slide:
        if (cmd.ms == 0) {
            forgetSlide();
        } else if (!currentlySliding(cmd.attrib)) {
            for (quint32 &s : wantedSlides)
                if (s == 0) {
                    s = cmd.attrib;
                    break;
                }
        }
        break;
    case ChannelCommand::Kind::Flags:
    case ChannelCommand::Kind::Attach:
    case ChannelCommand::Kind::Detach:
    case ChannelCommand::Kind::Moved:
    case ChannelCommand::Kind::Unlink:
        break;
    }
}

int Channel::currentState() const
{
    return commandsPending() ? asked.load().state : shownState.load(std::memory_order_relaxed);
}

bool Channel::currentAttribute(quint32 attrib, float &value) const
{
    if (commandsPending())
        for (const WantedAttribute &w : asked.load().attribs)
            if (w.attrib != 0 && w.attrib == attrib) {
                value = w.value;
                return true;
            }
    if (attrib == AttribVolume) {
        value = shownVolume.load(std::memory_order_relaxed);
        return true;
    }
    if (attrib == AttribPan) {
        value = shownPan.load(std::memory_order_relaxed);
        return true;
    }
    return source->getAttribute(attrib, value);
}

bool Channel::currentlySliding(quint32 attrib) const
{
    const bool pending = commandsPending();
    for (size_t i = 0; i < shownSlides.size(); ++i) {
        const quint32 s = pending ? wantedSlides[i] : shownSlides[i].load(std::memory_order_relaxed);
        if (s != 0 && (attrib == 0 || s == attrib))
            return true;
    }
    return false;
}

bool Channel::isSliding(quint32 attrib) const
{
    for (const Slide &s : slides)
        if (s.active && (attrib == 0 || s.attrib == attrib))
            return true;
    return false;
}

void Channel::advanceSlides(double ms)
{
    for (Slide &s : slides) {
        if (!s.active)
            continue;
        s.elapsedMs += ms;
        if (s.elapsedMs >= s.totalMs) {
            s.active = false;
            setAttribute(s.attrib, s.to);
            raise(SyncSlide, s.attrib, s.attrib);
        } else {
            const double t = s.elapsedMs / s.totalMs;
            setAttribute(s.attrib, static_cast<float>(s.from + (s.to - s.from) * t));
        }
    }
}

namespace {
// Mix-time callbacks and effects this thread is running now: a remove made
// from inside one cannot wait for calls to end.
thread_local int tCalls = 0;

// Counts a pull that reads the lists of syncs and effects.
class Reading {
public:
    explicit Reading(std::atomic<int> &readers) : readers_(readers) { readers_.fetch_add(1); }
    ~Reading() { readers_.fetch_sub(1, std::memory_order_release); }
    Reading(const Reading &) = delete;
    Reading &operator=(const Reading &) = delete;

private:
    std::atomic<int> &readers_;
};

// A removed record whose calls this thread still waits for, kept alive
// meanwhile, and the effect to destroy once they are over.
struct AwaitedRecord {
    std::shared_ptr<ChannelRecord> keep;
    const std::atomic<int> *calls = nullptr;
    FxRecord *effect = nullptr;
};
thread_local std::vector<AwaitedRecord> tAwaited;

void finishRemove(const AwaitedRecord &a)
{
    while (a.calls->load() != 0)
        std::this_thread::yield();
    if (a.effect)
        a.effect->effect.reset();
}

// Called once the record is marked dead (and out of the lists): the remove
// returns once `calls` has been 0, so no call that may have missed the mark
// is under way (one counted later sees it and touches nothing). A thread
// holding the layer lock waits at its outermost release, with the lock
// released (awaitRemovedCalls()): a callback under way may take it. A render
// thread never waits, and a thread inside a call does not wait for calls to
// end (it may be one of them); a removed effect then goes with the record.
void awaitCalls(std::shared_ptr<ChannelRecord> record, const std::atomic<int> &calls, FxRecord *effect)
{
    if (tCalls != 0 || onRenderThread())
        return;
    AwaitedRecord a{std::move(record), &calls, effect};
    if (LayerLock::heldByThisThread())
        tAwaited.push_back(std::move(a));
    else
        finishRemove(a);
}
} // namespace

void awaitRemovedCalls()
{
    if (tAwaited.empty())
        return;
    std::vector<AwaitedRecord> awaited;
    awaited.swap(tAwaited);
    for (const AwaitedRecord &a : awaited)
        finishRemove(a);
}

bool mixedOnThisThread(const Channel &c)
{
    if (const Device *d = renderingDevice(); d && c.mixDevice.load() == d)
        return true;
    for (const Channel *p = tPulled; p; p = p->pulledOuter())
        if (p == &c)
            return true;
    return false;
}

template <typename Record>
void Channel::publishList(const std::vector<std::shared_ptr<Record>> &live,
                          std::atomic<const RecordList<Record> *> &shown,
                          std::unique_ptr<RecordList<Record>> &kept)
{
    std::unique_ptr<RecordList<Record>> list;
    if (!live.empty()) {
        list = std::make_unique<RecordList<Record>>();
        list->items.reserve(live.size());
        for (const std::shared_ptr<Record> &r : live)
            list->items.push_back(r.get());
    }
    shown.store(list.get());
    if (kept)
        retired_.push_back(std::move(kept));
    kept = std::move(list);
    reclaim();
}

void Channel::reclaim()
{
    // Read after the new lists were published (both sequentially
    // consistent, as is the pull's count): a pull counted later reads them.
    // A render thread frees nothing: the next change or the channel's end does.
    if (!retired_.empty() && !onRenderThread() && readers_.load() == 0)
        retired_.clear();
}

AudioHandle Channel::addSync(AudioHandle h, quint32 type, quint64 param, SyncProc proc, void *user)
{
    auto r = std::make_shared<SyncRecord>();
    r->handle = h;
    r->kind = type & SyncKindMask;
    r->mixtime = (type & SyncMixtime) != 0;
    r->onetime = (type & SyncOnetime) != 0;
    r->param.store(param, std::memory_order_relaxed);
    r->proc = proc;
    r->user = user;
    syncs_.push_back(std::move(r));
    publishList(syncs_, syncList_, syncListKept_);
    return h;
}

bool Channel::removeSync(AudioHandle sync)
{
    auto it = std::find_if(syncs_.begin(), syncs_.end(), [&](const auto &r) { return r->handle == sync; });
    if (it == syncs_.end())
        return false;
    const std::shared_ptr<SyncRecord> r = *it;
    const bool spent = r->dead.exchange(true);
    if (!spent) {
        retired_.push_back(std::move(*it));
        syncs_.erase(it);
        publishList(syncs_, syncList_, syncListKept_);
    }
    // A one-time sync that fired stays until compactSyncs() takes it out.
    awaitCalls(r, r->calls, nullptr);
    return !spent;
}

bool Channel::setSyncParam(AudioHandle sync, quint64 param)
{
    for (const std::shared_ptr<SyncRecord> &r : syncs_)
        if (r->handle == sync && !r->dead.load(std::memory_order_relaxed)) {
            r->param.store(param, std::memory_order_relaxed);
            return true;
        }
    return false;
}

bool Channel::setListedSyncParam(AudioHandle sync, quint64 param) const
{
    const Reading reading(readers_);
    const RecordList<SyncRecord> *list = syncList_.load();
    if (list)
        for (SyncRecord *r : list->items)
            if (r->handle == sync && !r->dead.load(std::memory_order_relaxed)) {
                r->param.store(param, std::memory_order_relaxed);
                return true;
            }
    return false;
}

bool setSyncParamAtMix(AudioHandle sync, quint64 param)
{
    // The channel whose sync fires is the one pulled, or (a slide's end)
    // one of the device's; a stream a pull reads is pulled inside it.
    for (const Channel *c = tPulled; c; c = c->pulledOuter())
        if (!c->freePending && c->setListedSyncParam(sync, param))
            return true;
    if (const Device *d = renderingDevice())
        for (const Channel *c = d->mixHead; c; c = c->mixNext)
            if (!c->freePending && c->setListedSyncParam(sync, param))
                return true;
    // A sync of another device's channel, or of a decoding one: through
    // the channels the layer publishes for mix-time callbacks.
    return Layer::get().setPublishedSyncParam(sync, param);
}

void Channel::compactSyncs(std::vector<AudioHandle> &forget)
{
    bool any = false;
    for (std::shared_ptr<SyncRecord> &r : syncs_) {
        if (!r->dead.load())
            continue;
        // Only a fired one-time sync is dead and still here. The sync
        // thread forgets the others once it delivers them.
        if (r->mixtime)
            forget.push_back(r->handle);
        retired_.push_back(std::move(r));
        any = true;
    }
    if (!any)
        return;
    syncs_.erase(std::remove(syncs_.begin(), syncs_.end(), nullptr), syncs_.end());
    publishList(syncs_, syncList_, syncListKept_);
}

void Channel::addEffect(AudioHandle h, std::unique_ptr<AudioEffect> effect, int priority)
{
    auto r = std::make_shared<FxRecord>();
    r->handle = h;
    r->priority = priority;
    r->effect = std::move(effect);
    auto pos = std::find_if(fx_.begin(), fx_.end(), [&](const auto &o) { return o->priority < priority; });
    fx_.insert(pos, std::move(r));
    publishList(fx_, fxList_, fxListKept_);
}

bool Channel::removeEffect(AudioHandle fx)
{
    auto it = std::find_if(fx_.begin(), fx_.end(), [&](const auto &r) { return r->handle == fx; });
    if (it == fx_.end())
        return false;
    const std::shared_ptr<FxRecord> r = *it;
    r->dead.store(true);
    retired_.push_back(std::move(*it));
    fx_.erase(it);
    publishList(fx_, fxList_, fxListKept_);
    // A pull that still holds the record finds it dead and leaves the
    // effect alone: it goes once the call under way is over, on this thread.
    awaitCalls(r, r->calls, r.get());
    return true;
}

int Channel::setEffectParameters(AudioHandle fx, const std::any &params)
{
    auto it = std::find_if(fx_.begin(), fx_.end(), [&](const auto &r) { return r->handle == fx; });
    if (it == fx_.end())
        return -1;
    FxRecord &r = **it;
    if (!r.effect->acceptsParameters(params))
        return 0;
    auto p = std::make_unique<EffectParams>();
    p->value = params;
    // What the pull has not taken yet is replaced; what it took may still
    // be in its hands: both are freed once no pull is under way.
    r.params.store(p.get(), std::memory_order_release);
    if (r.paramsKept)
        retired_.push_back(std::move(r.paramsKept));
    r.paramsKept = std::move(p);
    reclaim();
    return 1;
}

void Channel::raise(quint32 kind, quint64 param, quint32 data)
{
    raise(kind, param, data, data);
}

void Channel::raise(quint32 kind, quint64 param, quint32 data, quint32 anyData)
{
    const Reading reading(readers_);
    // The list as it is now: a sync that a callback adds fires from the next raise.
    const RecordList<SyncRecord> *list = syncList_.load();
    if (!list)
        return;
    for (SyncRecord *r : list->items) {
        if (r->kind != kind)
            continue;
        const quint64 p = r->param.load(std::memory_order_relaxed);
        // Param 0 means every param, except for ticks and mark types (0 is the marker type).
        const bool wildcard = kind != SyncMidiTick && kind != SyncEnd && kind != SyncMidiMark && p == 0;
        if (kind != SyncEnd && !wildcard && p != param)
            continue;
        fire(*r, wildcard ? anyData : data);
    }
}

void Channel::fire(SyncRecord &r, quint32 data)
{
    if (!r.mixtime) {
        // The sync thread delivers it only while the sync is in the
        // layer's index, which a remove leaves at once.
        if (r.onetime ? r.dead.exchange(true) : r.dead.load(std::memory_order_acquire))
            return;
        // Delivered when its sound leaves the output (see Device::holdSync).
        const SyncDispatcher::Event e{r.handle, handle, data, r.proc, r.user, r.onetime};
        Device *dev = renderingDevice();
        if (!dev || !rendering ||
            !dev->holdSync(e, static_cast<double>(renderingChunkFrame()) + framesAheadInChunk()))
            Layer::get().dispatcher.push(e);
        return;
    }
    // Counted first, then checked: a remove that marks it dead after the
    // check waits for the count to fall (awaitCalls()).
    r.calls.fetch_add(1);
    const bool dead = r.onetime ? r.dead.exchange(true) : r.dead.load();
    if (!dead) {
        ++tCalls;
        r.proc(r.handle, handle, data, r.user);
        --tCalls;
    }
    r.calls.fetch_sub(1, std::memory_order_release);
}

bool Channel::wants(quint32 kind) const
{
    const Reading reading(readers_);
    const RecordList<SyncRecord> *list = syncList_.load();
    if (list)
        for (const SyncRecord *r : list->items)
            if (r->kind == kind && !r->dead.load(std::memory_order_relaxed))
                return true;
    return false;
}

qint64 Channel::nextParam(quint32 kind, quint64 from) const
{
    const Reading reading(readers_);
    const RecordList<SyncRecord> *list = syncList_.load();
    qint64 best = -1;
    if (list)
        for (const SyncRecord *r : list->items) {
            const quint64 p = r->param.load(std::memory_order_relaxed);
            if (r->kind == kind && !r->dead.load(std::memory_order_relaxed) && p >= from &&
                (best < 0 || p < static_cast<quint64>(best)))
                best = static_cast<qint64>(p);
        }
    return best;
}

void Channel::runEffects(float *samples, int frames)
{
    const Reading reading(readers_);
    const RecordList<FxRecord> *list = fxList_.load();
    if (!list)
        return;
    ++tCalls;
    for (FxRecord *f : list->items) {
        f->calls.fetch_add(1);
        if (!f->dead.load()) {
            // Parameters set since the last block, taken whole.
            if (const EffectParams *p = f->params.exchange(nullptr, std::memory_order_acquire))
                f->effect->setParameters(p->value);
            f->effect->process(samples, frames, chans_, rate_);
        }
        f->calls.fetch_sub(1, std::memory_order_release);
    }
    --tCalls;
}

} // namespace audio
