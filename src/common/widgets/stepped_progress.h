#pragma once
// Sweeps a progress bar from one value to another over a given time, for the
// beat and bar progress bars above the lyrics. It wakes only when the bar's
// value changes (at most once a step, see BarSweep), where an animation would
// wake the UI thread on every frame for a bar that moves a few times a second.
// Thread: UI thread.

#include "common/bar_sweep.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <optional>

class QProgressBar;

class SteppedProgress final : public QObject {
    Q_OBJECT
public:
    SteppedProgress(QProgressBar *bar, int from, int to, QObject *parent);

    // Shows the start value at once and sweeps to the end over `durationMs`;
    // a running sweep starts again.
    void start(qint64 durationMs);
    // Leaves the bar at the value it shows, without `finished`.
    void stop();
    bool running() const { return sweep_.has_value(); }
    // The running sweep's length; 0 when none runs.
    qint64 durationMs() const { return sweep_ ? sweep_->durationMs() : 0; }

signals:
    // The end value is shown.
    void finished();

private:
    void show();

    QPointer<QProgressBar> bar_;
    int from_;
    int to_;
    std::optional<BarSweep> sweep_;
    QElapsedTimer clock_;
    QTimer wake_;
};
