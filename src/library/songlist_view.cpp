/*
 * Keeps the state of the song-list view and carries it from storage to the main window.
 * LOAD_SONGLISTS spreads the database records over tables kept by list index, and SAVE_SONGLISTS
 * gathers them again; list i belongs to record and cache slot i + 1. To open a list, a caller sets
 * CurrentSongList and calls OPEN_SONGLIST, which has Read_SongListItems fill SongListSongs, resets
 * the model that reads it, and hands a description to the host. Database writes made while a
 * browser import is active are queued with copies of their data.
 */
#include "library/songlist_view.h"

#include "common/log.h"
#include "common/notifier.h"
#include "common/options.h"
#include "common/paths.h"
#include "common/player_state.h"
#include "common/texts.h"
#include "library/browser_import_run.h"
#include "library/quick_lists.h"
#include "library/song_db_writes.h"
#include "library/song_format.h"
#include "library/songlist_records.h"

#include <QDir>
#include <QSet>

#include <algorithm>
#include <exception>

SongListStrings ListNames;
SongListStrings ListFolders;
int CurrentSongList = 0;
TListSongs SongListSongs;
QStringList SongListFileNames;
int LastOpenedSongList = 0;
bool SongListViewShown = false;
SongGridSelection SongGridRemembered;

namespace {

// Borrowed, not owned: whoever installs the host must clear it before destroying it. Null means no
// window, and each use here tests for that.
SongListHost *g_host = nullptr;

std::function<QList<CatalogueEntry>()> &catalogueSource()
{
    // A local static is built on first use, so a source can be installed before this unit's
    // globals are initialised.
    static std::function<QList<CatalogueEntry>()> f;
    return f;
}

QList<CatalogueEntry> catalogue()
{
    // Calling an empty std::function throws, hence the test first.
    return catalogueSource() ? catalogueSource()() : QList<CatalogueEntry>();
}

bool isDatabaseList(int list)
{
    return (list >= 0 && list <= 39 && list != kQuickList) || list == kAllLists;
}

int readFromCache(int list, const QString &filter)
{
    SongListSongs.clear();
    if (!SongCache)
        return 0;
    // The all-lists view reads cache slot 0 and list 4 reads slot 5.
    const int n = SongCache->ReadSongs(list == kAllLists ? 0 : list + 1, filter, CHECK_EXTDB, SongListSongs);
    // A negative result becomes 0 because OPEN_SONGLIST takes a negative count for an empty quick
    // list.
    return std::max(n, 0);
}

QString baseName(const QString &path)
{
    // Both separators count, whichever comes last. With neither, cut is -1 and the whole text is
    // returned.
    const qsizetype cut = std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    return path.mid(cut + 1);
}

QStringList folderFiles(const QString &folder)
{
    const QDir dir(folder);
    QStringList names = dir.entryList(QDir::Files);
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const QString ua = a.toUpper(), ub = b.toUpper();
        // Names that differ only in case fall back to an exact comparison, so their order is the
        // same at each read.
        return ua == ub ? a < b : ua < ub;
    });
    QStringList paths;
    for (const QString &n : names)
        paths << dir.filePath(n);
    return paths;
}

} // namespace

QString SongListStrings::get(int list) const
{
    // The shift by kFirst puts list -2 at index 0 and list 42 at index 44.
    return list < kFirst || list > kLast ? QString() : texts_[list - kFirst];
}

void SongListStrings::set(int list, const QString &value)
{
    if (list >= kFirst && list <= kLast)
        texts_[list - kFirst] = value;
}

void SongListStrings::clear()
{
    texts_.fill(QString());
}

void SetCatalogueSource(std::function<QList<CatalogueEntry>()> source)
{
    catalogueSource() = std::move(source);
}

bool CatalogueSourceInstalled()
{
    return static_cast<bool>(catalogueSource());
}

void SetSongListHost(SongListHost *host)
{
    g_host = host;
}
SongListHost *CurrentSongListHost()
{
    return g_host;
}

// ---- model

int SongListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(SongListSongs.size());
}

int SongListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant SongListModel::data(const QModelIndex &index, int role) const
{
    // The row is checked against the live SongListSongs, since a view may still ask for a row of a
    // longer list between a refill and reload().
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= SongListSongs.size())
        return QVariant();
    const TVonliraListSong &s = SongListSongs[index.row()];
    switch (index.column()) {
    case 0:
        return s.Title;
    case 1:
        return s.Singer;
    case 2:
        return s.Author;
    case 3:
        return MimeName(s.Mime);
    }
    return QVariant();
}

QVariant SongListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QVariant();
    switch (section) {
    case 0:
        return LngText("LngTitle", "Title");
    case 1:
        return LngText("LngSinger", "Singer");
    case 2:
        return LngText("LngAuthor", "Author");
    case 3:
        return LngText("LngKind", "Kind");
    }
    return QVariant();
}

