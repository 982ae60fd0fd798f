/*
 * Serves the song grid from a sorted list of identifiers and a small cache of row pages. reload()
 * reads only the identifiers that pass the filter; cells are fetched a page at a time when value()
 * first needs them. One row at a time can be edited: its changes lie over the cached cells until
 * post() checks and writes them or cancelEdit() drops them. While a file-browser import runs, the
 * write is queued and the cached row is altered instead. Edits and marks are held by song
 * identifier, so they do not depend on row positions.
 */
#include "library/db_songs_model.h"

#include "common/notifier.h"
#include "common/texts.h"
#include "library/browser_import_run.h"
#include "library/db_window_hooks.h"
#include "library/library_utils.h"
#include "library/settings_config.h"
#include "library/song_database.h"
#include "library/song_db_writes.h"
#include "library/song_row_check.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>

#include <sqlite3.h>

#include <algorithm>

namespace {

constexpr int kPageSize = 128;
// At 128 rows a page, the cache holds at most 8192 rows however long the view is.
constexpr int kMaxPages = 64;

// The order must match the Col constants and the SELECT in loadPage, which fills cells by
// position. The last flag decides what the grid lets the user edit; setValue goes by
// IsDbEditableMember, which also admits KARAOKE, MEDIA1 and ID_SONGLIST.
const std::array<DbSongsModel::ColumnInfo, DbSongsModel::ColumnCount> kColumns{{
    {"ID", "ID", 50, true, false},
    {"SONGLIST", "Songlist", 100, true, false},
    {"TITLE", "Title", 100, true, true},
    {"SINGER", "Singer", 100, true, true},
    {"AUTHOR", "Author", 100, false, true},
    {"FILENAME", "Filename", 200, false, false},
    {"MIME", "Type", 40, true, false},
    {"KARAOKE", "K", 30, true, false},
    {"TRANSPOSE", "Tr", 40, true, true},
    {"TEMPO_OLD", "Tempo", 40, true, false},
    {"TEMPO_NEW", "Tempo (%)", 60, true, true},
    {"GENERAL_VOLUME", "Vol", 40, true, true},
    {"MEDIA1", "Media", 150, true, false},
    {"PROG", "Order", 50, true, true},
}};

// One row's changed members ("NAME = ?") and their values.
struct SongRowUpdate {
    qint32 id = 0;
    // sets[i] takes values[i]; the two lists must grow together.
    QStringList sets;
    QVariantList values;
};

// Writes the update in one transaction; false with `error` on failure.
bool writeSongRow(const SongRowUpdate &update, QString *error)
{
    QSqlDatabase db = SongDb();
    if (!db.transaction()) {
        *error = db.lastError().text();
        return false;
    }
    QSqlQuery q(db);
    // Member names become part of the statement text. They come from the pending edit, whose keys
    // setValue limits to a fixed list. The placeholders are filled in order, with the identifier
    // last.
    q.prepare(QStringLiteral("UPDATE SONGS SET ") + update.sets.join(QStringLiteral(", ")) +
              QStringLiteral(" WHERE ID = ?"));
    for (const QVariant &v : update.values)
        q.addBindValue(v);
    q.addBindValue(update.id);
    bool ok = q.exec();
    if (!ok)
        *error = q.lastError().text();
    q.finish();
    if (ok && !db.commit()) {
        *error = db.lastError().text();
        ok = false;
    }
    // Reached with the transaction still open after a failed update or commit; the connection must
    // not stay in it.
    if (!ok)
        db.rollback();
    return ok;
}

// Decides the type of a cell: these columns are cached as numbers, so a NULL reads as 0, and
// setData accepts only whole numbers for them.
bool isIntegerColumn(int c)
{
    return c == DbSongsModel::ColId || c == DbSongsModel::ColTranspose || c == DbSongsModel::ColTempoOld ||
           c == DbSongsModel::ColTempoNew || c == DbSongsModel::ColVolume || c == DbSongsModel::ColProg;
}

// These columns sort with NOCASE, which folds only the ASCII letters; accented letters still sort
// by case.
bool isTextSortColumn(int c)
{
    return c == DbSongsModel::ColTitle || c == DbSongsModel::ColSinger || c == DbSongsModel::ColAuthor ||
           c == DbSongsModel::ColFilename || c == DbSongsModel::ColMedia1;
}

// A statement on the connection's SQLite handle: the view's identifiers
// are read 300,000 at a time, which QSqlQuery's QVariants make slow.
bool readIds(const QString &sql, const QVariantList &values, std::vector<qint32> &ids, QString *error)
{
    sqlite3 *h = SqliteHandle(SongDb());
    if (!h) {
        *error = QStringLiteral("database not open");
        return false;
    }
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(h, utf8.constData(), static_cast<int>(utf8.size()), &stmt, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(h));
        return false;
    }
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &v = values[i];
        // Numbers are bound as integers because SQLite does not treat the number 5 and the text
        // "5" as equal unless a column's affinity converts one of them.
        if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) {
            sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
        } else {
            const QByteArray t = v.toString().toUtf8();
            // SQLite numbers parameters from 1. SQLITE_TRANSIENT makes it copy the bytes, which is
            // needed because t is gone before the statement runs.
            sqlite3_bind_text(stmt, i + 1, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        }
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        ids.push_back(sqlite3_column_int(stmt, 0));
    // The loop also ends on an error, and the identifiers read up to then stay in ids; reload()
    // clears them.
    const bool ok = rc == SQLITE_DONE;
    if (!ok)
        *error = QString::fromUtf8(sqlite3_errmsg(h));
    sqlite3_finalize(stmt);
    return ok;
}

} // namespace

