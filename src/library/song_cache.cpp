/*
 * Holds the song lists in memory as numbered slots: slot 0 has the songs of the whole table, a
 * higher slot those whose SonglistId is its number. A load reads the rows of slot 0 from SQLite,
 * indexes them by list and by id, and builds the other slots as copies of them. It may run on a
 * worker thread, which settleLoad joins before other methods touch what it fills. Imports and
 * edits go to the database in transactions, after which the slots are reloaded, reordered or left
 * as they are. Searches mark their hits in the slots and return copies.
 */
#include "library/song_cache.h"

#include "common/log.h"
#include "common/paths.h"
#include "library/held_order.h"
#include "library/library_utils.h"
#include "library/shared_text.h"
#include "library/song_database.h"

#include <QSqlError>
#include <QSqlRecord>
#include <QStringMatcher>

#include <sqlite3.h>

#include <algorithm>

TVonliraSongs *SongCache = nullptr;

namespace {

// A static inside a function is made at first use, so registering does not depend on the order in
// which globals are built. EndImport checks for an empty function before calling it.
std::function<void()> &databaseWindowRefresh()
{
    static std::function<void()> f;
    return f;
}

// The names that may appear in an ORDER BY text. orderTerm pastes a field name into SQL, so a name
// not found here yields no term.
const QStringList &songColumns()
{
    static const QStringList cols{
        "ID",      "ID_SONGLIST",   "FILENAME",  "TITLE",       "SINGER",    "AUTHOR",         "MIME",
        "KARAOKE", "CHORDS",        "TRANSPOSE", "TEMPO_OLD",   "TEMPO_NEW", "GENERAL_VOLUME", "START_POS",
        "END_POS", "VOLUME",        "PATCH",     "MSB",         "LSB",       "BALANCE",        "REVERB",
        "CHORUS",  "MASK_CHANNELS", "KEY_SHIFT", "VELOCITY",    "MEDIA1",    "MEDIA2",         "MD5",
        "IS_MIDI", "IS_AUDIO",      "IS_VIDEO",  "IS_DOCUMENT", "PROG",      "EDITED",         "IS_ORPHAN",
    };
    return cols;
}

QString orderTerm(const QString &field, const QString &order)
{
    const QString name = field.trimmed().toUpper();
    if (!songColumns().contains(name))
        return QString();
    // Anything but DESC sorts ascending. Field " title " with order "desc" gives "UPPER(TITLE)
    // DESC"; the text columns are wrapped so that case does not decide their order.
    const QString dir =
        order.trimmed().toUpper() == QLatin1String("DESC") ? QStringLiteral("DESC") : QStringLiteral("ASC");
    static const QStringList textColumns{"TITLE", "SINGER", "AUTHOR", "FILENAME", "MIME"};
    const QString term = textColumns.contains(name) ? QStringLiteral("UPPER(%1)").arg(name) : name;
    return term + ' ' + dir;
}

// Ranks of the characters that lead the list; -1 for any other.
int specialRank(const QString &title)
{
    if (title.isEmpty())
        return -1;
    static const QString kRanked = QStringLiteral("'- #&(.[^_+<");
    // The rank is the position in the string: an apostrophe is 0, a hyphen 1, a space 2. indexOf
    // gives the -1 for other characters.
    return static_cast<int>(kRanked.indexOf(title.at(0)));
}

// A read-only statement run straight on the connection's SQLite handle: the
// cache loads read 100,000 rows, which QSqlQuery's per-value QVariants make
// several times slower.
class RawQuery {
public:
    RawQuery(sqlite3 *h, const QString &sql)
    {
        // A failed start leaves stmt_ null with error_ set. next() then returns false at once,
        // exactly as for an empty result, so a caller that must tell the two apart has to look at
        // error().
        if (!h) {
            error_ = QStringLiteral("database not open");
            return;
        }
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_prepare_v2(h, utf8.constData(), static_cast<int>(utf8.size()), &stmt_, nullptr) !=
            SQLITE_OK) {
            error_ = QString::fromUtf8(sqlite3_errmsg(h));
            stmt_ = nullptr;
        }
        handle_ = h;
    }
    // Finalizing a null statement does nothing, so a query that failed to prepare needs no special
    // case.
    ~RawQuery() { sqlite3_finalize(stmt_); }
    // A copy would finalize the same statement a second time.
    RawQuery(const RawQuery &) = delete;
    RawQuery &operator=(const RawQuery &) = delete;

    bool ok() const { return stmt_ != nullptr; }
    // False at the end or on an error (error() then tells).
    bool next()
    {
        if (!stmt_)
            return false;
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            error_ = QString::fromUtf8(sqlite3_errmsg(handle_));
        return false;
    }
    // A NULL column reads as 0.
    int integer(int col) const { return sqlite3_column_int(stmt_, col); }
    bool flag(int col) const
    {
        // "Y" after trimming, read in place: a load reads three per row.
        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, col));
        if (!t)
            return false;
        // Asked for after sqlite3_column_text, which may convert the value; the count then belongs
        // to the UTF-8 text.
        const int n = sqlite3_column_bytes(stmt_, col);
        return n == 1 ? t[0] == 'Y' : QByteArrayView(t, n).trimmed() == "Y";
    }
    // The column's text as stored, valid until the next step.
    QByteArrayView bytes(int col) const
    {
        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, col));
        // NULL gives a null view and an empty text an empty one; SharedTextBlocks keeps that
        // difference in the strings it makes.
        return t ? QByteArrayView(t, sqlite3_column_bytes(stmt_, col)) : QByteArrayView();
    }
    QString error() const { return error_; }

