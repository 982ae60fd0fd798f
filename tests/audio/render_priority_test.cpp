// Real-time priority for the render threads: a refusal leaves the thread
// running at normal priority and is logged once however many threads were
// refused; a grant asks for first in, first out; the real request either
// raises the thread or leaves it as it was.

#include "audio/render_priority.h"
#include "common/log.h"
#include "common/options.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cerrno>
#include <thread>

namespace {

QStringList gLogged;

void recordLog(const QString &line)
{
    gLogged << line;
}

std::atomic<int> gAskedPolicy{-1};
std::atomic<int> gAskedPriority{-1};

int refuse(int policy, int priority)
{
    gAskedPolicy = policy;
    gAskedPriority = priority;
    return EPERM;
}

int grant(int policy, int priority)
{
    gAskedPolicy = policy;
    gAskedPriority = priority;
    return 0;
}

class RenderPriority : public ::testing::Test {
protected:
    void SetUp() override
    {
        audio::ResetRenderPriorityReport();
        gLogged.clear();
        gAskedPolicy = -1;
        gAskedPriority = -1;
        LOG_ON = true;
        SetLogSink(recordLog);
    }
    void TearDown() override
    {
        SetLogSink(nullptr);
        LOG_ON = false;
        audio::ResetRenderPriorityReport();
    }
    // A render thread's start: asks, then goes on with its work.
    static bool startThread(audio::SchedulerRequest request, bool &workedOn)
    {
        bool granted = true;
        std::thread t([&] {
            granted = audio::RaiseRenderThreadPriority(request);
            workedOn = true;
        });
        audio::LogRenderPriorityOnce();
        t.join();
        return granted;
    }
};

TEST_F(RenderPriority, ARefusalLeavesTheThreadRunningAndIsLoggedOnce)
{
    for (int i = 0; i < 3; ++i) {
        bool workedOn = false;
        EXPECT_FALSE(startThread(refuse, workedOn));
        EXPECT_TRUE(workedOn);
    }
    EXPECT_EQ(gAskedPolicy.load(), SCHED_FIFO);
    EXPECT_EQ(gAskedPriority.load(), audio::kRenderThreadPriority);
    ASSERT_EQ(gLogged.size(), 1) << gLogged.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(gLogged[0].contains(QStringLiteral("refused"))) << gLogged[0].toStdString();
    EXPECT_TRUE(gLogged[0].contains(QStringLiteral("normal priority"))) << gLogged[0].toStdString();
}

TEST_F(RenderPriority, TheFirstAnswerIsTheOneLogged)
{
    bool workedOn = false;
    EXPECT_TRUE(startThread(grant, workedOn));
    EXPECT_FALSE(startThread(refuse, workedOn));
    ASSERT_EQ(gLogged.size(), 1);
    EXPECT_TRUE(gLogged[0].contains(QStringLiteral("granted"))) << gLogged[0].toStdString();
}

// The real system call: granted, the thread is first in, first out at the
// priority asked; refused (no permission here), it is still as it was.
TEST_F(RenderPriority, TheRealRequestRaisesTheThreadOrLeavesItAsItWas)
{
    bool granted = false;
    int policy = -1;
    sched_param param{};
    std::thread t([&] {
        granted = audio::RaiseRenderThreadPriority();
        pthread_getschedparam(pthread_self(), &policy, &param);
    });
    audio::LogRenderPriorityOnce();
    t.join();
    if (granted) {
        EXPECT_EQ(policy, SCHED_FIFO);
        EXPECT_EQ(param.sched_priority, audio::kRenderThreadPriority);
    } else {
        EXPECT_EQ(policy, SCHED_OTHER);
    }
    EXPECT_EQ(gLogged.size(), 1);
}

} // namespace