const DbSongsModel::ColumnInfo &DbSongsModel::columnInfo(int column)
{
    // An index out of range is pulled to the first or last column, so callers for which that
    // matters must test it themselves.
    return kColumns[static_cast<size_t>(std::clamp(column, 0, ColumnCount - 1))];
}

// Gives -1 for a name that is no grid column. That includes ID_SONGLIST and IS_ORPHAN, which
// value() handles on its own.
int DbSongsModel::columnOfMember(const QString &member)
{
    for (int c = 0; c < ColumnCount; ++c)
        if (member.compare(QLatin1String(kColumns[static_cast<size_t>(c)].member), Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

bool IsDbEditableMember(const QString &member)
{
    static const QStringList editable{"TITLE",          "SINGER", "AUTHOR",  "TRANSPOSE", "TEMPO_NEW",
                                      "GENERAL_VOLUME", "PROG",   "KARAOKE", "MEDIA1",    "ID_SONGLIST"};
    return editable.contains(member.toUpper());
}

DbSongsModel::DbSongsModel(QObject *parent) : QAbstractTableModel(parent) {}

int DbSongsModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent gets 0.
    return parent.isValid() ? 0 : static_cast<int>(ids_.size());
}

int DbSongsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString DbSongsModel::orderBy() const
{
    const QString dir = sortOrder_ == Qt::DescendingOrder ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    QString key;
    if (sortColumn_ == ColId)
        return QStringLiteral("S.ID") + dir;
    if (sortColumn_ == ColSonglist)
        key = QStringLiteral("S.ID_SONGLIST");
    else if (isTextSortColumn(sortColumn_))
        key = QStringLiteral("S.%1 COLLATE NOCASE").arg(QLatin1String(columnInfo(sortColumn_).member));
    else
        key = QStringLiteral("S.%1").arg(QLatin1String(columnInfo(sortColumn_).member));
    // The identifier breaks ties, so songs with equal keys keep the same order on each reload.
    // Sorting titles downwards gives "S.TITLE COLLATE NOCASE DESC, S.ID DESC".
    return key + dir + QStringLiteral(", S.ID") + dir;
}

bool DbSongsModel::reload()
{
    // Settled before the reset because post() looks up the edited row in the old identifiers. An
    // edit that is refused is given up here, not carried into the new view.
    if (hasPendingEdit() && !post())
        cancelEdit();
    beginResetModel();
    ids_.clear();
    pages_.clear();
    pageAge_.clear();
    QString sql = QStringLiteral("SELECT S.ID FROM SONGS S");
    if (!filterSql_.where.isEmpty())
        sql += QStringLiteral(" WHERE ") + filterSql_.where;
    sql += QStringLiteral(" ORDER BY ") + orderBy();
    QString error;
    // Room for the whole catalogue spares regrowth while reading. The lower bound of 0 keeps a
    // negative count from turning into a huge size.
    ids_.reserve(static_cast<size_t>(std::max(0, CountSongs())));
    const bool ok = readIds(sql, filterSql_.values, ids_, &error);
    if (!ok) {
        // On failure the view is left empty rather than partly filled, and the reset is still
        // completed so that attached views stay in step.
        ids_.clear();
        lastError_ = error;
    }
    endResetModel();
    return ok;
}

void DbSongsModel::setFilter(const DbFilter &filter)
{
    filter_ = filter;
    filterSql_ = BuildDbFilterSql(filter);
    // Marks belong to the old selection of songs, so a new filter drops them; sort() keeps them.
    clearMarks();
    reload();
}

void DbSongsModel::sort(int column, Qt::SortOrder order)
{
    // Qt passes -1 for "no sorting"; the current order then stays.
    if (column < 0 || column >= ColumnCount)
        return;
    sortColumn_ = column;
    sortOrder_ = order;
    reload();
}

int DbSongsModel::totalSongs() const
{
    // Without a filter the view already holds the catalogue, which saves a query.
    return isFiltered() ? CountSongs() : static_cast<int>(ids_.size());
}

qint32 DbSongsModel::songIdAt(int row) const
{
    // 0 stands for "no song" here, and in pendingId_ for "no edit".
    if (row < 0 || row >= static_cast<int>(ids_.size()))
        return 0;
    return ids_[static_cast<size_t>(row)];
}

int DbSongsModel::rowOfSongId(qint32 id) const
{
    // A linear search over the view, so calling it for many songs in a loop gets slow on large
    // catalogues.
    const auto it = std::find(ids_.begin(), ids_.end(), id);
    return it == ids_.end() ? -1 : static_cast<int>(it - ids_.begin());
}

void DbSongsModel::loadPage(int page) const
{
    if (static_cast<int>(pages_.size()) >= kMaxPages) {
        // Drop the oldest page.
        const int oldest = pageAge_.front();
        pageAge_.erase(pageAge_.begin());
        pages_.remove(oldest);
    }
    const int first = page * kPageSize;
    // The last page is usually short: with 300 songs, page 2 runs from row 256 to 299 and has 44
    // entries.
    const int last = std::min<int>(first + kPageSize, static_cast<int>(ids_.size()));
    std::vector<Row> rows(static_cast<size_t>(last - first));
    // An IN query returns rows in no promised order, so each is put in its place through its
    // identifier.
    QHash<qint32, int> where;
    QStringList idTexts;
    for (int r = first; r < last; ++r) {
        where.insert(ids_[static_cast<size_t>(r)], r - first);
        idTexts << QString::number(ids_[static_cast<size_t>(r)]);
    }
    QSqlQuery q(SongDb());
    q.setForwardOnly(true);
    if (!idTexts.isEmpty() &&
        q.exec(
            QStringLiteral("SELECT S.ID, L.NAME, S.TITLE, S.SINGER, S.AUTHOR, S.FILENAME, S.MIME, S.KARAOKE, "
                           "S.TRANSPOSE, S.TEMPO_OLD, S.TEMPO_NEW, S.GENERAL_VOLUME, S.MEDIA1, S.PROG, "
                           "S.ID_SONGLIST, S.IS_ORPHAN FROM SONGS S LEFT JOIN SONGLISTS L ON L.ID = "
                           "S.ID_SONGLIST WHERE S.ID IN (") +
            idTexts.join(QLatin1Char(',')) + QLatin1Char(')'))) {
        while (q.next()) {
            const auto it = where.constFind(q.value(0).toInt());
            // A song deleted since the last reload returns no row, and its entry stays as
            // constructed, with nothing loaded.
            if (it == where.constEnd())
                continue;
            Row &row = rows[static_cast<size_t>(*it)];
            for (int c = 0; c < ColumnCount; ++c) {
                const QVariant v = q.value(c);
                row.cells[static_cast<size_t>(c)] =
                    isIntegerColumn(c) ? QVariant(v.toInt()) : QVariant(v.toString());
            }
            // The two extra fields follow the 14 grid columns in the SELECT, at positions 14 and
            // 15.
            row.idSonglist = q.value(ColumnCount).toInt();
            row.isOrphan = q.value(ColumnCount + 1).toString();
            row.loaded = true;
        }
    }
    // Stored even when the query failed, because rowData() relies on finding the page right after
    // this call.
    pages_.insert(page, std::move(rows));
    pageAge_.push_back(page);
}

// The row must lie inside the view. The reference lasts only until the page cache next changes, so
// it should not be kept across another read.
const DbSongsModel::Row &DbSongsModel::rowData(int row) const
{
    // Row 300 is entry 44 of page 2.
    const int page = row / kPageSize;
    auto it = pages_.constFind(page);
    if (it == pages_.constEnd()) {
        loadPage(page);
        it = pages_.constFind(page);
    }
    return (*it)[static_cast<size_t>(row % kPageSize)];
}

QVariant DbSongsModel::value(int row, const QString &member) const
{
    if (row < 0 || row >= static_cast<int>(ids_.size()))
        return QVariant();
    const QString m = member.toUpper();
    // The pending edit wins over the cache, so the grid shows changes that are not written yet.
    if (pendingId_ != 0 && pendingId_ == ids_[static_cast<size_t>(row)] && pendingValues_.contains(m))
        return pendingValues_.value(m);
    const Row &r = rowData(row);
    if (m == QLatin1String("ID_SONGLIST"))
        return r.idSonglist;
    if (m == QLatin1String("IS_ORPHAN"))
        return r.isOrphan;
    const int c = columnOfMember(m);
    if (c < 0)
        return QVariant();
    if (c == ColSonglist && pendingId_ == ids_[static_cast<size_t>(row)] &&
        pendingValues_.contains(QStringLiteral("ID_SONGLIST")))
        return pendingValues_.value(QStringLiteral("SONGLIST"));
    return r.cells[static_cast<size_t>(c)];
}

QVariant DbSongsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(ids_.size()))
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    return value(index.row(), QLatin1String(columnInfo(index.column()).member));
}

