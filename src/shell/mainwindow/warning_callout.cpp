#include "shell/mainwindow/warning_callout.h"

#include "shell/mainwindow/stage_controls.h"

#include <utility>

WarningCallout::WarningCallout(std::function<void(const QString &)> show, std::function<void()> hide,
                               TimerScheduler scheduler)
    : show_(std::move(show)), hide_(std::move(hide)), scheduler_(std::move(scheduler))
{
}

bool WarningCallout::warn(const QString &text)
{
    if (BrowserImportRunning)
        return false;
    show_(text);
    const quint32 mine = ++seq_;
    // The step outlives nothing it does not own: the owner of this callout
    // keeps it as long as the timer's target.
    scheduler_(kShowMs, [this, mine] {
        if (seq_ == mine)
            hide_();
    });
    return true;
}
