#pragma once
// The database window's whole-catalogue operations as plain functions: the
// check for songs whose file is missing (IS_ORPHAN), the folder search for
// them on a worker thread and the repair of their paths, keyed by song
// identifier; the name rule and the writing of a ".vgdbs" copy.
//
// Thread: UI thread on the main connection, except OrphanSearchTask's
// search, which runs on its own thread and touches only its copy of the
// orphan list.

#include "library/db_bulk.h"
#include "library/file_searches.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

// Songs found missing: ids[i] is the song of files[i].
struct DbOrphanList {
    std::vector<qint32> ids;
    TOrphansArray files;
};

// Whether the song file of a stored path exists: the path mapped to this
// system, then a case-insensitive match of its name in its folder.
bool SongFileExists(const QString &stored);

// Clears IS_ORPHAN of every song. False with `error` on a database error.
bool ClearOrphanMarks(QString *error = nullptr);

// Checks the files of `ids` (the view's songs, in its order). The missing
// ones get IS_ORPHAN = "Y" in one transaction at the end, unless cancelled
// ("Checking files %d of %d" every 137 rows). The list holds the orphans in
// the order of `ids`.
DbRunOutcome CheckOrphans(const std::vector<qint32> &ids, DbOrphanList &orphans,
                          const DbRunProgress &progress);

// Writes the found paths of the repaired orphans (FILENAME, IS_ORPHAN
// emptied) in one transaction, by identifier. done = songs repaired.
DbRunOutcome RepairOrphans(const DbOrphanList &orphans, const DbRunProgress &progress);

// Searches the folder (and every sub-folder) for the orphans' files on a
// worker thread. finished() arrives on the thread that started it, unless
// the search was stopped, whose result is dropped.
class OrphanSearchTask : public QObject {
    Q_OBJECT
public:
    explicit OrphanSearchTask(QObject *parent = nullptr);
    ~OrphanSearchTask() override;
    // False when a search runs already.
    bool start(const QString &folder, const DbOrphanList &orphans);
    // Stops a running search and waits for it; its result is dropped.
    void stop();
    bool idle() const { return !running_; }

signals:
    void finished(const DbOrphanList &result, int repaired);

private:
    std::shared_ptr<std::atomic<bool>> cancel_;
    QThread *thread_ = nullptr;
    bool running_ = false;
    quint64 generation_ = 0;
};

// The name a database copy is saved under: a name not ending in ".vgdbs"
// (exactly, in lower case) loses its extension and takes ".vgdbs".
QString DbCopyFileName(const QString &chosen);

// Writes a copy of the open database to `target` (VACUUM INTO a temporary
// file beside it, then a rename over it): an existing target is replaced
// only when the copy is whole. False with `error` otherwise.
bool SaveDatabaseCopy(const QString &target, QString *error);