void SongListModel::reload()
{
    // Nothing happens between the two calls because the new songs are already in SongListSongs;
    // the pair only makes attached views drop their old rows and read again.
    beginResetModel();
    endResetModel();
}

SongListModel *SongListViewModel()
{
    static SongListModel *model = new SongListModel();
    return model;
}

// ---- lists

void LOAD_SONGLISTS(int Index)
{
    // Index -1 reloads all 41 records, the default row 0 included; 0 to 39 reload one record. A
    // single row that cannot be read becomes an empty record with ID -1, which SaveAll later
    // skips.
    if (Index == -1)
        TVonliraSonglists::LoadAll(SongLists);
    else if (Index + 1 >= 0 && Index + 1 < static_cast<int>(SongLists.size()))
        SongLists[Index + 1] = TVonliraSonglists::Load(Index + 1);
    // All 40 lists are copied even after a single-row load, so flags changed in these tables must
    // have gone through SAVE_SONGLISTS first to survive.
    for (int i = 0; i < 40; ++i) {
        const TVonliraSonglist &r = SongLists[i + 1];
        ListNames.set(i, r.Name);
        ListStopSong.set(i, r.StopAfter);
        ListRandomNext.set(i, r.Random);
        ListMelodyOff.set(i, r.Melody);
        ListLoop.set(i, r.Loop);
        LogText(QStringLiteral("Load Dbsonglist settings"), r.Name);
    }
    ListNames.set(kDemoList, QStringLiteral("Demo Songs"));
    ListFolders.set(kDemoList, PathBesideExe(QStringLiteral("SONGS")) + '/');
    ListNames.set(kCatalogueList, QStringLiteral("YouTube Catalogue"));
    ListNames.set(kAllLists, LngText("LngAllSonglists", "All Songlists"));
}

void SAVE_SONGLISTS()
{
    for (int i = 0; i < 40; ++i) {
        // Record 0, the default order, has no list index and keeps what was loaded.
        TVonliraSonglist &r = SongLists[i + 1];
        r.Name = ListNames.get(i);
        r.StopAfter = ListStopSong.get(i);
        r.Random = ListRandomNext.get(i);
        r.Melody = ListMelodyOff.get(i);
        r.Loop = ListLoop.get(i);
    }
    if (!BrowserImportActive()) {
        TVonliraSonglists::SaveAll(SongLists);
        return;
    }
    // The records as they are now are stored after the import's next commit.
    RunSongDbWrite([records = SongLists] {
        // This may run long after SAVE_SONGLISTS has returned, so a failure can only be told to
        // the user by a message.
        if (!TVonliraSonglists::SaveAll(records))
            ShowInfoMessageNoWait(
                LngText("LngSonglistsNotSaved", "The settings of the song lists could not be saved."));
    });
}

int Read_SongListItems(const QString &Folder, const QString &FilterBy, bool KeepFiles)
{
    const int list = CurrentSongList;
    const QString filter = FilterBy;
    QList<CatalogueEntry> entries;
    // A filtered read of a database list asks the cache again. For the other lists it narrows the
    // names already in SongListFileNames, so an unfiltered read of the same list has to come
    // first.
    if (!filter.isEmpty()) {
        if (isDatabaseList(list))
            return readFromCache(list, filter);
        if (list == kCatalogueList)
            entries = catalogue();
    } else if (list == kQuickList) {
        // Tested before anything is cleared, so the songs and names of the previous list stay
        // intact on -1.
        if (F10List.isEmpty()) {
            ShowWarning(LngText("LngF10CustomEmpty", "Song list F10 (custom) is empty!"));
            return -1;
        }
        SongListFileNames.clear();
        for (const Tf10list &e : F10List)
            SongListFileNames << e.filename;
    } else if (list == kCatalogueList) {
        entries = catalogue();
        SongListFileNames.clear();
        for (const CatalogueEntry &e : entries)
            SongListFileNames << e.title;
    } else if (isDatabaseList(list)) {
        return readFromCache(list, QString());
    } else if (list == kDemoList) {
        LogText(QStringLiteral("init getfiles"), Folder);
        if (!KeepFiles)
            SongListFileNames = folderFiles(Folder);
        LogInt(QStringLiteral("end getfiles :"), static_cast<qint32>(SongListFileNames.size()));
    } else {
        // Reached without a filter by indexes that have no source, such as 40 and 41.
        SongListSongs.clear();
        return 0;
    }

    const QString upFilter = filter.toUpper();
    // Built aside and moved in at the end, so an exception on the way leaves SongListSongs
    // unchanged.
    TListSongs out;
    for (int i = 0; i < SongListFileNames.size(); ++i) {
        const QString &name = SongListFileNames[i];
        TVonliraListSong s;
        s.SonglistId = list;
        s.Karaoke = false;
        if (list == kCatalogueList) {
            if (!upFilter.isEmpty() && !name.toUpper().contains(upFilter))
                continue;
            s.Title = name;
            // The index i counts names, not accepted songs, so the video still matches its title
            // when the filter skipped earlier ones. The size test covers a catalogue that is now
            // shorter than the stored names.
            s.Filename = i < entries.size() ? entries[i].videoId : QString();
            s.Mime = TVonliraSongFormatMime::YTC;
        } else {
            s.Mime = GetSongFormatMime(NativePath(name));
            // Files without a known song format are left out, so the returned count can be below
            // the number of names.
            if (s.Mime == TVonliraSongFormatMime::NONE)
                continue;
            s.Title = baseName(name);
            // Only the file name is searched, not its folder, and case is ignored.
            if (!upFilter.isEmpty() && !s.Title.toUpper().contains(upFilter))
                continue;
            s.Filename = name;
            if (list == kQuickList)
                s.ID = i < F10List.size() ? F10List[i].IdOrList : 0;
        }
        out.append(std::move(s));
    }
    SongListSongs = std::move(out);
    return static_cast<int>(SongListSongs.size());
}

