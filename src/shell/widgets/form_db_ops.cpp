// TFormDB: the whole-catalogue operations of the tool bar (orphans,
// database copies, the interchange import, the online upload and
// download) and the bulk windows it opens.
#include "shell/widgets/form_db.h"

#include "common/log.h"
#include "common/notifier.h"
#include "common/paths.h"
#include "common/texts.h"
#include "library/db_window_hooks.h"
#include "library/interchange_file.h"
#include "library/schema_upgrade.h"
#include "library/song_cache.h"
#include "library/song_database.h"
#include "library/songlist_view.h"
#include "shell/widgets/form_db_bulk.h"
#include "shell/widgets/form_grid_options.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

void TFormDB::openGridOptions()
{
    // The current widths are stored before the dialog opens.
    StoreColumnWidths();
    TFormGridOptions dialog(this);
    dialog.exec();
}

void TFormDB::openDelete()
{
    // The dialog can live on the stack because exec() returns only once it is closed; the copy and
    // replace windows below rely on the same.
    TFormDeleteSongs dialog(this);
    dialog.exec();
}

void TFormDB::openCopyMove()
{
    TFormCopyMoveSongs dialog(this);
    dialog.exec();
}

void TFormDB::openSearchReplace()
{
    TFormSearchReplaceSongs dialog(this);
    dialog.exec();
}

// Both directions first drop the old marks and the old list. Button up then only reapplies the
// filter; button down checks the songs now in the model and offers to search a folder for the
// missing files.
void TFormDB::orphansToggled(bool down)
{
    cancelled_ = false;
    SetBusy(true, true, false);
    QString error;
    // A failure to clear the marks is only logged, and the run goes on.
    if (!ClearOrphanMarks(&error))
        LogText(QStringLiteral("orphans"), error);
    orphans_ = DbOrphanList();
    if (!down) {
        SetBusy(false, false, false);
        ApplyFilter();
        return;
    }
    const DbRunOutcome out = CheckOrphans(model_->songIds(), orphans_, busyProgress());
    busyLabel_->setText(LngText("LngDbFlagMissing", "Flag missing song , please wait. "));
    SetBusy(false, false, false);
    // A cancelled or failed check puts the button back up; only a failure shows a message.
    if (out.result != DbRunResult::Applied) {
        if (out.result == DbRunResult::Failed)
            ShowInfoMessage(out.error);
        missedFiles_->setChecked(false);
        return;
    }
    ApplyFilter();
    // With nothing missing, the button goes up and the filter is applied again, so the grid
    // matches the button's final state.
    if (orphans_.ids.empty()) {
        ShowInfoMessage(
            LngText("LngDatabaseCorrectNoMissing", "Database is correct. No missing files found"));
        missedFiles_->setChecked(false);
        ApplyFilter();
        return;
    }
    if (!CurrentPrompter())
        return;
    // The count is put before the text: 12 orphans read "12 missing files." Answering No leaves
    // the filtered grid as it is.
    CurrentPrompter()->askYesNo(
        QString::number(orphans_.ids.size()) +
            LngText("LngMissingFilesRNsearch",
                    " missing files.\r\nSearch missing files in a Folder/Subfolder?\r\n"
                    "Choose NO for just view them"),
        [this](bool yes) {
            if (!yes)
                return;
            auto picked = [this](const QString &folder) {
                // An empty folder means the pick was cancelled. The idle() test keeps a second
                // search from starting while one is running, since the answer can come later than
                // the question.
                if (folder.isEmpty() || !search_->idle())
                    return;
                SetBusy(true, false, false);
                search_->start(folder, orphans_);
            };
            // The window's own browser is preferred when its hook is installed; otherwise the
            // prompter picks a folder, starting at the home directory. Both end in the same
            // callback.
            if (DatabaseWindowServices().openBrowser)
                DatabaseWindowServices().openBrowser(9, picked);
            else if (CurrentPrompter())
                CurrentPrompter()->pickFolder(LngText("LngDbOrphanFolder", "Folder of the missing files"),
                                              QDir::homePath(), picked);
        });
}

// Second half of the orphan search: writes what was found back to the catalogue. The second
// argument is not used.
void TFormDB::orphanSearchDone(const DbOrphanList &result, int)
{
    SetBusy(true, false, false);
    const DbRunOutcome out = RepairOrphans(result, busyProgress());
    SetBusy(false, false, false);
    // A cancelled repair ends without a message, and a failed one shows its error; in both cases
    // the filter stays. Only a completed repair clears it.
    if (out.result == DbRunResult::Cancelled)
        return;
    if (out.result == DbRunResult::Failed) {
        ShowInfoMessage(out.error);
        return;
    }
    ShowInfoMessage(LngText("LngDbRepaired", "Operation completed %1 files repaired").arg(out.done));
    ClearFilter();
}