private:
    sqlite3 *handle_ = nullptr;
    sqlite3_stmt *stmt_ = nullptr;
    QString error_;
};

} // namespace

void SetDatabaseWindowRefresh(std::function<void()> refresh)
{
    databaseWindowRefresh() = std::move(refresh);
}

QString SortOrderText(const QString &field1, const QString &order1, const QString &field2,
                      const QString &order2, const QString &field3, const QString &order3)
{
    // Without a first field there is no order at all, even when the second or third is set.
    if (field1.trimmed().isEmpty())
        return QString();
    QStringList terms;
    const std::array<std::pair<QString, QString>, 3> fields{
        {{field1, order1}, {field2, order2}, {field3, order3}}};
    for (const auto &[f, o] : fields) {
        if (f.trimmed().isEmpty())
            continue;
        const QString t = orderTerm(f, o);
        // Unknown fields drop out while the rest stay. TITLE with no order, then ID with DESC,
        // gives "UPPER(TITLE) ASC, ID DESC"; if no field is known the result is empty, which
        // loadSlot treats as no order.
        if (!t.isEmpty())
            terms << t;
    }
    return terms.join(QStringLiteral(", "));
}

namespace {

// The special-character order as a permutation: element i of the result is
// the index in `songs` of the song that goes to place i. Empty when the
// order is already right (no title begins with a special character).
std::vector<qsizetype> specialCharOrder(const TListSongs &songs)
{
    std::vector<qsizetype> perm;
    // Ranks are worked out once per song here, as the partition and the sort below ask for them
    // repeatedly.
    std::vector<int> rank(static_cast<size_t>(songs.size()));
    bool any = false;
    for (qsizetype i = 0; i < songs.size(); ++i) {
        rank[static_cast<size_t>(i)] = specialRank(songs[i].Title);
        any = any || rank[static_cast<size_t>(i)] >= 0;
    }
    if (!any)
        return perm;
    perm.resize(rank.size());
    for (size_t i = 0; i < perm.size(); ++i)
        perm[i] = static_cast<qsizetype>(i);
    // Both steps are stable: plain titles keep their order, and so do titles that share a leading
    // character. For "B", "-x", "'a", "-a" the partition gives 1, 2, 3, 0 and the sort 2, 1, 3, 0,
    // so the list becomes "'a", "-x", "-a", "B".
    auto firstPlain = std::stable_partition(perm.begin(), perm.end(),
                                            [&](qsizetype i) { return rank[static_cast<size_t>(i)] >= 0; });
    std::stable_sort(perm.begin(), firstPlain, [&](qsizetype a, qsizetype b) {
        return rank[static_cast<size_t>(a)] < rank[static_cast<size_t>(b)];
    });
    return perm;
}

// Rebuilds `songs` in the order of `perm` by moving, never copying, rows.
void applyOrder(TListSongs &songs, const std::vector<qsizetype> &perm)
{
    // `perm` must name each index once: a row named twice would arrive emptied the second time,
    // and one left out would be lost.
    TListSongs ordered;
    ordered.reserve(songs.size());
    for (qsizetype i : perm)
        ordered.append(std::move(songs[i]));
    songs = std::move(ordered);
}

} // namespace

void FixSpecialCharOrder(TListSongs &songs)
{
    const std::vector<qsizetype> perm = specialCharOrder(songs);
    if (!perm.empty())
        applyOrder(songs, perm);
}

namespace {

// The ORDER BY text stored for each list, "" when it has none.
std::array<QString, kSongListSlots> storedOrders(sqlite3 *db)
{
    std::array<QString, kSongListSlots> orders;
    // If this query fails the orders stay empty and the slots load in their default order; the
    // load itself goes on.
    RawQuery q(db, QStringLiteral("SELECT ID, SORT_FIELD_1, SORT_ORDER_1, SORT_FIELD_2, SORT_ORDER_2, "
                                  "SORT_FIELD_3, SORT_ORDER_3 FROM SONGLISTS"));
    const auto text = [&q](int col) { return QString::fromUtf8(q.bytes(col)); };
    while (q.next()) {
        const int id = q.integer(0);
        // The id is used as an array index, so lists numbered outside the slots are ignored.
        if (id >= 0 && id < kSongListSlots)
            orders[static_cast<size_t>(id)] =
                SortOrderText(text(1), text(2), text(3), text(4), text(5), text(6)).trimmed();
    }
    return orders;
}

int countSongs(sqlite3 *db)
{
    RawQuery q(db, QStringLiteral("select count(*) from songs"));
    // Used for reserving room, so a 0 after a failure costs speed but no rows.
    return q.next() ? q.integer(0) : 0;
}

} // namespace