QString UpdateListFlagsButton(int list)
{
    QString text;
    if (ListStopSong.get(list))
        text += QStringLiteral(" S ");
    if (ListMelodyOff.get(list))
        text += QStringLiteral(" M ");
    if (ListRandomNext.get(list))
        text += QStringLiteral(" R ");
    if (ListLoop.get(list))
        text += QStringLiteral(" L ");
    // Each flag brings its own spaces, so stop and loop together give " S  L ".
    return text.isEmpty() ? QStringLiteral("(!)") : text;
}

QString SongListLabelText(int list, int count)
{
    // The number shown is one-based: list 4 named "Rock" with 12 songs reads "Rock - 5 (12
    // songs)".
    return ListNames.get(list) + QStringLiteral(" - ") + QString::number(list + 1) + QStringLiteral(" (") +
           QString::number(count) + QStringLiteral(" songs)");
}

void CLOSE_SONGLIST()
{
    // In embedded mode the view stays open, and SongListViewShown keeps its value too.
    if (EmbeddedMode)
        return;
    SongListViewShown = false;
    if (g_host)
        g_host->closeSongList();
}

void OPEN_SONGLIST(const QString &FilterBy, bool NoReopen)
{
    const int list = CurrentSongList;
    // Lists below 0 always count as changed, so reopening the demo folder without a filter scans
    // it again. Reopening list 3 is no change and keeps the remembered selection.
    const bool changed = list != LastOpenedSongList || list < 0;
    int count = 0;
    try {
        count = Read_SongListItems(ListFolders.get(list), FilterBy, !changed);
        // CurrentSongList is set back so that it names the list whose songs are still held.
        if (count < 0) {
            // Empty quick list: the previous view stays as it was.
            CurrentSongList = LastOpenedSongList;
            return;
        }
        if (changed)
            SongGridRemembered = SongGridSelection();
        LastOpenedSongList = list;
        LogText(QStringLiteral("OPEN_SONGLIST"), ListFolders.get(list));
        SongListViewShown = true;

        if (count > 0) {
            LogLine(QStringLiteral("1 fill_filelist"));
            SongListViewModel()->reload();
            LogLine(QStringLiteral("2 fill_filelist"));
            SongListViewInfo info;
            info.list = list;
            info.count = count;
            info.label = SongListLabelText(list, count);
            info.flagsText = UpdateListFlagsButton(list);
            info.quickList = list == kQuickList;
            info.catalogue = list == kCatalogueList;
            info.showAddF10 = !info.quickList && !info.catalogue;
            info.showSearchOptions = !info.quickList && !info.catalogue;
            info.checkAllSonglist = info.showSearchOptions && (list == kAllLists || CHECK_ALLDB);
            info.checkSearchEx = CHECK_EXTDB;
            info.showDeleteSong = list == kDemoList;
            info.listChanged = changed;
            info.f10Name = F10_CURRENTNAME;
            if (g_host)
                g_host->showSongList(info);
            return;
        }
        // The model is reset for an empty list too, or the view would keep rows that no longer
        // exist.
        SongListViewModel()->reload();
        // A search without hits clears the search box and opens the whole list instead. That
        // second call has no filter and so cannot recurse again; if it is empty as well, it goes
        // on to the import question. With NoReopen the empty result stays.
        if (!FilterBy.isEmpty() || NoReopen) {
            if (g_host)
                g_host->clearSearchBox();
            if (!NoReopen)
                OPEN_SONGLIST(QString(), false);
            return;
        }
        // The list by its folder, or by its name when it has no folder of its
        // own, between quotes (the closing one alone read as a stray mark).
        const QString folder = ListFolders.get(list);
        const QString question = LngText("LngNoFilesAvailableSonglist", "No files available in songlist: ") +
                                 '"' + (folder.isEmpty() ? ListNames.get(list) : folder) + '"' +
                                 QStringLiteral("\r\n") +
                                 LngText("LngWantImportFiles", "Do you want import files?");
        Prompter *prompter = CurrentPrompter();
        // Without anyone to ask, the answer counts as no.
        if (!prompter) {
            CLOSE_SONGLIST();
            return;
        }
        // The callback captures nothing and works on globals only, so it stays valid if the answer
        // comes after this function has returned.
        prompter->askYesNo(question, [](bool yes) {
            CLOSE_SONGLIST();
            if (yes && g_host)
                g_host->showImportBrowser();
        });
    } catch (const std::exception &e) {
        // A failure while reading or showing ends with the import browser and a closed view;
        // nothing derived from std::exception reaches the caller.
        LogText(QStringLiteral("OPEN_SONGLIST"), QString::fromLocal8Bit(e.what()));
        if (g_host)
            g_host->showImportBrowser();
        CLOSE_SONGLIST();
    }
}

