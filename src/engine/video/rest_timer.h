#pragma once
// The video engine's timers run only while they have work, so an idle
// program is never woken by them.

#include <QTimer>

// Starts or stops `timer` (null: nothing); a timer already in that state
// keeps its phase.
inline void SetTimerRunning(QTimer *timer, bool run)
{
    if (!timer || timer->isActive() == run)
        return;
    if (run)
        timer->start();
    else
        timer->stop();
}
