#pragma once
// Folder listings with several file masks and an optional search text, the
// repair of songs whose files moved (orphans), name comparers for sorting
// browser listings, and the wrap-around searches over the shown song list.
//
// Thread: GetFilesFiltered and GetFilesForOrphans run on worker threads and
// touch no shared state but the guarded OrphanSearchPath; the song-list
// searches read SongListSongs on the UI thread.

#include <QChar>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <vector>

// Lists the files of Path (and of every sub-folder with AllFolders; folder
// links are not followed) whose name matches one of the ";"-separated masks
// in any case. Names beginning with "._" are skipped. With a Search text
// without ".", a name must match Search followed by the mask ("*love" and
// "*.kar" give "*love*.kar"); with a "." in it, the name must match both.
// Full paths, sorted by their upper-cased file names (then paths).
void GetFilesFiltered(const QString &Path, const QString &Masks, const QString &Search, QStringList &Files,
                      bool AllFolders);
void GetFilesFiltered(const QString &Path, const QString &Masks, QStringList &Files);

// A walk that another thread may abandon: `cancel` is checked before each
// folder is listed (the files found so far are then returned), folders whose
// absolute path is in `skipFolders` are not entered (pseudo file systems),
// and `visiting` hears each folder as it is listed.
struct FileWalkControl {
    const std::atomic<bool> *cancel = nullptr;
    QStringList skipFolders;
    std::function<void(const QString &folder)> visiting;
};
// GetFilesFiltered with the walk's control; folder links are not followed
// and a folder reached twice is listed once.
void GetFilesFiltered(const QString &Path, const QString &Masks, const QString &Search, QStringList &Files,
                      bool AllFolders, const FileWalkControl &control);

// True when `name` matches the wildcard mask (* and ?) in any case.
bool MatchesFileMask(const QString &name, const QString &mask);

// A song whose file is to be found again.
struct TOrphans {
    QString filenamepath; // the full path; replaced by the found path
    QString filename;     // the file name alone
    bool repaired = false;
};
using TOrphansArray = std::vector<TOrphans>;

// Looks for the files of the orphans not yet repaired in the folders below
// Path (every level with AllFolders, else the first), in pre-order with each
// level sorted by upper-cased name, and in Path itself last; folder links
// are not followed. In each folder an exact name wins over one that differs
// in case; the first folder holding the file wins. Returns the number
// repaired by this call. Stops early (keeping what it repaired) when
// `cancel` becomes true.
int GetFilesForOrphans(const QString &Path, TOrphansArray &Orphans, bool AllFolders,
                       const std::atomic<bool> *cancel = nullptr);

// The folder GetFilesForOrphans lists now ("" when none), for a progress
// display on another thread.
QString OrphanSearchPath();

// Ordinal comparison of the two texts lower-cased by the locale: <0, 0, >0.
int CompareNamesNoCase(const QString &A, const QString &B);

// A found file of the browsers' name sort: its path and its name alone.
struct TfilesSearchExt {
    QString path;
    QString name;
};
int CompareFoundFiles(const TfilesSearchExt &A, const TfilesSearchExt &B);

// The next index after From (wrapping; From at or past the end counts as 0)
// whose title begins with Letter in any case; -1 when none.
int FindTitleByLetter(QChar Letter, int From, const QStringList &Titles);
// FindTitleByLetter over the titles of SongListSongs.
int SelectSongByLetter(QChar Letter, int From);
// The next song of SongListSongs after From (wrapping, From itself last)
// whose title contains Text in any case; -1 when none or the list is empty.
int FindSongByTitle(const QString &Text, int From);