TVonliraSongs::TVonliraSongs() = default;

TVonliraSongs::~TVonliraSongs()
{
    // The worker writes into this object, and destroying a thread that is still joinable ends the
    // program, so the join comes first.
    if (loader_.joinable())
        loader_.join();
    // An import that was never ended is rolled back, and its songs do not stay in the database.
    if (importActive_)
        AbortImport();
}

void TVonliraSongs::InvalidateAllInBackground()
{
    // An earlier load must be joined before loader_ is assigned again, since assigning to a
    // joinable thread ends the program.
    settleLoad();
    FAfterImported = false;
    // Set before the thread starts, because the worker overwrites it with the outcome.
    background_ = BackgroundLoad::Running;
    // A bare SQLite handle, opened, read and closed on the worker: the load
    // registers nothing in QtSql's connection list, which the UI thread's
    // connection lives in.
    loader_ = std::thread([this, file = DatabaseFile] {
        // `file` was taken when the lambda was made, on the calling thread. The worker logs
        // nothing itself; it leaves its result in background_ and lastError_, which settleLoad
        // reads after the join.
        sqlite3 *db = OpenSongDatabaseReader(file, &lastError_);
        if (!db)
            background_ = BackgroundLoad::NotOpened;
        else if (!loadAll(db, 0, kSongListSlots - 1))
            background_ = BackgroundLoad::Failed;
        else
            background_ = BackgroundLoad::None;
        // The load's statements are finalized by then, since each RawQuery ends with the function
        // that made it. Closing a null handle does nothing.
        sqlite3_close(db);
    });
}

void TVonliraSongs::settleLoad() const
{
    // After the first join the thread is no longer joinable, so later calls return here and an
    // outcome is reported once.
    if (!loader_.joinable())
        return;
    // Besides waiting, the join makes everything the worker wrote visible to this thread, which is
    // why the slots can be read without a lock.
    loader_.join();
    const BackgroundLoad outcome = background_;
    background_ = BackgroundLoad::None;
    if (outcome == BackgroundLoad::Failed) {
        LogText(QStringLiteral("LoadLists"), lastError_);
    } else if (outcome == BackgroundLoad::NotOpened) {
        LogText(QStringLiteral("LoadLists"), QStringLiteral("the worker could not open the database (%1): "
                                                            "loaded at first use")
                                                 .arg(lastError_));
        // The lists as InvalidateAll(true) would have made them.
        auto *self = const_cast<TVonliraSongs *>(this);
        // Calls loadAll directly, on the main connection and on this thread. A load that opened
        // the database but failed while reading is logged and not tried again.
        if (!self->loadAll(SqliteHandle(SongDb()), 0, kSongListSlots - 1))
            LogText(QStringLiteral("LoadLists"), lastError_);
    }
}

const TListSongs &TVonliraSongs::songs(int slot) const
{
    settleLoad();
    static const TListSongs empty;
    // A bad slot number gives a shared empty list. Otherwise the reference is to the slot itself,
    // so a later reload or reordering changes what the caller sees.
    if (slot < 0 || slot >= kSongListSlots)
        return empty;
    return FSongs[slot];
}

bool TVonliraSongs::InvalidateAll(bool AlwaysTotal)
{
    settleLoad();
    // Both forms reload all slots; the argument decides whether the after-import mark set by
    // EndImport is dropped first.
    if (AlwaysTotal)
        FAfterImported = false;
    return LoadLists(0, kSongListSlots - 1);
}

bool TVonliraSongs::LoadLists(int LoIndex, int HiIndex)
{
    settleLoad();
    // Runs on the calling thread and uses the main connection, unlike InvalidateAllInBackground,
    // which opens its own.
    const bool ok = loadAll(SqliteHandle(SongDb()), LoIndex, HiIndex);
    if (!ok)
        LogText(QStringLiteral("LoadLists"), lastError_);
    return ok;
}

bool TVonliraSongs::loadAll(sqlite3 *db, int LoIndex, int HiIndex)
{
    // Runs on either thread, so it works from the handle it is given and must not call settleLoad:
    // on the worker that would be a thread joining itself.
    FInitializing = true;
    bool ok = true;
    const std::array<QString, kSongListSlots> orders = storedOrders(db);
    // The lists take their rows from slot 0, so it is loaded first.
    if (LoIndex > 0)
        ok = loadSlot(db, 0, orders);
    // Bounds outside the slots are cut to fit, and the first failure stops the loop with the later
    // slots unchanged. LoadLists(3, 3) reloads slot 0 and then slot 3; the other lists keep their
    // earlier copies.
    for (int i = std::max(0, LoIndex); i <= std::min(HiIndex, kSongListSlots - 1) && ok; ++i)
        ok = loadSlot(db, i, orders);
    FInitializing = false;
    return ok;
}

