#pragma once
// The main window's short warning callout: each warning shows its text and
// hides 3 s later, unless a newer warning came in the meantime, which keeps
// the callout for its own 3 s. Silent while the file browser imports
// (BrowserImportRunning). The hiding runs on an injected one-shot timer.
//
// Thread: UI thread.

#include "shell/mainwindow/main_timer.h"

#include <QString>

#include <functional>

class WarningCallout {
public:
    static constexpr int kShowMs = 3000;

    // show puts the text in the callout and shows it; hide hides it;
    // scheduler runs a step once after the given milliseconds.
    WarningCallout(std::function<void(const QString &text)> show, std::function<void()> hide,
                   TimerScheduler scheduler);

    // False when nothing was shown (an import runs).
    bool warn(const QString &text);
    // The number of warnings shown so far.
    quint32 sequence() const { return seq_; }

private:
    std::function<void(const QString &)> show_;
    std::function<void()> hide_;
    TimerScheduler scheduler_;
    quint32 seq_ = 0;
};
