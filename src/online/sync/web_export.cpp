// The library upload's run: checks, generated files, the service's clean-up
// and comparison, and the file-by-file send.

#include "online/sync/web_export.h"

#include "common/ansi_codec.h"
#include "common/atomic_write.h"
#include "common/log.h"
#include "common/texts.h"
#include "library/interchange_file.h"
#include "library/song_database.h"
#include "online/http/http_transfers.h"
#include "online/sync/sync_worker.h"
#include "online/sync/web_download.h"
#include "online/sync/web_sync_text.h"
#include "online/web_service.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QMutexLocker>
#include <QPointer>
#include <QSet>
#include <QThread>

namespace {

QString DiskFullText(qint64 used, qint64 quota)
{
    return LngText("LngWebDiskFull", "Online disk is full! %1 MB of %2 MB\r\nDelete all files and retry.")
        .arg(used)
        .arg(quota);
}

// Deletes every file below `folder`; the folders stay.
void EmptyFolderFiles(const QString &folder)
{
    // Hidden and system files are asked for explicitly, because the plain file filter would pass
    // them by.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        QFile::remove(it.next());
}

// Carries one upload through its three stages: checkService, writeLocalFiles, uploadFiles. A stage
// that returns false has already put the reason into result_.text, so callers simply return. The
// setup and the state are held by reference and must outlive the object.
class ExportRun {
public:
    ExportRun(const WebExportSetup &setup, WebExportState &state) : setup_(setup), state_(state) {}

    WebExportResult run(bool limited, int fileCount);

private:
    bool aborted()
    {
        QString text;
        // The abort text goes into the result here, so a caller that sees true has nothing left to
        // record.
        if (!WebExportAborted(text, state_))
            return false;
        result_.text = text;
        return true;
    }
    void status(const QString &text) { state_.setStatus(text); }
    // An empty action is a plain upload of `file`; a named action asks the service for a job. The
    // sync id and codice are read from the state at each call, so checkService() has to come
    // first.
    QString send(const QString &file, const QString &folder, const QString &action,
                 const std::function<void(int)> &progress = {})
    {
        return WebSendRequest(setup_.config, file, folder, state_.syncId(), state_.codice(), action,
                              progress);
    }
    bool checkService(bool limited, int fileCount, qint64 &quota);
    bool writeLocalFiles(qint64 quota, QString &dbexPath, QString &cfgPath);
    bool uploadFiles(qint64 quota, const QString &dbexPath, const QString &cfgPath);
    // An upload whose reply must be "OK " and whose used megabytes must fit.
    bool uploadChecked(const QString &file, const QString &folder);
    bool sendFilesList(const QString &listText);

