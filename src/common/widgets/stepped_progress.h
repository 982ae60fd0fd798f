#pragma once
// Sweeps a progress bar from one value to another over a given time, for the
// melody and chord progress bars above the lyrics. It wakes only when the
// bar's value changes (at most once a step, see BarSweep), where an animation
// would wake the UI thread on every frame for a bar that moves a few times a
// second. A window whose own tick runs every step hands its ticks to the
// sweep: the bar then moves on the tick, its paint joins the tick's, and the
// sweep's own wake only stands in for a tick that is late.
// Thread: UI thread.

#include "common/bar_sweep.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>

class QProgressBar;

class SteppedProgress final : public QObject {
    Q_OBJECT
public:
    // Milliseconds of a steady clock; empty for the real one.
    using Clock = std::function<qint64()>;

    SteppedProgress(QProgressBar *bar, int from, int to, QObject *parent, Clock clock = {});

    // Shows the start value at once and sweeps to the end over `durationMs`;
    // a running sweep starts again.
    void start(qint64 durationMs);
    // Leaves the bar at the value it shows, without `finished`.
    void stop();
    // The bar shown and swept over `durationMs` from its start value; with
    // no duration, the sweep stopped and the bar hidden.
    void showFor(qint64 durationMs);
    bool running() const { return sweep_.has_value(); }
    // The running sweep's length; 0 when none runs.
    qint64 durationMs() const { return sweep_ ? sweep_->durationMs() : 0; }
    // The owner's tick: shows the value now when the next one is due within
    // half a step. From the first tick on, the sweep's own wake comes half a
    // step after the value is due, so that ticks on time do the showing.
    void tick();

signals:
    // The end value is shown.
    void finished();

private:
    qint64 now() const;
    void show();

    QPointer<QProgressBar> bar_;
    int from_;
    int to_;
    Clock clock_;
    QElapsedTimer elapsed_;
    qint64 startMs_ = 0;
    std::optional<BarSweep> sweep_;
    qint64 nextShowMs_ = -1; // from the sweep's start
    bool ticked_ = false;
    QTimer wake_;
};
