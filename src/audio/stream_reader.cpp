#include "audio/stream_reader.h"

#include "audio/audio_api.h"
#include "audio/underruns.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

namespace audio {

namespace {
constexpr int kDecodeChunk = 4096; // frames the reader decodes at a time
constexpr quint32 kNoGen = 0xffffffffu;
constexpr qint64 kTakeWrap = -1; // a seek request: go on with the frames after the end

// Reader threads that have not ended (awaitReaderThreads()). A thread leaves
// the count as its very last step, after it let go of the shared state, so
// whoever sees the count at 0 also sees everything the readers did. Never
// destroyed: a reader left in a read (a freed stream) may still end while
// the program exits.
struct ReaderCount {
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;
};
ReaderCount &readers()
{
    static ReaderCount *count = new ReaderCount;
    return *count;
}
} // namespace

void awaitReaderThreads()
{
    ReaderCount &r = readers();
    std::unique_lock lock(r.mutex);
    r.ended.wait(lock, [&r] { return r.running == 0; });
}

quint64 dryBlockCount()
{
    return UnderrunCounts().dry;
}

// Everything the reader thread touches; it outlives the stream while the
// thread is stuck in a read.
struct StreamReader::Shared {
    ~Shared()
    {
        producer.reset();
        if (last)
            last();
    }

    std::unique_ptr<FrameProducer> producer;
    int chans = 0;
    qint64 capacity = 0; // frames
    std::vector<float> ring;
    std::vector<float> scratch;
    std::atomic<qint64> readIdx{0};  // frames read since the start (reader side)
    std::atomic<qint64> writeIdx{0}; // frames written since the start (reader thread)
    std::atomic<qint64> length{-1};
    // Seeks: asked by the reader side, answered by the reader thread.
    std::atomic<qint64> seekFrame{0};
    std::atomic<quint32> askedGen{0};
    std::atomic<quint32> answeredGen{0};
    std::atomic<qint64> genStart{0}; // ring index where the answered seek's frames start
    std::atomic<quint32> failedGen{kNoGen};
    // The end of the sound in the ring, for the seek generation endGen.
    std::atomic<quint32> endGen{kNoGen};
    std::atomic<qint64> endIdx{0};
    // A looping stream: after the end the reader decodes the start again,
    // from ring index wrapIdx, for the seek generation wrapGen.
    std::atomic<bool> looping{false};
    std::atomic<quint32> wrapGen{kNoGen};
    std::atomic<qint64> wrapIdx{0};
    // Waking the reader thread (futex-based: no lock on a render thread).
    std::atomic<quint32> wake{0};
    std::atomic<bool> sleeping{false};
    std::atomic<bool> busy{false}; // inside the producer
    std::atomic<bool> stopping{false};
    std::function<void()> last;
    // Reader sides that wait for frames (never a render thread).
    std::mutex waitMutex;
    std::condition_variable waitCv;
    std::atomic<int> waiters{0};

