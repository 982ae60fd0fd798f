#pragma once
// The song-list editor's model: the rows of SONGLISTS as the editor shows
// them (a list box with the default order first, then a separator, then
// the 40 lists), each row's name, four play flags and sort order of up to
// three (field, order) pairs. Edits stay in memory; save() writes only the
// rows the user changed, each normalised, in one transaction, so merely
// viewing a row never rewrites it (a stored sort field this editor does
// not offer shows as empty but stays stored).
//
// Also the two routines that switch a list to the custom (drag-and-drop)
// order, which the main window asks before its first drag reorder.
//
// Thread: UI thread (main database connection).

#include <QList>
#include <QString>

#include <array>
#include <functional>

// The sort choices, by combo item: 0 none, 1 ID, 2 Title, 3 Singer,
// 4 Author, 5 Tempo, 6 Order (custom).
inline constexpr int kSortFieldItems = 7;
// 0 none, 1 Asc, 2 Desc.
inline constexpr int kSortOrderItems = 3;

// The stored text of a choice ("" for item 0 or an item out of range).
QString SortFieldOfItem(int item);
QString SortOrderOfItem(int item);
// The item of a stored text; a text the table does not hold reads as 0.
int SortFieldItem(const QString &stored);
int SortOrderItem(const QString &stored);
// The English caption of a choice ("" for item 0).
QString SortFieldCaption(int item);
QString SortOrderCaption(int item);

// Three (field, order) pairs as combo items.
struct SonglistSortChoice {
    std::array<int, 3> field{};
    std::array<int, 3> order{};
    bool operator==(const SonglistSortChoice &o) const { return field == o.field && order == o.order; }
};

// The choice as it is stored: a pair without field loses its order, a
// field without order gets Asc, empty fields are closed up from below, and
// the default order (`defaultRow`) always has a first field (ID when none).
SonglistSortChoice NormaliseSortChoice(SonglistSortChoice choice, bool defaultRow);

// The combo rule while editing: each order whose field is empty is empty.
void ClearOrdersWithoutField(SonglistSortChoice &choice);

// One SONGLISTS row in the editor.
struct SonglistEditorRow {
    qint32 id = 0;
    QString name;
    int count = 0;
    bool melody = false;
    bool stopAfter = false;
    bool random = false;
    bool loop = false;
    SonglistSortChoice sort;
    bool changed = false;
};

class SonglistEditorModel {
public:
    static constexpr int kSeparatorItem = 1;

    // Reads every SONGLISTS row in table order. False (and no row) when the
    // table cannot be read.
    bool load();

    // The list box: row 0, the separator, then rows 1 and up.
    int itemCount() const;
    QString itemCaption(int item) const;
    static QString separatorCaption();
    bool itemSelectable(int item) const;
    // The row index (into rows()) of a list-box item; -1 for the separator
    // or an item out of range.
    int rowOfItem(int item) const;
    // The item of list index L (0 to 39): L + 2; -2 and other values
    // outside give the default order's item 0.
    static int itemOfList(int listIndex);

    const QList<SonglistEditorRow> &rows() const { return rows_; }
    // The row shown for an item, as the editor shows it: the default
    // order's name reads "Default Order" and its flags are clear.
    SonglistEditorRow shownRow(int item) const;

    // The user's edits of the row of `item`; each marks the row changed.
    void setName(int item, const QString &name);
    void setFlags(int item, bool stopAfter, bool random, bool melody, bool loop);
    void setSort(int item, const SonglistSortChoice &sort);

    bool anyChanged() const;
    bool nameChanged() const { return nameChanged_; }

    // Writes every changed row (name, flags as Y/N, USE_DEFAULT "N" and the
    // normalised sort) in one transaction. Unchanged rows are not written.
    // False, writing nothing, on an error (lastError()).
    bool save();
    QString lastError() const { return lastError_; }

private:
    SonglistEditorRow *rowFor(int item);

    QList<SonglistEditorRow> rows_;
    bool nameChanged_ = false;
    QString lastError_;
};

// For list indexes 0 to 39 other than 9 (the quick list): true when row
// ListIndex + 1 is sorted by anything else than PROG ascending first.
// False for other indexes or a missing row.
bool SonglistNeedsCustomOrder(int ListIndex);
// For the same indexes: row ListIndex + 1 sorted by PROG ascending only.
// False when nothing was written.
bool SetSonglistCustomOrder(int ListIndex);

// What the editor's OK refreshes after saving.
struct SonglistEditorRefresh {
    bool refreshSonglist = false; // the player's cache and lists, the open list
    bool refreshDbGrid = false;   // the database window, when a name was typed
    std::function<void()> reloadDatabaseWindow;
};

// The editor's OK: saves the changed rows, then, when a name was typed and
// refreshDbGrid, reloads the database window; when refreshSonglist,
// rebuilds the song cache, reloads every list record, closes the list view
// and reopens the current list (when one is current). False, refreshing
// nothing, while a file-browser import runs or when saving failed; `error`
// then says why.
bool SonglistEditorOk(SonglistEditorModel &model, const SonglistEditorRefresh &refresh, QString *error);
