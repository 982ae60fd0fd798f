#pragma once
// The loudness analysis of a MIDI stream's song. When a stream is created, a
// worker thread renders the same sequence silently with a synthesiser of its
// own (at half the usual sample rate: an estimate within a few tenths of a
// LU, quicker than the real thing), measures its integrated loudness and hands the makeup
// gain that brings the song to the target to the stream's gain stage
// through an atomic. Until then the stream plays at the start gain.
//
// Threads: made and destroyed under the layer's lock with the stream; the
// destructor stops the worker and joins it (it checks for that between
// short renders). Callers may wait for the result on the shared state
// (never on a render thread, never with the layer's lock held).

#include "audio/midi/midi_api.h"

#include <atomic>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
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

    SongLoudness(std::shared_ptr<const MidiSequence> seq, std::vector<MidiFont> fonts, SongGain &gain);
    ~SongLoudness();
    SongLoudness(const SongLoudness &) = delete;
    SongLoudness &operator=(const SongLoudness &) = delete;

    const std::shared_ptr<LoudnessResult> &result() const { return result_; }

    // Renders `seq` with `fonts` the way the worker does and measures it,
    // on the caller's thread; `cancel` stops it early (measured false).
    static void measure(const std::shared_ptr<const MidiSequence> &seq, const std::vector<MidiFont> &fonts,
                        const std::atomic<bool> &cancel, LoudnessResult &out);

private:
    void run(std::shared_ptr<const MidiSequence> seq, std::vector<MidiFont> fonts, SongGain &gain);

    std::shared_ptr<LoudnessResult> result_;
    std::atomic<bool> cancel_{false};
    std::thread thread_;
};

} // namespace audio::midi