namespace {

// The kinds of the MIME texts met so far in one load: a library holds a
// handful of distinct texts, and a load reads one per row.
class MimeMemo {
public:
    TVonliraSongFormatMime kind(QByteArrayView text)
    {
        // A plain scan is enough for a few distinct texts. The cap of 64 keeps it short when texts
        // vary widely; those beyond it are converted at each meeting.
        for (const auto &[seen, kind] : seen_)
            if (QByteArrayView(seen) == text)
                return kind;
        const TVonliraSongFormatMime kind = MimeFromText(QString::fromUtf8(text));
        if (seen_.size() < 64)
            seen_.emplace_back(text.toByteArray(), kind);
        return kind;
    }

private:
    std::vector<std::pair<QByteArray, TVonliraSongFormatMime>> seen_;
};

} // namespace

bool TVonliraSongs::loadSlot(sqlite3 *db, int slot, const std::array<QString, kSongListSlots> &orders)
{
    // The folded text and the marks refer to places in the old list, so they go together with its
    // rows.
    search_[slot] = SlotSearch();
    FSongs[slot].clear();
    // A list uses its own order, else that of slot 0, else ID. With "UPPER(TITLE) ASC" stored for
    // slot 0 and nothing for slot 3, both get the title order and slot 3 needs no sort of its own.
    QString order = orders[0].isEmpty() ? QStringLiteral("ID ASC") : orders[0];
    if (slot > 0 && !orders[static_cast<size_t>(slot)].isEmpty())
        order = orders[static_cast<size_t>(slot)];
    TListSongs &list = FSongs[slot];
    // Sized once: a growing list of 300,000 rows would be moved and its fresh
    // pages faulted in again at every doubling.
    list.reserve(slot == 0 ? countSongs(db) : static_cast<qsizetype>(slotZeroByList_[slot].size()));
    if (slot == 0)
        return readSlotZero(db, order);
    // Three ways lead to a list, cheapest first: copy from slot 0 as it stands, copy and sort in
    // memory, or ask the database for the order. The index of slot 0 must be current for each of
    // them.
    const bool slotZeroOrder = order == slotZeroOrder_;
    if (slotZeroOrder || IsHeldOrder(order)) {
        // The list is made from the rows of slot 0, without the database.
        const TListSongs &all = FSongs[0];
        // The places were stored in rising order, so the copies keep the order of slot 0.
        for (qsizetype place : slotZeroByList_[slot])
            list.append(all[place]);
        // In slot 0's order the songs stand as the list shows them, the
        // special-character order included.
        if (slotZeroOrder)
            return true;
        SortByHeldOrder(order, list);
    } else if (!readListOrder(db, slot, order)) {
        return false;
    }
    // Needed after a memory sort as well as after a database order, as neither has yet put the
    // special leading characters first.
    FixSpecialCharOrder(list);
    return true;
}

bool TVonliraSongs::readSlotZero(sqlite3 *db, const QString &order)
{
    TListSongs &list = FSongs[0];
    // An order on the columns the rows hold is applied after the read, in
    // memory, which is several times faster than the database's sort.
    const bool sortHere = order != QLatin1String("ID ASC") && IsHeldOrder(order);
    RawQuery q(db, QStringLiteral("SELECT ID, ID_SONGLIST, FILENAME, TITLE, SINGER, AUTHOR, KARAOKE, "
                                  "CHORDS, EDITED, MIME FROM songs ORDER BY ") +
                       (sortHere ? QStringLiteral("ID ASC") : order));
    MimeMemo mimes;
    // The texts of every row share a few blocks: no allocation per text, and
    // the lists' copies of these rows touch only the blocks' counts.
    SharedTextBlocks texts;
    // Each row is filled where it lies in the list.
    while (q.next()) {
        TVonliraListSong &s = list.emplaceBack();
        // The column numbers follow the SELECT list above; a change there must be made here too.
        s.ID = q.integer(0);
        s.SonglistId = q.integer(1);
        s.Filename = texts.fromUtf8(q.bytes(2));
        s.Title = texts.fromUtf8(q.bytes(3));
        s.Singer = texts.fromUtf8(q.bytes(4));
        s.Author = texts.fromUtf8(q.bytes(5));
        s.Karaoke = q.flag(6);
        s.Chords = q.flag(7);
        s.Edited = q.flag(8);
        s.Mime = mimes.kind(q.bytes(9));
    }
    // next() returns false for the end and for an error alike, so this test is what keeps a
    // half-read list from passing as complete.
    if (!q.error().isEmpty())
        return failLoad(0, q.error());
    if (sortHere)
        SortByHeldOrder(order, list);
    // Must come before indexSlotZero, which records places: moving rows afterwards would make the
    // lists pick the wrong songs.
    FixSpecialCharOrder(list);
    indexSlotZero();
    // Recorded after the rows are in place, for loadSlot to compare with the orders of the other
    // lists.
    slotZeroOrder_ = order;
    return true;
}

