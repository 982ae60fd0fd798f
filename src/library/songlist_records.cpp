/*
 * Moves rows of SONGLISTS between the database and small records, turning the Y/N columns into
 * booleans and back. Load and LoadAll share one column list and one row converter, so both give
 * the same record for a row. Saving only updates rows that exist, one transaction per row, so
 * saving a whole array can succeed in part.
 */
#include "library/songlist_records.h"

#include "common/log.h"
#include "library/library_utils.h"
#include "library/song_database.h"

#include <QSqlError>
#include <QSqlQuery>

TListSonglists SongLists;

namespace {
bool tableReadable()
{
    QSqlQuery q(SongDb());
    return q.exec(QStringLiteral("SELECT 1 FROM SONGLISTS LIMIT 1"));
}
} // namespace

namespace {
// The column order is a contract with listAt(), which reads by position: a column added in the
// middle shifts every later index there.
const QString kListColumns = QStringLiteral(
    "SELECT ID, NAME, INTERNAL_NAME, MELODY, STOP_AFTER, RANDOM, LOOP, NR_SONGS FROM SONGLISTS ");

TVonliraSonglist listAt(const QSqlQuery &q)
{
    TVonliraSonglist r;
    r.ID = q.value(0).toInt();
    r.Name = q.value(1).toString();
    r.InternalName = q.value(2).toString();
    r.Melody = YNToBool(q.value(3).toString());
    r.StopAfter = YNToBool(q.value(4).toString());
    r.Random = YNToBool(q.value(5).toString());
    r.Loop = YNToBool(q.value(6).toString());
    r.Count = q.value(7).toInt();
    return r;
}
} // namespace

TVonliraSonglist TVonliraSonglists::Load(int Id)
{
    QSqlQuery q(SongDb());
    q.setForwardOnly(true);
    q.prepare(kListColumns + QStringLiteral("WHERE ID = ?"));
    q.addBindValue(Id);
    if (!q.exec() || !q.next())
        return TVonliraSonglist();
    return listAt(q);
}

bool TVonliraSonglists::LoadAll(TListSonglists &Songlists)
{
    // One query for every entry (the start-up reads them all): an entry
    // without its row is left empty, as Load() gives it.
    QSqlQuery q(SongDb());
    q.setForwardOnly(true);
    q.prepare(kListColumns + QStringLiteral("WHERE ID >= 0 AND ID < ?"));
    q.addBindValue(static_cast<int>(Songlists.size()));
    if (!q.exec())
        return false;
    // Cleared only after the query ran, so a failed read leaves the caller's records as they were.
    Songlists.fill(TVonliraSonglist());
    while (q.next()) {
        const TVonliraSonglist r = listAt(q);
        // The WHERE clause keeps ID between 0 and 40, which is what makes this unchecked index
        // valid.
        Songlists[static_cast<size_t>(r.ID)] = r;
    }
    return true;
}

QList<TVonliraSonglist> TVonliraSonglists::LoadNumbered()
{
    QList<TVonliraSonglist> rows;
    QSqlQuery q(SongDb());
    if (!q.exec(QStringLiteral("SELECT ID, NAME, NR_SONGS FROM SONGLISTS WHERE ID > 0 ORDER BY ID")))
        return rows;
    while (q.next()) {
        TVonliraSonglist r;
        r.ID = q.value(0).toInt();
        r.Name = q.value(1).toString();
        r.Count = q.value(2).toInt();
        rows.append(r);
    }
    return rows;
}

bool TVonliraSonglists::Save(const TVonliraSonglist &Songlist)
{
    QSqlDatabase db = SongDb();
    if (!db.transaction())
        return false;
    // The inner block destroys the query before commit or rollback, so no statement is still open
    // on the connection when the transaction ends.
    bool ok = false;
    {
        QSqlQuery q(db);
        q.prepare(
            QStringLiteral("UPDATE SONGLISTS SET NAME = ?, MELODY = ?, STOP_AFTER = ?, RANDOM = ?, LOOP = ? "
                           "WHERE ID = ?"));
        q.addBindValue(Songlist.Name);
        q.addBindValue(BoolToYN(Songlist.Melody));
        q.addBindValue(BoolToYN(Songlist.StopAfter));
        q.addBindValue(BoolToYN(Songlist.Random));
        q.addBindValue(BoolToYN(Songlist.Loop));
        q.addBindValue(Songlist.ID);
        ok = q.exec();
        if (!ok)
            LogText(QStringLiteral("TVonliraSonglists.Save"), q.lastError().text());
    }
    if (ok && db.commit())
        return true;
    db.rollback();
    return false;
}

bool TVonliraSonglists::SaveAll(const TListSonglists &Songlists)
{
    if (!tableReadable())
        return false;
    bool all = true;
    for (const TVonliraSonglist &s : Songlists)
        if (s.ID >= 0)
            all = Save(s) && all;
    return all;
}
