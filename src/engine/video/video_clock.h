#pragma once
// The clock that paces video frames: a steady millisecond count and a wait on
// a condition variable that ends at a deadline of this clock or when the
// condition is notified. The renderer takes one by pointer so tests can drive
// time by hand; SteadyVideoClock is the real one. Called on the renderer thread.

#include <QtGlobal>

#include <condition_variable>
#include <limits>
#include <mutex>

class VideoClock {
public:
    static constexpr qint64 kNoDeadline = std::numeric_limits<qint64>::max();

    virtual ~VideoClock() = default;
    // Milliseconds from an arbitrary origin; never goes back. May read 0 or less.
    virtual qint64 nowMs() const = 0;
    // Called with `lock` held; releases it while blocked. Returns when `cv` is
    // notified, when the clock reaches `deadlineMs` (kNoDeadline: never) or
    // spuriously: the caller re-checks what it waits for.
    virtual void waitUntil(std::unique_lock<std::mutex> &lock, std::condition_variable &cv,
                           qint64 deadlineMs) = 0;
    // Wakes the waiters of `cv`; called with their mutex held. A clock driven
    // by hand counts the wakes to tell when its waiter has settled.
    virtual void notifyAll(std::condition_variable &cv) { cv.notify_all(); }
};

// std::chrono::steady_clock.
class SteadyVideoClock : public VideoClock {
public:
    qint64 nowMs() const override;
    void waitUntil(std::unique_lock<std::mutex> &lock, std::condition_variable &cv,
                   qint64 deadlineMs) override;
};
