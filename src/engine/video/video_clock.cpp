/*
 * Implements the real clock on std::chrono::steady_clock, with readings and deadlines counted from
 * the same epoch, so a deadline is nowMs() plus a delay.
 */
#include "engine/video/video_clock.h"

#include <chrono>

qint64 SteadyVideoClock::nowMs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SteadyVideoClock::waitUntil(std::unique_lock<std::mutex> &lock, std::condition_variable &cv,
                                 qint64 deadlineMs)
{
    using namespace std::chrono;
    // The largest qint64 of milliseconds would overflow in the clock's finer ticks, so it gets a
    // wait without a deadline.
    if (deadlineMs == kNoDeadline) {
        cv.wait(lock);
        return;
    }
    cv.wait_until(lock, steady_clock::time_point(milliseconds(deadlineMs)));
}
