// The render thread of an output of the sound system: it waits for room in
// the output's buffer while handing over the syncs whose sound is heard
// meanwhile, mixes as many periods as fit, and writes them at once. With
// nothing to hear it stops the
// output and sleeps until a channel plays; when the output dies it plays on,
// paced by the clock.

#include "audio/layer.h"
#include "audio/underruns.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace audio {

namespace {

using std::chrono::steady_clock;

// What the output may still play of the sound mixed: the device is quiet once
// no channel plays, no sync waits to be heard and the last frame that carried
// a channel's sound has left the output (what is queued after it is silence).
bool outputQuiet(const Device &d, qint64 lastSoundFrame)
{
    return !d.mixesAny() && d.heldCount == 0 && d.heardFrame() >= static_cast<double>(lastSoundFrame);
}

// Writes `blocks` mixed blocks of `frames` each; false when the output failed
// (they are lost: each counted short). The write is counted late when the
// output ran out of sound before it came: the output's underflow report, or
// the whole buffer free before the write once the output has been fed since
// it (re)started. `room` is what the output had free at `roomAt`, before the
// mix (negative when not read).
bool writeBlocks(Device &d, int frames, int blocks, long room, steady_clock::time_point roomAt, bool &fed)
{
    const bool wasFed = fed;
    const bool ranOut = fed && d.bufferFrames > 0 && d.out->writeAvailable() >= d.bufferFrames;
    // Blocks only on an output without a wait of its own (it paces the loop).
    const SoundOutput::Written written = d.out->write(d.block.data(), frames * blocks);
    if (written == SoundOutput::Written::Failed) {
        for (int i = 0; i < blocks; ++i)
            CountShortBlock();
        return false;
    }
    if (ranOut || written == SoundOutput::Written::Underflowed)
        CountLateBlock();
    fed = true;
    const qint64 total = static_cast<qint64>(frames) * blocks;
    if (wasFed && room >= 0 && room <= d.bufferFrames) {
        // What was queued when the room was read, less what played while
        // the blocks were mixed, and the blocks: a sound server reports the
        // room it asked for, so a read now would still give that moment's.
        const double mixing = std::chrono::duration<double>(steady_clock::now() - roomAt).count();
        const qint64 played = std::llround(mixing * d.rate);
        d.noteWritten(total, std::max<qint64>(0, d.bufferFrames - room - played) + total);
        return true;
    }
    const long left = d.bufferFrames > 0 ? d.out->writeAvailable() : -1;
    d.noteWritten(total, left >= 0 && left <= d.bufferFrames ? d.bufferFrames - left : -1);
    return true;
}

// Waits until the output has room for a block, handing over the held syncs
// whose sound is heard meanwhile; returns the room (negative when the output
// cannot tell). The output's own wait wakes the thread when the sound system
// takes the next period, or when the next sync falls due; an output without
// such a wait returns at once (its write blocks) unless syncs wait to be
// heard: then the thread sleeps until the next one is due or room for the
// block is expected, whichever comes first. The held syncs are this
// thread's own and the heard frame is read from atomics: no lock is taken.
long waitForRoom(Device &d, int frames, std::chrono::microseconds period)
{
    // However long the sound system takes, a stop is seen within this.
    const double longest = std::max(0.1, static_cast<double>(d.bufferFrames) / d.rate);
    // The output has room for its period: a block longer than that period
    // waits for the rest in the write.
    bool periodFree = false;
    for (;;) {
        // Another thread waits for this device to apply its commands (a
        // drop, a channel handed over): an output that has no room for a
        // while does not hold that up.
        if (d.applyWanted.load(std::memory_order_relaxed)) {
            LayerLock lock;
            d.applyCommandsAtMix();
        }
        const double heard = d.heardFrame();
        d.releaseHeldSyncs(heard);
        const long room = d.out->writeAvailable();
        if (room < 0 || room >= frames || periodFree || d.stop.load())
            return room;
        const double dueIn = d.heldCount > 0 ? (d.held[d.heldHead].frame - heard) / d.rate : longest;
        const double wait = std::clamp(dueIn, 0.001, longest);
        switch (d.out->waitForRoom(static_cast<int>(std::ceil(wait * 1000)))) {
        case SoundOutput::Waited::Room:
            periodFree = true;
            continue;
        case SoundOutput::Waited::TimedOut:
            continue;
        case SoundOutput::Waited::CannotWait:
            break;
        }
        if (d.heldCount == 0)
            return room;
        const double roomIn = static_cast<double>(frames - room) / d.rate;
        const auto soonest = std::chrono::microseconds(static_cast<qint64>(std::min(dueIn, roomIn) * 1e6));
        std::unique_lock lk(d.sleepMutex);
        d.sleepCv.wait_for(lk, std::clamp(soonest, std::chrono::microseconds(1000), period),
                           [&d] { return d.stop.load(); });
    }
}

// Mixes up to `blocks` blocks into the device's buffer, each under the layer
// lock, and stops at the first with nothing to hear: what is mixed already is
// written, and when that is none the device is marked parked. `running`: the
// output plays (else it is stopped or lost, and only a playing channel
// counts). Returns the blocks mixed.
int mixBlocks(Device &d, int frames, int blocks, bool running, qint64 &lastSoundFrame)
{
    int mixed = 0;
    while (mixed < blocks) {
        LayerLock lock;
        d.applyCommandsAtMix();
        const bool idle = running ? outputQuiet(d, lastSoundFrame) : !d.mixesAny();
        d.playStarted.store(false); // set once the output is lost and the device a clock
        if (idle) {
            if (mixed == 0)
                d.parked.store(true);
            break;
        }
        const bool sounding = d.mixesAny();
        d.render(d.block.data() + static_cast<size_t>(mixed) * frames * 2, frames);
        ++mixed;
        if (sounding)
            lastSoundFrame = d.mixedFrames;
    }
    return mixed;
}

// Sleeps while the device is parked, after telling whoever waits to see it
// parked.
void parkUntilWoken(Device &d)
{
    d.parked.notify_all();
    // stopDevice() sets `stop`, then clears `parked`: a stop seen here came
    // before this park; one not seen yet clears it later.
    if (!d.stop.load())
        d.parked.wait(true);
}

} // namespace

