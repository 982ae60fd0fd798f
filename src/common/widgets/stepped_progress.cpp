#include "common/widgets/stepped_progress.h"

#include "common/widgets/progress_value.h"

#include <QProgressBar>

#include <algorithm>
#include <limits>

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
        SetProgressValue(*bar_, sweep_->valueAt(now));
    const qint64 next = sweep_->nextShowMs(now);
    if (next < 0) {
        sweep_.reset();
        emit finished();
        return;
    }
    // A timer takes an int: a wake further away than that comes early and
    // simply looks again.
    wake_.start(static_cast<int>(std::min<qint64>(next - now, std::numeric_limits<int>::max())));
}