void TVonliraSongs::indexSlotZero()
{
    const TListSongs &all = FSongs[0];
    // Two things are built from the same rows: an id-to-place index for readListOrder, and per
    // list the places of its songs. Both hold positions, so they must be rebuilt whenever slot 0
    // is loaded or emptied.
    slotZeroPlaces_.build(all);
    // Counting first lets each list be reserved once at its exact size.
    std::array<size_t, kSongListSlots> sizes{};
    for (const TVonliraListSong &s : all)
        if (s.SonglistId > 0 && s.SonglistId < kSongListSlots)
            ++sizes[static_cast<size_t>(s.SonglistId)];
    for (size_t slot = 0; slot < slotZeroByList_.size(); ++slot) {
        slotZeroByList_[slot].clear();
        slotZeroByList_[slot].reserve(sizes[slot]);
    }
    for (qsizetype place = 0; place < all.size(); ++place) {
        // Songs whose list number is 0 or outside the slots appear in slot 0 alone.
        const qint32 owner = all[place].SonglistId;
        if (owner > 0 && owner < kSongListSlots)
            slotZeroByList_[static_cast<size_t>(owner)].push_back(place);
    }
}

bool TVonliraSongs::readListOrder(sqlite3 *db, int slot, const QString &order)
{
    // Only the order is read here: the rows themselves are those of slot 0
    // (loaded first), whose texts the copies share.
    RawQuery q(db,
               QStringLiteral("SELECT ID FROM songs WHERE id_songlist=%1 ORDER BY id_songlist, ").arg(slot) +
                   order);
    TListSongs &list = FSongs[slot];
    const TListSongs &all = FSongs[0];
    while (q.next()) {
        // An id that slot 0 does not have gives -1 and is skipped, for example a row added after
        // slot 0 was read.
        const qsizetype place = slotZeroPlaces_.find(q.integer(0));
        if (place >= 0)
            list.append(all[place]);
    }
    if (!q.error().isEmpty())
        return failLoad(slot, q.error());
    return true;
}

void TVonliraSongs::PlaceIndex::build(const TListSongs &songs)
{
    // Both forms are cleared, so an empty list leaves find() returning -1 for every id.
    table.clear();
    sparse.clear();
    if (songs.isEmpty())
        return;
    const auto [lo, hi] = std::minmax_element(songs.cbegin(), songs.cend(),
                                              [](const auto &a, const auto &b) { return a.ID < b.ID; });
    base = lo->ID;
    // Computed in 64 bits, since the difference of two 32-bit ids can exceed 32.
    const qint64 span = qint64(hi->ID) - base + 1;
    // Ids come from the database's counter, so they are dense unless many
    // songs were deleted: a table then, a hash only for a sparse few.
    if (span <= 4 * songs.size() + 1024) {
        // For 100 songs the limit is 4 * 100 + 1024 = 1424 slots: ids 1 to 1424 get a table, while
        // a highest id of 1425 leads to the hash. Gaps in the table stay at -1.
        table.assign(static_cast<size_t>(span), -1);
        for (qsizetype place = 0; place < songs.size(); ++place)
            table[static_cast<size_t>(songs[place].ID - base)] = place;
        return;
    }
    sparse.reserve(songs.size());
    for (qsizetype place = 0; place < songs.size(); ++place)
        sparse.insert(songs[place].ID, place);
}

qsizetype TVonliraSongs::PlaceIndex::find(qint32 id) const
{
    // build() fills one form and leaves the other empty, so a filled table means the hash is not
    // in use.
    if (!table.empty()) {
        const qint64 at = qint64(id) - base;
        return at >= 0 && at < qint64(table.size()) ? table[static_cast<size_t>(at)] : -1;
    }
    return sparse.value(id, -1);
}

bool TVonliraSongs::failLoad(int slot, const QString &error)
{
    // Rows read before the error are dropped, so a slot is either complete or empty. The constant
    // false lets a caller end with "return failLoad(...)"; the stored text is logged later by
    // LoadLists or settleLoad.
    FSongs[slot].clear();
    if (slot == 0)
        indexSlotZero(); // no list may point into the emptied rows
    lastError_ = error;
    return false;
}

