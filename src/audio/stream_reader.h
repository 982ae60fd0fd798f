#pragma once
// Decoding ahead of the mix. A file stream's frames come from a reader thread
// of its own, which decodes into a ring of preallocated memory; the stream's
// reads only copy out of the ring. Disk reads, FFmpeg's packets and its
// allocations all happen on the reader thread.
//
// The ring is single-producer, single-consumer and lock-free: the reader
// thread writes, and whoever reads the stream (a render thread, or an API
// call for a decoding stream, one at a time under the layer's lock) reads.
// A seek is a request the reader answers: it moves its decoder, marks where
// the new frames start in the ring, and the reader side drops what came
// before that mark. Until the answer is there the ring counts as empty.
//
// A read that must not wait (a render thread) and finds the ring empty while
// the sound has not ended plays silence for what is missing, counts a dry
// block, and owes those frames: once the reader catches up, the owed frames
// are skipped, so the stream keeps its place in time (other streams of the
// song and the lyrics stay in step) and its position counts the silence.
// A read that may wait (an API call, the manual test clock) waits for the
// reader instead and is exact.
//
// A looping stream's reader goes on from the start after the end, so a loop
// needs no refill and plays without a gap.
//
// Stopping never waits for a read under way: when the reader thread is inside
// a read (a stalled disk), it is left to finish it, and it frees the decoder
// and runs the stream's last step (the user's close callback) itself.

#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace audio {

// What a reader thread decodes from. Runs on one thread at a time; decode()
// and seek() may block (a disk read).
class FrameProducer {
public:
    virtual ~FrameProducer() = default;
    // Up to `frames` interleaved frames; fewer means the end.
    virtual int decode(float *out, int frames) = 0;
    // The frame decode() delivers next goes to `frame`; false when it cannot.
    virtual bool seek(qint64 frame) = 0;
    // Total frames, -1 while unknown.
    virtual qint64 length() const = 0;
};

// Blocks until no reader thread runs: every reader stopped, including those
// left to finish a read. For tests that change what every reader uses (the
// FFmpeg table) while no file stream is open; never on a render thread.
void awaitReaderThreads();

class StreamReader {
public:
    enum class Wait { Never, ForData };

    // Starts the reader thread. `producer` delivers `startFrame` next; the
    // ring holds `capacityFrames` frames of `channels` channels. Waits until
    // `prefillFrames` are buffered (or the sound ended).
    StreamReader(std::unique_ptr<FrameProducer> producer, int channels, int capacityFrames, int prefillFrames,
                 qint64 startFrame);
    // Stops the reader (as stop() without a last step) if not stopped yet.
    ~StreamReader();
    StreamReader(const StreamReader &) = delete;
    StreamReader &operator=(const StreamReader &) = delete;

    // Up to `frames` frames; fewer means the end. With Wait::Never the
    // frames the ring lacks are silence (a dry block) unless the end is known.
    // Lock-free and allocation-free with Wait::Never.
    int read(float *out, int frames, Wait wait);
    // Moves the stream to `frame` (within the sound: the caller checks).
    // Wait::ForData waits for the reader's seek and the first frames after it,
    // and on a failed seek goes back to where it was and returns false;
    // Wait::Never only asks and returns true.
    bool seek(qint64 frame, Wait wait);
    // The frame of the sound that read() delivers next.
    qint64 position() const;
    qint64 length() const;
    // Reads that found the ring dry.
    quint64 dryBlocks() const { return dry_.load(std::memory_order_relaxed); }
    // A looping stream: at the end the reader goes on decoding from the
    // start, and a seek to 0 there (the loop) continues with those frames.
    void setLooping(bool looping);
    // Waits until `frames` frames are buffered or the end of the sound is.
    void waitBuffered(int frames);

    // Stops the reader thread. `last` runs once the reader has let go of the
    // producer: here, or on the reader thread when it is inside a read (and
    // always there when called on a render thread, which never waits).
    void stop(std::function<void()> last = {});

    struct Shared;

private:
    static void run(std::shared_ptr<Shared> shared);
    bool synced();
    bool takeWrap();
    bool atEnd() const;
    qint64 buffered() const;
    int copyOut(float *out, int frames);
    void skipOwed();
    void wakeReader();
    void wakeReaderIfRoom();

    std::shared_ptr<Shared> s_;
    std::thread thread_;
    quint32 gen_ = 0;    // the seek asked for last
    bool synced_ = true; // the ring's frames are of that place
    qint64 pos_ = 0;     // frames of the sound delivered (silence included)
    qint64 owed_ = 0;    // silence delivered that the ring's frames must make up for
    int prefill_ = 0;
    std::atomic<quint64> dry_{0};
};

// Dry blocks of every file stream since the program started (the dry
// count of UnderrunCounts()).
quint64 dryBlockCount();

} // namespace audio
