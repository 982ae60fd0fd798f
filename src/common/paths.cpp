/*
 * Derives the data folder's paths from one documents folder, creates the folders, and finds files
 * whose stored names may differ in case from those on disk. SetupDataPaths fills the global path
 * variables and has to run before CreateDataFolders or VmkWorkFolder can use them; they carry no
 * lock. A look-up tries the exact name first, then a listing: the one shared through the thread's
 * FolderListingScope, or else a fresh read of the folder. Both ways settle names that differ only
 * in case with beforeInListing.
 */
#include "common/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>

QString DataFolder;
QString ExportedSongsFolder;
QString StoreFolder;
QString DatabaseFolder;
QString TempFolder;
QString TempFolderSlash;
QString ImportedSongsFolder;
QString HistoryFolder;
QString OptionsFile;
QString SongListIniFile;
QString RatedIniFile;
QString F10IniFile;
QString F10OldIniFile;
QString BackSongsIniFile;
QString YtbCatalogFile;
QString SoundRemapIniFile;
QString DatabaseFile;

void SetupDataPaths(bool embedded, const QString &documentsFolder)
{
    QString docs = documentsFolder;
    if (docs.isEmpty())
        docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The home folder stands in when the system reports no documents location, so the paths below
    // do not start from an empty one.
    if (docs.isEmpty())
        docs = QDir::homePath();
    const QDir root(docs);
    DataFolder = root.filePath(QString::fromUtf8(embedded ? kEmbeddedDataFolderName : kDataFolderName));
    const QDir data(DataFolder);
    ExportedSongsFolder = data.filePath(QStringLiteral("Exported Songs"));
    StoreFolder = data.filePath(QStringLiteral("STORE"));
    DatabaseFolder = data.filePath(QStringLiteral("Database"));
    TempFolder = data.filePath(QStringLiteral("temp"));
    // Set before YtbCatalogFile, which is built from it by plain concatenation.
    TempFolderSlash = TempFolder + '/';
    ImportedSongsFolder = data.filePath(QStringLiteral("Imported Songs"));
    HistoryFolder = data.filePath(QStringLiteral("History"));
    OptionsFile = data.filePath(QStringLiteral("vlopt.ini"));
    SongListIniFile = data.filePath(QStringLiteral("slist.ini"));
    RatedIniFile = data.filePath(QStringLiteral("rated.ini"));
    F10IniFile = data.filePath(QStringLiteral("f10v2.ini"));
    F10OldIniFile = data.filePath(QStringLiteral("f10.ini"));
    BackSongsIniFile = data.filePath(QStringLiteral("backsong.ini"));
    YtbCatalogFile = TempFolderSlash + QStringLiteral("ytbcat.ctg");
    // The remap table ships with the program; it is only ever read.
    SoundRemapIniFile = PathBesideExe(QStringLiteral("sremap.ini"));
    DatabaseFile = QDir(DatabaseFolder).filePath(QStringLiteral("VONLIRA.VLMDB"));
}

// Stops at the first failure and leaves the folders made so far. Folders that already exist count
// as success, so it can run at every start.
bool CreateDataFolders(bool embedded, QString *error)
{
    QStringList folders{DataFolder};
    if (!embedded)
        folders << ExportedSongsFolder << StoreFolder << DatabaseFolder << TempFolder << ImportedSongsFolder
                << HistoryFolder;
    else
        folders << TempFolder;
    for (const QString &f : folders) {
        // An empty entry means SetupDataPaths has not run, which is reported as a failure.
        if (f.isEmpty() || !QDir().mkpath(f)) {
            if (error)
                *error = QStringLiteral("Cannot create the folder %1").arg(f);
            return false;
        }
    }
    return true;
}

void ResetDataPaths()
{
    // A path variable missing from this list would keep its old value through a reset.
    for (QString *s :
         {&DataFolder, &ExportedSongsFolder, &StoreFolder, &DatabaseFolder, &TempFolder, &TempFolderSlash,
          &ImportedSongsFolder, &HistoryFolder, &OptionsFile, &SongListIniFile, &RatedIniFile, &F10IniFile,
          &F10OldIniFile, &BackSongsIniFile, &YtbCatalogFile, &SoundRemapIniFile, &DatabaseFile})
        s->clear();
}

QString VmkWorkFolder(int slot)
{
    // The mask keeps any slot number on one of two folders: 0 and 2 give "/vmkmp0", 1 and -1 give
    // "/vmkmp1".
    return TempFolder.isEmpty() ? QString()
                                : TempFolder + QStringLiteral("/vmkmp") + QString::number(slot & 1);
}

void PathBesideExe(const QString &name, QString &path)
{
    // applicationDirPath needs a QCoreApplication; before one exists the current folder takes its
    // place.
    QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    // A root folder already ends with the separator, and a second one is not added.
    if (!dir.endsWith('/'))
        dir += '/';
    path = dir + name;
}

QString PathBesideExe(const QString &name)
{
    QString p;
    PathBesideExe(name, p);
    return p;
}

QString NativePath(const QString &stored)
{
    QString p = stored;
    p.replace('\\', '/');
    // Only the letter and colon go, so a path relative to a drive stays relative: "D:a.kar"
    // becomes "a.kar".
    if (p.size() >= 2 && p.at(1) == ':' && p.at(0).isLetter())
        p.remove(0, 2);
    return p;
}

