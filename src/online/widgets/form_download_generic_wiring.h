#pragma once
// Fills the database window's online entries (DatabaseWindowServices):
// the library upload with its status, abort and sync identifier, and the
// library download through TformDownloadGeneric. The addresses come from
// the data folder's web-service settings and the account from the saved
// login, both read when a command starts.
//
// Thread: UI thread.

#include "online/sync/web_download.h"

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

struct WebSyncWiringHooks {
    // Replaces the catalogue from the data folder's interchange file (the
    // database window's import) with the given base folder.
    WebImportDbex importDbex;
    // The window the download window is centred over (may give null).
    std::function<QWidget *()> ownerWindow;

    // The names of the empty entries.
    QStringList missingHooks() const;
};

void InstallWebSyncServices(WebSyncWiringHooks hooks);
