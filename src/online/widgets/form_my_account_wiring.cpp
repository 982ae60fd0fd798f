/*
 * Turns a list request from the account window into a configured download run and shows that run
 * in a dialog which deletes itself, so the caller gets nothing back to own.
 */
#include "online/widgets/form_my_account_wiring.h"

#include "common/paths.h"
#include "online/widgets/form_download_generic.h"

#include <QWidget>

void OpenAccountListDownload(const WebListDownloadRequest &request, WebImportDbex importDbex, QWidget *owner,
                             std::function<void()> finished)
{
    const WebDownloadSetup setup{WebConfig::load(DataFolder), request.syncId, request.listName,
                                 request.baseFolder, DataFolder};
    auto run = WebDownloadRun::create(setup, std::move(importDbex));
    // The account window closes itself after `finished` when asked to.
    auto *dlg = new TformDownloadGeneric(owner, QLatin1String(TformDownloadGeneric::kOperationWebDbDownload),
                                         request.baseFolder, false, run);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    // The callback is captured by copy because open() returns before the dialog closes. An empty
    // callback is allowed and skipped.
    QObject::connect(dlg, &QDialog::finished, dlg, [finished] {
        if (finished)
            finished();
    });
    dlg->open();
}