    void notifyWaiters()
    {
        if (waiters.load() == 0)
            return;
        std::lock_guard lock(waitMutex);
        waitCv.notify_all();
    }
    template <typename Pred> void waitFor(Pred pred)
    {
        std::unique_lock lock(waitMutex);
        waiters.fetch_add(1);
        waitCv.wait(lock, pred);
        waiters.fetch_sub(1);
    }
    bool enterProducer()
    {
        busy.store(true);
        if (stopping.load()) {
            busy.store(false);
            return false;
        }
        return true;
    }
    qint64 room() const { return capacity - (writeIdx.load(std::memory_order_relaxed) - readIdx.load()); }
    void write(const float *frames, int n)
    {
        const qint64 w = writeIdx.load(std::memory_order_relaxed);
        const qint64 at = w % capacity;
        const qint64 first = std::min<qint64>(n, capacity - at);
        std::memcpy(ring.data() + at * chans, frames, sizeof(float) * static_cast<size_t>(first * chans));
        if (first < n)
            std::memcpy(ring.data(), frames + first * chans,
                        sizeof(float) * static_cast<size_t>((n - first) * chans));
        writeIdx.store(w + n, std::memory_order_release);
    }
};

StreamReader::StreamReader(std::unique_ptr<FrameProducer> producer, int channels, int capacityFrames,
                           int prefillFrames, qint64 startFrame)
    : s_(std::make_shared<Shared>()), pos_(startFrame),
      prefill_(std::clamp(prefillFrames, 1, std::max(1, capacityFrames - kDecodeChunk)))
{
    s_->chans = std::max(1, channels);
    s_->capacity = std::max(capacityFrames, 2 * kDecodeChunk);
    s_->ring.assign(static_cast<size_t>(s_->capacity * s_->chans), 0.0f);
    s_->scratch.assign(static_cast<size_t>(kDecodeChunk * s_->chans), 0.0f);
    s_->length.store(producer->length());
    s_->producer = std::move(producer);
    {
        ReaderCount &r = readers();
        std::lock_guard lock(r.mutex);
        ++r.running;
    }
    thread_ = std::thread([shared = s_]() mutable {
        // The state goes first (a detached reader frees the decoder here).
        run(std::move(shared));
        ReaderCount &r = readers();
        std::lock_guard lock(r.mutex);
        if (--r.running == 0)
            r.ended.notify_all();
    });
    waitBuffered(prefill_);
}

StreamReader::~StreamReader()
{
    stop();
}

namespace {

// The reader thread's own state and steps.
class ReaderLoop {
public:
    explicit ReaderLoop(StreamReader::Shared &s) : s_(s) {}
    void run();

private:
    bool answerSeek(quint32 gen);
    bool decodeChunk(quint32 gen);
    void endOfSound(quint32 gen, qint64 at);
    bool wrap(quint32 gen, qint64 at);
    bool hasWork() const;
    bool canWrap(quint32 gen) const;

