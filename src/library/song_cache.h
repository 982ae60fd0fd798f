#pragma once
// The song cache: the songs of every song list held in memory in each list's
// own order, so that showing and filtering a list never touches the
// database; plus the few single-row operations on SONGS (read a whole row,
// save a song's settings, bulk import, custom order).
//
// Thread: UI thread only. An import holds one transaction open on the main
// connection from StartImport to EndImport or AbortImport. A load started by
// InvalidateAllInBackground reads on a worker thread of its own; every member
// waits for it to end before it reads or changes anything.

#include "library/db_window_hooks.h"
#include "library/song_format.h"

#include <QHash>
#include <QList>
#include <QSqlQuery>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

struct sqlite3;

// One whole song row, as LoadSong reads it and SaveSong and ImportSong
// write it.
struct TVonliraSong {
    qint32 ID = 0; // -1 = not found
    qint32 SonglistId = 0;
    QString Filename;
    QString Title;
    QString Author;
    QString Singer;
    TVonliraSongFormatMime Mime = TVonliraSongFormatMime::NONE;
    bool Karaoke = false;
    bool Chords = false;
    qint32 GeneralVolume = 0;
    qint32 Transpose = 0;
    qint32 TempoOld = 0;
    qint32 TempoNew = 0;
    qint32 StartPos = 0;
    qint32 EndPos = 0;
    QString MaskChannels;
    QString Patch;
    QString Volume;
    QString Balance;
    QString Reverb;
    QString Chorus;
    QString KeyShift;
    QString Velocity;
    QString LSB;
    QString MSB;
    QString Media1;
    QString Media2;
    QString MD5;
    bool Edited = false;
};

// A song as the song lists hold it: the fields a list shows, searches and
// plays from. A library of 300,000 songs holds each row twice (the list of
// every song and its own list), so the row stays small.
struct TVonliraListSong {
    qint32 ID = 0;
    qint32 SonglistId = 0;
    QString Filename;
    QString Title;
    QString Author;
    QString Singer;
    TVonliraSongFormatMime Mime = TVonliraSongFormatMime::NONE;
    bool Karaoke = false;
    bool Chords = false;
    bool Edited = false;
    bool Add = false; // matched the last filter of ReadSongs
};

