#include "library/song_cache.h"

#include "common/log.h"
#include "library/library_utils.h"
#include "library/song_database.h"

#include <QSqlError>
#include <QSqlRecord>

#include <algorithm>

TVonliraSongs *SongCache = nullptr;

namespace {

std::function<void()> &databaseWindowRefresh()
{
    static std::function<void()> f;
    return f;
}

const QStringList &songColumns()
{
    static const QStringList cols{
        "ID",       "ID_SONGLIST", "FILENAME", "TITLE",    "SINGER",        "AUTHOR",    "MIME",
        "KARAOKE",  "CHORDS",      "TRANSPOSE", "TEMPO_OLD", "TEMPO_NEW",   "GENERAL_VOLUME",
        "START_POS", "END_POS",    "VOLUME",   "PATCH",    "MSB",           "LSB",       "BALANCE",
        "REVERB",   "CHORUS",      "MASK_CHANNELS", "KEY_SHIFT", "VELOCITY", "MEDIA1",   "MEDIA2",
        "MD5",      "IS_MIDI",     "IS_AUDIO", "IS_VIDEO", "IS_DOCUMENT",   "PROG",      "EDITED",
        "IS_ORPHAN",
    };
    return cols;
}

QString orderTerm(const QString &field, const QString &order)
{
    const QString name = field.trimmed().toUpper();
    if (!songColumns().contains(name))
        return QString();
    const QString dir = order.trimmed().toUpper() == QLatin1String("DESC") ? QStringLiteral("DESC")
                                                                           : QStringLiteral("ASC");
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
    return static_cast<int>(kRanked.indexOf(title.at(0)));
}

bool containsUpper(const QString &text, const QString &upperFilter)
{
    return text.toUpper().contains(upperFilter);
}

} // namespace

void SetDatabaseWindowRefresh(std::function<void()> refresh) { databaseWindowRefresh() = std::move(refresh); }

QString SortOrderText(const QString &field1, const QString &order1, const QString &field2,
                      const QString &order2, const QString &field3, const QString &order3)
{
    if (field1.trimmed().isEmpty())
        return QString();
    QStringList terms;
    const std::array<std::pair<QString, QString>, 3> fields{{{field1, order1}, {field2, order2}, {field3, order3}}};
    for (const auto &[f, o] : fields) {
        if (f.trimmed().isEmpty())
            continue;
        const QString t = orderTerm(f, o);
        if (!t.isEmpty())
            terms << t;
    }
    return terms.join(QStringLiteral(", "));
}

void FixSpecialCharOrder(TListSongs &songs)
{
    auto firstPlain = std::stable_partition(songs.begin(), songs.end(),
                                            [](const TVonliraSong &s) { return specialRank(s.Title) >= 0; });
    std::stable_sort(songs.begin(), firstPlain, [](const TVonliraSong &a, const TVonliraSong &b) {
        return specialRank(a.Title) < specialRank(b.Title);
    });
}

TVonliraSongs::TVonliraSongs() = default;

TVonliraSongs::~TVonliraSongs()
{
    if (importActive_)
        AbortImport();
}

const TListSongs &TVonliraSongs::songs(int slot) const
{
    static const TListSongs empty;
    if (slot < 0 || slot >= kSongListSlots)
        return empty;
    return FSongs[slot];
}

bool TVonliraSongs::InvalidateAll(bool AlwaysTotal)
{
    if (AlwaysTotal)
        FAfterImported = false;
    return LoadLists(0, kSongListSlots - 1);
}

bool TVonliraSongs::LoadLists(int LoIndex, int HiIndex)
{
    FInitializing = true;
    bool ok = true;
    for (int i = std::max(0, LoIndex); i <= std::min(HiIndex, kSongListSlots - 1) && ok; ++i)
        ok = loadSlot(i);
    FInitializing = false;
    return ok;
}

QString TVonliraSongs::defaultOrder()
{
    QSqlQuery q(SongDb());
    q.setForwardOnly(true);
    QString order;
    if (q.exec(QStringLiteral("SELECT SORT_FIELD_1, SORT_ORDER_1, SORT_FIELD_2, SORT_ORDER_2, SORT_FIELD_3, "
                              "SORT_ORDER_3 FROM SONGLISTS WHERE ID = 0"))
        && q.next())
        order = SortOrderText(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                              q.value(3).toString(), q.value(4).toString(), q.value(5).toString());
    return order.trimmed().isEmpty() ? QStringLiteral("ID ASC") : order;
}

