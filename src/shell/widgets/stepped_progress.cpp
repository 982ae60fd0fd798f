/*
 * Moves a progress bar through a timed sweep: show() sets the value due now, then arms a
 * single-shot timer for the next one until none is left.
 */
#include "shell/widgets/stepped_progress.h"

#include <QProgressBar>

SteppedProgress::SteppedProgress(QProgressBar *bar, int from, int to, QObject *parent)
    : QObject(parent), bar_(bar), from_(from), to_(to)
{
    wake_.setSingleShot(true);
    wake_.setTimerType(Qt::PreciseTimer);
    connect(&wake_, &QTimer::timeout, this, &SteppedProgress::show);
}

void SteppedProgress::start(qint64 durationMs)
{
    sweep_.emplace(from_, to_, durationMs);
    clock_.start();
    show();
}

void SteppedProgress::stop()
{
    wake_.stop();
    sweep_.reset();
}

void SteppedProgress::show()
{
    if (!sweep_)
        return;
    const qint64 now = clock_.elapsed();
    if (bar_)
        bar_->setValue(sweep_->valueAt(now));
    const qint64 next = sweep_->nextShowMs(now);
    if (next < 0) {
        // Cleared before the signal, so a slot may call start() again without losing its new
        // sweep.
        sweep_.reset();
        emit finished();
        return;
    }
    wake_.start(static_cast<int>(next - now));
}