// Common end of newDatabase() and openDatabase(). DatabaseName must already hold the new name,
// because it is stored in the settings here before the window and the song lists are loaded again.
void TFormDB::afterDatabaseReplaced()
{
    WriteSettingsString(QStringLiteral("global"), QStringLiteral("database_name"), DatabaseName);
    ReInitAll(false, false);
    LOAD_SONGLISTS(-1);
}

void TFormDB::newDatabase()
{
    // Without a prompter there is nobody to confirm, so the database is left alone. The other
    // replacing operations follow the same rule.
    if (!CurrentPrompter())
        return;
    CurrentPrompter()->askYesNo(
        LngText("LngCreateNewDatabaseEmpty", "Create a new database (empty)?") + QStringLiteral("\r\r") +
            LngText("LngNbCurrentDatabaseLost",
                    "NB: Current database will be lost, if you want keep it then save before."),
        [this](bool yes) {
            if (!yes)
                return;
            // No worker may keep a connection on the file being replaced.
            StopSearchTask();
            // All hooks are optional: the abort is requested only when both are installed and an
            // export is running.
            if (DatabaseWindowServices().requestExportAbort && DatabaseWindowServices().exportRunning &&
                DatabaseWindowServices().exportRunning())
                DatabaseWindowServices().requestExportAbort();
            // An open edit belongs to the old catalogue and is dropped before the replacement.
            model_->cancelEdit();
            // If creation fails, DatabaseName and the stored setting keep their old values.
            if (!NewDatabase())
                return;
            DatabaseName = QStringLiteral("New database.vgdbs");
            afterDatabaseReplaced();
        });
}

void TFormDB::openDatabase()
{
    if (!CurrentPrompter())
        return;
    CurrentPrompter()->askYesNo(
        LngText("LngLoadDatabase", "Load a database?") + QStringLiteral("\r\r") +
            LngText("LngNbCurrentDatabaseLost",
                    "NB: Current database will be lost, if you want keep it then save before."),
        [this](bool yes) {
            // The prompter is looked up again because this answer may arrive after it has gone.
            if (!yes || !CurrentPrompter())
                return;
            CurrentPrompter()->pickOpenFile(
                LngText("LngDbOpenTitle", "Open an existing database"), DatabaseFolder,
                QStringLiteral("Vonlira Gold Database (*.vgdbs)"), [this](const QString &file) {
                    if (file.isEmpty())
                        return;
                    // Checked before anything is stopped, so a missing file leaves the search, the
                    // export and an open edit untouched.
                    if (!QFileInfo(file).isFile()) {
                        ShowInfoMessage(
                            LngText("LngDbFileNotExist", "File does not exist / operation cancelled."));
                        return;
                    }
                    // Same order as in newDatabase(): the search stops, the export is asked to
                    // abort and the edit is dropped, all before the file is replaced.
                    StopSearchTask();
                    if (DatabaseWindowServices().requestExportAbort &&
                        DatabaseWindowServices().exportRunning && DatabaseWindowServices().exportRunning())
                        DatabaseWindowServices().requestExportAbort();
                    model_->cancelEdit();
                    // A file that is not a song database is refused there,
                    // and the working database stays as it was.
                    if (!ReplaceDatabase(file)) {
                        ReInitAll(false, false);
                        return;
                    }
                    DatabaseName = QFileInfo(file).fileName();
                    // A failed upgrade only shows a message. The chosen file is already the
                    // working database by then, so the name, the settings and the grid follow it
                    // either way.
                    if (!UpgradeSongDatabase())
                        ShowInfoMessage(
                            LngText("LngUnableUpdateDatabase",
                                    "Unable to update database to %s version. Please, close and retry.")
                                .replace(QLatin1String("%s"), QStringLiteral("20260630")));
                    afterDatabaseReplaced();
                    // Cached songs come from the previous database, so the cache is emptied after
                    // the switch; it may not exist.
                    if (SongCache)
                        SongCache->InvalidateAll(true);
                });
        });
}