bool TVonliraSongs::loadSlot(int slot)
{
    FSongs[slot].clear();
    QString order = defaultOrder();
    if (slot > 0) {
        QSqlQuery q(SongDb());
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT SORT_FIELD_1, SORT_ORDER_1, SORT_FIELD_2, SORT_ORDER_2, SORT_FIELD_3, "
                                 "SORT_ORDER_3 FROM SONGLISTS WHERE ID = ?"));
        q.addBindValue(slot);
        if (q.exec() && q.next()) {
            const QString own = SortOrderText(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                              q.value(3).toString(), q.value(4).toString(), q.value(5).toString());
            if (!own.trimmed().isEmpty())
                order = own;
        }
    }
    static const QString kColumns =
        QStringLiteral("SELECT ID, ID_SONGLIST, FILENAME, TITLE, SINGER, AUTHOR, KARAOKE, CHORDS, EDITED, MIME FROM songs");
    const QString sql = slot == 0 ? kColumns + QStringLiteral(" ORDER BY ") + order
                                  : kColumns + QStringLiteral(" WHERE id_songlist=%1 ORDER BY id_songlist, ").arg(slot)
                                        + order;
    QSqlQuery q(SongDb());
    q.setForwardOnly(true);
    if (!q.exec(sql)) {
        lastError_ = q.lastError().text();
        LogText(QStringLiteral("LoadLists"), lastError_);
        return false;
    }
    TListSongs &list = FSongs[slot];
    while (q.next()) {
        TVonliraSong s;
        s.ID = q.value(0).toInt();
        s.SonglistId = q.value(1).toInt();
        s.Filename = q.value(2).toString();
        s.Title = q.value(3).toString();
        s.Singer = q.value(4).toString();
        s.Author = q.value(5).toString();
        s.Karaoke = YNToBool(q.value(6).toString());
        s.Chords = YNToBool(q.value(7).toString());
        s.Edited = YNToBool(q.value(8).toString());
        s.Mime = MimeFromText(q.value(9).toString());
        list.append(std::move(s));
    }
    FixSpecialCharOrder(list);
    return true;
}

int TVonliraSongs::ReadSongs(int SonglistId, const QString &FilterBy, bool FilterExt, TListSongs &Songs)
{
    Songs.clear();
    const QString filter = FilterBy.trimmed().toUpper();
    int lo = 1, hi = kSongListSlots - 1;
    if (SonglistId >= 1 && SonglistId < kSongListSlots)
        lo = hi = SonglistId;
    else if (SonglistId >= kSongListSlots)
        return -1;
    for (int slot = lo; slot <= hi; ++slot) {
        for (TVonliraSong &s : FSongs[slot]) {
            bool match = filter.isEmpty();
            if (!match) {
                match = containsUpper(s.Title, filter)
                        || (FilterExt && (containsUpper(s.Filename, filter) || containsUpper(s.Singer, filter)));
            }
            s.Add = match;
            if (!match)
                continue;
            TVonliraSong c;
            c.ID = s.ID;
            c.SonglistId = s.SonglistId;
            c.Filename = s.Filename;
            c.Title = s.Title;
            c.Author = s.Author;
            c.Singer = s.Singer;
            c.Mime = s.Mime;
            c.Karaoke = s.Karaoke;
            c.Chords = s.Chords;
            c.Edited = s.Edited;
            c.Add = true;
            Songs.append(std::move(c));
        }
    }
    return static_cast<int>(Songs.size());
}

TVonliraSong TVonliraSongs::LoadSong(int Id)
{
    TVonliraSong s;
    s.ID = -1;
    QSqlQuery q(SongDb());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT * FROM SONGS WHERE ID = ?"));
    q.addBindValue(Id);
    if (!q.exec() || !q.next())
        return s;
    const QSqlRecord r = q.record();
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
    QSqlDatabase db = SongDb();
    if (!db.transaction()) {
        lastError_ = db.lastError().text();
        return false;
    }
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
        q.finish();
        db.rollback();
        return false;
    }
    q.finish();
    if (!db.commit()) {
        lastError_ = db.lastError().text();
        db.rollback();
        return false;
    }
    return true;
}

