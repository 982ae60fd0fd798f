/*
 * Keeps the window's callbacks in function-local statics, which are built on first use, so another
 * module can install its entry during start-up whatever the order of static initialisation.
 */
#include "library/db_window_hooks.h"

#include "common/hook_check.h"

bool DbWindowOpen = false;
bool DbWindowNeedsReinit = false;

namespace {

std::function<void(qint32)> &rowRefresh()
{
    static std::function<void(qint32)> f;
    return f;
}

} // namespace

void SetDatabaseWindowRowRefresh(std::function<void(qint32 songId)> refresh)
{
    rowRefresh() = std::move(refresh);
}

void DatabaseWindowRefreshRow(qint32 songId)
{
    // Tested at each call, since the function may not be installed yet or may have been removed.
    if (rowRefresh())
        rowRefresh()(songId);
}

DbWindowServices &DatabaseWindowServices()
{
    static DbWindowServices services;
    return services;
}

QStringList DbWindowServices::missingHooks() const
{
    // The 8 counts the entries named below, so a new hook changes both.
    static_assert(HoldsHooks<DbWindowServices>(8), "every entry is in the list below");
    return MissingHooks({VONLIRA_HOOK(upload), VONLIRA_HOOK(exportRunning), VONLIRA_HOOK(exportStatus),
                         VONLIRA_HOOK(requestExportAbort), VONLIRA_HOOK(webSyncId),
                         VONLIRA_HOOK(uploadOptions), VONLIRA_HOOK(download), VONLIRA_HOOK(openBrowser)});
}
