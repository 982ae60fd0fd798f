#pragma once
// The account window's library download: the download window of the online
// library (TformDownloadGeneric) for the list the account window found.
//
// Thread: UI thread.

#include "online/account/account_session.h"
#include "online/sync/web_download.h"

#include <functional>

class QWidget;

// Opens the download window over `owner`; `finished` runs when it closed.
void OpenAccountListDownload(const WebListDownloadRequest &request, WebImportDbex importDbex, QWidget *owner,
                             std::function<void()> finished);