int TVonliraSongs::ReadSongs(int SonglistId, const QString &FilterBy, bool FilterExt, TListSongs &Songs)
{
    settleLoad();
    Songs.clear();
    const QString filter = FilterBy.trimmed().toUpper();
    // A number below 1 means all lists from 1 up. Slot 0 is left out, as its rows would repeat
    // those of the lists; a number past the last slot gives -1 with Songs emptied.
    int lo = 1, hi = kSongListSlots - 1;
    if (SonglistId >= 1 && SonglistId < kSongListSlots)
        lo = hi = SonglistId;
    else if (SonglistId >= kSongListSlots)
        return -1;
    const QString needle = filter.toCaseFolded();
    std::vector<qsizetype> hits;
    for (int slot = lo; slot <= hi; ++slot) {
        TListSongs &list = FSongs[slot];
        hits.clear();
        if (filter.isEmpty()) {
            // Without a filter every song of the slot is a hit.
            hits.resize(static_cast<size_t>(list.size()));
            for (qsizetype k = 0; k < list.size(); ++k)
                hits[static_cast<size_t>(k)] = k;
        } else {
            // One pass over the list's folded texts; a song counts once.
            const SlotSearch &st = slotSearch(slot);
            // Needle and text are both case-folded beforehand, so an exact comparison ignores
            // case.
            const QStringMatcher matcher(needle, Qt::CaseSensitive);
            qsizetype pos = 0;
            size_t k = 0;
            // Take "Ab", "x.mid" and "Cd" as title, file name and singer of the first song: its
            // text fills places 0 to 11 and the title ends at 2. The needle "mid" is found at 5,
            // past the title, so the song counts when FilterExt is set, and the search resumes at
            // 12, the next song.
            while ((pos = matcher.indexIn(st.text, pos)) >= 0) {
                // Hits come in rising order, so k moves forward and the whole search stays one
                // pass over the songs.
                while (k + 1 < st.starts.size() && st.starts[k + 1] <= pos)
                    ++k;
                // A hit past the title means the title holds none: either
                // way the search goes on at the next song.
                if (pos < st.titleEnds[k] || FilterExt)
                    hits.push_back(static_cast<qsizetype>(k));
                pos = k + 1 < st.starts.size() ? st.starts[k + 1] : st.text.size();
            }
        }
        SlotSearch &marks = search_[slot];
        // Takes back the marks of the previous search in this slot by their remembered places,
        // without walking the whole list. Slots outside the searched range keep theirs.
        for (qsizetype k : marks.marked)
            if (k < list.size())
                list[k].Add = false;
        marks.marked = hits;
        for (qsizetype k : hits) {
            TVonliraListSong &s = list[k];
            // Set before the copy is made, so the returned song carries the mark too.
            s.Add = true;
            Songs.append(s);
        }
    }
    return static_cast<int>(Songs.size());
}

const TVonliraSongs::SlotSearch &TVonliraSongs::slotSearch(int slot)
{
    SlotSearch &st = search_[slot];
    // Built at the first search and kept until loadSlot or SaveOrder replaces the slot's search
    // data.
    if (st.built)
        return st;
    const TListSongs &list = FSongs[slot];
    st.starts.resize(static_cast<size_t>(list.size()));
    st.titleEnds.resize(static_cast<size_t>(list.size()));
    st.text.clear();
    // The separator stands between the fields and after the last one, so typed text cannot match
    // across the end of one field and the start of the next.
    const QChar sep(0x0001);
    for (qsizetype k = 0; k < list.size(); ++k) {
        const TVonliraListSong &s = list[k];
        st.starts[static_cast<size_t>(k)] = st.text.size();
        st.text += s.Title.toCaseFolded();
        // Measured in the folded text rather than from the title, so it holds even where folding
        // changes the length.
        st.titleEnds[static_cast<size_t>(k)] = st.text.size();
        st.text += sep;
        st.text += s.Filename.toCaseFolded();
        st.text += sep;
        st.text += s.Singer.toCaseFolded();
        st.text += sep;
    }
    st.built = true;
    return st;
}

TVonliraSong TVonliraSongs::LoadSong(int Id)
{
    settleLoad();
    TVonliraSong s;
    // An ID of -1 tells the caller that the song was not found or the query failed. The database
    // is asked because the rows in the slots hold just a part of the columns.
    s.ID = -1;
    QSqlQuery q(SongDb());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT * FROM SONGS WHERE ID = ?"));
    q.addBindValue(Id);
    if (!q.exec() || !q.next())
        return s;
    const QSqlRecord r = q.record();
    // Fetched by name, so the order of columns in the table does not matter. A column the table
    // lacks reads as an empty text or 0.
    auto str = [&](const char *name) { return r.value(QString::fromLatin1(name)).toString(); };
    auto num = [&](const char *name) { return r.value(QString::fromLatin1(name)).toInt(); };
    s.ID = num("ID");
    s.SonglistId = num("ID_SONGLIST");
    s.Filename = str("FILENAME");
    s.Title = str("TITLE");
    s.Author = str("AUTHOR");
    s.Singer = str("SINGER");
    s.Mime = MimeFromText(str("MIME"));
    s.Karaoke = YNToBool(str("KARAOKE"));
    s.Chords = YNToBool(str("CHORDS"));
    s.GeneralVolume = num("GENERAL_VOLUME");
    s.Transpose = num("TRANSPOSE");
    s.TempoOld = num("TEMPO_OLD");
    s.TempoNew = num("TEMPO_NEW");
    s.StartPos = num("START_POS");
    s.EndPos = num("END_POS");
    s.MaskChannels = str("MASK_CHANNELS");
    s.Patch = str("PATCH");
    s.Volume = str("VOLUME");
    s.Balance = str("BALANCE");
    s.Reverb = str("REVERB");
    s.Chorus = str("CHORUS");
    s.KeyShift = str("KEY_SHIFT");
    s.Velocity = str("VELOCITY");
    s.LSB = str("LSB");
    s.MSB = str("MSB");
    s.Media1 = str("MEDIA1");
    s.Media2 = str("MEDIA2");
    s.MD5 = str("MD5");
    s.Edited = YNToBool(str("EDITED"));
    return s;
}