// Only strings and plain values: a list that grows moves its rows as bytes.
Q_DECLARE_TYPEINFO(TVonliraSong, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(TVonliraListSong, Q_RELOCATABLE_TYPE);

using TListSongs = QList<TVonliraListSong>;

inline constexpr int kSongListSlots = 41;

// The ORDER BY text of a list from its three sort fields and orders. Only
// SONGS column names are taken (others are dropped) and only ASC/DESC (any
// other order reads ASC); text columns sort through UPPER(). An empty first
// field gives an empty text.
QString SortOrderText(const QString &field1, const QString &order1, const QString &field2,
                      const QString &order2, const QString &field3, const QString &order3);

// Moves the songs whose title begins with ' - space # & ( . [ ^ _ + or <
// to the head, in that order of their first character (stable).
void FixSpecialCharOrder(TListSongs &songs);

class TVonliraSongs {
public:
    TVonliraSongs();
    ~TVonliraSongs();
    TVonliraSongs(const TVonliraSongs &) = delete;
    TVonliraSongs &operator=(const TVonliraSongs &) = delete;

    // Reloads every slot. False (lastError) when a slot could not be loaded.
    bool InvalidateAll(bool AlwaysTotal);
    // InvalidateAll(true) on a worker thread through a read-only SQLite handle
    // of its own, so the caller goes on while a large library loads; the
    // first call of any other member waits for the load. When the worker
    // cannot open the database file, that first call loads the lists itself.
    void InvalidateAllInBackground();
    bool LoadLists(int LoIndex, int HiIndex);

    // Copies the songs of list `SonglistId` (1..40; 0 or less: lists 1 to 40
    // in order) whose title (with FilterExt also file name or singer)
    // contains the trimmed filter in any case. Returns their number, -1 on an
    // error. Stores each song's match in its Add field.
    int ReadSongs(int SonglistId, const QString &FilterBy, bool FilterExt, TListSongs &Songs);

    // The whole row; ID -1 when there is none or reading fails.
    TVonliraSong LoadSong(int Id);
    // Writes the song's settings and EDITED = "Y". True also when the row does
    // not exist; false after a rollback on an error.
    bool SaveSong(const TVonliraSong &Song);

    // Bulk import: StartImport, ImportSong..., then EndImport or AbortImport.
    int StartImport(bool SkipDuplicates);
    bool ImportSong(const TVonliraSong &Song);
    bool CheckDuplicate(const QString &Filename) const;
    void AbortImport();
    bool EndImport(bool Refresh, bool SkipInvalidate);

    // Writes PROG for each of RangeIds in one transaction, then orders slot
    // SonglistId as FullIds. False (nothing changed) on an error.
    bool SaveOrder(int SonglistId, const QList<qint32> &RangeIds, const QList<qint32> &RangeProgs,
                   const QList<qint32> &FullIds);

    // Slot 0 holds every song in the default order; slot n the songs of list n.
    const TListSongs &songs(int slot) const;
    bool initializing() const
    {
        settleLoad();
        return FInitializing;
    }
    bool afterImported() const
    {
        settleLoad();
        return FAfterImported;
    }
    qint32 currentId() const
    {
        settleLoad();
        return FCurrentID;
    }
    bool importActive() const
    {
        settleLoad();
        return importActive_;
    }
    QString lastError() const
    {
        settleLoad();
        return lastError_;
    }

private:
    // Every slot through `db`, without logging; false (lastError_) on the
    // first slot that fails.
    bool loadAll(sqlite3 *db, int LoIndex, int HiIndex);
    // `orders`: each list's stored ORDER BY text ("" for none).
    bool loadSlot(sqlite3 *db, int slot, const std::array<QString, kSongListSlots> &orders);
    bool readSlotZero(sqlite3 *db, const QString &order);
    bool readListOrder(sqlite3 *db, int slot, const QString &order);
    // Indexes slot 0, just loaded and ordered, for the other lists.
    void indexSlotZero();
    // Empties the slot and keeps the error; always false.
    bool failLoad(int slot, const QString &error);

    std::array<TListSongs, kSongListSlots> FSongs;
    bool FInitializing = false;
    qint32 FCurrentID = 0;
    bool FAfterImported = false;
    std::unique_ptr<QHash<QString, bool>> FExistingPaths;
    bool FSkipDuplicates = false;
    bool importActive_ = false;
    std::unique_ptr<QSqlQuery> insert_;
    // Slot 0's order text; the other slots are built from slot 0's rows.
    QString slotZeroOrder_;
    // Each list's searched texts, case-folded, in one buffer per list so a
    // search reads memory in order: per song its title, file name and
    // singer, each followed by U+0001. starts[k] is song k's first
    // character, titleEnds[k] the end of its title. Built on a list's first
    // search after it changed; marked[] the songs whose Add the last search set.
    struct SlotSearch {
        QString text;
        std::vector<qsizetype> starts;
        std::vector<qsizetype> titleEnds;
        std::vector<qsizetype> marked;
        bool built = false;
    };
    const SlotSearch &slotSearch(int slot);
    std::array<SlotSearch, kSongListSlots> search_;
    // Song id -> its place in slot 0: a table indexed by id when the ids are
    // dense, as the database hands them out, else a hash.
    struct PlaceIndex {
        qint32 base = 0;
        std::vector<qsizetype> table; // -1: no such song
        QHash<qint32, qsizetype> sparse;
        void build(const TListSongs &songs);
        qsizetype find(qint32 id) const; // -1 when absent
    };
    PlaceIndex slotZeroPlaces_;
    // Each list's songs as their places in slot 0, in slot 0's order, so a
    // list is sized once and filled without reading the other songs.
    std::array<std::vector<qsizetype>, kSongListSlots> slotZeroByList_;
    QString lastError_;

    // Waits for a background load to end and logs how it went; when its
    // worker could not open a connection, loads the lists here. Const: the
    // getters call it; what it changes is what the load would have set.
    void settleLoad() const;
    enum class BackgroundLoad { None, Running, Failed, NotOpened };
    mutable std::thread loader_;
    // Written by the worker (with lastError_ and the lists), read once it has
    // been joined.
    mutable BackgroundLoad background_ = BackgroundLoad::None;
};

// The one cache, created by init_database and re-created by Refresh_DB_SONGS.
extern TVonliraSongs *SongCache;

// Called by EndImport with Refresh set, so that the database window redraws
// its grid. The database window installs it.
void SetDatabaseWindowRefresh(std::function<void()> refresh);
// One song's row after its settings were saved: DatabaseWindowRefreshRow
// (library/db_window_hooks.h), also installed by the database window.
