// The layer's lock lends its holder the priority of a real-time thread that
// waits for it: a holder at normal priority, kept from the processor by a
// busier real-time thread, still finishes its short work and lets the
// waiting thread in, instead of the waiter sitting behind the busy thread.
// It stays a recursive lock that std::condition_variable_any can wait with.

#include "audio/layer_mutex.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Pins the calling thread to `cpu` and, when `priority` is above 0, makes it
// first in, first out at that priority; false when the system refuses.
bool placeThread(int cpu, int priority)
{
    // The priority first: a thread moved at normal priority onto a processor
    // a real-time thread keeps busy would not run again to raise itself.
    if (priority > 0) {
        sched_param param{};
        param.sched_priority = priority;
        if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) != 0)
            return false;
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0;
}

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

int lastAllowedCpu()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 0;
    int last = 0;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set))
            last = c;
    return last;
}

TEST(LayerMutex, AHolderKeptFromTheProcessorLetsAWaitingRealTimeThreadInAfterItsOwnWork)
{
    audio::LayerMutex lock;
    ASSERT_TRUE(lock.inheritsPriority());

    // Everything on one processor: the holder (normal priority) takes the
    // lock and naps until the waiter is there; a busy thread at real-time
    // priority 5 then owns the processor; the waiter, at 10, asks for the
    // lock. The holder needs 20 ms of processor time before it lets go.
    const int cpu = lastAllowedCpu();
    constexpr double kHolderWorkMs = 20;
    constexpr auto kBusyFor = 1500ms;
    std::atomic<bool> held{false}, busy{false}, go{false}, stop{false};
    std::atomic<bool> refused{false};
    Clock::duration waited{};

    std::thread holder([&] {
        placeThread(cpu, 0);
        lock.lock();
        held = true;
        while (!go)
            std::this_thread::sleep_for(1ms);
        const double start = threadCpuMs();
        while (threadCpuMs() - start < kHolderWorkMs) {
        }
        lock.unlock();
    });
    while (!held)
        std::this_thread::sleep_for(1ms);

    std::thread hog([&] {
        if (!placeThread(cpu, 5)) {
            refused = true;
            busy = true;
            return;
        }
        busy = true;
        const auto until = Clock::now() + kBusyFor;
        while (!stop && Clock::now() < until) {
        }
    });
    while (!busy)
        std::this_thread::sleep_for(1ms);

    std::thread waiter([&] {
        if (refused || !placeThread(cpu, 10)) {
            refused = true;
            go = true;
            return;
        }
        go = true;
        const auto asked = Clock::now();
        lock.lock();
        waited = Clock::now() - asked;
        stop = true;
        lock.unlock();
    });
    waiter.join();
    stop = true;
    hog.join();
    holder.join();
    if (refused)
        GTEST_SKIP() << "real-time priority is refused here";
    // With the priority lent, the wait is the holder's 20 ms of work; without
    // it, the busy thread's 1.5 s (or the kernel's real-time throttling, which
    // gives normal threads 50 ms a second).
    const double waitedMs = std::chrono::duration<double, std::milli>(waited).count();
    EXPECT_LT(waitedMs, 400.0);
}

TEST(LayerMutex, IsRecursiveAndWaitsWithAConditionVariable)
{
    audio::LayerMutex lock;
    std::condition_variable_any changed;
    bool ready = false;
    std::thread t([&] {
        std::lock_guard outer(lock);
        std::lock_guard inner(lock);
        ready = true;
        changed.notify_all();
    });
    {
        std::unique_lock held(lock);
        EXPECT_TRUE(changed.wait_for(held, 5s, [&] { return ready; }));
        EXPECT_TRUE(lock.try_lock()); // again, by the holder
        lock.unlock();
    }
    t.join();
    std::thread other([&] {
        EXPECT_TRUE(lock.try_lock());
        lock.unlock();
    });
    other.join();
}

} // namespace
