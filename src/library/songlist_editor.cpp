/*
 * Edits the rows of the SONGLISTS table in memory and writes the changed ones back, and separately
 * switches a single list to its custom order. The model is loaded first; its setters mark rows as
 * changed, and save() writes those rows in one transaction. Sort fields and orders are held as
 * small item numbers and become column texts only at the database. SonglistEditorOk joins saving
 * with refreshing the windows, and refuses while an import is running. The custom-order functions
 * bypass the model and work on the table directly.
 */
#include "library/songlist_editor.h"

#include "common/log.h"
#include "common/notifier.h"
#include "common/texts.h"
#include "library/browser_import_run.h"
#include "library/library_utils.h"
#include "library/song_database.h"
#include "library/song_db_writes.h"
#include "library/songlist_view.h"

#include <QSqlError>
#include <QSqlQuery>

#include <utility>

namespace {

// The position in these tables is the item number, and item 0 means no choice. Texts and captions
// are parallel, so an entry must be moved or added in both; the texts are what the table stores.
const std::array<const char *, kSortFieldItems> kFieldTexts = {"",       "ID",        "TITLE", "SINGER",
                                                               "AUTHOR", "TEMPO_OLD", "PROG"};
const std::array<const char *, kSortFieldItems> kFieldCaptions = {
    "", "ID", "Title", "Singer", "Author", "Tempo", "Order (custom)"};
const std::array<const char *, kSortOrderItems> kOrderTexts = {"", "ASC", "DESC"};
const std::array<const char *, kSortOrderItems> kOrderCaptions = {"", "Asc", "Desc"};

// Finds the item number of a stored text, so " title " gives 2 in the field table. The search
// starts at 1, and an empty or unknown text gives 0, no choice. The table's texts must be upper
// case, as the stored one is raised before comparing.
template <size_t N> int itemOf(const std::array<const char *, N> &texts, const QString &stored)
{
    // Stored texts may come padded (fixed-width columns) or in another case.
    const QString key = stored.trimmed().toUpper();
    for (size_t i = 1; i < N; ++i)
        if (key == QLatin1String(texts[i]))
            return int(i);
    return 0;
}

struct SortRow {
    QString field;
    QString order;
};

} // namespace

// Item 0 and numbers outside the table give a null string, which the COALESCE in save() turns into
// ''.
QString SortFieldOfItem(int item)
{
    return item > 0 && item < kSortFieldItems ? QString::fromLatin1(kFieldTexts[item]) : QString();
}

QString SortOrderOfItem(int item)
{
    return item > 0 && item < kSortOrderItems ? QString::fromLatin1(kOrderTexts[item]) : QString();
}

int SortFieldItem(const QString &stored)
{
    return itemOf(kFieldTexts, stored);
}

int SortOrderItem(const QString &stored)
{
    return itemOf(kOrderTexts, stored);
}

QString SortFieldCaption(int item)
{
    return item > 0 && item < kSortFieldItems ? QString::fromLatin1(kFieldCaptions[item]) : QString();
}

QString SortOrderCaption(int item)
{
    return item > 0 && item < kSortOrderItems ? QString::fromLatin1(kOrderCaptions[item]) : QString();
}

// Clears orders only and leaves the fields in their places, so gaps between the levels remain;
// NormaliseSortChoice is what closes them.
void ClearOrdersWithoutField(SonglistSortChoice &choice)
{
    for (int k = 0; k < 3; ++k)
        if (choice.field[k] == 0)
            choice.order[k] = 0;
}

// Brings a choice into the form that is stored: no order without a field, ascending where a field
// has no order, and no gap before a used level. For a list other than the default, fields {0, 3,
// 2} with orders {1, 2, 0} become fields {3, 2, 0} with orders {2, 1, 0}: singer descending, then
// title ascending.
SonglistSortChoice NormaliseSortChoice(SonglistSortChoice c, bool defaultRow)
{
    if (defaultRow && c.field[0] == 0)
        c.field[0] = 1; // the default order always has a field: ID
    for (int k = 0; k < 3; ++k) {
        if (c.field[k] == 0)
            c.order[k] = 0;
        else if (c.order[k] == 0)
            c.order[k] = 1;
    }
    auto moveUp = [&c](int from, int to) {
        c.field[to] = c.field[from];
        c.order[to] = c.order[from];
        c.field[from] = 0;
        c.order[from] = 0;
    };
    // The first level is filled before the second, because moving level 2 up opens a gap there
    // that the next step closes with level 3.
    if (c.field[0] == 0) {
        if (c.field[1] != 0)
            moveUp(1, 0);
        else if (c.field[2] != 0)
            moveUp(2, 0);
    }
    if (c.field[1] == 0 && c.field[2] != 0)
        moveUp(2, 1);
    if (c.field[0] == 0 && c.field[1] == 0 && c.field[2] == 0)
        c.order = {0, 0, 0};
    return c;
}

