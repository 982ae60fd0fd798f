/*
 * Decides at the moment a write is handed in whether it runs or joins one function-local list,
 * which a later drain call empties in order.
 */
#include "library/song_db_writes.h"

#include "common/texts.h"
#include "library/browser_import_run.h"

#include <utility>
#include <vector>

namespace {

std::vector<std::function<void()>> &waiting()
{
    static std::vector<std::function<void()>> writes;
    return writes;
}

} // namespace

bool RunSongDbWrite(std::function<void()> write)
{
    if (!write)
        return true;
    if (BrowserImportActive()) {
        waiting().push_back(std::move(write));
        return false;
    }
    write();
    return true;
}

void RunWaitingSongDbWrites()
{
    // A write may hand on another one: it belongs to the next round.
    std::vector<std::function<void()>> now;
    // Swapping empties the shared list before the first write runs, so a write that calls
    // RunSongDbWrite cannot grow the vector being looped over.
    now.swap(waiting());
    for (const std::function<void()> &write : now)
        write();
}

int WaitingSongDbWrites()
{
    return static_cast<int>(waiting().size());
}

QString SongDbBusyText()
{
    return BrowserImportActive()
               ? LngText("LngImportRunningWait", "An import is running. Try again when it has ended.")
               : QString();
}