    StreamReader::Shared &s_;
    quint32 answered_ = 0;
    bool ended_ = false;      // nothing more to decode for this generation
    bool wrapped_ = false;    // decoding the start again after the end (a loop)
    qint64 pendingEnd_ = -1;  // the end met again after a wrap, told once it is taken
    bool wrapFailed_ = false; // the start could not be reached: no wrap in this generation
};

void ReaderLoop::run()
{
    while (!s_.stopping.load()) {
        const quint32 gen = s_.askedGen.load(std::memory_order_acquire);
        if (gen != answered_) {
            if (!answerSeek(gen))
                break;
            continue;
        }
        if (!ended_ && s_.room() >= kDecodeChunk) {
            if (!decodeChunk(gen))
                break;
            continue;
        }
        if (canWrap(gen)) {
            // Told to loop after the end was reached: decode the start now.
            if (!wrap(gen, s_.endIdx.load(std::memory_order_relaxed)))
                break;
            continue;
        }
        const quint32 seen = s_.wake.load();
        s_.sleeping.store(true);
        if (!hasWork())
            s_.wake.wait(seen);
        s_.sleeping.store(false);
    }
}

bool ReaderLoop::hasWork() const
{
    return s_.stopping.load() || s_.askedGen.load() != answered_ || (!ended_ && s_.room() >= kDecodeChunk) ||
           canWrap(answered_);
}

bool ReaderLoop::canWrap(quint32 gen) const
{
    return ended_ && !wrapped_ && !wrapFailed_ && pendingEnd_ < 0 && s_.looping.load() &&
           s_.endGen.load() == gen;
}

bool ReaderLoop::answerSeek(quint32 gen)
{
    const qint64 frame = s_.seekFrame.load(std::memory_order_acquire);
    if (frame == kTakeWrap && wrapped_) {
        // The stream looped onto the frames decoded after the end.
        answered_ = gen;
        wrapped_ = false;
        s_.genStart.store(s_.wrapIdx.load(std::memory_order_relaxed), std::memory_order_relaxed);
        if (pendingEnd_ >= 0) {
            const qint64 at = pendingEnd_;
            pendingEnd_ = -1;
            endOfSound(gen, at);
        }
        s_.answeredGen.store(gen, std::memory_order_release);
        s_.notifyWaiters();
        return !s_.stopping.load();
    }
    if (!s_.enterProducer())
        return false;
    const bool ok = s_.producer->seek(std::max<qint64>(0, frame));
    s_.length.store(s_.producer->length());
    s_.busy.store(false);
    answered_ = gen;
    ended_ = !ok;
    wrapped_ = false;
    wrapFailed_ = false;
    pendingEnd_ = -1;
    const qint64 w = s_.writeIdx.load(std::memory_order_relaxed);
    s_.genStart.store(w, std::memory_order_relaxed);
    if (!ok) {
        s_.failedGen.store(gen, std::memory_order_relaxed);
        s_.endIdx.store(w, std::memory_order_relaxed);
        s_.endGen.store(gen, std::memory_order_release);
    }
    s_.answeredGen.store(gen, std::memory_order_release);
    s_.notifyWaiters();
    return true;
}

bool ReaderLoop::decodeChunk(quint32 gen)
{
    if (!s_.enterProducer())
        return false;
    const int n = std::max(0, s_.producer->decode(s_.scratch.data(), kDecodeChunk));
    s_.length.store(s_.producer->length());
    s_.busy.store(false);
    // A seek came meanwhile: these frames are of the old place (but a loop
    // taken onto the wrapped frames goes on with them).
    if (s_.askedGen.load(std::memory_order_acquire) != gen &&
        s_.seekFrame.load(std::memory_order_acquire) != kTakeWrap)
        return true;
    s_.write(s_.scratch.data(), n);
    if (n < kDecodeChunk)
        endOfSound(gen, s_.writeIdx.load(std::memory_order_relaxed));
    s_.notifyWaiters();
    return true;
}

void ReaderLoop::endOfSound(quint32 gen, qint64 at)
{
    ended_ = true;
    if (wrapped_) {
        pendingEnd_ = at; // the end of the next pass, once the loop is taken
        return;
    }
    s_.endIdx.store(at, std::memory_order_relaxed);
    s_.endGen.store(gen, std::memory_order_release);
    if (s_.looping.load())
        wrap(gen, at);
}

bool ReaderLoop::wrap(quint32 gen, qint64 at)
{
    if (!s_.enterProducer())
        return false;
    const bool ok = s_.producer->seek(0);
    s_.busy.store(false);
    if (!ok) {
        wrapFailed_ = true;
        return true;
    }
    wrapped_ = true;
    ended_ = false;
    s_.wrapIdx.store(at, std::memory_order_relaxed);
    s_.wrapGen.store(gen, std::memory_order_release);
    s_.notifyWaiters();
    return true;
}

} // namespace

void StreamReader::run(std::shared_ptr<Shared> shared)
{
    ReaderLoop(*shared).run();
}

void StreamReader::setLooping(bool looping)
{
    if (s_->looping.load(std::memory_order_relaxed) == looping)
        return;
    s_->looping.store(looping);
    if (looping)
        wakeReader();
}

void StreamReader::wakeReader()
{
    s_->wake.fetch_add(1);
    s_->wake.notify_one();
}

void StreamReader::wakeReaderIfRoom()
{
    // The reader sleeps with a full ring; it is woken once a quarter is free,
    // not after every read.
    if (s_->sleeping.load() && s_->room() >= s_->capacity / 4)
        wakeReader();
}

bool StreamReader::synced()
{
    if (synced_)
        return true;
    if (s_->answeredGen.load(std::memory_order_acquire) != gen_)
        return false;
    // Frames before the answer's mark belong to the old place.
    const qint64 start = s_->genStart.load(std::memory_order_relaxed);
    synced_ = true;
    if (s_->readIdx.load(std::memory_order_relaxed) < start) {
        s_->readIdx.store(start);
        wakeReaderIfRoom(); // it may sleep on a ring full of them
    }
    return true;
}

bool StreamReader::atEnd() const
{
    return s_->endGen.load(std::memory_order_acquire) == gen_ &&
           s_->readIdx.load(std::memory_order_relaxed) >= s_->endIdx.load(std::memory_order_relaxed);
}

qint64 StreamReader::buffered() const
{
    // Frames written for the current place, up to its end: what follows the
    // end is the start again, for a loop.
    const qint64 r = s_->readIdx.load(std::memory_order_relaxed);
    qint64 n = s_->writeIdx.load(std::memory_order_acquire) - r;
    if (s_->endGen.load(std::memory_order_acquire) == gen_)
        n = std::min(n, s_->endIdx.load(std::memory_order_relaxed) - r);
    return std::max<qint64>(0, n);
}

int StreamReader::copyOut(float *out, int frames)
{
    const qint64 r = s_->readIdx.load(std::memory_order_relaxed);
    const int n = static_cast<int>(std::min<qint64>(frames, buffered()));
    const qint64 at = r % s_->capacity;
    const qint64 first = std::min<qint64>(n, s_->capacity - at);
    const int chans = s_->chans;
    std::memcpy(out, s_->ring.data() + at * chans, sizeof(float) * static_cast<size_t>(first * chans));
    if (first < n)
        std::memcpy(out + first * chans, s_->ring.data(),
                    sizeof(float) * static_cast<size_t>((n - first) * chans));
    s_->readIdx.store(r + n);
    return n;
}

void StreamReader::skipOwed()
{
    const qint64 n = std::min(owed_, buffered());
    if (n <= 0)
        return;
    s_->readIdx.store(s_->readIdx.load(std::memory_order_relaxed) + n);
    owed_ -= n;
}

int StreamReader::read(float *out, int frames, Wait wait)
{
    int done = 0;
    bool ended = false;
    while (done < frames) {
        if (synced()) {
            skipOwed();
            if (owed_ == 0 && buffered() > 0) {
                const int n = copyOut(out + static_cast<size_t>(done) * s_->chans, frames - done);
                done += n;
                pos_ += n;
                continue;
            }
            if (atEnd()) {
                ended = true;
                break;
            }
        }
        if (wait == Wait::Never)
            break;
        const qint64 w = s_->writeIdx.load();
        wakeReader();
        s_->waitFor([&] {
            return s_->writeIdx.load() != w || (s_->answeredGen.load() == gen_ && !synced_) ||
                   s_->endGen.load() == gen_;
        });
    }
    if (done < frames && !ended) {
        // Dry: silence for this stream, the rest of the mix goes on.
        std::fill(out + static_cast<size_t>(done) * s_->chans, out + static_cast<size_t>(frames) * s_->chans,
                  0.0f);
        owed_ += frames - done;
        pos_ += frames - done;
        done = frames;
        dry_.fetch_add(1, std::memory_order_relaxed);
        CountDryBlock();
    }
    wakeReaderIfRoom();
    return done;
}

bool StreamReader::seek(qint64 frame, Wait wait)
{
    if (frame == 0 && takeWrap())
        return true;
    const qint64 from = position();
    if (++gen_ == kNoGen)
        gen_ = 0;
    s_->seekFrame.store(frame, std::memory_order_release);
    s_->askedGen.store(gen_, std::memory_order_release);
    synced_ = false;
    pos_ = frame;
    owed_ = 0;
    wakeReader();
    if (wait == Wait::Never)
        return true;
    s_->waitFor([&] { return s_->answeredGen.load() == gen_; });
    if (s_->failedGen.load() == gen_) {
        if (from != frame)
            seek(from, Wait::ForData);
        return false;
    }
    waitBuffered(prefill_);
    return true;
}

bool StreamReader::takeWrap()
{
    // At the end of a looping stream whose start the reader has decoded
    // already: the loop goes on with those frames, with nothing to wait for.
    if (!synced_ || s_->wrapGen.load(std::memory_order_acquire) != gen_ ||
        s_->readIdx.load(std::memory_order_relaxed) != s_->wrapIdx.load(std::memory_order_relaxed))
        return false;
    if (++gen_ == kNoGen)
        gen_ = 0;
    s_->seekFrame.store(kTakeWrap, std::memory_order_release);
    s_->askedGen.store(gen_, std::memory_order_release);
    pos_ = 0;
    owed_ = 0;
    wakeReader();
    return true;
}

void StreamReader::waitBuffered(int frames)
{
    s_->waitFor([&] { return synced() && (buffered() >= frames || atEnd() || s_->endGen.load() == gen_); });
}

qint64 StreamReader::position() const
{
    const qint64 len = length();
    return len >= 0 ? std::min(pos_, std::max<qint64>(len, 0)) : pos_;
}

qint64 StreamReader::length() const
{
    return s_->length.load(std::memory_order_relaxed);
}

void StreamReader::stop(std::function<void()> last)
{
    if (!thread_.joinable()) {
        if (last)
            last();
        return;
    }
    s_->last = std::move(last);
    s_->stopping.store(true);
    wakeReader();
    // Outside a read the thread ends at once; inside one it is left to finish
    // (a stalled disk must not stall the caller, least of all a render thread).
    if (!isRendering() && !s_->busy.load())
        thread_.join();
    else
        thread_.detach();
    s_.reset();
}

} // namespace audio