    const WebExportSetup &setup_;
    WebExportState &state_;
    WebExportResult result_;
    QHash<QString, QString> ours_; // local path -> target, from our own list
};

bool ExportRun::uploadChecked(const QString &file, const QString &folder)
{
    const QString reply = send(file, folder, QString());
    if (!WebReplyOk(reply)) {
        result_.text = reply;
        return false;
    }
    // The used space is known only from the reply, so the quota is tested after the upload. With a
    // quota of 500, a reply of 500 passes and 501 ends the run; the file that went over is not
    // added to filesSent.
    const qint64 used = WebReplyNumber(reply);
    if (used > state_.quotaMb()) {
        result_.text = DiskFullText(used, state_.quotaMb());
        return false;
    }
    ++result_.filesSent;
    return true;
}

// Answers the service's list: each line holds a local path, a target and an MD5, and a file is
// sent when its current hash differs. The text of the last reply is left in result_.text, which
// uploadFiles() tests once more.
bool ExportRun::sendFilesList(const QString &listText)
{
    const QStringList lines = listText.split(QStringLiteral("\r\n"));
    const int n = static_cast<int>(lines.size());
    // Starting from an OK reply makes a list with nothing to send end as a success.
    QString last = QStringLiteral("OK ");
    for (int i = 1; i <= n; ++i) {
        const QString line = lines.at(i - 1);
        if (line.trimmed().isEmpty())
            continue;
        const QStringList f = line.split('|');
        // value() gives an empty string for a missing field. A line without a target therefore
        // fails the comparison with our own list, and a line without an MD5 causes a send.
        const QString local = f.value(0);
        const QString target = f.value(1);
        const QString md5 = f.value(2).trimmed();
        // The service's list may only name files of our own list: anything
        // else on this computer is never sent.
        const auto own = ours_.constFind(local);
        // The target has to match as well as the path, so the service cannot direct one of our
        // files to another place.
        if (own == ours_.constEnd() || own.value() != target) {
            ++result_.foreignEntries;
            LogText(QStringLiteral("Web export: not in our list"), local);
            continue;
        }
        // A file that has disappeared since our list was built is passed over without failing the
        // upload.
        if (!QFileInfo(local).isFile())
            continue;
        const QString head = LngText("LngWebStSendingN", "Sending weblist %1 of %2").arg(i).arg(n);
        status(head + QStringLiteral("\r\n") + WebPathTail(local));
        // Equal hashes mean the content is already known to the service, so the file is neither
        // sent nor counted.
        if (MD5OfFile(local).compare(md5, Qt::CaseInsensitive) != 0) {
            auto progress = [&](int percent) {
                status(head + QStringLiteral(" [%1%]").arg(percent) + QStringLiteral("\r\n") +
                       WebPathTail(local));
            };
            QString reply;
            // Only a timed-out reply is worth another send; success or any other error leaves the
            // loop at once. The last attempt is not followed by a wait, so with a limit of 3 there
            // would be three sends and two waits.
            for (int send = 1; send <= kWebMaxSends; ++send) {
                // The loop counter hides the method of the same name, hence the explicit this.
                reply = this->send(local, target, QString(), progress);
                if (!reply.contains(QLatin1String(webservice::kReplyTimedOut)) || send == kWebMaxSends)
                    break;
                // A caller can supply its own wait in place of the sleep, which blocks this worker
                // thread.
                if (setup_.wait)
                    setup_.wait(kWebRetryWaitMs);
                else
                    QThread::msleep(kWebRetryWaitMs);
            }
            last = reply;
            if (!WebReplyOk(reply)) {
                result_.text = LngText("LngWebSendListError", "Error while send files list :") +
                               QStringLiteral("\r\n") + reply + QStringLiteral("\r\n") + local;
                return false;
            }
            ++result_.filesSent;
            const qint64 used = WebReplyNumber(reply);
            if (used > state_.quotaMb()) {
                result_.text = DiskFullText(used, state_.quotaMb());
                return false;
            }
        }
        // The abort is looked at after an entry is dealt with, so a file being sent is completed
        // first, including its repeats.
        if (aborted())
            return false;
    }
    result_.text = last;
    return true;
}

// The account's service, its quota and the song count it takes.
bool ExportRun::checkService(bool limited, int fileCount, qint64 &quota)
{
    const QString notAvailable = LngText("LngWebNotAvailable", "WEB SERVICE NOT AVAILABLE FOR THIS ACCOUNT");

    status(LngText("LngWebStCheckService", "Check service"));
    {
        // The lock covers both the login and the reading of the limits it sets, so another holder
        // of requestMutex cannot change them in between.
        QMutexLocker lock(&state_.requestMutex);
        // The order of the tests matters: the service is contacted only for an account that is
        // set, and the limits are read only after that call succeeded. A quota or file limit of
        // zero counts as no service.
        if (!setup_.account.isSet() || !InitWebService(setup_.config, setup_.account, state_) ||
            state_.quotaMb() <= 0 || state_.fileLimitKb() <= 0) {
            result_.text = notAvailable;
            return false;
        }
    }
    quota = state_.quotaMb();
    const int maxSongs = limited ? kWebMaxSongsLimited : kWebMaxSongs;
    // A count equal to the limit is still accepted.
    if (fileCount > maxSongs) {
        result_.text =
            LngText("LngWebTooManyFiles",
                    "Database contains too many files, you cannot upload database greater than %1 files.")
                .arg(maxSongs);
        return false;
    }

    return true;
}

// Every check on this computer comes before the online area is touched: the
// export folder, the song files against the quota, and the settings,
// interchange and song-list files written there.
bool ExportRun::writeLocalFiles(qint64 quota, QString &dbexPath, QString &cfgPath)
{
    if (setup_.exportFolder.isEmpty() || !QDir().mkpath(setup_.exportFolder)) {
        result_.text =
            LngText("LngWebNoExportFolder", "The export folder cannot be created: ") + setup_.exportFolder;
        return false;
    }
    // Leftovers of an earlier run must go before the new files are written, since whole folders
    // are zipped later. The test above has already refused an empty folder name, so this works on
    // the configured folder.
    EmptyFolderFiles(setup_.exportFolder);

    QString dbError;
    // Removes the named connection on every way out of the function. It is declared before `db` so
    // that it is destroyed after it: Qt requires that no QSqlDatabase object still uses the
    // connection when it is removed.
    struct Connection {
        QString name;
        ~Connection() { QSqlDatabase::removeDatabase(name); }
    } connection{setup_.connectionName};
    QSqlDatabase db = OpenSongDatabaseConnection(setup_.connectionName, &dbError);
    if (!db.isOpen()) {
        result_.text = dbError;
        return false;
    }
    if (aborted())
        return false;
    status(LngText("LngWebStCheckEntries", "Check database entries and filesizes"));
    const WebFileList list = BuildWebFileList(db, setup_, state_.fileLimitKb());
    result_.unencodableNames = list.unencodableNames;
    result_.duplicateNames = list.duplicateNames;
    // This fills the list that sendFilesList() checks against. Without it every line of the
    // service would be counted as foreign and nothing sent.
    for (const WebFileEntry &e : list.entries)
        ours_.insert(e.localPath, e.target);
    // The division drops the remainder: with a quota of 500, a total of 500,999 KB counts as 500
    // and passes, while 501,000 KB is refused.
    if (list.totalKb / 1000 > quota) {
        result_.text =
            LngText("LngWebDbTooBig", "Database filesize is %1 MB\r\nCannot process data for more than %2 MB")
                .arg(list.totalKb / 1000)
                .arg(quota);
        return false;
    }
    // Stopping here keeps an empty database from clearing the online area, which happens only in
    // uploadFiles().
    if (list.totalKb == 0) {
        result_.text = LngText("LngWebNoFilesValid", "0 FILES VALID");
        return false;
    }
    status(LngText("LngWebStVls", "Generate .vls files"));
    WriteWebVlsFiles(db, setup_);
    status(LngText("LngWebStDbex", "Generate interchange dbex file"));
    dbexPath = QDir(setup_.exportFolder).filePath(QLatin1String(kDbexFileName));
    const DbexWriteResult dbex = WriteDbexFile(db, dbexPath, setup_.exportFolder);
    // An empty path is the sign of failure; the detailed error goes to the log while the user gets
    // the general message.
    if (dbex.path.isEmpty()) {
        result_.text = LngText("LngWebDbexError", "Error generating database export file");
        if (!dbex.error.isEmpty())
            LogText(QStringLiteral("Web export: interchange file"), dbex.error);
        return false;
    }
    status(LngText("LngWebStSonglists", "Export Songlists config"));
    cfgPath = WriteWebSonglistsCfg(setup_);
    if (cfgPath.isEmpty()) {
        result_.text =
            LngText("LngWebNoExportFolder", "The export folder cannot be created: ") + setup_.exportFolder;
        return false;
    }

    return true;
}

// The online area emptied and checked against the quota, then every file
// sent and the server's list of the songs it still needs answered.
bool ExportRun::uploadFiles(qint64 quota, const QString &dbexPath, const QString &cfgPath)
{
    // The last abort check before the online area changes. Up to here only the export folder has
    // been written.
    if (aborted())
        return false;
    status(LngText("LngWebStOnlineSpace", "Check online space"));
    const QString emptied = send(QString(), QString(), QLatin1String(webservice::kActionEmptyRoot));
    if (!WebReplyOk(emptied)) {
        result_.text = emptied;
        return false;
    }
    // Even the emptied area may hold more than the quota allows, and then sending anything further
    // would be pointless.
    if (WebReplyNumber(emptied) > quota) {
        result_.text = DiskFullText(WebReplyNumber(emptied), quota);
        return false;
    }

    const QString zip =
        ZipWebVlsFolder(setup_.exportFolder, QDir(setup_.exportFolder).filePath("temp_vls.zip"));
    // An empty zip path means there is nothing to upload and is not an error. The abort is tested
    // first, so no upload begins after a stop request.
    if (aborted() || (!zip.isEmpty() && !uploadChecked(zip, QLatin1String(kWebVlsFolder))))
        return false;
    const QString zipCompat = ZipWebVlsFolder(QDir(setup_.exportFolder).filePath(QStringLiteral("compat")),
                                              QDir(setup_.exportFolder).filePath("temp_vls_compat.zip"));
    if (aborted() || (!zipCompat.isEmpty() && !uploadChecked(zipCompat, QLatin1String(kWebVlsFolder))))
        return false;
    // Unlike the archives, the interchange file and the song-list configuration are required: a
    // failed upload of either ends the run.
    if (aborted() || !uploadChecked(dbexPath, QLatin1String(kWebMobileFolder)))
        return false;
    if (aborted() || !uploadChecked(cfgPath, QLatin1String(kWebMobileFolder)))
        return false;

    const QString input = QDir(setup_.exportFolder).filePath(QLatin1String(kWebInputFile));
    if (aborted())
        return false;
    status(LngText("LngWebStCleanup", "Server cleanup files"));
    // The same input file is sent twice with different actions: first for the clean-up, then for
    // the list of wanted files. The clean-up goes first so that the list is made from the state it
    // leaves.
    const QString cleaned = send(input, QString(), QLatin1String(webservice::kActionCleanMobile));
    if (!WebReplyOk(cleaned)) {
        result_.text = cleaned;
        return false;
    }
    if (aborted())
        return false;
    status(LngText("LngWebStSending", "Sending weblist"));
    const QString listed = send(input, QString(), QLatin1String(webservice::kActionList));
    if (!WebReplyOk(listed)) {
        result_.text = listed;
        return false;
    }
    const QString listName = listed.mid(4).trimmed();
    // The reply names a file in the account's sync area. It is fetched under the same size limit
    // as the list of the library download.
    const TextReply listText =
        GetUrlText(setup_.config.serviceUrl(QLatin1String(webservice::kSyncArea) + state_.syncId() + '/' +
                                            QString::fromLatin1(QUrl::toPercentEncoding(listName))),
                   kMaxWebFileListBytes);
    if (!listText.ok()) {
        result_.text = QStringLiteral("Error: ") + listText.errorText;
        return false;
    }
    status(LngText("LngWebStSendStart", "Sending all files start"));
    if (!sendFilesList(listText.text))
        return false;
    return WebReplyOk(result_.text);
}

WebExportResult ExportRun::run(bool limited, int fileCount)
{
    // The state is shared between runs, so a stop request left from an earlier run has to be
    // cleared or this one would end at its first check.
    state_.abort.store(false);
    state_.setCodice(QString());
    qint64 quota = 0;
    QString dbexPath;
    QString cfgPath;
    // The chain stops at the first stage that fails, and later stages rely on the earlier ones:
    // the quota comes from the first, the two paths from the second.
    if (!checkService(limited, fileCount, quota) || !writeLocalFiles(quota, dbexPath, cfgPath) ||
        !uploadFiles(quota, dbexPath, cfgPath))
        return result_;
    status(LngText("LngWebStCompleted", "Operation Completed"));
    // Replaces the last reply of the service by a plain OK; the counters collected on the way are
    // kept.
    result_.text = QStringLiteral("OK");
    return result_;
}

} // namespace

