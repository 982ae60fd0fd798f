#include "common/bar_sweep.h"

#include <algorithm>

BarSweep::BarSweep(int from, int to, qint64 durationMs)
    : from_(from), to_(to), durationMs_(std::max<qint64>(durationMs, 0))
{
}

int BarSweep::valueAt(qint64 elapsedMs) const
{
    if (elapsedMs >= durationMs_)
        return to_;
    if (elapsedMs <= 0)
        return from_;
    // floor(from + (to - from) * elapsed / duration), in whole numbers.
    const qint64 scaled = qint64(from_) * durationMs_ + qint64(to_ - from_) * elapsedMs;
    qint64 value = scaled / durationMs_;
    if (scaled % durationMs_ != 0 && scaled < 0)
        --value;
    return static_cast<int>(value);
}

qint64 BarSweep::nextChangeAfter(qint64 ms) const
{
    const qint64 span = qAbs(qint64(to_) - from_);
    if (span == 0 || ms >= durationMs_)
        return durationMs_;
    // The distance covered at `ms`, in the rounding valueAt uses: rising
    // values round the covered distance down, falling ones round it up.
    const qint64 covered = std::max<qint64>(ms, 0) * span;
    qint64 next;
    if (to_ > from_)
        next = ((covered / durationMs_ + 1) * durationMs_ + span - 1) / span; // reaches the next unit
    else
        next = ((covered + durationMs_ - 1) / durationMs_ * durationMs_) / span + 1; // passes the current one
    return std::min(std::max(next, ms + 1), durationMs_);
}

qint64 BarSweep::nextShowMs(qint64 shownMs) const
{
    if (shownMs >= durationMs_)
        return -1;
    const qint64 change = nextChangeAfter(shownMs);
    return std::min(std::max(change, shownMs + kStepMs), durationMs_);
}