int TVonliraSongs::StartImport(bool SkipDuplicates)
{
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
    FCurrentID = highest;
    if (SkipDuplicates) {
        FExistingPaths = std::make_unique<QHash<QString, bool>>();
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (q.exec(QStringLiteral("SELECT FILENAME FROM SONGS")))
            while (q.next())
                FExistingPaths->insert(q.value(0).toString().toUpper(), true);
    }
    insert_ = std::make_unique<QSqlQuery>(db);
    if (!insert_->prepare(QStringLiteral(
            "INSERT INTO SONGS (ID, PROG, ID_SONGLIST, FILENAME, TITLE, AUTHOR, SINGER, MIME, KARAOKE, CHORDS, "
            "TEMPO_OLD, TEMPO_NEW, GENERAL_VOLUME, TRANSPOSE, MEDIA1, VOLUME, PATCH, BALANCE, REVERB, CHORUS, "
            "MSB, LSB, MASK_CHANNELS, START_POS, END_POS, IS_MIDI, IS_AUDIO, IS_VIDEO, IS_DOCUMENT, EDITED, MD5) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "'N', 'N', 'N', 'N', 'N', ?)"))) {
        lastError_ = insert_->lastError().text();
        insert_.reset();
        db.rollback();
        return -1;
    }
    importActive_ = true;
    return FCurrentID;
}

bool TVonliraSongs::CheckDuplicate(const QString &Filename) const
{
    return FSkipDuplicates && FExistingPaths && FExistingPaths->contains(Filename.toUpper());
}

bool TVonliraSongs::ImportSong(const TVonliraSong &Song)
{
    if (!importActive_ || !insert_)
        return false;
    if (CheckDuplicate(Song.Filename))
        return false;
    const qint32 id = FCurrentID + 1;
    const QVariantList values{
        id,           id * 10,           Song.SonglistId,   Song.Filename,      Song.Title,
        Song.Author,  Song.Singer,       MimeName(Song.Mime), BoolToYN(Song.Karaoke), BoolToYN(Song.Chords),
        Song.TempoOld, Song.TempoNew,    Song.GeneralVolume, Song.Transpose,    Song.Media1,
        Song.Volume,  Song.Patch,        Song.Balance,      Song.Reverb,        Song.Chorus,
        Song.MSB,     Song.LSB,          Song.MaskChannels, Song.StartPos,      Song.EndPos,
        Song.MD5,
    };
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
    insert_.reset();
    if (importActive_)
        SongDb().rollback();
    importActive_ = false;
    FExistingPaths.reset();
}

bool TVonliraSongs::EndImport(bool Refresh, bool SkipInvalidate)
{
    if (!importActive_)
        return false;
    insert_.reset();
    importActive_ = false;
    FExistingPaths.reset();
    QSqlDatabase db = SongDb();
    if (!db.commit()) {
        lastError_ = db.lastError().text();
        db.rollback();
        return false;
    }
    bool ok = true;
    if (!SkipInvalidate) {
        FAfterImported = true;
        ok = InvalidateAll(false);
        FAfterImported = false;
    }
    if (Refresh && databaseWindowRefresh())
        databaseWindowRefresh()();
    return ok;
}

bool TVonliraSongs::SaveOrder(int SonglistId, const QList<qint32> &RangeIds, const QList<qint32> &RangeProgs,
                              const QList<qint32> &FullIds)
{
    if (RangeIds.size() != RangeProgs.size())
        return false;
    QSqlDatabase db = SongDb();
    if (!db.transaction()) {
        lastError_ = db.lastError().text();
        return false;
    }
    {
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
    if (SonglistId >= 0 && SonglistId < kSongListSlots) {
        QHash<qint32, TVonliraSong> byId;
        for (const TVonliraSong &s : FSongs[SonglistId])
            byId.insert(s.ID, s);
        TListSongs ordered;
        for (qint32 id : FullIds) {
            auto it = byId.constFind(id);
            if (it != byId.constEnd())
                ordered.append(*it);
        }
        FSongs[SonglistId] = std::move(ordered);
    }
    return true;
}