// Runs the whole upload on the calling thread and returns when it is over. Failed and aborted runs
// are logged as well as successful ones.
WebExportResult WebExportDatabase(const WebExportSetup &setup, bool limited, int fileCount,
                                  WebExportState &state)
{
    ExportRun run(setup, state);
    WebExportResult r = run.run(limited, fileCount);
    LogText(QStringLiteral("Web export"), r.text);
    return r;
}

QString WriteWebSonglistsCfg(const WebExportSetup &setup)
{
    const QString path = QDir(setup.exportFolder).filePath(QLatin1String(kSonglistsCfgName));
    QString error;
    // The song lists come from the setup and not from the player, whose lists belong to the UI
    // thread. An empty return value makes writeLocalFiles() stop the upload.
    if (!WriteFileAtomic(path, EncodeSonglistsCfg(setup.songlists), &error)) {
        LogText(QStringLiteral("Web export: songlists.cfg"), error);
        return QString();
    }
    return path;
}

bool StartWebExport(const WebExportSetup &setup, int fileCount, QObject *context,
                    std::function<void(const WebExportResult &)> done, WebExportState &state)
{
    bool idle = false;
    // Test and set are one atomic step, so two calls cannot both start a worker. The refused call
    // returns false and its `done` is not called.
    if (!state.running.compare_exchange_strong(idle, true))
        return false;
    QPointer<QObject> target(context);
    // The setup is copied into the worker but the state is only pointed to, so it must live until
    // the worker has ended.
    WebExportState *st = &state;
    StartSyncWorker(
        QStringLiteral("Library upload"),
        [setup, fileCount, target, done = std::move(done), st] {
            WebExportResult result;
            // An exception leaving the thread function would end the program, so a standard one
            // becomes the result text and the lines below still run.
            try {
                result = WebExportDatabase(setup, false, fileCount, *st);
            } catch (const std::exception &e) {
                result.text = QString::fromUtf8(e.what());
            }
            // Cleared before `done` is posted, so that `done` can start the next upload itself.
            st->running.store(false);
            // `done` is queued to the thread of the context; when the context is gone, the result
            // is dropped.
            if (QObject *ctx = target.data())
                QMetaObject::invokeMethod(
                    ctx,
                    [done, result] {
                        if (done)
                            done(result);
                    },
                    Qt::QueuedConnection);
        },
        [st] { st->abort.store(true); });
    return true;
}
