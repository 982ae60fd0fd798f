#pragma once
// Blocks that reached the listener late or short, counted since the program
// started, for the log line at each song's end and the soak benchmark.
//
//   late   a block an output got after it had played everything queued before
//          it (PortAudio's output-underflow flag, or the output's buffer found
//          empty before the write), so the listener heard a gap;
//   short  a block the output did not take whole (its write failed);
//   dry    a block a file stream could not fill from what it had decoded
//          ahead, played as silence for that stream.
//
// Thread: any. The counters are lock-free atomics: render threads and reader
// threads count, anyone reads.

#include <QString>
#include <QtGlobal>

namespace audio {

struct UnderrunTotals {
    quint64 late = 0;
    quint64 shortBlocks = 0;
    quint64 dry = 0;
};

UnderrunTotals UnderrunCounts();

void CountLateBlock();
void CountShortBlock();
void CountDryBlock();

// "underruns late N short N dry N".
QString UnderrunLogText(const UnderrunTotals &totals);

} // namespace audio
