#pragma once
// What code below the database window may ask of it without knowing the
// window: whether it is shown, that it must reload on its next show, and
// that one song row be read again (after a song's settings were saved).
// The window installs the row refresh when it is built; without a window
// the calls do nothing.
//
// Thread: UI thread.

#include <QStringList>
#include <QtGlobal>

#include <functional>

// True while the database window is shown.
extern bool DbWindowOpen;
// Set by an import made while the window was hidden: the next show reloads it.
extern bool DbWindowNeedsReinit;

// Installs (or, with an empty function, removes) the window's row refresh.
void SetDatabaseWindowRowRefresh(std::function<void(qint32 songId)> refresh);
// Re-reads the row of `songId` in the database window; nothing when the
// window does not exist or does not show that song.
void DatabaseWindowRefreshRow(qint32 songId);

// What the database window asks of the modules that are built above the
// library (the online services) or beside it (the file browser). Each
// fills its entries; an empty entry leaves the button without effect
// (or, for the browser, falls back to the Prompter's pickers).
struct DbWindowServices {
    // The library upload: runs the export of `songCount` rows on a worker
    // and calls `done` on the UI thread with its result ("OK" or a reason).
    std::function<void(int songCount, std::function<void(const QString &result)> done)> upload;
    std::function<bool()> exportRunning;
    std::function<QString()> exportStatus;
    std::function<void()> requestExportAbort;
    std::function<QString()> webSyncId;
    // The online sync options window.
    std::function<void()> uploadOptions;
    // The library download; `done` runs after it ended.
    std::function<void(std::function<void()> done)> download;
    // The file browser for a purpose (0 import songs, 7 a media file, 9 a
    // folder); `picked` receives the file or folder ("" when none).
    std::function<void(int purpose, std::function<void(const QString &picked)> picked)> openBrowser;

    // The names of the empty entries.
    QStringList missingHooks() const;
};
DbWindowServices &DatabaseWindowServices();