bool TVonliraSongs::SaveSong(const TVonliraSong &Song)
{
    settleLoad();
    QSqlDatabase db = SongDb();
    if (!db.transaction()) {
        lastError_ = db.lastError().text();
        return false;
    }
    // Writes the playing settings and marks the song as edited whatever Song.Edited says. Title,
    // file name, list and the other descriptive fields are not saved, and the slots are not
    // changed.
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "UPDATE SONGS SET GENERAL_VOLUME = :vol, TRANSPOSE = :tr, TEMPO_OLD = :to, TEMPO_NEW = :tn, "
        "START_POS = :sp, END_POS = :ep, MASK_CHANNELS = :mask, PATCH = :patch, VOLUME = :volume, "
        "BALANCE = :balance, REVERB = :reverb, CHORUS = :chorus, KEY_SHIFT = :ks, VELOCITY = :vel, "
        "LSB = :lsb, MSB = :msb, MEDIA1 = :m1, MEDIA2 = :m2, EDITED = 'Y' WHERE ID = :id"));
    q.bindValue(QStringLiteral(":vol"), Song.GeneralVolume);
    q.bindValue(QStringLiteral(":tr"), Song.Transpose);
    q.bindValue(QStringLiteral(":to"), Song.TempoOld);
    q.bindValue(QStringLiteral(":tn"), Song.TempoNew);
    q.bindValue(QStringLiteral(":sp"), Song.StartPos);
    q.bindValue(QStringLiteral(":ep"), Song.EndPos);
    q.bindValue(QStringLiteral(":mask"), Song.MaskChannels);
    q.bindValue(QStringLiteral(":patch"), Song.Patch);
    q.bindValue(QStringLiteral(":volume"), Song.Volume);
    q.bindValue(QStringLiteral(":balance"), Song.Balance);
    q.bindValue(QStringLiteral(":reverb"), Song.Reverb);
    q.bindValue(QStringLiteral(":chorus"), Song.Chorus);
    q.bindValue(QStringLiteral(":ks"), Song.KeyShift);
    q.bindValue(QStringLiteral(":vel"), Song.Velocity);
    q.bindValue(QStringLiteral(":lsb"), Song.LSB);
    q.bindValue(QStringLiteral(":msb"), Song.MSB);
    q.bindValue(QStringLiteral(":m1"), Song.Media1);
    q.bindValue(QStringLiteral(":m2"), Song.Media2);
    q.bindValue(QStringLiteral(":id"), Song.ID);
    if (!q.exec()) {
        lastError_ = q.lastError().text();
        // Ends the statement before the transaction is closed; the same is done ahead of the
        // commit below.
        q.finish();
        db.rollback();
        return false;
    }
    q.finish();
    if (!db.commit()) {
        lastError_ = db.lastError().text();
        // A failed commit can leave the transaction open, which would make the next one fail to
        // start.
        db.rollback();
        return false;
    }
    return true;
}

