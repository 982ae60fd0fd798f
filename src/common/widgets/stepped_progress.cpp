#include "common/widgets/stepped_progress.h"

#include "common/widgets/progress_value.h"

#include <QProgressBar>

#include <algorithm>
#include <limits>

namespace {

// How early a tick may show the next value, and how long the sweep's own
// wake waits for a tick.
constexpr qint64 kTickSlackMs = BarSweep::kStepMs / 2;

} // namespace

SteppedProgress::SteppedProgress(QProgressBar *bar, int from, int to, QObject *parent, Clock clock)
    : QObject(parent), bar_(bar), from_(from), to_(to), clock_(std::move(clock))
{
    elapsed_.start();
    wake_.setSingleShot(true);
    wake_.setTimerType(Qt::PreciseTimer);
    connect(&wake_, &QTimer::timeout, this, &SteppedProgress::show);
}

qint64 SteppedProgress::now() const
{
    return clock_ ? clock_() : elapsed_.elapsed();
}

void SteppedProgress::start(qint64 durationMs)
{
    sweep_.emplace(from_, to_, durationMs);
    startMs_ = now();
    show();
}

void SteppedProgress::stop()
{
    wake_.stop();
    sweep_.reset();
}

void SteppedProgress::showFor(qint64 durationMs)
{
    stop();
    if (!bar_)
        return;
    if (durationMs > 0) {
        bar_->show();
        start(durationMs);
    } else {
        bar_->hide();
    }
}

void SteppedProgress::tick()
{
    ticked_ = true;
    if (sweep_ && now() - startMs_ >= nextShowMs_ - kTickSlackMs)
        show();
}

void SteppedProgress::show()
{
    if (!sweep_)
        return;
    const qint64 at = now() - startMs_;
    if (bar_)
        SetProgressValue(*bar_, sweep_->valueAt(at));
    nextShowMs_ = sweep_->nextShowMs(at);
    if (nextShowMs_ < 0) {
        wake_.stop();
        sweep_.reset();
        emit finished();
        return;
    }
    const qint64 wait = nextShowMs_ - at + (ticked_ ? kTickSlackMs : 0);
    // A timer takes an int: a wake further away than that comes early and
    // simply looks again.
    wake_.start(static_cast<int>(std::min<qint64>(wait, std::numeric_limits<int>::max())));
}
