// The import's reading pool: results handed over in list order whatever
// order the workers finish in, the owner told when the file it waits for is
// read, a reader that throws failing its file alone, and a stop that starts
// no further file. Readers block on events, never on time.

#include "gate.h"
#include "library/import_probe_pool.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace {

QStringList names(int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << QString::number(i);
    return out;
}

using testenv::Gate;

ImportFileProbe titled(const QString &path)
{
    ImportFileProbe p;
    p.title = path;
    return p;
}

TEST(ImportProbePool, HandsResultsOverInListOrderWhateverOrderTheyAreRead)
{
    for (const int threads : {1, 3, 8}) {
        SCOPED_TRACE(threads);
        // The first `threads` files finish last to first: file i waits until
        // every later one of them has been read.
        std::mutex m;
        std::condition_variable cv;
        int firstUnread = threads; // files [firstUnread, threads) are read
        QStringList finishOrder;
        const int count = 40;
        ImportProbePool pool(
            names(count),
            [&](const QString &path) {
                const int i = path.toInt();
                std::unique_lock lock(m);
                if (i < threads) {
                    cv.wait(lock, [&] { return firstUnread == i + 1; });
                    firstUnread = i;
                    cv.notify_all();
                }
                finishOrder << path;
                return titled(path);
            },
            threads);
        QStringList taken;
        ImportFileProbe p;
        while (pool.takeNext(p, true))
            taken << p.title;
        EXPECT_EQ(taken, names(count));
        EXPECT_EQ(pool.taken(), count);
        const std::lock_guard lock(m);
        ASSERT_EQ(finishOrder.size(), count);
        EXPECT_EQ(finishOrder.first(), QString::number(threads - 1));
    }
}

TEST(ImportProbePool, TellsTheOwnerWhenTheFileItWaitsForIsRead)
{
    Gate firstMayFinish;
    Gate readySignalled;
    std::atomic<int> readyCalls{0};
    ImportProbePool pool(
        names(3),
        [&](const QString &path) {
            if (path == QStringLiteral("0"))
                firstMayFinish.wait();
            return titled(path);
        },
        2,
        [&] {
            ++readyCalls;
            readySignalled.open();
        });
    ImportFileProbe p;
    EXPECT_FALSE(pool.takeNext(p, false)); // file 0 is still being read
    firstMayFinish.open();
    readySignalled.wait();
    EXPECT_EQ(readyCalls.load(), 1);
    ASSERT_TRUE(pool.takeNext(p, false));
    EXPECT_EQ(p.title, QStringLiteral("0"));
    ASSERT_TRUE(pool.takeNext(p, true));
    ASSERT_TRUE(pool.takeNext(p, true));
    EXPECT_EQ(p.title, QStringLiteral("2"));
    EXPECT_FALSE(pool.takeNext(p, true)); // every file taken
}

TEST(ImportProbePool, AReaderThatThrowsFailsItsFileAlone)
{
    ImportProbePool pool(
        names(4),
        [](const QString &path) {
            if (path == QStringLiteral("1"))
                throw std::runtime_error("unreadable");
            return titled(path);
        },
        2);
    QList<bool> opened;
    ImportFileProbe p;
    while (pool.takeNext(p, true))
        opened << p.opened;
    EXPECT_EQ(opened, (QList<bool>{true, false, true, true}));
}

TEST(ImportProbePool, AfterStopNoFurtherFileIsStartedAndNothingIsHandedOver)
{
    // Two workers hold files 0 and 1 until the stop; nothing else may be read.
    Gate release;
    std::atomic<int> started{0};
    std::atomic<int> holding{0};
    Gate bothHeld;
    {
        ImportProbePool pool(
            names(100),
            [&](const QString &path) {
                ++started;
                if (++holding == 2)
                    bothHeld.open();
                release.wait();
                return titled(path);
            },
            2);
        bothHeld.wait();
        pool.stop();
        release.open();
        ImportFileProbe p;
        EXPECT_FALSE(pool.takeNext(p, true));
    } // joins the workers
    EXPECT_EQ(started.load(), 2);
}

TEST(ImportProbePool, ReadsAtMostItsWindowAheadOfTheFilesTaken)
{
    const int count = ImportProbePool::kReadAhead * 3;
    std::atomic<int> maxAhead{0};
    std::atomic<int> takenSoFar{0};
    ImportProbePool pool(
        names(count),
        [&](const QString &path) {
            const int ahead = path.toInt() - takenSoFar.load();
            int seen = maxAhead.load();
            while (ahead > seen && !maxAhead.compare_exchange_weak(seen, ahead)) {
            }
            return titled(path);
        },
        4);
    ImportFileProbe p;
    while (pool.takeNext(p, true))
        takenSoFar = pool.taken();
    EXPECT_EQ(takenSoFar.load(), count);
    // The pool counts a file as taken before this loop records it, so a worker
    // may already start the file one window past what the loop has seen.
    EXPECT_LE(maxAhead.load(), ImportProbePool::kReadAhead);
}

} // namespace