QVariant DbSongsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return QString::fromLatin1(columnInfo(section).header);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    return QVariant();
}

Qt::ItemFlags DbSongsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (columnInfo(index.column()).editable)
        f |= Qt::ItemIsEditable;
    return f;
}

bool DbSongsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !columnInfo(index.column()).editable)
        return false;
    QVariant v = value;
    // Text such as " 12 " becomes 12, while an empty text or "1.5" is refused. Whether the number
    // is in range is tested only in post().
    if (isIntegerColumn(index.column())) {
        bool ok = false;
        const int n = value.toString().trimmed().toInt(&ok);
        if (!ok)
            return false;
        v = n;
    }
    return setValue(index.row(), QLatin1String(columnInfo(index.column()).member), v);
}

bool DbSongsModel::setValue(int row, const QString &member, const QVariant &value)
{
    const QString m = member.toUpper();
    if (row < 0 || row >= static_cast<int>(ids_.size()) || !IsDbEditableMember(m))
        return false;
    const qint32 id = ids_[static_cast<size_t>(row)];
    // Only one row can have an open edit, so moving to another row writes the first. If that is
    // refused, the first edit stays open and the new value is not taken.
    if (pendingId_ != 0 && pendingId_ != id) {
        QString message;
        if (!post(&message))
            return false;
    }
    const bool wasEditing = pendingId_ != 0;
    pendingId_ = id;
    pendingValues_.insert(m, value);
    // The grid shows the list's name, so it is looked up and kept beside the identifier. An
    // unknown list shows as empty.
    if (m == QLatin1String("ID_SONGLIST")) {
        QSqlQuery q(SongDb());
        q.prepare(QStringLiteral("SELECT NAME FROM SONGLISTS WHERE ID = ?"));
        q.addBindValue(value.toInt());
        pendingValues_.insert(QStringLiteral("SONGLIST"),
                              q.exec() && q.next() ? q.value(0).toString() : QString());
    }
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    // Sent only when an edit begins, not for each further change to the same row.
    if (!wasEditing)
        emit editStateChanged(true);
    return true;
}

