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

TVonliraSonglist TVonliraSonglists::Load(int Id)
{
    TVonliraSonglist r;
    QSqlQuery q(SongDb());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT ID, NAME, INTERNAL_NAME, MELODY, STOP_AFTER, RANDOM, LOOP, NR_SONGS "
                             "FROM SONGLISTS WHERE ID = ?"));
    q.addBindValue(Id);
    if (!q.exec() || !q.next())
        return r;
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

bool TVonliraSonglists::LoadAll(TListSonglists &Songlists)
{
    if (!tableReadable())
        return false;
    for (int i = 0; i < static_cast<int>(Songlists.size()); ++i)
        Songlists[i] = Load(i);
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
