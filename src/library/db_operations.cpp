/*
 * Finds songs whose file is gone, repairs their stored paths and writes copies of the database.
 * CheckOrphans tests the files first, then marks the missing songs and hands back a DbOrphanList.
 * OrphanSearchTask works on a copy of that list on a worker thread and emits the searched list,
 * from which RepairOrphans writes the paths of the entries flagged repaired. Position ties the
 * steps together: ids[i] and files[i] must stay the same song throughout. Both database runs keep
 * either all of their updates or none.
 */
#include "library/db_operations.h"

#include "common/atomic_write.h"
#include "common/paths.h"
#include "common/texts.h"
#include "library/song_database.h"
#include "library/song_db_writes.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

namespace {

// Ends a run's transaction after a statement failed: nothing of the run is
// kept and its error is reported.
DbRunOutcome &Abandon(DbRunOutcome &out, QSqlQuery &q, QSqlDatabase &db)
{
    // The error is read first, since finish and rollback may replace it.
    out.error = q.lastError().text();
    q.finish();
    db.rollback();
    return out;
}

// Commits a run's transaction; a commit that fails is rolled back.
DbRunOutcome &Commit(DbRunOutcome &out, QSqlDatabase &db)
{
    if (!db.commit()) {
        out.error = db.lastError().text();
        // A failed commit can leave the transaction open, and the next transaction() on this
        // connection would then fail.
        db.rollback();
        return out;
    }
    out.result = DbRunResult::Applied;
    return out;
}

} // namespace

bool SongFileExists(const QString &stored)
{
    if (stored.trimmed().isEmpty())
        return false;
    const QString path = NativePath(stored);
    if (QFileInfo(path).isFile())
        return true;
    const QFileInfo fi(path);
    return !FindFileInFolder(fi.absolutePath(), fi.fileName()).isEmpty();
}

bool ClearOrphanMarks(QString *error)
{
    // Outside a transaction the update would become part of a running
    // file-browser import's, and STOP would roll it back.
    if (const QString busy = SongDbBusyText(); !busy.isEmpty()) {
        if (error)
            *error = busy;
        return false;
    }
    QSqlQuery q(SongDb());
    if (!q.exec(QStringLiteral("UPDATE SONGS SET IS_ORPHAN = ''"))) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    return true;
}

DbRunOutcome CheckOrphans(const std::vector<qint32> &ids, DbOrphanList &orphans,
                          const DbRunProgress &progress)
{
    DbRunOutcome out;
    orphans = DbOrphanList();
    out.total = static_cast<int>(ids.size());
    out.error = SongDbBusyText();
    if (!out.error.isEmpty())
        return out;
    QSqlQuery read(SongDb());
    read.prepare(QStringLiteral("SELECT FILENAME FROM SONGS WHERE ID = ?"));
    FolderListingScope listing;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (progress.cancelled && progress.cancelled()) {
            out.result = DbRunResult::Cancelled;
            return out;
        }
        read.bindValue(0, ids[i]);
        if (!read.exec()) {
            out.error = read.lastError().text();
            return out;
        }
        // An identifier no longer in SONGS gives no row: it counts as done but not as an orphan.
        if (read.next()) {
            const QString stored = read.value(0).toString();
            read.finish();
            if (!SongFileExists(stored)) {
                orphans.ids.push_back(ids[i]);
                TOrphans o;
                o.filenamepath = NativePath(stored);
                o.filename = QFileInfo(o.filenamepath).fileName();
                orphans.files.push_back(o);
            }
        }
        ++out.done;
        // With 300 songs this reports at rows 1, 138, 275 and 300, as 0, 46, 91 and 100 percent.
        if (i + 1 >= ids.size() || i % 137 == 0) {
            if (progress.report)
                progress.report(
                    LngText("LngDbCheckingFiles", "Checking files %1 of %2").arg(i + 1).arg(ids.size()),
                    static_cast<int>((i + 1) * 100 / ids.size()));
            if (progress.pump)
                progress.pump();
        }
    }
    // The transaction opens only after the last file was tested, so cancelling above has nothing
    // to undo. Marks are only added: one from an earlier check stays until ClearOrphanMarks or
    // RepairOrphans empties it.
    QSqlDatabase db = SongDb();
    if (!db.transaction()) {
        out.error = db.lastError().text();
        return out;
    }
    QSqlQuery mark(db);
    mark.prepare(QStringLiteral("UPDATE SONGS SET IS_ORPHAN = 'Y' WHERE ID = ?"));
    for (qint32 id : orphans.ids) {
        mark.bindValue(0, id);
        if (!mark.exec())
            return Abandon(out, mark, db);
    }
    mark.finish();
    return Commit(out, db);
}