// Replaces all rows and drops unsaved edits. The rows are cleared before the query, so a failure
// leaves an empty model and the reason in lastError_. ORDER BY ID matters: the other methods
// handle row 0 as the default order, which save() recognises by ID 0.
bool SonglistEditorModel::load()
{
    rows_.clear();
    nameChanged_ = false;
    QSqlQuery q(SongDb());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT ID, NAME, NR_SONGS, MELODY, STOP_AFTER, RANDOM, LOOP, SORT_FIELD_1, "
                               "SORT_ORDER_1, SORT_FIELD_2, SORT_ORDER_2, SORT_FIELD_3, SORT_ORDER_3 "
                               "FROM SONGLISTS ORDER BY ID"))) {
        lastError_ = q.lastError().text();
        LogText(QStringLiteral("song-list editor"), lastError_);
        return false;
    }
    while (q.next()) {
        SonglistEditorRow r;
        r.id = q.value(0).toInt();
        r.name = q.value(1).toString();
        r.count = q.value(2).toInt();
        r.melody = YNToBool(q.value(3).toString());
        r.stopAfter = YNToBool(q.value(4).toString());
        r.random = YNToBool(q.value(5).toString());
        r.loop = YNToBool(q.value(6).toString());
        for (int k = 0; k < 3; ++k) {
            // Fields and orders alternate from column 7 on: k = 1 reads columns 9 and 10,
            // SORT_FIELD_2 and SORT_ORDER_2. A change to the SELECT list must keep these offsets.
            r.sort.field[k] = SortFieldItem(q.value(7 + 2 * k).toString());
            r.sort.order[k] = SortOrderItem(q.value(8 + 2 * k).toString());
        }
        rows_ << r;
    }
    return true;
}

// One more than the rows, for the separator; an empty model has no separator either.
int SonglistEditorModel::itemCount() const
{
    return rows_.isEmpty() ? 0 : int(rows_.size()) + 1;
}

QString SonglistEditorModel::separatorCaption()
{
    return QStringLiteral("--------------------------");
}

QString SonglistEditorModel::itemCaption(int item) const
{
    if (item == kSeparatorItem)
        return separatorCaption();
    const int row = rowOfItem(item);
    if (row < 0)
        return QString();
    const SonglistEditorRow &r = rows_[row];
    return SonglistCaption(r.id, r.name, r.count);
}

bool SonglistEditorModel::itemSelectable(int item) const
{
    return rowOfItem(item) >= 0;
}

// Maps a combo position to an index in rows_, or -1 for the separator and anything out of range.
// With three rows, items 0, 2 and 3 give rows 0, 1 and 2, while item 4 fails the size test.
int SonglistEditorModel::rowOfItem(int item) const
{
    if (item == 0 && !rows_.isEmpty())
        return 0;
    if (item >= 2 && item - 1 < rows_.size())
        return item - 1;
    return -1;
}

// List index 0 is the list with ID 1, which stands right after the separator at item 2; index 39
// gives item 41. Any other index selects the default order. This holds as long as the IDs run
// without a gap.
int SonglistEditorModel::itemOfList(int listIndex)
{
    return listIndex >= 0 && listIndex <= 39 ? listIndex + 2 : 0;
}

// Works on a copy, so showing the default order with its fixed name and cleared flags neither
// alters the loaded row nor marks it as changed.
SonglistEditorRow SonglistEditorModel::shownRow(int item) const
{
    const int row = rowOfItem(item);
    if (row < 0)
        return SonglistEditorRow();
    SonglistEditorRow r = rows_[row];
    if (row == 0 && !r.changed) {
        r.name = LngText("LngDefaultOrder", "Default Order");
        r.melody = r.stopAfter = r.random = r.loop = false;
    }
    return r;
}

