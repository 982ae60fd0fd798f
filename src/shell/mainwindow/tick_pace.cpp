/*
 * Counts quiet ticks up to kQuietTicks; movement or wake() sets the count, and so the pace, back.
 */
#include "shell/mainwindow/tick_pace.h"

int TickPace::afterTick(bool moving)
{
    if (moving)
        quiet_ = 0;
    else if (quiet_ < kQuietTicks)
        ++quiet_;
    return intervalMs();
}

bool TickPace::wake()
{
    const bool wasResting = resting();
    quiet_ = 0;
    return wasResting;
}