void Layer::runSoundSystemOutput(Device &d, int frames)
{
    const auto period = std::chrono::microseconds(static_cast<qint64>(frames) * 1000000 / d.rate);
    bool lost = false;
    bool fed = false;     // a block was written since the output (re)started empty
    bool stopped = false; // the output was stopped while idle
    qint64 lastSoundFrame = 0;
    auto next = steady_clock::now();
    // The output died: what was mixed but not heard is gone with it; the
    // device becomes a clock. Returns false when that clock is the manual
    // one, which pump() renders from now on.
    const auto loseOutput = [&] {
        lost = true;
        LayerLock lock;
        d.loseOutput();
        return d.backend != Device::Backend::ManualClock;
    };
    // Whole blocks the device's buffer holds.
    const int capacity = std::max(1, static_cast<int>(d.block.size() / (static_cast<size_t>(frames) * 2)));
    const int mostBlocks = std::min(kMaxBlocksPerWrite, capacity);
    while (!d.stop.load()) {
        // A running output is waited for before the mix, and given as many
        // blocks as it has room for in one write: a sound server that takes
        // a period at a time hears from this thread once a period, and what
        // is mixed is never older than the wait. A stopped output starts with
        // one block; a lost one is paced by the clock, a block at a time.
        int blocks = 1;
        long room = -1;
        auto roomAt = steady_clock::now();
        if (!lost && !stopped) {
            room = waitForRoom(d, frames, period);
            roomAt = steady_clock::now();
            if (d.stop.load())
                break;
            blocks = static_cast<int>(std::clamp<long>(room / frames, 1, mostBlocks));
        }
        const int mixed = mixBlocks(d, frames, blocks, !lost && !stopped, lastSoundFrame);
        if (mixed == 0) {
            // Only silence is queued: drop it and stop the output, so an idle
            // program neither mixes nor wakes the sound system every period.
            // A wake that finds nothing to play (a freed channel to drop)
            // leaves it stopped.
            if (!lost && !stopped) {
                d.out->abort();
                stopped = true;
            }
            parkUntilWoken(d);
            next = steady_clock::now();
            continue;
        }
        if (!lost && stopped) {
            stopped = false;
            fed = false;
            if (d.out->start())
                d.noteWritten(0, 0); // started empty
            else if (!loseOutput())
                return;
        }
        if (!lost) {
            if (writeBlocks(d, frames, mixed, room, roomAt, fed))
                continue;
            // The server stopped or the sink was removed: every further write
            // fails at once. Play on, paced by the clock, rather than racing
            // through the song.
            if (!loseOutput())
                return;
            next = steady_clock::now();
        }
        next += period;
        const auto now = steady_clock::now();
        if (now - next > std::chrono::seconds(1))
            next = now; // fell far behind (suspended): do not race to catch up
        std::unique_lock lk(d.sleepMutex);
        d.sleepCv.wait_until(lk, next, [&d] { return d.stop.load() || d.playStarted.load(); });
        if (d.playStarted.load())
            next = steady_clock::now();
    }
}

} // namespace audio
