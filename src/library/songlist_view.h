#pragma once
// The player's view of the song lists: names and play flags by list index
// (-2 to 42), the songs of the shown list (SongListSongs) filled from the
// song cache, the quick list, the online-video catalogue or the demo folder,
// and the opening and closing of the song-list view. The main window shows
// the view through SongListHost and the plain model SongListViewModel().
// Thread: UI thread.

#include "library/song_cache.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

inline constexpr int kCatalogueList = -2; // online-video catalogue
inline constexpr int kDemoList = -1;      // the folder SONGS beside the program
inline constexpr int kQuickList = 9;      // F10
inline constexpr int kAllLists = 42;

// A text per list index -2 to 42; other indexes read "" and are not written.
class SongListStrings {
public:
    static constexpr int kFirst = -2;
    static constexpr int kLast = 42;
    QString get(int list) const;
    void set(int list, const QString &value);
    void clear();

private:
    std::array<QString, kLast - kFirst + 1> texts_;
};

extern SongListStrings ListNames;
extern SongListStrings ListFolders;

// The list shown (or about to be opened).
extern int CurrentSongList;
// The shown songs in display order, and the names read for a folder, quick
// or catalogue list.
extern TListSongs SongListSongs;
extern QStringList SongListFileNames;

// The last list opened and whether the view is shown.
extern int LastOpenedSongList;
extern bool SongListViewShown;

// The remembered grid selection (tile column and row, first visible column).
struct SongGridSelection {
    int column = 0;
    int row = 0;
    int firstColumn = 0;
};
extern SongGridSelection SongGridRemembered;

// One entry of the online-video catalogue.
struct CatalogueEntry {
    QString title;
    QString videoId;
};
// The online module installs the catalogue it downloaded; without one the
// catalogue list is empty.
void SetCatalogueSource(std::function<QList<CatalogueEntry>()> source);
bool CatalogueSourceInstalled();

// What the main window shows when a list opens.
struct SongListViewInfo {
    int list = 0;
    int count = 0;
    QString label;          // name - number (n songs)
    QString flagsText;      // the list-information button
    bool quickList = false; // quick-list status bar and buttons, F10 name box
    bool catalogue = false;
    bool showAddF10 = true;
    bool showSearchOptions = true;
    bool checkAllSonglist = false; // tick "all lists" (else leave it as it is)
    bool checkSearchEx = false;
    bool showDeleteSong = false; // demo folder only
    bool listChanged = false;    // another list than before: selection reset
    QString f10Name;
};

// The main window's side of the song-list view.
class SongListHost {
public:
    virtual ~SongListHost() = default;
    virtual void showSongList(const SongListViewInfo &info) = 0;
    virtual void closeSongList() = 0;
    virtual void clearSearchBox() = 0;
    // Shows the file browser modally for an import (its purpose 0).
    virtual void showImportBrowser() = 0;
};
void SetSongListHost(SongListHost *host);
SongListHost *CurrentSongListHost();

// The shown songs as a table (title, singer, author, kind).
class SongListModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Takes SongListSongs afresh.
    void reload();
};
SongListModel *SongListViewModel();

void LOAD_SONGLISTS(int Index);
void SAVE_SONGLISTS();

// Fills SongListSongs for CurrentSongList; the number of songs, or -1 when
// the quick list is empty (SongListSongs then stays as it was).
int Read_SongListItems(const QString &Folder, const QString &FilterBy, bool KeepFiles);

void OPEN_SONGLIST(const QString &FilterBy, bool NoReopen);
void CLOSE_SONGLIST();

// " S ", " M ", " R ", " L " for the set flags of `list`, or "(!)".
QString UpdateListFlagsButton(int list);
QString SongListLabelText(int list, int count);

// The index into SongListSongs of a grid cell (row -1: none selected). In
// the tile layout (option SONGLIST_BOTTOM) row + (column + firstColumn) x
// SONGLIST_ROWS; without a selection the remembered cell.
int GetSelectedSongIndex(int row, int column, int firstColumn);

// After a drag in database list ListIndex (0..39) reordered SongListSongs:
// renumbers PROG of the whole list, (position + 1) x 10, and orders the
// cache slot the same way.
bool SaveSonglistMoveOrder(int ListIndex, int FromPos, int ToPos);

// Clears every table and the view state (tests).
void ResetSongListView();
