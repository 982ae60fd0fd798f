#include "library/db_window_hooks.h"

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
    if (rowRefresh())
        rowRefresh()(songId);
}

DbWindowServices &DatabaseWindowServices()
{
    static DbWindowServices services;
    return services;
}
