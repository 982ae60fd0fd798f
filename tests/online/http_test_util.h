#pragma once
// Helpers of the transfer tests: blocking calls run on a worker thread (the
// form the program uses there), asynchronous ones wait on a bounded local
// event loop. Every test of these suites refuses non-loopback hosts.

#include "local_http_server.h"
#include "online/http/http_transfers.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace httptest {

// Runs `work` on a new thread and waits for it.
inline void onWorker(const std::function<void()> &work)
{
    QThread *t = QThread::create(work);
    t->start();
    t->wait();
    delete t;
}

// Spins the calling thread's event loop until `done()` or `timeoutMs`.
inline bool spinUntil(const std::function<bool()> &done, int timeoutMs = 10000)
{
    QEventLoop loop;
    QTimer poll;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(1);
    limit.start(timeoutMs);
    if (!done())
        loop.exec();
    return done();
}

class HttpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetLoopbackOnly(true);
        ASSERT_TRUE(server.isListening());
    }
    LocalHttpServer server;
};

} // namespace httptest
