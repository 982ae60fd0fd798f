#pragma once
// The logic of the online sync options window: the local sync folder's disk
// information, the used-space text and the background question for the
// online area's used space, whose answer reaches the window only while it
// exists.
//
// Thread: UI thread, unless said.

#include "online/web_config.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

struct LocalDiskInfo {
    int usedPercent = 100; // 100 when the drive's size cannot be read
    QString text;          // "<drive> available <free> MB of <total> MB"
};

// The drive holding `folder` (GetDiskFreeMB, GetDiskSizeMB, GetDriveCaption).
LocalDiskInfo GetLocalDiskInfo(const QString &folder);
// The same from the numbers (total <= 0: 100 per cent used).
LocalDiskInfo MakeLocalDiskInfo(const QString &caption, qint64 freeMb, qint64 totalMb);

// "<used> MB of <quota> MB".
QString WebUsedSpaceText(qint64 usedMb, qint64 quotaMb);

struct WebUsedSpace {
    qint64 usedMb = 0;
    qint64 quotaMb = 0;
    int percent = 0;
    QString accountCode; // "" without a login or when the service gave none
};

// Shared between a window and its background question: true while the
// window exists. Read and cleared on the UI thread only.
using AliveFlag = std::shared_ptr<bool>;

// Runs `fetch` on a worker (registered in GlobalWorkerStopList) and hands
// its result to `apply` on the UI thread, only when *alive is still true
// then. The default fetch asks the service with the saved login.
void FetchWebUsedSpace(AliveFlag alive, std::function<void(const WebUsedSpace &)> apply,
                       std::function<WebUsedSpace()> fetch);
// Asks the service (worker threads): the account code, then the used space.
WebUsedSpace AskWebUsedSpace(const WebConfig &config);

// The account management page: "wu025.php?" + the account's signed
// parameter + "&id=" + the sync identifier. "" without an account code.
QString AccountManagementPage(const QString &accountCode);