// The way all setters reach a row; null for the separator or an invalid item. The pointer goes
// into rows_ and must not be kept across a load(). The caller sets `changed` itself, and does so
// after this call, since the flag decides whether the default row is reset first. So even a first
// edit of its sort alone saves the fixed name and cleared flags.
SonglistEditorRow *SonglistEditorModel::rowFor(int item)
{
    const int row = rowOfItem(item);
    if (row < 0)
        return nullptr;
    SonglistEditorRow *r = &rows_[row];
    if (row == 0 && !r->changed) {
        // The editor shows the default order with its fixed name and no
        // flags; that is what an edit of it starts from.
        r->name = LngText("LngDefaultOrder", "Default Order");
        r->melody = r->stopAfter = r->random = r->loop = false;
    }
    return r;
}

void SonglistEditorModel::setName(int item, const QString &name)
{
    if (SonglistEditorRow *r = rowFor(item)) {
        r->name = name;
        r->changed = true;
        // Kept apart from `changed` because SonglistEditorOk reloads the database window for a new
        // name, not for flags or sorting.
        nameChanged_ = true;
    }
}

// Four bools in a row: the order here is stopAfter, random, melody, loop, while the table query
// and save() put melody first.
void SonglistEditorModel::setFlags(int item, bool stopAfter, bool random, bool melody, bool loop)
{
    if (SonglistEditorRow *r = rowFor(item)) {
        r->stopAfter = stopAfter;
        r->random = random;
        r->melody = melody;
        r->loop = loop;
        r->changed = true;
    }
}

void SonglistEditorModel::setSort(int item, const SonglistSortChoice &sort)
{
    if (SonglistEditorRow *r = rowFor(item)) {
        // Stored as chosen, gaps included; it is normalised when saved.
        r->sort = sort;
        r->changed = true;
    }
}

bool SonglistEditorModel::anyChanged() const
{
    for (const SonglistEditorRow &r : rows_)
        if (r.changed)
            return true;
    return false;
}

// Writes all changed rows or none. With nothing changed it succeeds without opening a transaction.
bool SonglistEditorModel::save()
{
    if (!anyChanged())
        return true;
    QSqlDatabase db = SongDb();
    if (!db.transaction()) {
        lastError_ = db.lastError().text();
        return false;
    }
    bool ok = true;
    for (SonglistEditorRow &r : rows_) {
        if (!r.changed)
            continue;
        const SonglistSortChoice s = NormaliseSortChoice(r.sort, r.id == 0);
        QSqlQuery q(db);
        q.prepare(
            // An empty choice is stored as '' (as the table's defaults), never NULL.
            QStringLiteral(
                "UPDATE SONGLISTS SET NAME = COALESCE(?, ''), MELODY = ?, STOP_AFTER = ?, RANDOM = ?, "
                "LOOP = ?, USE_DEFAULT = 'N', SORT_FIELD_1 = COALESCE(?, ''), SORT_ORDER_1 = "
                "COALESCE(?, ''), SORT_FIELD_2 = COALESCE(?, ''), SORT_ORDER_2 = COALESCE(?, ''), "
                "SORT_FIELD_3 = COALESCE(?, ''), SORT_ORDER_3 = COALESCE(?, '') WHERE ID = ?"));
        // The values must be bound in the order of the question marks above: name, four flags,
        // three field and order pairs, then the ID.
        q.addBindValue(r.name);
        q.addBindValue(BoolToYN(r.melody));
        q.addBindValue(BoolToYN(r.stopAfter));
        q.addBindValue(BoolToYN(r.random));
        q.addBindValue(BoolToYN(r.loop));
        for (int k = 0; k < 3; ++k) {
            q.addBindValue(SortFieldOfItem(s.field[k]));
            q.addBindValue(SortOrderOfItem(s.order[k]));
        }
        q.addBindValue(r.id);
        if (!q.exec()) {
            lastError_ = q.lastError().text();
            ok = false;
            break;
        }
    }
    // The flags are cleared only after the commit, so after a failure the rows still count as
    // changed and save() can be called again. The normalised sort is copied back so that the model
    // matches the table.
    if (ok && db.commit()) {
        for (SonglistEditorRow &r : rows_) {
            if (r.changed)
                r.sort = NormaliseSortChoice(r.sort, r.id == 0);
            r.changed = false;
        }
        return true;
    }
    // A failed statement has already set lastError_; here the commit itself failed. Its text is
    // read before the rollback, which may replace the connection's last error.
    if (ok)
        lastError_ = db.lastError().text();
    db.rollback();
    LogText(QStringLiteral("song-list editor"), lastError_);
    return false;
}

