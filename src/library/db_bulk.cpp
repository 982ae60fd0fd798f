/*
 * Changes many songs in one transaction: delete, copy or move into a list, and search and replace
 * in a text column. Each bulk run prepares its statements once and hands runLoop a step that binds
 * one song id and executes; runLoop owns the transaction, the progress and the cancelling. A step
 * that returns false rolls back the whole run, so a run changes either everything or nothing.
 * Deleting a single song has its own short transaction.
 */
#include "library/db_bulk.h"

#include "common/texts.h"
#include "library/song_database.h"
#include "library/song_db_writes.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

// An empty busy text means the database is free. On failure out.result is left at its default
// Failed, which runLoop returns as it is.
bool BeginDbRun(DbRunOutcome &out, QSqlDatabase &db)
{
    // A file-browser import holds the transaction until its next commit.
    out.error = SongDbBusyText();
    if (!out.error.isEmpty())
        return false;
    db = SongDb();
    if (!db.transaction()) {
        out.error = db.lastError().text();
        return false;
    }
    return true;
}

namespace {

// The run loop shared by every bulk run: one transaction, a step per song,
// progress when the percentage moves, Cancel or the first error rolls back.
DbRunOutcome runLoop(const std::vector<qint32> &ids, const DbRunProgress &progress,
                     const std::function<bool(qint32 id, DbRunOutcome &out, QString *error)> &step,
                     const std::function<QString(const DbRunOutcome &out)> &text,
                     const std::function<int(const DbRunOutcome &out)> &pumpCounter)
{
    DbRunOutcome out;
    out.total = static_cast<int>(ids.size());
    if (ids.empty()) {
        out.result = DbRunResult::Applied;
        return out;
    }
    QSqlDatabase db;
    if (!BeginDbRun(out, db))
        return out;
    int percentShown = -1;
    bool cancelled = false;
    for (qint32 id : ids) {
        if (progress.cancelled && progress.cancelled()) {
            cancelled = true;
            break;
        }
        QString error;
        if (!step(id, out, &error)) {
            db.rollback();
            out.error = error;
            out.result = DbRunResult::Failed;
            return out;
        }
        ++out.done;
        // Widened to 64 bits because done * 100 would overflow an int above about 21 million
        // songs. With 250 songs, the 1st and 2nd give 0 and the 3rd gives 1, so of these only the
        // 1st and 3rd report.
        const int percent = static_cast<int>(static_cast<qint64>(out.done) * 100 / out.total);
        if (percent != percentShown) {
            percentShown = percent;
            if (progress.report)
                progress.report(text(out), percent);
            // The pump runs only at a song that moves the percentage and whose counter is a
            // multiple of 20. For 3000 songs counted by done, the percentage moves at 1, 30, 60,
            // 90 and so on, so events are processed at 60, 120, 180.
            if (progress.pump && pumpCounter(out) % 20 == 0)
                progress.pump();
        }
    }
    // The pump after the last song may have taken a Cancel that the loop no longer checks; this is
    // the last point where it can still undo the run.
    if (!cancelled && progress.cancelled && progress.cancelled())
        cancelled = true;
    if (cancelled) {
        db.rollback();
        out.result = DbRunResult::Cancelled;
        return out;
    }
    if (!db.commit()) {
        out.error = db.lastError().text();
        db.rollback();
        out.result = DbRunResult::Failed;
        return out;
    }
    out.result = DbRunResult::Applied;
    return out;
}

QString processedText(const DbRunOutcome &out)
{
    return LngText("LngDbProcessedOf", "Processed %d of %d")
        .replace(QLatin1String("%d"), QString::number(out.done))
        .replace(QLatin1String("%d"), QString::number(out.total));
}

// Qt's replace of "%d" replaces all; the texts are filled one after another.
QString fillNumbers(QString text, std::initializer_list<int> numbers)
{
    // Each pass fills the leftmost mark left: {5, 20, 2} turns the first into 5, the second into
    // 20 and the third into 2. A translated text must therefore keep the marks in this order;
    // surplus numbers are dropped.
    for (int n : numbers) {
        const qsizetype at = text.indexOf(QLatin1String("%d"));
        if (at < 0)
            break;
        text.replace(at, 2, QString::number(n));
    }
    return text;
}

// The joined list serves as both the target and the source columns of the copy, so the two match
// in order. A column added to SONGS must be added here too, or copies lose its value.
const QStringList &copiedColumns()
{
    // Every SONGS column but ID, ID_SONGLIST and PROG, which a copy sets.
    static const QStringList cols{
        "FILENAME",  "TITLE",       "SINGER",    "AUTHOR",         "MIME",      "KARAOKE", "CHORDS",
        "TRANSPOSE", "TEMPO_OLD",   "TEMPO_NEW", "GENERAL_VOLUME", "START_POS", "END_POS", "VOLUME",
        "PATCH",     "MSB",         "LSB",       "BALANCE",        "REVERB",    "CHORUS",  "MASK_CHANNELS",
        "KEY_SHIFT", "VELOCITY",    "MEDIA1",    "MEDIA2",         "MD5",       "IS_MIDI", "IS_AUDIO",
        "IS_VIDEO",  "IS_DOCUMENT", "EDITED",    "IS_ORPHAN",
    };
    return cols;
}

} // namespace

// Cuts characters up to 0x20 at both ends; a no-break space (0xA0) stays. For tab, blank, X, Y,
// blank the index a stops at 2 and b at 4, which keeps XY. A text of blanks alone comes back
// empty.
QString TrimBlanksAndControls(const QString &text)
{
    qsizetype a = 0, b = text.size();
    while (a < b && text.at(a).unicode() <= 0x20)
        ++a;
    while (b > a && text.at(b - 1).unicode() <= 0x20)
        --b;
    return text.mid(a, b - a);
}

