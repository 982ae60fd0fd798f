/*
 * Guards a list of id and worker pairs with one mutex, and gives each worker a handle that adds it
 * on construction and takes it off on reset, move assignment or destruction. stopAll copies the
 * shared pointers under the lock and calls the callbacks without it.
 */
#include "common/worker_stop_list.h"

#include <algorithm>
#include <utility>

WorkerStopList::Id WorkerStopList::add(StoppableWorker worker)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const Id id = nextId_++;
    // The shared pointer keeps the callbacks alive in stopAll's copy when the worker's entry is
    // erased meanwhile.
    workers_.emplace_back(id, std::make_shared<StoppableWorker>(std::move(worker)));
    return id;
}

void WorkerStopList::remove(Id id)
{
    std::lock_guard<std::mutex> lock(mutex_);
    workers_.erase(std::remove_if(workers_.begin(), workers_.end(),
                                  [id](const auto &entry) { return entry.first == id; }),
                   workers_.end());
}

int WorkerStopList::count() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(workers_.size());
}

QStringList WorkerStopList::stopAll(std::chrono::milliseconds limitEach)
{
    // Take a copy: a worker that finishes removes itself, which must not
    // wait for this call's lock.
    std::vector<std::shared_ptr<StoppableWorker>> running;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto &entry : workers_)
            running.push_back(entry.second);
    }
    // All requests go out before the first wait, so the workers wind down side by side.
    for (const auto &worker : running)
        if (worker->requestStop)
            worker->requestStop();
    QStringList stillRunning;
    // The limit holds per worker: three workers at 500 ms can take 1500 ms. One without
    // waitFinished counts as finished.
    for (const auto &worker : running)
        if (worker->waitFinished && !worker->waitFinished(limitEach))
            stillRunning << worker->name;
    return stillRunning;
}

WorkerStopList &GlobalWorkerStopList()
{
    static WorkerStopList list;
    return list;
}

WorkerStopRegistration::WorkerStopRegistration(StoppableWorker worker, WorkerStopList &list)
    : list_(&list), id_(list.add(std::move(worker)))
{
}

WorkerStopRegistration::~WorkerStopRegistration()
{
    reset();
}

// The source is left with a null list, so its destructor removes nothing.
WorkerStopRegistration::WorkerStopRegistration(WorkerStopRegistration &&other) noexcept
    : list_(std::exchange(other.list_, nullptr)), id_(std::exchange(other.id_, 0))
{
}

WorkerStopRegistration &WorkerStopRegistration::operator=(WorkerStopRegistration &&other) noexcept
{
    if (this != &other) {
        // Without this the old id would be lost and its entry would stay listed.
        reset();
        list_ = std::exchange(other.list_, nullptr);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void WorkerStopRegistration::reset()
{
    if (list_)
        list_->remove(id_);
    list_ = nullptr;
    id_ = 0;
}
