#pragma once
// A VideoClock moved by hand. It records the wait its one waiter is blocked in
// and counts the wakes, so a test can wait (in real time, bounded) until the
// renderer has done all it can (blocked, and not woken since) and then move
// time to the deadline it waits for.

#include "engine/video/video_clock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

class ManualVideoClock : public VideoClock {
public:
    qint64 nowMs() const override { return m_now.load(); }

    void waitUntil(std::unique_lock<std::mutex> &lock, std::condition_variable &cv,
                   qint64 deadlineMs) override
    {
        {
            std::lock_guard g(m_m);
            if (m_now.load() >= deadlineMs)
                return;
            m_waiterMutex = lock.mutex();
            m_waiterCv = &cv;
            m_deadline = deadlineMs;
            m_entryWakes = m_wakes;
            m_blocked = true;
        }
        m_changed.notify_all();
        cv.wait(lock);
        std::lock_guard g(m_m);
        m_blocked = false;
        m_waiterCv = nullptr;
        m_waiterMutex = nullptr;
    }

    void notifyAll(std::condition_variable &cv) override
    {
        {
            std::lock_guard g(m_m);
            ++m_wakes;
        }
        cv.notify_all();
    }

    // Blocks until the waiter is blocked and nothing woke it since it began
    // to wait; false after 60 s.
    bool awaitSettled()
    {
        std::unique_lock g(m_m);
        return m_changed.wait_for(g, std::chrono::seconds(60),
                                  [&] { return m_blocked && m_entryWakes == m_wakes; });
    }

    // Deadline of the blocked wait; kNoDeadline while the waiter waits for a command.
    qint64 deadline() const
    {
        std::lock_guard g(m_m);
        return m_deadline;
    }

    void advanceTo(qint64 ms)
    {
        std::mutex *mutex = nullptr;
        std::condition_variable *cv = nullptr;
        {
            std::lock_guard g(m_m);
            m_now = ms;
            ++m_wakes;
            mutex = m_waiterMutex;
            cv = m_waiterCv;
        }
        if (cv) {
            // Taking the waiter's mutex orders this after its check of the time.
            std::lock_guard g(*mutex);
            cv->notify_all();
        }
    }

private:
    std::atomic<qint64> m_now{0};
    mutable std::mutex m_m;
    std::condition_variable m_changed;
    std::mutex *m_waiterMutex = nullptr;
    std::condition_variable *m_waiterCv = nullptr;
    qint64 m_deadline = kNoDeadline;
    quint64 m_wakes = 0;
    quint64 m_entryWakes = 0;
    bool m_blocked = false;
};
