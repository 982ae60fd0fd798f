/*
 * Runs the stop list against real threads and stub callbacks. An entry is a name, a callback that
 * asks the worker to stop and one that waits up to a limit and tells whether it finished; stopAll
 * returns the names of those that did not. A registration keeps its entry in the list until it is
 * reset or destroyed.
 */
#include "common/worker_stop_list.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <thread>

namespace {

// A worker thread that runs until asked to stop, like the upload or the
// folder search.
struct LoopingWorker {
    struct State {
        std::mutex mutex;
        std::condition_variable cv;
        bool stop = false;
        bool finished = false;
    };
    // The thread and the entry's callbacks hold it too, so none of them needs this object to reach
    // it.
    std::shared_ptr<State> state = std::make_shared<State>();
    std::thread thread;

    LoopingWorker()
    {
        thread = std::thread([s = state] {
            std::unique_lock<std::mutex> lock(s->mutex);
            // The condition also catches a stop set before the wait began, whose notify went
            // unheard.
            s->cv.wait(lock, [&] { return s->stop; });
            s->finished = true;
            s->cv.notify_all();
        });
    }
    // Blocks until the thread ends, so a test that never asks for the stop hangs here.
    ~LoopingWorker() { thread.join(); }

    StoppableWorker entry(const QString &name) const
    {
        auto s = state;
        return {name,
                [s] {
                    std::lock_guard<std::mutex> lock(s->mutex);
                    s->stop = true;
                    s->cv.notify_all();
                },
                [s](std::chrono::milliseconds limit) {
                    std::unique_lock<std::mutex> lock(s->mutex);
                    return s->cv.wait_for(lock, limit, [&] { return s->finished; });
                }};
    }
};

TEST(WorkerStopList, StopsEveryRunningWorkerAndWaitsForIt)
{
    WorkerStopList list;
    LoopingWorker upload, search;
    WorkerStopRegistration a(upload.entry("upload"), list);
    WorkerStopRegistration b(search.entry("search"), list);
    EXPECT_EQ(list.count(), 2);

    EXPECT_TRUE(list.stopAll(std::chrono::seconds(5)).isEmpty());
    EXPECT_TRUE(upload.state->finished);
    EXPECT_TRUE(search.state->finished);
}

TEST(WorkerStopList, NamesAWorkerThatDoesNotFinishInTime)
{
    WorkerStopList list;
    std::atomic<int> asked{0};
    WorkerStopRegistration stuck({"sound pack", [&] { ++asked; },
                                  [](std::chrono::milliseconds) { return false; }},
                                 list);
    EXPECT_EQ(list.stopAll(std::chrono::milliseconds(1)), QStringList{"sound pack"});
    EXPECT_EQ(asked.load(), 1);
}

TEST(WorkerStopList, AWorkerThatRemovesItselfWhileStoppingDoesNotDeadlock)
{
    WorkerStopList list;
    // Made empty first, so the stop callback can capture the same registration that is then
    // filled.
    auto registration = std::make_shared<WorkerStopRegistration>();
    *registration = WorkerStopRegistration({"download", [registration] { registration->reset(); },
                                            [](std::chrono::milliseconds) { return true; }},
                                           list);
    // The stop callback removes its own entry during stopAll, so the list must not hold a lock
    // that removal needs.
    EXPECT_TRUE(list.stopAll(std::chrono::milliseconds(10)).isEmpty());
    EXPECT_EQ(list.count(), 0);
    // The entry's callbacks hold the registration; break the cycle.
    registration->reset();
}

TEST(WorkerStopList, ARegistrationEndsWithItsScopeAndMoves)
{
    WorkerStopList list;
    {
        WorkerStopRegistration first({"a", nullptr, nullptr}, list);
        // The entry moves along: still one, not two.
        WorkerStopRegistration moved(std::move(first));
        EXPECT_EQ(list.count(), 1);
    }
    EXPECT_EQ(list.count(), 0);
}

} // namespace