bool DbSongsModel::post(QString *message)
{
    if (pendingId_ == 0)
        return true;
    const int row = rowOfSongId(pendingId_);
    // The range check works on a record of the row before and after.
    QSqlRecord before, after;
    for (const char *f : {"TRANSPOSE", "TEMPO_NEW", "GENERAL_VOLUME"}) {
        const QString name = QString::fromLatin1(f);
        QSqlField field(name, QMetaType(QMetaType::Int));
        // A song that has left the view has no cached row; its old values count as 0.
        const QVariant old =
            row >= 0 ? rowData(row).cells[static_cast<size_t>(columnOfMember(name))] : QVariant(0);
        field.setValue(old);
        before.append(field);
        field.setValue(pendingValues_.value(name, old));
        after.append(field);
    }
    const QString check = CheckSongRowRange(after, before);
    if (!check.isEmpty()) {
        for (const char *f : {"TRANSPOSE", "TEMPO_NEW", "GENERAL_VOLUME"}) {
            const QString name = QString::fromLatin1(f);
            // The values in after are taken back into the edit, which stays open, so a further
            // post() tests those and not the ones typed.
            if (pendingValues_.contains(name))
                pendingValues_.insert(name, after.value(name));
        }
        if (message)
            *message = check;
        if (row >= 0)
            emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
        return false;
    }
    SongRowUpdate update{pendingId_, {}, {}};
    for (auto it = pendingValues_.constBegin(); it != pendingValues_.constEnd(); ++it) {
        // SONGLIST is the name kept for display; SONGS itself stores ID_SONGLIST.
        if (it.key() == QLatin1String("SONGLIST"))
            continue;
        update.sets << it.key() + QStringLiteral(" = ?");
        update.values << it.value();
    }
    const bool waits = BrowserImportActive();
    if (waits) {
        // The import holds the transaction: the row shows the edit now and
        // is written after the import's next commit.
        RunSongDbWrite([update] {
            QString error;
            if (!writeSongRow(update, &error))
                ShowInfoMessageNoWait(
                    LngText("LngDbEditNotSaved", "The change of song %1 could not be saved: %2")
                        .arg(QString::number(update.id), error));
            DatabaseWindowRefreshRow(update.id);
        });
        // Must come before the pending values are cleared, since it copies them into the cached
        // row.
        keepPendingInCachedRow();
    } else {
        lastError_.clear();
        // A failed write leaves the edit open, so the user's values are kept and post() can be
        // tried again.
        if (!writeSongRow(update, &lastError_)) {
            if (message)
                *message = lastError_;
            return false;
        }
    }
    // Cleared before the refresh, so the row is read back from the database and not from the
    // pending values.
    pendingId_ = 0;
    pendingValues_.clear();
    // A queued write has not reached the database yet; refreshing now would bring the old values
    // back.
    if (!waits)
        refreshRow(update.id);
    emit editStateChanged(false);
    return true;
}