int TVonliraSongs::StartImport(bool SkipDuplicates)
{
    settleLoad();
    // One import at a time. Its transaction stays open until EndImport or AbortImport; SQLite does
    // not nest transactions, so SaveSong and SaveOrder fail on this connection until then.
    if (importActive_)
        return -1;
    FSkipDuplicates = SkipDuplicates;
    QSqlDatabase db = SongDb();
    if (!db.transaction()) {
        lastError_ = db.lastError().text();
        return -1;
    }
    const qint32 highest = HighestSongId(db);
    if (highest < 0) {
        db.rollback();
        return -1;
    }
    // ImportSong counts up from here. The value is also the result, so 0 is a good start and -1
    // means no import was begun.
    FCurrentID = highest;
    if (SkipDuplicates) {
        FExistingPaths = std::make_unique<QHash<QString, bool>>();
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (q.exec(QStringLiteral("SELECT FILENAME FROM SONGS")))
            while (q.next())
                FExistingPaths->insert(q.value(0).toString().toUpper(), true);
    }
    // Prepared once and run again for each song, which spares parsing the statement each time.
    insert_ = std::make_unique<QSqlQuery>(db);
    if (!insert_->prepare(QStringLiteral(
            "INSERT INTO SONGS (ID, PROG, ID_SONGLIST, FILENAME, TITLE, AUTHOR, SINGER, MIME, KARAOKE, "
            "CHORDS, "
            "TEMPO_OLD, TEMPO_NEW, GENERAL_VOLUME, TRANSPOSE, MEDIA1, VOLUME, PATCH, BALANCE, REVERB, "
            "CHORUS, "
            "MSB, LSB, MASK_CHANNELS, START_POS, END_POS, IS_MIDI, IS_AUDIO, IS_VIDEO, IS_DOCUMENT, EDITED, "
            "MD5) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "'N', 'N', 'N', 'N', 'N', ?)"))) {
        lastError_ = insert_->lastError().text();
        // The statement is dropped before the rollback so that it no longer uses the connection.
        insert_.reset();
        db.rollback();
        return -1;
    }
    importActive_ = true;
    return FCurrentID;
}

bool TVonliraSongs::CheckDuplicate(const QString &Filename) const
{
    settleLoad();
    // False unless the import was started with SkipDuplicates, since the paths are not collected
    // otherwise.
    return FSkipDuplicates && FExistingPaths && FExistingPaths->contains(Filename.toUpper());
}

bool TVonliraSongs::ImportSong(const TVonliraSong &Song)
{
    settleLoad();
    // False covers three cases: no import running, a duplicate, or a failed insert. The last one
    // sets lastError_, and the import stays open after each of them.
    if (!importActive_ || !insert_)
        return false;
    if (CheckDuplicate(Song.Filename))
        return false;
    // Kept local until the insert has succeeded, so a failed song does not use up a number. PROG
    // is ten times the id: song 123 gets 1230, which leaves nine free values before the next
    // song's.
    const qint32 id = FCurrentID + 1;
    const QVariantList values{
        id,
        id * 10,
        Song.SonglistId,
        Song.Filename,
        Song.Title,
        Song.Author,
        Song.Singer,
        MimeName(Song.Mime),
        BoolToYN(Song.Karaoke),
        BoolToYN(Song.Chords),
        Song.TempoOld,
        Song.TempoNew,
        Song.GeneralVolume,
        Song.Transpose,
        Song.Media1,
        Song.Volume,
        Song.Patch,
        Song.Balance,
        Song.Reverb,
        Song.Chorus,
        Song.MSB,
        Song.LSB,
        Song.MaskChannels,
        Song.StartPos,
        Song.EndPos,
        Song.MD5,
    };
    // Values are bound by position and must stay in the order of the question marks in
    // StartImport. MD5 comes last, after the columns that the statement fills with a fixed 'N'.
    for (int i = 0; i < values.size(); ++i)
        insert_->bindValue(i, values[i]);
    if (!insert_->exec()) {
        lastError_ = insert_->lastError().text();
        return false;
    }
    FCurrentID = id;
    return true;
}

void TVonliraSongs::AbortImport()
{
    settleLoad();
    // May be called without a running import; it then just clears what is left. The slots need no
    // reload, because an import does not touch them before EndImport.
    insert_.reset();
    if (importActive_)
        SongDb().rollback();
    importActive_ = false;
    FExistingPaths.reset();
}

bool TVonliraSongs::EndImport(bool Refresh, bool SkipInvalidate)
{
    settleLoad();
    if (!importActive_)
        return false;
    insert_.reset();
    // Cleared before the commit, so the import is over even when the commit fails and a new one
    // can be started.
    importActive_ = false;
    FExistingPaths.reset();
    QSqlDatabase db = SongDb();
    if (!db.commit()) {
        lastError_ = db.lastError().text();
        db.rollback();
        return false;
    }
    bool ok = true;
    // With SkipInvalidate the slots go on showing the state before the import until something else
    // reloads them.
    if (!SkipInvalidate) {
        FAfterImported = true;
        ok = InvalidateAll(false);
        FAfterImported = false;
    }
    // Reached after a failed reload too, but not after a failed commit, which has returned
    // already.
    if (Refresh && databaseWindowRefresh())
        databaseWindowRefresh()();
    return ok;
}

bool TVonliraSongs::SaveOrder(int SonglistId, const QList<qint32> &RangeIds, const QList<qint32> &RangeProgs,
                              const QList<qint32> &FullIds)
{
    settleLoad();
    // The two lists are pairs: RangeProgs[i] is the new PROG of song RangeIds[i].
    if (RangeIds.size() != RangeProgs.size())
        return false;
    QSqlDatabase db = SongDb();
    if (!db.transaction()) {
        lastError_ = db.lastError().text();
        return false;
    }
    {
        // The block destroys the query before the commit, so no statement is still open then.
        QSqlQuery q(db);
        if (!q.prepare(QStringLiteral("UPDATE SONGS SET PROG = :prog WHERE ID = :id"))) {
            lastError_ = q.lastError().text();
            db.rollback();
            return false;
        }
        for (int i = 0; i < RangeIds.size(); ++i) {
            q.bindValue(QStringLiteral(":prog"), RangeProgs[i]);
            q.bindValue(QStringLiteral(":id"), RangeIds[i]);
            if (!q.exec()) {
                lastError_ = q.lastError().text();
                q.finish();
                db.rollback();
                return false;
            }
        }
    }
    if (!db.commit()) {
        lastError_ = db.lastError().text();
        db.rollback();
        return false;
    }
    // Done after the commit, so a failed save leaves the list in its old order. The rows are
    // rearranged in memory instead of being read again.
    if (SonglistId >= 0 && SonglistId < kSongListSlots) {
        QHash<qint32, TVonliraListSong> byId;
        for (const TVonliraListSong &s : FSongs[SonglistId])
            byId.insert(s.ID, s);
        TListSongs ordered;
        // With songs 5, 7, 9 in the slot, FullIds of 9, 5, 7 puts them in that order. Ids the slot
        // does not have are skipped, and songs that FullIds leaves out disappear from the slot.
        for (qint32 id : FullIds) {
            auto it = byId.constFind(id);
            if (it != byId.constEnd())
                ordered.append(*it);
        }
        // The reset below forgets which places were marked, so a mark left here could not be taken
        // back by the next search.
        for (TVonliraListSong &song : ordered)
            song.Add = false;
        FSongs[SonglistId] = std::move(ordered);
        search_[SonglistId] = SlotSearch();
    }
    return true;
}
