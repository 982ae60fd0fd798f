/*
 * Finds a song's makeup gain, either from the cache in the constructor or by rendering the whole
 * song through an analysis MidiSource into a LoudnessMeter on a worker thread. Both ways end in
 * publish(), which fills the shared result and wakes its waiters. The worker holds the SongGain by
 * reference, so the gain must outlive the SongLoudness, whose destructor stops and joins the
 * worker.
 */
#include "audio/midi/song_loudness.h"

#include "audio/midi/loudness.h"
#include "audio/midi/midi_source.h"
#include "audio/midi/synth_pool.h"

#include <cmath>

namespace audio::midi {

namespace {

// At kRate, 2048 frames are about 93 ms of song.
constexpr int kFrames = 2048; // per render: also how often a stop is noticed

std::atomic<quint64> started{0};

// The worker raises no syncs.
class NoSyncs final : public SyncSink {
public:
    void raise(quint32, quint64, quint32) override {}
    bool wants(quint32) const override { return false; }
    qint64 nextParam(quint32, quint64) const override { return -1; }
};

} // namespace

void LoudnessResult::wait()
{
    std::unique_lock lock(mutex);
    // The predicate lets a caller that comes after `done` was set return at once.
    changed.wait(lock, [this] { return done; });
}

SongLoudness::SongLoudness(std::shared_ptr<const MidiSequence> seq, std::vector<MidiFont> fonts,
                           SongGain &gain, std::optional<LoudnessKey> key)
    : result_(std::make_shared<LoudnessResult>())
{
    if (key) {
        if (const std::optional<StoredLoudness> kept = LoudnessCache::user().find(*key)) {
            LoudnessResult found;
            found.measured = true;
            found.lufs = kept->lufs;
            found.peak = kept->peak;
            // Before the stream's first sample: it starts at this gain.
            gain.setTarget(makeupGainFor(kept->lufs));
            publish(found, gain.target());
            return;
        }
    }
    started.fetch_add(1, std::memory_order_relaxed);
    // std::thread copies its arguments; std::ref makes the worker set the caller's own gain stage.
    thread_ = std::thread(&SongLoudness::run, this, std::move(seq), std::move(fonts), std::ref(gain),
                          std::move(key));
}

quint64 SongLoudness::analysesStarted()
{
    return started.load(std::memory_order_relaxed);
}

SongLoudness::~SongLoudness()
{
    // Set before the join, which would otherwise last until the whole song is rendered. After a
    // cache hit there is no thread to join.
    cancel_ = true;
    if (thread_.joinable())
        thread_.join();
}

void SongLoudness::measure(const std::shared_ptr<const MidiSequence> &seq, const std::vector<MidiFont> &fonts,
                           const std::atomic<bool> &cancel, LoudnessResult &out)
{
    std::unique_ptr<MidiSource> src = MidiSource::createAnalysis(seq, kRate, fonts);
    if (!src)
        return;
    LoudnessMeter meter(kRate, 2);
    NoSyncs syncs;
    std::vector<float> buf(static_cast<size_t>(kFrames) * 2);
    for (;;) {
        if (cancel.load(std::memory_order_relaxed))
            return;
        const int got = src->read(buf.data(), kFrames, syncs);
        meter.add(buf.data(), got);
        // A short read ends the song; its frames are already in the meter.
        if (got < kFrames)
            break;
    }
    out.lufs = meter.integrated();
    out.peak = meter.peak();
    // Reached only after a full pass, so a cancelled one sets no gain and is not cached.
    out.measured = true;
}

void SongLoudness::run(std::shared_ptr<const MidiSequence> seq, std::vector<MidiFont> fonts, SongGain &gain,
                       std::optional<LoudnessKey> key)
{
    // Low priority, and no team of threads for FluidSynth's sample
    // preparation when the fonts are loaded here.
    prepareBackgroundThread();
    LoudnessResult found;
    measure(seq, fonts, cancel_, found);
    if (found.measured) {
        gain.setTarget(makeupGainFor(found.lufs));
        // Kept before the result is published: whoever waited for it finds
        // the entry written.
        if (key)
            LoudnessCache::user().keep(*key, StoredLoudness{found.lufs, found.peak});
    }
    // Published even when nothing was measured, or waiters would block forever.
    publish(found, gain.target());
}

// Copies field by field because the mutex makes LoudnessResult uncopyable; `done` changes under
// the same lock as the values.
void SongLoudness::publish(const LoudnessResult &found, float gain)
{
    {
        std::lock_guard lock(result_->mutex);
        result_->measured = found.measured;
        result_->lufs = found.lufs;
        result_->peak = found.peak;
        result_->gain = gain;
        result_->done = true;
    }
    result_->changed.notify_all();
}

} // namespace audio::midi
