#pragma once
// Starts one worker of the online sync on a QThread of its own, registered
// in GlobalWorkerStopList for as long as it runs. `requestStop` (called from
// any thread, never blocking) asks the work to end; the list's wait waits
// until the work function has returned.
//
// Thread: start from the UI thread.

#include <QString>

#include <functional>

void StartSyncWorker(const QString &name, std::function<void()> work, std::function<void()> requestStop);
