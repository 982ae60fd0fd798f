// The render thread of an output of the sound system: it mixes a period,
// waits for room in the output's buffer while handing over the syncs whose
// sound is heard meanwhile, and writes. With nothing to hear it stops the
// output and sleeps until a channel plays; when the output dies it plays on,
// paced by the clock.

#include "audio/layer.h"
#include "audio/underruns.h"

#include <algorithm>
#include <chrono>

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

// Writes the mixed block; false when the output failed (the block is lost:
// counted short). The block is counted late when the output ran out of sound
// before it came: the output's underflow report, or the whole buffer free before
// the write once the output has been fed since it (re)started.
bool writeBlock(Device &d, int frames, bool &fed)
{
    const bool ranOut = fed && d.bufferFrames > 0 && d.out->writeAvailable() >= d.bufferFrames;
    // The write paces the loop.
    const SoundOutput::Written written = d.out->write(d.block.data(), frames);
    if (written == SoundOutput::Written::Failed) {
        CountShortBlock();
        return false;
    }
    if (ranOut || written == SoundOutput::Written::Underflowed)
        CountLateBlock();
    fed = true;
    const long room = d.bufferFrames > 0 ? d.out->writeAvailable() : -1;
    d.noteWritten(frames, room >= 0 && room <= d.bufferFrames ? d.bufferFrames - room : -1);
    return true;
}

// While syncs wait to be heard, the thread does not sleep in a
// write that may block for a whole request of the sound server:
// it sleeps until the next sync is due or room for the period is
// expected, whichever comes first, and hands over what fell due.
// The held syncs are this thread's own and the heard frame is read from
// atomics: no lock is taken.
void waitForRoomOrDueSync(Device &d, int frames, std::chrono::microseconds period)
{
    for (;;) {
        const double heard = d.heardFrame();
        d.releaseHeldSyncs(heard);
        if (d.heldCount == 0)
            break;
        const double dueIn = (d.held[d.heldHead].frame - heard) / d.rate;
        if (d.stop.load())
            break;
        const long room = d.out->writeAvailable();
        if (room < 0 || room >= frames)
            break;
        const double roomIn = static_cast<double>(frames - room) / d.rate;
        const auto soonest = std::chrono::microseconds(static_cast<qint64>(std::min(dueIn, roomIn) * 1e6));
        const auto wait = std::clamp(soonest, std::chrono::microseconds(1000), period);
        std::unique_lock lk(d.sleepMutex);
        d.sleepCv.wait_for(lk, wait, [&d] { return d.stop.load(); });
    }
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
    while (!d.stop.load()) {
        bool idle = false;
        {
            LayerLock lock;
            d.applyCommandsAtMix();
            idle = lost || stopped ? !d.mixesAny() : outputQuiet(d, lastSoundFrame);
            d.playStarted.store(false); // set once the output is lost and the device a clock
            if (idle) {
                d.parked.store(true);
            } else {
                const bool sounding = d.mixesAny();
                d.render(d.block.data(), frames);
                if (sounding)
                    lastSoundFrame = d.mixedFrames;
            }
        }
        if (idle) {
            // Only silence is queued: drop it and stop the output, so an idle
            // program neither mixes nor wakes the sound system every period.
            // A wake that finds nothing to play (a freed channel to drop)
            // leaves it stopped.
            if (!lost && !stopped) {
                d.out->abort();
                stopped = true;
            }
            d.parked.notify_all(); // for whoever waits to see it parked
            // stopDevice() sets `stop`, then clears `parked`: a stop seen here
            // came before this park; one not seen yet clears it later.
            if (!d.stop.load())
                d.parked.wait(true);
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
            waitForRoomOrDueSync(d, frames, period);
            if (writeBlock(d, frames, fed))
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
