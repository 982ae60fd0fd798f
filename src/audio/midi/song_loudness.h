#pragma once
// The loudness analysis of a MIDI stream's song. When a stream is created, a
// worker thread renders the same sequence silently with a synthesiser of its
// own (at half the usual sample rate: an estimate within a few tenths of a
// LU, quicker than the real thing), measures its integrated loudness and hands the makeup
// gain that brings the song to the target to the stream's gain stage
// through an atomic. Until then the stream plays at the start gain. The
// worker runs at a low priority (a raised nice value), so the render
// threads and the rest of the program go first.
//
// A song played from a file keeps its result in the LoudnessCache: the next
// stream of the same file (same size and modification time, same fonts)
// takes it from there when it is made, starts at its final gain and runs no
// worker.
//
// Threads: made and destroyed under the layer's lock with the stream; the
// destructor stops the worker and joins it (it checks for that between
// short renders). Callers may wait for the result on the shared state
// (never on a render thread, never with the layer's lock held).

#include "audio/midi/loudness_cache.h"
#include "audio/midi/midi_api.h"

#include <atomic>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace audio::midi {

class MidiSequence;
class SongGain;

// What the analysis found; filled once, when `done` turns true.
struct LoudnessResult {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    bool measured = false; // false: stopped early, or no synthesiser to render with
    double lufs = -std::numeric_limits<double>::infinity();
    float peak = 0;
    float gain = 1.0f; // the makeup gain handed to the stream

    // Blocks until the analysis is done.
    void wait();
};

class SongLoudness {
public:
    // The sample rate the worker renders at.
    static constexpr int kRate = 22050;

    // `key`: the song's file, whose kept result is used when there is one
    // and where a new result is kept; nullopt for a song without a file.
    SongLoudness(std::shared_ptr<const MidiSequence> seq, std::vector<MidiFont> fonts, SongGain &gain,
                 std::optional<LoudnessKey> key);
    ~SongLoudness();
    SongLoudness(const SongLoudness &) = delete;
    SongLoudness &operator=(const SongLoudness &) = delete;

    const std::shared_ptr<LoudnessResult> &result() const { return result_; }

    // How many workers were started in this process (each renders a song).
    static quint64 analysesStarted();

    // Renders `seq` with `fonts` the way the worker does and measures it,
    // on the caller's thread; `cancel` stops it early (measured false).
    static void measure(const std::shared_ptr<const MidiSequence> &seq, const std::vector<MidiFont> &fonts,
                        const std::atomic<bool> &cancel, LoudnessResult &out);

private:
    void run(std::shared_ptr<const MidiSequence> seq, std::vector<MidiFont> fonts, SongGain &gain,
             std::optional<LoudnessKey> key);
    void publish(const LoudnessResult &found, float gain);

    std::shared_ptr<LoudnessResult> result_;
    std::atomic<bool> cancel_{false};
    std::thread thread_;
};

} // namespace audio::midi
