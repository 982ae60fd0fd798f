/*
 * Runs a work function on a QThread that deletes itself when finished, and links it to a stop
 * registration whose wait blocks on a shared WorkerDone until the work has returned.
 */
#include "online/sync/sync_worker.h"

#include "common/worker_stop_list.h"

#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

struct WorkerDone {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
};

} // namespace

void StartSyncWorker(const QString &name, std::function<void()> work, std::function<void()> requestStop)
{
    // Owned by both the thread and the wait callback, so neither can be left with a destroyed
    // mutex.
    auto done = std::make_shared<WorkerDone>();
    auto registration = std::make_shared<WorkerStopRegistration>(
        StoppableWorker{name, std::move(requestStop), [done](std::chrono::milliseconds limit) {
                            std::unique_lock lock(done->mutex);
                            // The predicate lets a wait that begins after the work ended return
                            // true at once.
                            return done->changed.wait_for(lock, limit, [&] { return done->done; });
                        }});
    QThread *thread = QThread::create([work = std::move(work), done, registration]() mutable {
        work();
        registration->reset();
        std::lock_guard lock(done->mutex);
        done->done = true;
        done->changed.notify_all();
    });
    thread->setObjectName(name);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}