namespace {
using Listing = QHash<QString, QString>; // folded name -> file name

// A strict order for file names: upper-cased text first, then the plain text when that ties.
// "Song.lrc" and "song.LRC" tie, and "Song.lrc" wins because 'S' sorts before 's'. The tie-break
// makes the choice independent of the order in which the folder is read.
bool beforeInListing(const QString &a, const QString &b)
{
    const QString ua = a.toUpper(), ub = b.toUpper();
    return ua == ub ? a < b : ua < ub;
}

// Whether a folder entry is listed: every entry but folders (and links to
// folders), as QDir::Files | Hidden | System lists them. Read straight from
// the directory, without a QFileInfo for each of thousands of entries.
bool listedEntry(const QByteArray &folder, const struct dirent *e)
{
    if (e->d_type == DT_DIR)
        return false;
    // A link's target and a type the file system did not report need the stat below; other types
    // are settled without one.
    if (e->d_type != DT_LNK && e->d_type != DT_UNKNOWN)
        return true;
    struct stat st;
    const QByteArray path = folder + '/' + e->d_name;
    // A broken link is listed, as QDir::System lists it.
    return stat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode);
}

// Every file of the folder under its folded name; where several fold
// alike, the first in upper-cased name order (the order of the look-up
// without a listing), so the listing's own order does not matter.
Listing listFolder(const QDir &dir)
{
    Listing byName;
    const QByteArray folder = QFile::encodeName(dir.absolutePath());
    // The deleter closes the directory on every way out, and is not called for a null handle.
    const std::unique_ptr<DIR, int (*)(DIR *)> d(opendir(folder.constData()), closedir);
    // A folder that cannot be opened yields an empty listing, so look-ups in it miss.
    if (!d)
        return byName;
    while (const struct dirent *e = readdir(d.get())) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0 || !listedEntry(folder, e))
            continue;
        const QString name = QFile::decodeName(e->d_name);
        // operator[] adds an empty string for a new key. File names are never empty, so an empty
        // slot means that no file has claimed this folded name yet.
        QString &slot = byName[name.toCaseFolded()];
        if (slot.isEmpty() || beforeInListing(name, slot))
            slot = name;
    }
    return byName;
}

// The listings of the scope that lives on this thread, if any.
thread_local std::shared_ptr<SharedFolderListings> currentListings;
} // namespace

// Keeps one future per folder. The mutex covers just the map, and the directory is read outside
// it, so threads can list different folders at the same time. A listing is never refreshed: a file
// added later is found by its exact name but not by another case.
class SharedFolderListings {
public:
    // The folder's listing, made by the first thread that asks; the others
    // wait for it. Valid as long as this object.
    const Listing &of(const QDir &dir)
    {
        const QString key = dir.absolutePath();
        // Each call makes a promise, but only the call that inserts the key fulfils its own.
        std::promise<Listing> mine;
        std::shared_future<Listing> listing;
        bool lister = false;
        {
            const std::lock_guard lock(mutex_);
            auto it = folders_.find(key);
            if (it == folders_.end()) {
                it = folders_.insert(key, mine.get_future().share());
                lister = true;
            }
            // Copied under the lock, because an insert by another thread may invalidate the
            // iterator.
            listing = *it;
        }
        if (lister) {
            try {
                mine.set_value(listFolder(dir));
            } catch (...) {
                // The threads that wait get the failure too.
                mine.set_exception(std::current_exception());
            }
        }
        // The state lives in folders_, not in this copy of the future.
        return listing.get();
    }

private:
    std::mutex mutex_;
    // Entries are never removed, since of() returns references into them. A stored failure
    // therefore stays too, and is thrown again to later callers.
    QHash<QString, std::shared_future<Listing>> folders_;
};

FolderListingScope::FolderListingScope() : FolderListingScope(nullptr) {}

FolderListingScope::FolderListingScope(std::shared_ptr<SharedFolderListings> shared) : outer_(currentListings)
{
    // Inside an outer scope `shared` is ignored and the outer listings stay in use.
    if (!currentListings)
        currentListings = shared ? std::move(shared) : MakeShared();
}

FolderListingScope::~FolderListingScope()
{
    // Puts back what was current at construction, so scopes must end on their own thread, in
    // reverse order of creation.
    currentListings = std::move(outer_);
}

std::shared_ptr<SharedFolderListings> FolderListingScope::MakeShared()
{
    return std::make_shared<SharedFolderListings>();
}

QString FindFileInFolder(const QString &folder, const QString &name)
{
    if (name.isEmpty())
        return QString();
    const QDir dir(folder);
    // filePath returns an absolute `name` unchanged, so the folder plays no part in this check for
    // one.
    const QString exact = dir.filePath(name);
    if (QFileInfo(exact).isFile())
        return exact;
    if (currentListings) {
        const Listing &listing = currentListings->of(dir);
        const QString hit = listing.value(name.toCaseFolded());
        if (hit.isEmpty())
            return QString();
        const QString path = dir.filePath(hit);
        // The listing may be older than the folder's present state and also holds entries that are
        // not regular files, so the hit is checked again.
        return QFileInfo(path).isFile() ? path : QString();
    }
    QStringList matches;
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            matches << e;
    if (matches.isEmpty())
        return QString();
    std::sort(matches.begin(), matches.end(), beforeInListing);
    return dir.filePath(matches.first());
}

QString FindFileBeside(const QString &path, const QString &newSuffix)
{
    const QFileInfo fi(path);
    QString base = fi.fileName();
    const int dot = base.lastIndexOf('.');
    // Only the last dot counts, and a leading one is part of the name: "a.b.kar" with ".lrc" looks
    // for "a.b.lrc", while ".kar" becomes ".kar.lrc".
    if (dot > 0)
        base.truncate(dot);
    return FindFileInFolder(fi.absolutePath(), base + newSuffix);
}
