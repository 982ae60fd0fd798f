/*
 * Turns disk and quota numbers into the texts and percentages of the options window, and fetches
 * the online numbers without blocking it. The local part is plain calculation on the calling
 * thread. The online part runs the given question on a worker and queues the answer to the
 * application's thread, where the window's flag decides whether it is still applied.
 */
#include "online/account/web_syncro_options.h"

#include "common/fileblocks/file_blocks.h"
#include "common/log.h"
#include "common/texts.h"
#include "online/account/saved_login.h"
#include "online/http/http_transfers.h"
#include "online/sync/sync_worker.h"
#include "online/sync/web_export.h"
#include "online/sync/web_sync_text.h"
#include "online/web_service.h"

#include <QCoreApplication>

LocalDiskInfo MakeLocalDiskInfo(const QString &caption, qint64 freeMb, qint64 totalMb)
{
    LocalDiskInfo info;
    // This branch also keeps a total of zero away from the division below.
    if (totalMb <= 0 || freeMb < 0) {
        info.usedPercent = 100;
        freeMb = qMax<qint64>(freeMb, 0);
        totalMb = qMax<qint64>(totalMb, 0);
    } else {
        // 250 MB free of 1000 gives 25 and so 75 per cent used. The free share is rounded down, so
        // 1 MB free of 1000 already shows 100. Capping free at the total keeps the result from
        // going below 0.
        info.usedPercent = 100 - static_cast<int>(qMin<qint64>(freeMb, totalMb) * 100 / totalMb);
    }
    info.text = LngText("LngSyncOptionsDiskText", "%1 available %2 MB of %3 MB")
                    .arg(caption, QString::number(freeMb), QString::number(totalMb));
    return info;
}

LocalDiskInfo GetLocalDiskInfo(const QString &folder)
{
    const qint64 freeMb = GetDiskFreeMB(folder);
    LogLine(QStringLiteral("GetDiskInfo freespace done"));
    const qint64 totalMb = GetDiskSizeMB(folder);
    LogLine(QStringLiteral("GetDiskInfo total space done"));
    return MakeLocalDiskInfo(GetDriveCaption(folder), freeMb, totalMb);
}

QString WebUsedSpaceText(qint64 usedMb, qint64 quotaMb)
{
    return LngText("LngSyncOptionsUsedText", "%1 MB of %2 MB").arg(usedMb).arg(quotaMb);
}

void FetchWebUsedSpace(AliveFlag alive, std::function<void(const WebUsedSpace &)> apply,
                       std::function<WebUsedSpace()> fetch)
{
    // Shared by the worker and its stop function. It is looked at only once `fetch` has returned:
    // a stop drops the answer but does not interrupt the question.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    StartSyncWorker(
        QStringLiteral("online used space"),
        [alive, apply, fetch, stop] {
            const WebUsedSpace space = fetch();
            if (*stop)
                return;
            QCoreApplication *app = QCoreApplication::instance();
            if (!app)
                return;
            QMetaObject::invokeMethod(
                app,
                [alive, apply, space] {
                    // Tested here and not on the worker, because the window may close while the
                    // call waits in the queue and the flag belongs to the UI thread. A null flag
                    // also drops the answer.
                    if (alive && *alive)
                        apply(space);
                },
                Qt::QueuedConnection);
        },
        [stop] { *stop = true; });
}

WebUsedSpace AskWebUsedSpace(const WebConfig &config)
{
    WebUsedSpace space;
    const std::optional<SavedLogin> login = LoadSavedLogin();
    if (!login || !config.isConfigured())
        return space;
    const WebSyncAccount account{login->user, login->password};
    space.accountCode = WebAccountCode(config, account);
    // Without an account code the space is not asked for, and the numbers stay 0.
    if (space.accountCode.isEmpty())
        return space;
    GetWebUsedSpace(config, account, space.usedMb, space.quotaMb, space.percent);
    return space;
}

QString AccountManagementPage(const QString &accountCode)
{
    const QString sign = AccountSignParam(accountCode);
    // The parameter is empty unless the code is 1 to 10 digits with a value of at most 2147483647;
    // no address is built then.
    if (sign.isEmpty())
        return QString();
    return QLatin1String(webservice::kPageWu025) + QLatin1Char('?') + sign + QStringLiteral("&id=") +
           WebSyncIdFromCode(accountCode);
}
