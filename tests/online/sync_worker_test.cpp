// The sync workers register in the program's stop list while they run: the
// shutdown's stopAll asks them to stop and waits until their work returned.

#include "common/worker_stop_list.h"
#include "online/sync/sync_worker.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

TEST(SyncWorker, RegisteredWhileRunningAndStoppedByStopAll)
{
    const int before = GlobalWorkerStopList().count();
    auto stop = std::make_shared<std::atomic<bool>>(false);
    auto started = std::make_shared<std::atomic<bool>>(false);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    StartSyncWorker(
        "test worker",
        [stop, started, ended] {
            started->store(true);
            while (!stop->load())
                std::this_thread::yield();
            ended->store(true);
        },
        [stop] { stop->store(true); });
    while (!started->load())
        std::this_thread::yield();
    EXPECT_EQ(GlobalWorkerStopList().count(), before + 1);
    const QStringList still = GlobalWorkerStopList().stopAll(std::chrono::seconds(20));
    EXPECT_TRUE(still.isEmpty());
    EXPECT_TRUE(ended->load());
    EXPECT_EQ(GlobalWorkerStopList().count(), before);
    // The thread object goes with the next turn of the event loop.
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}
