/*
 * The first render thread to get its answer stores it in one atomic by compare-exchange and wakes
 * the waiters; later answers leave it unchanged. The logging side sleeps on that atomic until it
 * is set, then turns the number back into text.
 */
#include "audio/render_priority.h"

#include "common/log.h"

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <system_error>

namespace audio {

namespace {

// The first answer: 0 while no render thread asked, then 1 for granted or
// the errno value of the refusal plus 2 (errno values are positive).
constexpr int kNotAsked = 0;
constexpr int kGranted = 1;
constexpr int kRefusedBase = 2;

constinit std::atomic<int> gAnswer{kNotAsked};
constinit std::atomic<bool> gLogged{false};

// pthread_setschedparam returns the error itself and does not set errno, which fits
// SchedulerRequest.
int setCallingThread(int policy, int priority)
{
    sched_param param{};
    param.sched_priority = priority;
    return pthread_setschedparam(pthread_self(), policy, &param);
}

} // namespace

bool RaiseRenderThreadPriority(SchedulerRequest request)
{
    const int err = (request ? request : setCallingThread)(SCHED_FIFO, kRenderThreadPriority);
    int expected = kNotAsked;
    if (gAnswer.compare_exchange_strong(expected, err == 0 ? kGranted : kRefusedBase + err))
        gAnswer.notify_all();
    return err == 0;
}

void LogRenderPriorityOnce()
{
    if (gLogged.load())
        return;
    gAnswer.wait(kNotAsked);
    // Several callers may have passed the first check and waited together; the exchange lets one
    // of them write the line.
    if (gLogged.exchange(true))
        return;
    const int answer = gAnswer.load();
    if (answer == kGranted) {
        LogText(QStringLiteral("audio render threads"),
                QStringLiteral("real-time priority granted (first in, first out, %1)")
                    .arg(kRenderThreadPriority));
        return;
    }
    // EPERM, 1 on Linux, was stored as 3 and becomes 1 again here.
    const std::string reason = std::system_category().message(answer - kRefusedBase);
    LogText(QStringLiteral("audio render threads"),
            QStringLiteral("real-time priority refused (%1), normal priority")
                .arg(QString::fromStdString(reason)));
}

void ResetRenderPriorityReport()
{
    gAnswer.store(kNotAsked);
    gLogged.store(false);
}

} // namespace audio