// The picker answers through a callback, so the result is reported by done: false without a
// prompter, without a chosen file or when the copy fails, true after a finished copy. done may be
// empty. download() waits for this answer.
void TFormDB::saveDatabase(std::function<void(bool saved)> done)
{
    if (!CurrentPrompter()) {
        if (done)
            done(false);
        return;
    }
    CurrentPrompter()->pickSaveFile(
        LngText("LngDbSaveTitle", "Save database with name"), QDir(DatabaseFolder).filePath(DatabaseName),
        QStringLiteral("Vonlira Gold Database (*.vgdbs)"), [this, done](const QString &chosen) {
            if (chosen.isEmpty()) {
                if (done)
                    done(false);
                return;
            }
            // From here on only target is used, since the name written can differ from the one
            // chosen.
            const QString target = DbCopyFileName(chosen);
            // An open edit is posted first so that the copy contains it. If posting fails, the
            // edit is logged and dropped, and the copy is made without it.
            if (model_->hasPendingEdit()) {
                QString message;
                if (!model_->post(&message)) {
                    LogText(QStringLiteral("SpeedSaveDBClick: Post fallito, annullo edit"), message);
                    model_->cancelEdit();
                }
            }
            QString error;
            if (!SaveDatabaseCopy(target, &error)) {
                ShowInfoMessage(error);
                if (done)
                    done(false);
                return;
            }
            // Only the name is kept, without its folder: a target of /music/Set.vgdbs gives
            // "Set.vgdbs". This happens after the copy succeeded, so a failed save does not rename
            // the database.
            DatabaseName = QFileInfo(target).fileName();
            WriteSettingsString(QStringLiteral("global"), QStringLiteral("database_name"), DatabaseName);
            UpdateRecordsStatus();
            ShowInfoMessage(LngText("LngDbSavedAs", "Database saved as ") + DatabaseName +
                            LngText("LngDbSavedCorrectly", " correctly"));
            if (done)
                done(true);
        });
}

void TFormDB::ImportDbEx(const QString &basePath, const std::function<void(const QString &text)> &alsoTell)
{
    // The reader replaces the catalogue in one transaction: nothing is
    // deleted here, so a missing file, a bad line or Cancel keeps every song.
    ClearFilter();
    SetBusy(true, false, false);
    // The progress function holds the label weakly, so a text that arrives after the label is gone
    // is skipped.
    QPointer<QLabel> label = busyLabel_;
    SetDbExImportProgress([label, alsoTell](const QString &text) {
        if (label)
            label->setText(text);
        if (alsoTell)
            alsoTell(text);
    });
    ImportDbExFile(true, basePath);
    // The receiver is shared, not owned by this window: it is removed after the run so that a
    // later import does not report through this one's callbacks.
    SetDbExImportProgress(nullptr);
    SetBusy(false, false, false);
    // The grid and the record count are refreshed whatever the outcome of the import.
    RefreshGrid(true);
    UpdateRecordsStatus();
}

void TFormDB::upload()
{
    DbWindowServices &s = DatabaseWindowServices();
    if (!s.upload || !CurrentPrompter())
        return;
    // The sync ID is optional; without its hook the question shows an empty one.
    const QString syncId = s.webSyncId ? s.webSyncId() : QString();
    CurrentPrompter()->askYesNo(
        LngText("LngProceedUpload", "Proceed with upload?") + QStringLiteral("\r\n") +
            QStringLiteral("Sync ID: ") + syncId,
        [this](bool yes) {
            if (!yes)
                return;
            SetBusy(true, false, false);
            // The window stays busy until the service replies. Only the exact reply "OK" counts as
            // success: a reply of "timeout" is shown as "Error: timeout".
            DatabaseWindowServices().upload(model_->rowCount(), [this](const QString &r) {
                SetBusy(false, false, false);
                ShowInfoMessage(r == QLatin1String("OK")
                                    ? LngText("LngSynchronizationCompleted", "Synchronization completed!")
                                    : QStringLiteral("Error: ") + r);
            });
        });
}

// Asks for a backup first. Cancel ends here, No downloads at once, and Yes downloads only if
// saveDatabase() reports success.
void TFormDB::download()
{
    if (!DatabaseWindowServices().download || !CurrentPrompter())
        return;
    CurrentPrompter()->askYesNoCancel(
        LngText(
            "LngCurrentDatabaseOverwrittenR",
            "The current database will be overwritten.\r\nIt is recommended to save a backup of the database "
            "before proceeding with the download.\r\n\r\nDo you want to save a backup of the database?"),
        [this](Prompter::Choice choice) {
            auto start = [this] {
                StopSearchTask();
                // The reload is queued to the event loop, so it runs after the service's callback
                // has returned and not inside it.
                DatabaseWindowServices().download(
                    [this] { QTimer::singleShot(0, this, [this] { ReInitAll(true, false); }); });
            };
            if (choice == Prompter::Choice::Cancel)
                return;
            if (choice == Prompter::Choice::No) {
                start();
                return;
            }
            // The download replaces the catalogue: only after a backup that succeeded.
            saveDatabase([start](bool saved) {
                // start is captured by copy: download() has returned by the time the save dialog
                // answers.
                if (saved)
                    start();
            });
        });
}