bool ReplaceOccurrences(QString &text, const QString &search, const QString &replacement, bool caseSensitive)
{
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // An empty search is contained in any text, and replacing it would insert the replacement
    // between all characters.
    if (search.isEmpty() || !text.contains(search, cs))
        return false;
    text.replace(search, replacement, cs);
    return true;
}

bool DeleteOneSong(qint32 id, QString *error)
{
    if (const QString busy = SongDbBusyText(); !busy.isEmpty()) {
        if (error)
            *error = busy;
        return false;
    }
    QSqlDatabase db = SongDb();
    if (!db.transaction()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    QSqlQuery q(db);
    q.prepare(QStringLiteral("DELETE FROM SONGS WHERE ID = ?"));
    q.addBindValue(id);
    const bool ok = q.exec();
    if (!ok && error)
        *error = q.lastError().text();
    q.finish();
    if (!ok || !db.commit()) {
        db.rollback();
        return false;
    }
    return true;
}

DbRunOutcome DeleteSongsRun(const std::vector<qint32> &ids, const DbRunProgress &progress)
{
    QSqlQuery q(SongDb());
    q.prepare(QStringLiteral("DELETE FROM SONGS WHERE ID = ?"));
    return runLoop(
        ids, progress,
        [&](qint32 id, DbRunOutcome &, QString *error) {
            // An id whose row is already gone deletes nothing, yet exec succeeds and the song
            // counts as done.
            q.bindValue(0, id);
            if (!q.exec()) {
                *error = q.lastError().text();
                return false;
            }
            return true;
        },
        processedText, [](const DbRunOutcome &o) { return o.done; });
}

DbRunOutcome CopyMoveRun(const std::vector<qint32> &ids, bool copy, int listId, const DbRunProgress &progress)
{
    const QString cols = copiedColumns().join(QStringLiteral(", "));
    QSqlQuery q(SongDb());
    qint32 nextId = 0;
    if (copy)
        q.prepare(
            QStringLiteral("INSERT INTO SONGS (ID, ID_SONGLIST, PROG, %1) SELECT ?, ?, -1, %1 FROM SONGS "
                           "WHERE ID = ?")
                .arg(cols));
    else
        q.prepare(QStringLiteral("UPDATE SONGS SET ID_SONGLIST = ? WHERE ID = ?"));
    return runLoop(
        ids, progress,
        [&](qint32 id, DbRunOutcome &, QString *error) {
            if (copy) {
                if (nextId == 0) {
                    // Inside the run's transaction: the allocator's highest.
                    const qint32 highest = HighestSongId(SongDb());
                    if (highest < 0) {
                        *error = QStringLiteral("Cannot read the highest song identifier");
                        return false;
                    }
                    nextId = highest + 1;
                }
                q.bindValue(0, nextId);
                q.bindValue(1, listId);
                q.bindValue(2, id);
            } else {
                q.bindValue(0, listId);
                q.bindValue(1, id);
            }
            if (!q.exec()) {
                *error = q.lastError().text();
                return false;
            }
            // Only a row really inserted uses up a number: if 42 was meant for a song deleted
            // meanwhile, the SELECT finds nothing and the next copy takes 42.
            if (copy && q.numRowsAffected() > 0)
                ++nextId;
            return true;
        },
        processedText, [](const DbRunOutcome &o) { return o.done; });
}

DbRunOutcome SearchReplaceRun(const std::vector<qint32> &ids, const QString &column, const QString &search,
                              const QString &replacement, bool caseSensitive, const DbRunProgress &progress)
{
    static const QStringList kColumns{"FILENAME", "TITLE", "SINGER", "AUTHOR"};
    const QString col = column.toUpper();
    const QString what = TrimBlanksAndControls(search);
    const QString with = TrimBlanksAndControls(replacement);
    // Column names cannot be bound as values, so the name goes into the SQL text, and only after
    // matching one of these four. Any other column, like an empty search, ends as applied with
    // nothing done.
    if (what.isEmpty() || !kColumns.contains(col)) {
        DbRunOutcome none;
        none.result = DbRunResult::Applied;
        return none;
    }
    QSqlQuery read(SongDb());
    read.prepare(QStringLiteral("SELECT %1 FROM SONGS WHERE ID = ?").arg(col));
    QSqlQuery write(SongDb());
    write.prepare(QStringLiteral("UPDATE SONGS SET %1 = ? WHERE ID = ?").arg(col));
    return runLoop(
        ids, progress,
        [&](qint32 id, DbRunOutcome &out, QString *error) {
            read.bindValue(0, id);
            if (!read.exec()) {
                *error = read.lastError().text();
                return false;
            }
            if (!read.next())
                return true; // deleted meanwhile
            QString text = read.value(0).toString();
            read.finish();
            if (!ReplaceOccurrences(text, what, with, caseSensitive))
                return true;
            write.bindValue(0, text);
            write.bindValue(1, id);
            if (!write.exec()) {
                *error = write.lastError().text();
                return false;
            }
            ++out.replaced;
            return true;
        },
        [](const DbRunOutcome &o) {
            return fillNumbers(
                LngText("LngDbProcessedReplaced", "Processed %d of %d: replaced %d occurences"),
                {o.done, o.total, o.replaced});
        },
        [](const DbRunOutcome &o) { return o.replaced; });
}
