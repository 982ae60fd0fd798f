/*
 * Finds files on disk by wildcard masks, finds the moved files of songs again, and searches titles
 * with wrap-around. Both folder listings turn their masks into one MaskSet, collect FoundFile
 * entries and hand them to AppendSortedByName, so the result order does not depend on the walk.
 * The orphan repair does depend on its folder order, because the first folder with a hit wins. It
 * publishes the folder it is in through a string guarded by a mutex, which OrphanSearchPath copies
 * for another thread. Cancel flags are polled between folders, so a folder being listed is
 * finished first.
 */
#include "library/file_searches.h"

#include "library/song_cache.h"
#include "library/songlist_view.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <algorithm>

namespace {

// Wildcard match of upper-cased texts: "*" any run, "?" any one character.
bool globMatch(QStringView name, QStringView mask)
{
    // Walks both texts once and goes back only to the last star. Name "ABAC" with mask "*AC": A
    // fits, C fails on B, so the star takes "A"; A then fails on B, so it takes "AB"; the rest
    // "AC" fits.
    qsizetype n = 0, m = 0;
    qsizetype starMask = -1, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == QLatin1Char('?') || mask[m] == name[n])) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == QLatin1Char('*')) {
            // The star first stands for no characters. Its place is kept so that a later mismatch
            // can widen it.
            starMask = m++;
            starName = n;
        } else if (starMask >= 0) {
            // Widens the last star by one character and retries what follows it. Earlier stars
            // need no retry, since the last one can absorb whatever they would have given up.
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // The name is used up, so what remains of the mask fits only if it is all stars, which may
    // stand for nothing.
    while (m < mask.size() && mask[m] == QLatin1Char('*'))
        ++m;
    return m == mask.size();
}

struct MaskSet {
    // Each entry: the patterns a name must all match.
    std::vector<QStringList> alternatives;

    MaskSet(const QString &masks, const QString &search)
    {
        const QString s = search.toUpper();
        for (const QString &raw : masks.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            // Spaces around a mask are dropped, as in "*.mid; *.kar". When no usable mask is left,
            // the set is empty and the listings return without touching the disk.
            const QString mask = raw.trimmed().toUpper();
            if (mask.isEmpty())
                continue;
            // The search text gets no star of its own: "love" with "*.kar" becomes "LOVE*.KAR" and
            // finds only names that begin with it. A text with a dot is kept as a second pattern,
            // so it has to cover the whole name too.
            if (s.isEmpty())
                alternatives.push_back({mask});
            else if (!s.contains(QLatin1Char('.')))
                alternatives.push_back({s + mask});
            else
                alternatives.push_back({mask, s});
        }
    }
    bool matches(const QString &fileName) const
    {
        // macOS writes such companion files on foreign volumes. They carry the extension of the
        // real file but not its content.
        if (fileName.startsWith(QStringLiteral("._")))
            return false;
        const QString upper = fileName.toUpper();
        for (const QStringList &patterns : alternatives)
            if (std::all_of(patterns.begin(), patterns.end(),
                            [&](const QString &p) { return globMatch(upper, p); }))
                return true;
        return false;
    }
};

QMutex &orphanPathLock()
{
    static QMutex lock;
    return lock;
}

QString &orphanPath()
{
    static QString path;
    return path;
}

void setOrphanPath(const QString &path)
{
    QMutexLocker locker(&orphanPathLock());
    orphanPath() = path;
}

bool cancelled(const std::atomic<bool> *cancel)
{
    // A null pointer means the walk cannot be cancelled. Relaxed order is enough because the flag
    // announces no other data.
    return cancel && cancel->load(std::memory_order_relaxed);
}

bool isFolderLink(const QFileInfo &info)
{
    // Windows junctions are asked for separately, because isSymLink does not report them.
    return info.isSymLink() || info.isJunction();
}

// The sub-folders of `folder` sorted by upper-cased name, links left out.
QFileInfoList subFolders(const QString &folder)
{
    QFileInfoList dirs =
        QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    dirs.erase(std::remove_if(dirs.begin(), dirs.end(), isFolderLink), dirs.end());
    std::stable_sort(dirs.begin(), dirs.end(), [](const QFileInfo &a, const QFileInfo &b) {
        return a.fileName().toUpper() < b.fileName().toUpper();
    });
    return dirs;
}