namespace {

// List indexes 0 to 39 except 9, that is, IDs 1 to 40 without 10.
bool customOrderList(int ListIndex)
{
    return ListIndex >= 0 && ListIndex <= 39 && ListIndex != 9;
}

} // namespace

// True when the first sort level is anything but PROG ascending; the other two levels are not
// looked at. A list outside the range, a failed query and a missing row all give false.
bool SonglistNeedsCustomOrder(int ListIndex)
{
    if (!customOrderList(ListIndex))
        return false;
    QSqlQuery q(SongDb());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT SORT_FIELD_1, SORT_ORDER_1 FROM SONGLISTS WHERE ID = ?"));
    q.addBindValue(ListIndex + 1);
    if (!q.exec() || !q.next())
        return false;
    return q.value(0).toString().trimmed() != QLatin1String("PROG") ||
           q.value(1).toString().trimmed() != QLatin1String("ASC");
}

namespace {

bool writeCustomOrder(int ListIndex)
{
    QSqlQuery q(SongDb());
    q.prepare(
        QStringLiteral("UPDATE SONGLISTS SET SORT_FIELD_1 = 'PROG', SORT_ORDER_1 = 'ASC', SORT_FIELD_2 = '', "
                       "SORT_ORDER_2 = '', SORT_FIELD_3 = '', SORT_ORDER_3 = '' WHERE ID = ?"));
    q.addBindValue(ListIndex + 1);
    if (!q.exec()) {
        LogText(QStringLiteral("SetSonglistCustomOrder"), q.lastError().text());
        return false;
    }
    // An UPDATE that matches no row still executes without error, so the row count is what shows
    // that the list exists.
    return q.numRowsAffected() > 0;
}

} // namespace

bool SetSonglistCustomOrder(int ListIndex)
{
    if (!customOrderList(ListIndex))
        return false;
    if (!BrowserImportActive())
        return writeCustomOrder(ListIndex);
    // Written outside the import's transaction, which STOP would roll back.
    RunSongDbWrite([ListIndex] {
        if (!writeCustomOrder(ListIndex))
            ShowInfoMessageNoWait(
                LngText("LngSonglistOrderNotSaved", "The new order of the song list could not be saved."));
    });
    // During an import the result says that the write was handed over; a later failure is shown by
    // the message above.
    return true;
}

// Saves first and refreshes only after success, so a refused or failed save leaves the windows as
// they were and puts the reason in *error, if given.
bool SonglistEditorOk(SonglistEditorModel &model, const SonglistEditorRefresh &refresh, QString *error)
{
    if (BrowserImportActive()) {
        // The import holds the database's transaction until it ends.
        if (error)
            *error = LngText("LngImportRunningWait", "An import is running. Try again when it has ended.");
        return false;
    }
    if (!model.save()) {
        if (error)
            *error = LngText("LngSonglistEditorSaveFailed", "The song lists could not be saved: %1")
                         .arg(model.lastError());
        return false;
    }
    if (model.nameChanged() && refresh.refreshDbGrid && refresh.reloadDatabaseWindow)
        refresh.reloadDatabaseWindow();
    // The songs and the list captions are read again before the open list is closed and reopened,
    // so that it comes back with the saved sorting. Nothing is reopened when CurrentSongList is
    // negative.
    if (refresh.refreshSonglist) {
        Refresh_DB_SONGS();
        LOAD_SONGLISTS(-1);
        CLOSE_SONGLIST();
        if (CurrentSongList >= 0)
            OPEN_SONGLIST(QString(), false);
    }
    return true;
}