int GetSelectedSongIndex(int row, int column, int firstColumn)
{
    // Outside the tile layout the row is the index itself, -1 included. The result is not checked
    // against SongListSongs, so callers must test the range.
    if (!SONGLIST_BOTTOM)
        return row;
    if (row < 0)
        return SONGLIST_ROWS * SongGridRemembered.column + SongGridRemembered.row;
    // Tiles fill column by column: with 10 rows, row 3 of visible column 2 and first column 1 give
    // 3 + (2 + 1) x 10 = 33.
    return row + (column + firstColumn) * SONGLIST_ROWS;
}

bool SaveSonglistMoveOrder(int ListIndex, int FromPos, int ToPos)
{
    if (!SongCache || ListIndex < 0 || ListIndex > 39 || ListIndex == kQuickList)
        return false;
    // The positions only serve as a check; the new order is taken from SongListSongs, which the
    // caller must have rearranged already.
    const int n = static_cast<int>(SongListSongs.size());
    if (FromPos < 0 || ToPos < 0 || FromPos >= n || ToPos >= n)
        return false;
    const int slot = ListIndex + 1;
    // The whole list in its new order: the shown songs take, in their shown
    // order, the places they held in the list (all places unless filtered).
    QList<qint32> full;
    for (const TVonliraListSong &s : SongCache->songs(slot))
        full << s.ID;
    QList<qint32> shown;
    QSet<qint32> shownSet;
    for (const TVonliraListSong &s : SongListSongs) {
        shown << s.ID;
        shownSet.insert(s.ID);
    }
    // With the full list 1, 2, 3, 4, 5 and a filtered view now showing 4, 2, the places are 1 and
    // 3, and the result is 1, 4, 3, 2, 5. Hidden songs do not move.
    QList<int> places;
    for (int i = 0; i < full.size(); ++i)
        if (shownSet.contains(full[i]))
            places << i;
    // The counts differ when a shown song has left the cache slot. Nothing is written then, as the
    // songs could not be matched to places.
    if (places.size() != shown.size())
        return false;
    for (int i = 0; i < places.size(); ++i)
        full[places[i]] = shown[i];
    QList<qint32> progs;
    for (int i = 0; i < full.size(); ++i)
        progs << (i + 1) * 10;
    if (BrowserImportActive()) {
        // The list shows the new order already; it is stored after the
        // import's next commit.
        RunSongDbWrite([slot, full, progs] {
            // The cache is tested again because it may be gone by the time the queued write runs.
            if (!SongCache || !SongCache->SaveOrder(slot, full, progs, full))
                ShowInfoMessageNoWait(LngText("LngSonglistOrderNotSaved",
                                              "The new order of the song list could not be saved."));
        });
        // True here means queued, not yet stored.
        return true;
    }
    return SongCache->SaveOrder(slot, full, progs, full);
}

void ResetSongListView()
{
    // The play-flag tables, SongLists, the host and the catalogue source are not touched and keep
    // their values.
    ListNames.clear();
    ListFolders.clear();
    CurrentSongList = 0;
    SongListSongs.clear();
    SongListFileNames.clear();
    LastOpenedSongList = 0;
    SongListViewShown = false;
    SongGridRemembered = SongGridSelection();
    // Comes last, so that attached views read the emptied song list.
    SongListViewModel()->reload();
}
