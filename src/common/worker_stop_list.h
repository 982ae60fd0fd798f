#pragma once
// The program's long-running workers (library upload and download, sound
// pack download, package builds, folder searches) register here while they
// run, so that every way of ending the program can stop them before anything
// they use is freed.
//
// A worker registers a way to ask it to stop and a way to wait for it. The
// callbacks are called without the list's lock held, possibly after the
// worker has removed itself, so they must capture shared state (a
// std::shared_ptr) rather than the worker object itself.
//
// Thread: add/remove from any thread; stopAll from the UI thread.

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct StoppableWorker {
    QString name;
    // Asks the worker to stop soon; must not block.
    std::function<void()> requestStop;
    // Waits up to the limit for the worker to finish; true when it has.
    std::function<bool(std::chrono::milliseconds limit)> waitFinished;
};

class WorkerStopList {
public:
    using Id = std::uint64_t;

    Id add(StoppableWorker worker);
    void remove(Id id);
    int count() const;

    // Asks every registered worker to stop, then waits for each in turn up
    // to `limitEach`. Returns the names of those still running after their
    // wait. Workers stay registered until they remove themselves.
    QStringList stopAll(std::chrono::milliseconds limitEach);

private:
    mutable std::mutex mutex_;
    Id nextId_ = 1;
    std::vector<std::pair<Id, std::shared_ptr<StoppableWorker>>> workers_;
};

WorkerStopList &GlobalWorkerStopList();

// Registers a worker for its lifetime (in the global list unless another
// is given).
class WorkerStopRegistration {
public:
    WorkerStopRegistration() = default;
    explicit WorkerStopRegistration(StoppableWorker worker, WorkerStopList &list = GlobalWorkerStopList());
    ~WorkerStopRegistration();
    WorkerStopRegistration(WorkerStopRegistration &&other) noexcept;
    WorkerStopRegistration &operator=(WorkerStopRegistration &&other) noexcept;
    WorkerStopRegistration(const WorkerStopRegistration &) = delete;
    WorkerStopRegistration &operator=(const WorkerStopRegistration &) = delete;

    void reset();

private:
    WorkerStopList *list_ = nullptr;
    WorkerStopList::Id id_ = 0;
};
