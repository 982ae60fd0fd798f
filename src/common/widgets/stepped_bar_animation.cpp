/*
 * Thins out a property animation's writes: a value that comes within kBarStepMs of the last one
 * written is dropped.
 */
#include "common/widgets/stepped_bar_animation.h"

SteppedBarAnimation::SteppedBarAnimation(QObject *target, const QByteArray &property, QObject *parent)
    : QPropertyAnimation(target, property, parent)
{
}

void SteppedBarAnimation::updateCurrentValue(const QVariant &value)
{
    // The value at full duration passes regardless of the interval, or the target could stop short
    // of its end.
    const bool last = currentTime() >= duration();
    if (!last && shown_.isValid() && !shown_.hasExpired(kBarStepMs))
        return;
    shown_.start();
    QPropertyAnimation::updateCurrentValue(value);
}

void SteppedBarAnimation::updateState(QAbstractAnimation::State newState, QAbstractAnimation::State oldState)
{
    QPropertyAnimation::updateState(newState, oldState);
    if (newState == QAbstractAnimation::Running)
        shown_.invalidate(); // the first value of a run is shown at once
}