// Pre-order: each folder, then its own sub-folders.
void collectFolders(const QString &folder, bool allLevels, QSet<QString> &seen, QStringList &out,
                    const std::atomic<bool> *cancel)
{
    for (const QFileInfo &dir : subFolders(folder)) {
        if (cancelled(cancel))
            return;
        // A folder reached twice (a mount inside itself) is listed once.
        const QString canonical = dir.canonicalFilePath();
        // The canonical path is empty when the folder has vanished since it was listed.
        if (canonical.isEmpty() || seen.contains(canonical))
            continue;
        // Entered before the recursion below, so a path leading back to this folder ends there
        // instead of looping.
        seen.insert(canonical);
        out << dir.filePath();
        if (allLevels)
            collectFolders(dir.filePath(), true, seen, out, cancel);
    }
}

// A file found by a search: its name upper-cased, the key of the order.
struct FoundFile {
    QString key;
    QString path;
};

// The found files' paths by name, then by path, both without letter case.
void AppendSortedByName(std::vector<FoundFile> &found, QStringList &files)
{
    std::sort(found.begin(), found.end(), [](const FoundFile &a, const FoundFile &b) {
        if (a.key != b.key)
            return a.key < b.key;
        // Upper-casing the paths happens only for equal names, so the usual comparison allocates
        // nothing.
        return a.path.toUpper() < b.path.toUpper();
    });
    files.reserve(files.size() + static_cast<qsizetype>(found.size()));
    for (const FoundFile &f : found)
        files << f.path;
}

} // namespace

bool MatchesFileMask(const QString &name, const QString &mask)
{
    return globMatch(name.toUpper(), mask.toUpper());
}

void GetFilesFiltered(const QString &Path, const QString &Masks, const QString &Search, QStringList &Files,
                      bool AllFolders)
{
    Files.clear();
    const MaskSet masks(Masks, Search);
    if (masks.alternatives.empty() || Path.isEmpty())
        return;
    // Without the FollowSymlinks flag the iterator does not descend into linked folders.
    QDirIterator it(Path, QDir::Files | QDir::Hidden | QDir::System,
                    AllFolders ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    std::vector<FoundFile> found;
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        if (masks.matches(name))
            found.push_back({name.toUpper(), it.filePath()});
    }
    AppendSortedByName(found, Files);
}

void GetFilesFiltered(const QString &Path, const QString &Masks, const QString &Search, QStringList &Files,
                      bool AllFolders, const FileWalkControl &control)
{
    Files.clear();
    const MaskSet masks(Masks, Search);
    if (masks.alternatives.empty() || Path.isEmpty() || !QFileInfo(Path).isDir())
        return;
    // Cleaned once here and compared with both the absolute and the canonical path of a
    // sub-folder, so a skipped folder is recognised under either. The starting folder itself is
    // not checked.
    QSet<QString> skip;
    for (const QString &folder : control.skipFolders)
        skip.insert(QDir::cleanPath(folder));
    std::vector<FoundFile> found;
    QSet<QString> seen;
    seen.insert(QFileInfo(Path).canonicalFilePath());
    // Depth first with an explicit stack: each folder's files, then its
    // sub-folders (links and skipped folders left out).
    QStringList pending{Path};
    while (!pending.isEmpty()) {
        // Leaves through the sort at the end, so a partial result is ordered like a full one.
        if (cancelled(control.cancel))
            break;
        const QString folder = pending.takeLast();
        if (control.visiting)
            control.visiting(folder);
        const QDir dir(folder);
        for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
            if (masks.matches(name))
                found.push_back({name.toUpper(), dir.filePath(name)});
        if (!AllFolders)
            continue;
        const QFileInfoList subs = subFolders(folder);
        // Pushed in reverse because the stack is taken from its end: A, B, C go in as C, B, A and
        // A is visited first. This order shows in the visiting calls and in what a cancelled walk
        // has found.
        for (auto it = subs.crbegin(); it != subs.crend(); ++it) {
            if (skip.contains(QDir::cleanPath(it->absoluteFilePath())))
                continue;
            const QString canonical = it->canonicalFilePath();
            if (canonical.isEmpty() || seen.contains(canonical) || skip.contains(canonical))
                continue;
            // Noted when pushed, not when visited, so a folder cannot wait on the stack twice.
            seen.insert(canonical);
            pending << it->filePath();
        }
    }
    AppendSortedByName(found, Files);
}

void GetFilesFiltered(const QString &Path, const QString &Masks, QStringList &Files)
{
    GetFilesFiltered(Path, Masks, QString(), Files, false);
}

