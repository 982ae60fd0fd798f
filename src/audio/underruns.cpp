/*
 * Counts late, short and dry blocks in three process-wide atomics and turns a snapshot of them
 * into one log line.
 */
#include "audio/underruns.h"

#include <atomic>

namespace audio {

namespace {

struct UnderrunCounters {
    std::atomic<quint64> late{0};
    std::atomic<quint64> shortBlocks{0};
    std::atomic<quint64> dry{0};
};

// Constant-initialised: counted from any thread, even before main().
constinit UnderrunCounters gCounters;

} // namespace

UnderrunTotals UnderrunCounts()
{
    // Each total is read by itself, so a block counted meanwhile may be in one and missing from
    // another. Relaxed order is enough because no other data is passed on through the counters.
    UnderrunTotals t;
    t.late = gCounters.late.load(std::memory_order_relaxed);
    t.shortBlocks = gCounters.shortBlocks.load(std::memory_order_relaxed);
    t.dry = gCounters.dry.load(std::memory_order_relaxed);
    return t;
}

void CountLateBlock()
{
    gCounters.late.fetch_add(1, std::memory_order_relaxed);
}

void CountShortBlock()
{
    gCounters.shortBlocks.fetch_add(1, std::memory_order_relaxed);
}

void CountDryBlock()
{
    gCounters.dry.fetch_add(1, std::memory_order_relaxed);
}

QString UnderrunLogText(const UnderrunTotals &totals)
{
    return QStringLiteral("underruns late %1 short %2 dry %3")
        .arg(totals.late)
        .arg(totals.shortBlocks)
        .arg(totals.dry);
}

} // namespace audio
