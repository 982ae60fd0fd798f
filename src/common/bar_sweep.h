#pragma once
// The beat and bar progress bars sweep linearly from one value to another
// over a given time. BarSweep says which value the bar shows at a moment of
// the sweep and when it next has to look again: no sooner than a step after
// it last showed a value (the rate of the windows' tick and of the seek
// bar), no sooner than the value actually changes, and never later than the
// sweep's end, which is always shown. A slow sweep thus wakes the window only
// as often as its bar moves.
// Thread: any (plain values).

#include <QtGlobal>

class BarSweep {
public:
    static constexpr qint64 kStepMs = 100;

    BarSweep(int from, int to, qint64 durationMs);

    // The value at `elapsedMs` from the start (the end value from the
    // duration on); the value moves towards the end, rounded down.
    int valueAt(qint64 elapsedMs) const;
    bool finishedAt(qint64 elapsedMs) const { return elapsedMs >= durationMs_; }
    qint64 durationMs() const { return durationMs_; }
    // When to show the next value, having shown one at `shownMs`: the first
    // moment the value differs from the shown one, at least a step later,
    // and at most the end. -1 once the end is shown.
    qint64 nextShowMs(qint64 shownMs) const;

private:
    // The first moment after `ms` at which the value differs from the one at `ms`.
    qint64 nextChangeAfter(qint64 ms) const;

    int from_;
    int to_;
    qint64 durationMs_;
};
