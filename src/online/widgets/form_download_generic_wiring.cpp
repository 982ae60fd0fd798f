/*
 * Connects the database window's online commands to the export and download workers and tells the
 * user how they ended. Upload and download both load the settings first and stop with a message
 * when no service is configured. A download then fetches its list on a worker, returns to the
 * application object's thread to ask for consent, and opens the progress window only after a yes.
 * The caller's completion callback travels along this chain, so a new exit on the UI side must run
 * it too.
 */
#include "online/widgets/form_download_generic_wiring.h"

#include "common/hook_check.h"
#include "common/notifier.h"
#include "common/options.h"
#include "common/paths.h"
#include "common/texts.h"
#include "library/db_window_hooks.h"
#include "online/account/saved_login.h"
#include "online/sync/songlists_cfg.h"
#include "online/sync/sync_worker.h"
#include "online/sync/web_download.h"
#include "online/sync/web_export.h"
#include "online/sync/web_sync_text.h"
#include "online/widgets/form_download_generic.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

namespace {

// Without a saved login this gives a default-built account. StartDownload turns that away through
// isSet(), while StartUpload passes it on in its setup.
WebSyncAccount SavedAccount()
{
    const std::optional<SavedLogin> login = LoadSavedLogin();
    return login ? WebSyncAccount{login->user, login->password} : WebSyncAccount{};
}

void ShowLeftOut(const WebExportResult &r)
{
    // An upload that left nothing out stays silent; one non-zero counter is enough to show the
    // message with all three numbers.
    if (r.unencodableNames == 0 && r.duplicateNames == 0 && r.foreignEntries == 0)
        return;
    ShowInfoMessage(LngText("LngWebLeftOut",
                            "Files not uploaded: %1 with a name Windows-1252 cannot hold, %2 with "
                            "the name of another file of the same list, %3 named by the service "
                            "but not part of the library.")
                        .arg(r.unencodableNames)
                        .arg(r.duplicateNames)
                        .arg(r.foreignEntries));
}

void StartUpload(int songCount, std::function<void(const QString &)> done)
{
    // Loaded for each command, so changed settings count from the next upload on without a
    // restart.
    const WebConfig config = WebConfig::load(DataFolder);
    if (!config.isConfigured()) {
        done(ServiceNotConfiguredText());
        return;
    }
    WebExportSetup setup;
    setup.config = config;
    setup.account = SavedAccount();
    setup.exportFolder = DefaultWebExportFolder();
    setup.syncFolder = WSYNCROPATH;
    setup.songlists = SnapshotSonglistsCfg();
    const bool started =
        StartWebExport(setup, songCount, QCoreApplication::instance(), [done](const WebExportResult &r) {
            // The result text reaches the caller first; the list of skipped files follows only
            // after a successful upload.
            done(r.text);
            if (r.ok())
                ShowLeftOut(r);
        });
    // When the start is refused, the caller still gets an answer through the same callback, here
    // with the reason.
    if (!started)
        done(LngText("LngWebExportRunning", "An upload is already running."));
}

void OpenDownloadWindow(const WebSyncWiringHooks &hooks, const WebConfig &config, const QString &syncId,
                        const QString &listName, std::function<void()> done)
{
    // The values are matched by position, so their order must follow the field order of
    // WebDownloadSetup.
    WebDownloadSetup setup{config, syncId, listName, WSYNCROPATH, DataFolder};
    auto run = WebDownloadRun::create(setup, hooks.importDbex);
    QWidget *owner = hooks.ownerWindow ? hooks.ownerWindow() : nullptr;
    auto *dlg = new TformDownloadGeneric(owner, QLatin1String(TformDownloadGeneric::kOperationWebDbDownload),
                                         WSYNCROPATH, false, run);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    // The lambda holds its own share of the run, so the counters can still be read while the
    // window is closing. The message needs a finished run without an end message of its own and at
    // least one loss: 3 failed files and 0 refused names show it, 0 and 0 do not. The caller's
    // callback runs in either case.
    QObject::connect(dlg, &QDialog::finished, dlg, [run, done] {
        if (run->finished() && run->endMessage().isEmpty() &&
            (run->filesFailed() > 0 || run->namesRefused() > 0))
            ShowInfoMessage(
                LngText("LngDlNotAll", "%1 files could not be downloaded; %2 listed names were refused.")
                    .arg(run->filesFailed())
                    .arg(run->namesRefused()));
        if (done)
            done();
    });
    dlg->open();
}

void StartDownload(const WebSyncWiringHooks &hooks, std::function<void()> done)
{
    const WebConfig config = WebConfig::load(DataFolder);
    if (!config.isConfigured()) {
        ShowInfoMessage(ServiceNotConfiguredText());
        done();
        return;
    }
    const WebSyncAccount account = SavedAccount();
    if (!account.isSet()) {
        ShowInfoMessage(
            LngText("LngNotLoggedLoginCreate", "You are not logged-in, login or create account before."));
        done();
        return;
    }
    // The worker gets a guarded pointer because the application object may be gone by the time the
    // list arrives; then nothing is posted back.
    QPointer<QObject> app(QCoreApplication::instance());
    StartSyncWorker(
        QStringLiteral("Library download list"),
        [hooks, config, account, done, app] {
            // Each step needs the result of the one before. An empty code gives an empty
            // identifier and that an empty list, so the single list test further down covers a
            // failure at each of the three steps.
            const QString code = WebAccountCode(config, account);
            const QString syncId = code.isEmpty() ? QString() : WebSyncIdFromCode(code);
            const QString list = syncId.isEmpty() ? QString() : WebListGoldDesk(config, code, syncId);
            if (!app)
                return;
            // Messages, prompts and windows belong to the UI thread, so the queued call moves the
            // rest there. The values are captured by copy because the worker's lambda may be gone
            // when it runs.
            QMetaObject::invokeMethod(
                app.data(),
                [hooks, config, syncId, list, done] {
                    if (list.isEmpty()) {
                        ShowInfoMessage(
                            LngText("LngDlNoList", "No files found or internet connection failed"));
                        done();
                        return;
                    }
                    // With nobody to ask there is no consent to overwrite files, so the download
                    // is dropped and only the callback runs.
                    Prompter *prompter = CurrentPrompter();
                    if (!prompter) {
                        done();
                        return;
                    }
                    prompter->askYesNo(
                        LngText("LngSyncroDownloadQuestion",
                                "The synchronisation may overwrite files and song lists already "
                                "stored on this device. Do you want to proceed?"),
                        [hooks, config, syncId, list, done](bool yes) {
                            if (yes)
                                OpenDownloadWindow(hooks, config, syncId, list, done);
                            else
                                done();
                        });
                },
                Qt::QueuedConnection);
        },
        [] {});
}

} // namespace

void InstallWebSyncServices(WebSyncWiringHooks hooks)
{
    DbWindowServices &s = DatabaseWindowServices();
    s.upload = [](int songCount, std::function<void(const QString &)> done) {
        StartUpload(songCount, std::move(done));
    };
    s.exportRunning = [] { return GlobalWebExportState().running.load(); };
    s.exportStatus = [] { return GetWebExportStatus(); };
    s.requestExportAbort = [] { RequestWebExportAbort(); };
    // The identifier known so far: the UI thread never waits for the service.
    s.webSyncId = [] { return GlobalWebExportState().syncId(); };
    // The lambda keeps its own copy of the hooks, since downloads start long after this function
    // has returned.
    s.download = [hooks](std::function<void()> done) { StartDownload(hooks, std::move(done)); };
}

QStringList WebSyncWiringHooks::missingHooks() const
{
    // The number must equal the count of hooks in the struct: a third hook stops the build until
    // it is added to the list and the 2 becomes 3.
    static_assert(HoldsHooks<WebSyncWiringHooks>(2), "every entry is in the list below");
    return MissingHooks({VONLIRA_HOOK(importDbex), VONLIRA_HOOK(ownerWindow)});
}