void DbSongsModel::keepPendingInCachedRow()
{
    const int row = rowOfSongId(pendingId_);
    if (row < 0)
        return;
    rowData(row); // read from the database when not cached
    const auto page = pages_.find(row / kPageSize);
    if (page == pages_.end())
        return;
    Row &cached = (*page)[static_cast<size_t>(row % kPageSize)];
    for (auto it = pendingValues_.constBegin(); it != pendingValues_.constEnd(); ++it) {
        if (it.key() == QLatin1String("ID_SONGLIST")) {
            cached.idSonglist = it.value().toInt();
            // The name goes along with the identifier, or the grid would show the old list.
            cached.cells[static_cast<size_t>(ColSonglist)] = pendingValues_.value(QStringLiteral("SONGLIST"));
        } else if (const int c = columnOfMember(it.key()); c >= 0) {
            cached.cells[static_cast<size_t>(c)] = it.value();
        }
    }
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void DbSongsModel::cancelEdit()
{
    if (pendingId_ == 0)
        return;
    // Looked up while pendingId_ still names the song. The cached cells were never changed by the
    // edit, so a repaint is enough to show the old values.
    const int row = rowOfSongId(pendingId_);
    pendingId_ = 0;
    pendingValues_.clear();
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    emit editStateChanged(false);
}

void DbSongsModel::refreshRow(qint32 songId)
{
    const int row = rowOfSongId(songId);
    if (row < 0)
        return;
    const int page = row / kPageSize;
    // Drops the whole page, which is read again on next use. Its entry in pageAge_ must go too, or
    // loadPage() would later evict a page that is not there. The row keeps its place even if the
    // change affects sorting or filter, until reload().
    if (pages_.remove(page))
        pageAge_.erase(std::remove(pageAge_.begin(), pageAge_.end(), page), pageAge_.end());
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void DbSongsModel::dropCachedRows()
{
    // Only cells are forgotten; the identifiers and their order stay as they are.
    pages_.clear();
    pageAge_.clear();
    if (!ids_.empty())
        emit dataChanged(index(0, 0), index(static_cast<int>(ids_.size()) - 1, ColumnCount - 1));
}

bool DbSongsModel::isMarked(int row) const
{
    return marks_.contains(songIdAt(row));
}

void DbSongsModel::toggleMark(int row)
{
    const qint32 id = songIdAt(row);
    if (id == 0)
        return;
    // remove() returns false when the song had no mark, and only then is one set.
    if (!marks_.remove(id))
        marks_.insert(id);
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    emit marksChanged();
}

void DbSongsModel::markRange(int from, int to)
{
    if (ids_.empty())
        return;
    // Accepts the ends in either order and trims them to the view: from 9 to 3 in a view of 6 rows
    // marks rows 3 to 5. Existing marks are kept.
    const int lo = std::clamp(std::min(from, to), 0, static_cast<int>(ids_.size()) - 1);
    const int hi = std::clamp(std::max(from, to), 0, static_cast<int>(ids_.size()) - 1);
    for (int r = lo; r <= hi; ++r)
        marks_.insert(ids_[static_cast<size_t>(r)]);
    emit dataChanged(index(lo, 0), index(hi, ColumnCount - 1));
    emit marksChanged();
}

void DbSongsModel::clearMarks()
{
    if (marks_.isEmpty())
        return;
    marks_.clear();
    if (!ids_.empty())
        emit dataChanged(index(0, 0), index(static_cast<int>(ids_.size()) - 1, ColumnCount - 1));
    emit marksChanged();
}

std::vector<qint32> DbSongsModel::markedSongIds() const
{
    std::vector<qint32> out;
    out.reserve(static_cast<size_t>(marks_.size()));
    // Walks the view and not the marks, so the result follows the shown order and leaves out
    // marked songs that a reload removed from the view.
    for (qint32 id : ids_)
        if (marks_.contains(id))
            out.push_back(id);
    return out;
}

void LoadDbSortOrder(int *column, Qt::SortOrder *order)
{
    const QString field = ReadSettingsString(QStringLiteral("grid"), QStringLiteral("sort_field"), QString());
    const int c = DbSongsModel::columnOfMember(field.trimmed());
    // An empty or unknown stored name falls back to ascending identifiers, and the stored
    // direction is then ignored.
    if (field.trimmed().isEmpty() || c < 0) {
        *column = DbSongsModel::ColId;
        *order = Qt::AscendingOrder;
        return;
    }
    *column = c;
    *order = ReadSettingsString(QStringLiteral("grid"), QStringLiteral("sort_order"), QStringLiteral("ASC"))
                         .trimmed()
                         .toUpper() == QLatin1String("DESC")
                 ? Qt::DescendingOrder
                 : Qt::AscendingOrder;
}

void SaveDbSortOrder(int column, Qt::SortOrder order)
{
    // The member name is stored, not the index, so a saved choice survives a change in the column
    // order.
    WriteSettingsString(QStringLiteral("grid"), QStringLiteral("sort_field"),
                        QString::fromLatin1(DbSongsModel::columnInfo(column).member));
    WriteSettingsString(QStringLiteral("grid"), QStringLiteral("sort_order"),
                        order == Qt::DescendingOrder ? QStringLiteral("DESC") : QStringLiteral("ASC"));
}
