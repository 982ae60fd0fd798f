#pragma once
// The database window's model: every SONGS row joined with its SONGLISTS
// name, filtered and sorted in SQL. Only the identifiers of the view are
// held (one integer per row); the cells are read a page at a time when
// they are first shown, so a library of several hundred thousand songs
// opens and filters at once. Indexes on the sorted columns
// (EnsureSongIndexes) let SQLite deliver the order without sorting.
//
// Edits of one row are kept aside until they are posted: leaving the row,
// closing the window or a bulk run posts them, after CheckSongRowRange, in
// one transaction. Marks (the window's selection mode) are kept by song
// identifier, so they stay on their songs when rows are re-read.
//
// Thread: UI thread, on the main connection (SongDb()).

#include "library/db_filter.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSet>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <array>
#include <vector>

class DbSongsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        ColId,
        ColSonglist,
        ColTitle,
        ColSinger,
        ColAuthor,
        ColFilename,
        ColMime,
        ColKaraoke,
        ColTranspose,
        ColTempoOld,
        ColTempoNew,
        ColVolume,
        ColMedia1,
        ColProg,
        ColumnCount
    };
    struct ColumnInfo {
        const char *member;
        const char *header;
        int width;
        bool visible;  // shown by default
        bool editable; // edited in the grid's own cell editor
    };
    static const ColumnInfo &columnInfo(int column);
    // -1 when no column shows that SONGS member.
    static int columnOfMember(const QString &member);

    explicit DbSongsModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Re-reads the identifiers of the view (filter and sort kept). Pending
    // edits are posted first; when that fails they are dropped. False with
    // lastError() on a database error (the view is then empty).
    bool reload();
    void setFilter(const DbFilter &filter);
    const DbFilter &filter() const { return filter_; }
    bool isFiltered() const { return !filterSql_.where.isEmpty(); }
    int sortColumn() const { return sortColumn_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }
    // The songs of the whole table (CountSongs) when filtered, else the rows.
    int totalSongs() const;

    qint32 songIdAt(int row) const;
    int rowOfSongId(qint32 id) const;
    const std::vector<qint32> &songIds() const { return ids_; }
    // A cell of the row by SONGS member name (also ID_SONGLIST and
    // IS_ORPHAN), with a pending edit applied.
    QVariant value(int row, const QString &member) const;

    // Changes a member of the row as an edit of the row (posting another
    // row's edit first). False when the member is not editable here or the
    // other row could not be posted.
    bool setValue(int row, const QString &member, const QVariant &value);
    bool hasPendingEdit() const { return pendingId_ != 0; }
    qint32 pendingSongId() const { return pendingId_; }
    // Writes the pending edit in one transaction. A value out of range is set
    // back, the edit stays pending and the check's message is returned in
    // `message`; a database error keeps the edit too. While a file-browser
    // import runs, the row keeps showing the edit and the write waits for
    // the import's next commit (RunSongDbWrite). True when nothing is
    // pending any more.
    bool post(QString *message = nullptr);
    void cancelEdit();

    // Re-reads one song's row (after its settings were saved elsewhere).
    void refreshRow(qint32 songId);
    // Forgets every cached cell (after a bulk change).
    void dropCachedRows();

    // Marks of the selection mode.
    bool isMarked(int row) const;
    void toggleMark(int row);
    // Marks every row from `from` to `to`, both ends, in either direction.
    void markRange(int from, int to);
    void clearMarks();
    int markedCount() const { return static_cast<int>(marks_.size()); }
    // The marked songs in the view's order.
    std::vector<qint32> markedSongIds() const;

    QString lastError() const { return lastError_; }

signals:
    // A row went into, or out of, its edit state.
    void editStateChanged(bool editing);
    void marksChanged();

private:
    struct Row {
        std::array<QVariant, ColumnCount> cells;
        qint32 idSonglist = 0;
        QString isOrphan;
        bool loaded = false;
    };
    const Row &rowData(int row) const;
    // The pending edit written into the cached cells of its row (the edit
    // then waits for a running import to commit).
    void keepPendingInCachedRow();
    void loadPage(int page) const;
    QString orderBy() const;

    DbFilter filter_;
    DbFilterSql filterSql_;
    int sortColumn_ = ColId;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    std::vector<qint32> ids_;
    mutable QHash<int, std::vector<Row>> pages_;
    mutable std::vector<int> pageAge_;
    QSet<qint32> marks_;
    qint32 pendingId_ = 0;
    QHash<QString, QVariant> pendingValues_; // member -> new value
    QString lastError_;
};

// The members a SONGS row may change in the database window.
bool IsDbEditableMember(const QString &member);

// The grid sort kept in settings.config (section "grid", keys "sort_field"
// and "sort_order"). A missing or unknown field gives ID ascending.
void LoadDbSortOrder(int *column, Qt::SortOrder *order);
void SaveDbSortOrder(int column, Qt::SortOrder order);