DbRunOutcome RepairOrphans(const DbOrphanList &orphans, const DbRunProgress &progress)
{
    DbRunOutcome out;
    out.total = static_cast<int>(orphans.ids.size());
    QSqlDatabase db;
    if (!BeginDbRun(out, db))
        return out;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("UPDATE SONGS SET IS_ORPHAN = '', FILENAME = ? WHERE ID = ?"));
    // The shorter length bounds the loop, so lists of uneven length are not read past their end.
    const size_t n = std::min(orphans.ids.size(), orphans.files.size());
    for (size_t i = 0; i < n; ++i) {
        if (progress.cancelled && progress.cancelled()) {
            // The transaction is already open here, unlike in CheckOrphans, so cancelling must
            // undo the paths written so far.
            q.finish();
            db.rollback();
            out.result = DbRunResult::Cancelled;
            return out;
        }
        if (orphans.files[i].repaired) {
            q.bindValue(0, orphans.files[i].filenamepath);
            q.bindValue(1, orphans.ids[i]);
            if (!q.exec())
                return Abandon(out, q, db);
            ++out.done;
        }
        if (i + 1 == n || i % 137 == 0) {
            if (progress.report)
                progress.report(LngText("LngDbRepairingFiles", "Repairing files %1 of %2").arg(i + 1).arg(n),
                                static_cast<int>((i + 1) * 100 / n));
            if (progress.pump)
                progress.pump();
        }
    }
    q.finish();
    return Commit(out, db);
}

OrphanSearchTask::OrphanSearchTask(QObject *parent) : QObject(parent)
{
    // Lets the list travel as a signal argument through queued connections.
    qRegisterMetaType<DbOrphanList>("DbOrphanList");
}

OrphanSearchTask::~OrphanSearchTask()
{
    stop();
}

bool OrphanSearchTask::start(const QString &folder, const DbOrphanList &orphans)
{
    if (running_)
        return false;
    running_ = true;
    // The worker's closure shares ownership of this flag, so the raw pointer given to the search
    // stays valid while it runs.
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    const quint64 generation = ++generation_;
    auto cancel = cancel_;
    thread_ = QThread::create([this, folder, orphans, cancel, generation] {
        DbOrphanList result = orphans;
        const int repaired = GetFilesForOrphans(folder, result.files, true, cancel.get());
        if (cancel->load())
            return;
        // Posted to this object's thread, so the worker itself touches none of the members.
        QMetaObject::invokeMethod(
            this,
            [this, result, repaired, generation] {
                // stop() raises generation_, so a result already queued when it ran no longer
                // matches and is dropped.
                if (generation != generation_ || !running_)
                    return;
                if (thread_) {
                    thread_->wait();
                    delete thread_;
                    thread_ = nullptr;
                }
                // Cleared before the signal, so a slot of finished() can start the next search.
                running_ = false;
                emit finished(result, repaired);
            },
            Qt::QueuedConnection);
    });
    thread_->start();
    return true;
}

void OrphanSearchTask::stop()
{
    // The flag goes up before the wait; otherwise the caller would block until the whole search
    // had ended.
    if (cancel_)
        cancel_->store(true);
    if (thread_) {
        thread_->wait();
        delete thread_;
        thread_ = nullptr;
    }
    ++generation_;
    running_ = false;
}

QString DbCopyFileName(const QString &chosen)
{
    if (chosen.endsWith(QLatin1String(".vgdbs")))
        return chosen;
    const QFileInfo fi(chosen);
    QString base = fi.fileName();
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    // Only the last extension goes: "a.tar.gz" becomes "a.tar.vgdbs". A leading dot is part of the
    // name, so ".songs" becomes ".songs.vgdbs".
    if (dot > 0)
        base.truncate(dot);
    const QString folder = fi.path();
    return (folder == QLatin1String(".") && !chosen.startsWith(QLatin1String("./"))
                ? QString()
                : folder + QLatin1Char('/')) +
           base + QStringLiteral(".vgdbs");
}

bool SaveDatabaseCopy(const QString &target, QString *error)
{
    // The temporary file lies in the target's folder, so the rename stays on one file system. Its
    // random part keeps it off existing files, as VACUUM INTO refuses a target that has content.
    const QString temp =
        target + QStringLiteral(".tmp-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    QSqlQuery q(SongDb());
    q.prepare(QStringLiteral("VACUUM INTO ?"));
    q.addBindValue(temp);
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        QFile::remove(temp);
        return false;
    }
    q.finish();
    // VACUUM INTO does not sync what it wrote.
    if (!RenameDurably(temp, target, error)) {
        QFile::remove(temp);
        return false;
    }
    return true;
}