int GetFilesForOrphans(const QString &Path, TOrphansArray &Orphans, bool AllFolders,
                       const std::atomic<bool> *cancel)
{
    int repaired = 0;
    // Counts down with each repair, so the walk ends as soon as nothing is left to find.
    qsizetype open =
        std::count_if(Orphans.begin(), Orphans.end(), [](const TOrphans &o) { return !o.repaired; });
    if (open == 0 || Path.isEmpty() || !QFileInfo(Path).isDir())
        return 0;
    QSet<QString> seen;
    seen.insert(QFileInfo(Path).canonicalFilePath());
    QStringList folders;
    setOrphanPath(Path);
    // All folders are gathered before any is searched. With "a", "a/x" and "b" below Path, the
    // order is a, a/x, b, Path.
    collectFolders(Path, AllFolders, seen, folders, cancel);
    folders << Path;
    for (const QString &folder : folders) {
        if (cancelled(cancel) || open == 0)
            break;
        setOrphanPath(folder);
        // The folder's files, listed once: by exact name, and by upper-cased
        // name (the first in name order).
        QSet<QString> exact;
        QHash<QString, QString> folded;
        QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        for (const QString &name : names) {
            exact.insert(name);
            const QString key = name.toUpper();
            // Keeps the first of several names that differ only in case. "SONG.mid" sorts before
            // "Song.mid", so an orphan "song.mid" gets "SONG.mid".
            if (!folded.contains(key))
                folded.insert(key, name);
        }
        const QDir dir(folder);
        for (TOrphans &o : Orphans) {
            if (o.repaired || o.filename.isEmpty())
                continue;
            QString hit;
            if (exact.contains(o.filename))
                hit = o.filename;
            else
                hit = folded.value(o.filename.toUpper());
            if (hit.isEmpty())
                continue;
            // Built from the name on disk, not the orphan's own, so the path also opens where
            // letter case counts. Several orphans with one name all receive the same file.
            o.filenamepath = dir.filePath(hit);
            o.repaired = true;
            ++repaired;
            --open;
        }
    }
    // Reached after a cancel as well, so the progress display does not keep showing the last
    // folder.
    setOrphanPath(QString());
    return repaired;
}

QString OrphanSearchPath()
{
    QMutexLocker locker(&orphanPathLock());
    // The copy is made while the lock is still held.
    return orphanPath();
}

int CompareNamesNoCase(const QString &A, const QString &B)
{
    const QLocale locale;
    // Compares character codes, not dictionary order: "Zoo" comes before "Élan", since z is 007A
    // and é is 00E9.
    return QString::compare(locale.toLower(A), locale.toLower(B), Qt::CaseSensitive);
}

int CompareFoundFiles(const TfilesSearchExt &A, const TfilesSearchExt &B)
{
    return CompareNamesNoCase(A.name, B.name);
}

namespace {

// Positions From + 1 to the end, then 0 to From; From at or past the end
// counts as 0.
template <typename Pred> int wrapSearch(int From, int count, Pred matches)
{
    if (count <= 0)
        return -1;
    // With 5 entries, From 3 tries 4, 0, 1, 2, 3. From 5 becomes 0 and tries 1, 2, 3, 4, 0, so the
    // first entry comes last.
    if (From >= count)
        From = 0;
    // Any lower value would make the first loop start at a negative index. From -1 tries
    // everything once, from 0 on.
    if (From < -1)
        From = -1;
    for (int i = From + 1; i < count; ++i)
        if (matches(i))
            return i;
    for (int i = 0; i <= From; ++i)
        if (matches(i))
            return i;
    return -1;
}

} // namespace

int FindTitleByLetter(QChar Letter, int From, const QStringList &Titles)
{
    const QString letter = QString(Letter).toUpper();
    return wrapSearch(From, static_cast<int>(Titles.size()), [&](int i) {
        const QString &t = Titles.at(i);
        // The empty check has to come first, as an empty title has no character at 0.
        return !t.isEmpty() && QString(t.at(0)).toUpper() == letter;
    });
}

int SelectSongByLetter(QChar Letter, int From)
{
    QStringList titles;
    titles.reserve(SongListSongs.size());
    for (const TVonliraListSong &s : SongListSongs)
        titles << s.Title;
    return FindTitleByLetter(Letter, From, titles);
}

int FindSongByTitle(const QString &Text, int From)
{
    return wrapSearch(From, static_cast<int>(SongListSongs.size()),
                      [&](int i) { return SongListSongs.at(i).Title.contains(Text, Qt::CaseInsensitive); });
}
