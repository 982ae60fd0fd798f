/*
 * Turns a purpose number into browser behaviour by switching on it: one switch yields the masks
 * and the button and opening actions, another the colour and picture of a row. Captions for the
 * select button are built on the first switch, so a purpose's action and its label cannot drift
 * apart. The folder helpers work on cleaned paths with forward slashes and ask Qt for mounts and
 * standard locations at each call, keeping no cache. The globals at the top are the only mutable
 * state, and the functions below them neither read nor write them apart from the reset.
 */
#include "library/browser/browser_purpose.h"

#include "common/paths.h"
#include "common/texts.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QStorageInfo>

quint8 BrowserPurpose = 0;
QString PickedFileName;
QString PickedFolder;
QString OrphanFolder;
bool BrowserIosMode = false;

void ResetBrowserState()
{
    BrowserPurpose = 0;
    PickedFileName.clear();
    PickedFolder.clear();
    OrphanFolder.clear();
    BrowserIosMode = false;
}

namespace {

const char kPictureMasks[] = "*.jpg;*.jpeg;*.gif;*.bmp;*.png";
const char kSettingsMasks[] = "*.vls";
const char kSideFileMasks[] = "*.txt;*.jpeg;*.jpg;*.gif;*.bmp;*.png;*.pdf";
const char kMainTrackMasks[] = "*.mp3;*.wav";

// Compares case-sensitively, so the caller passes a name already in upper case and upper-case
// endings.
bool endsWithAny(const QString &upper, std::initializer_list<const char *> endings)
{
    for (const char *e : endings)
        if (upper.endsWith(QLatin1String(e)))
            return true;
    return false;
}

// The endings carry no dot, and JPEG needs its own entry because a name ending in JPEG does not
// end in JPG.
bool isPictureName(const QString &upper)
{
    return endsWithAny(upper, {"JPG", "BMP", "PNG", "GIF", "JPEG"});
}

// The picture of a song file in purposes 0 and 1 (the plain file's picture
// differs).
TimageBrowser songPicture(const QString &upper, TimageBrowser plain)
{
    // No name can match two of these endings, so the order of the tests does not affect the
    // result. Names that match none, such as SONG.MP3 or SONG.ZIP, get the caller's plain picture.
    if (upper.endsWith(QLatin1String("PDF")))
        return TimageBrowser::ibPdf;
    if (upper.endsWith(QLatin1String("TXT")))
        return TimageBrowser::ibTxt;
    if (isPictureName(upper))
        return TimageBrowser::ibImg;
    if (upper.endsWith(QLatin1String("YTB")))
        return TimageBrowser::ibYtb;
    if (endsWithAny(upper, {"MP4", "AVI"}))
        return TimageBrowser::ibVideo;
    if (endsWithAny(upper, {"CDG", "LRC"}))
        return TimageBrowser::ibCdgLrc;
    return plain;
}

} // namespace

QString BrowserSongMasks()
{
    return QStringLiteral("*.mp3;*.wav;*.mid;*.midi;*.kar;*.txt;*.pdf;*.jpg;*.jpeg;*.gif;*.bmp;*.png;*.ytb;"
                          "*.mp4;*.zip;*.vmk;*.avi");
}

// 4 and 8 are gaps in the numbering and are rejected, as are negative numbers and anything above
// 10.
bool IsBrowserPurpose(int purpose)
{
    return (purpose >= 0 && purpose <= 3) || (purpose >= 5 && purpose <= 7) || purpose == 9 || purpose == 10;
}

// Each case sets only what differs from the defaults in BrowserPurposeInfo. A purpose that leaves
// `select` alone therefore has a button that opens the current row, and one that leaves `open`
// alone does nothing when a file is opened.
BrowserPurposeInfo BrowserPurposeFor(int purpose)
{
    using namespace BrowserPurposes;
    BrowserPurposeInfo p;
    switch (purpose) {
    case ImportSongs:
    case PlayFile:
        p.masks = BrowserSongMasks();
        p.searchBar = true;
        p.selectionMode = true;
        p.searchesBelow = true;
        p.select = BrowserSelectAction::Import;
        // The two song purposes share everything except this: opening a file plays it only in
        // purpose 1.
        p.open = purpose == PlayFile ? BrowserOpenAction::Play : BrowserOpenAction::Nothing;
        break;
    case PictureFolder:
        p.masks = QString::fromLatin1(kPictureMasks);
        p.select = BrowserSelectAction::UseFolder;
        break;
    case Picture:
        p.masks = QString::fromLatin1(kPictureMasks);
        p.searchBar = true;
        p.open = BrowserOpenAction::Picture;
        break;
    case ExportSettingsInto:
    case ImportSettingsFrom:
        p.masks = QString::fromLatin1(kSettingsMasks);
        p.select = BrowserSelectAction::UseFolder;
        break;
    case SideFile:
        p.masks = QString::fromLatin1(kSideFileMasks);
        p.searchBar = true;
        p.open = BrowserOpenAction::Pick;
        break;
    case OrphanSearchFolder:
        p.masks = BrowserSongMasks();
        p.select = BrowserSelectAction::UseFolder;
        break;
    case MultitrackMainTrack:
        p.masks = QString::fromLatin1(kMainTrackMasks);
        p.searchBar = true;
        p.open = BrowserOpenAction::Pick;
        break;
    // An unknown number still gets a usable answer: the song masks, no search bar and no action on
    // opening a file.
    default:
        p.masks = BrowserSongMasks();
        break;
    }
    return p;
}

QString BrowserWindowCaption()
{
    return LngText("LngBrowserCaption", "File Browser");
}

QString BrowserSelectCaption(int purpose, bool selectionMode)
{
    // There is no default case, so a compiler that checks enum switches can point out an action
    // added later without a caption.
    switch (BrowserPurposeFor(purpose).select) {
    case BrowserSelectAction::Import:
        return selectionMode ? LngText("LngImportDatabase", "Import in Database")
                             : LngText("LngImportAllDatabase", "Import all in Database");
    case BrowserSelectAction::UseFolder:
        return LngText("LngSelectFolder", "Select this folder");
    case BrowserSelectAction::OpenCurrentRow:
        break;
    }
    return LngText("LngSelect", "Select");
}

QString BrowserHomeCaption(int purpose)
{
    using namespace BrowserPurposes;
    if (purpose == ImportSongs || purpose == PlayFile)
        return LngText("LngMusicFolder", "Music folder");
    if (purpose == ExportSettingsInto || purpose == ImportSettingsFrom)
        return LngText("LngDocumentsFolder", "Documents Folder");
    return LngText("LngGalleryFolder", "Gallery folder");
}

BrowserRowLook BrowserRowLookFor(int purpose, const QString &title, bool isFolder)
{
    // A folder keeps the default look whatever the purpose, so the title is not examined for it.
    BrowserRowLook look;
    if (isFolder)
        return look;
    const QString upper = title.toUpper();
    switch (purpose) {
    case BrowserPurposes::ImportSongs:
        look.textColour = 0xFF696969;
        look.picture = songPicture(upper, TimageBrowser::ibFile);
        break;
    case BrowserPurposes::PlayFile:
        look.textColour = 0xFF8B0000;
        look.picture = songPicture(upper, TimageBrowser::ibFilePlayable);
        break;
    case BrowserPurposes::Picture:
        look.textColour = 0xFF2F4F4F;
        look.picture = TimageBrowser::ibImg;
        break;
    case BrowserPurposes::SideFile:
        look.textColour = 0xFF2F4F4F;
        if (upper.endsWith(QLatin1String("TXT")))
            look.picture = TimageBrowser::ibTxt;
        else if (upper.endsWith(QLatin1String("PDF")))
            look.picture = TimageBrowser::ibPdf;
        else
            look.picture = TimageBrowser::ibImg;
        break;
    case BrowserPurposes::MultitrackMainTrack:
        look.textColour = 0xFF2F4F4F;
        look.picture = TimageBrowser::ibFilePlayable;
        break;
    default: // 2, 5, 6, 9
        look.textColour = 0xFF808080;
        look.picture = TimageBrowser::ibImg;
        break;
    }
    return look;
}

int BrowserRowHeight(quint32 controlsSize)
{
    // The cap is applied while the value is still unsigned, so a huge setting cannot turn negative
    // in the cast. Size 0 gives 28, size 3 gives 46, and 10 or more gives 88.
    return static_cast<int>(std::min<quint32>(controlsSize, 10)) * 6 + 28;
}

int BrowserFontSize(quint32 controlsSize)
{
    // Capped like the row height so that text and rows stop growing together: 14 at size 0, 34
    // from size 10 on.
    return static_cast<int>(std::min<quint32>(controlsSize, 10)) * 2 + 14;
}

double BrowserToolBarScale(quint32 controlsSize)
{
    static const double kScales[] = {0.8, 1.0, 1.125, 1.25, 1.5};
    // The value is unsigned, so this one test keeps the index inside the five entries.
    return controlsSize < 5 ? kScales[controlsSize] : 0.0;
}

// Cleaning drops a trailing slash first, so "/a/b/" gives "/a" with `leftName` "b". An empty path
// counts as the root.
QString BrowserParentPath(const QString &path, QString *leftName)
{
    QString clean = QDir::cleanPath(QDir::fromNativeSeparators(path));
    if (clean.isEmpty())
        clean = QDir::rootPath();
    QDir dir(clean);
    // Must be read before cdUp below, which moves `dir` to the parent.
    if (leftName)
        *leftName = dir.isRoot() ? QString() : dir.dirName();
    if (dir.isRoot())
        return dir.path();
    // cdUp fails for a folder that no longer exists; the parent is then
    // taken from the text.
    if (!dir.cdUp())
        return QFileInfo(clean).path();
    return dir.path();
}

QString BrowserPlayablePath(const QString &path)
{
    if (!path.toUpper().endsWith(QLatin1String("CDG")))
        return path;
    const QString beside = FindFileBeside(path, QStringLiteral(".mp3"));
    if (!beside.isEmpty())
        return beside;
    // Only the last three letters are replaced and the dot stays: "/m/Song.cdg" becomes
    // "/m/Song.Mp3".
    return path.left(path.size() - 3) + QStringLiteral("Mp3");
}

bool IsExportedSettingsFolder(const QString &path)
{
    // Whole components are compared, without touching the disk. "/usb/vonlira.vls/Songs" counts
    // because a folder below the export is accepted too, while "/usb/vonlira.vls.bak" does not.
    const QStringList parts = QDir::fromNativeSeparators(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts)
        if (part.compare(QLatin1String(kExportedSettingsFolderName), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool IsPseudoFileSystem(const QByteArray &type)
{
    static const QSet<QByteArray> kPseudo = {
        "proc",    "sysfs",   "tmpfs",           "squashfs",    "devtmpfs",    "devpts",   "cgroup",
        "cgroup2", "debugfs", "tracefs",         "securityfs",  "pstore",      "bpf",      "configfs",
        "fusectl", "mqueue",  "hugetlbfs",       "autofs",      "binfmt_misc", "efivarfs", "rpc_pipefs",
        "nsfs",    "ramfs",   "fuse.gvfsd-fuse", "fuse.portal", "overlay",     "nfsd"};
    // The full type name must match, so a FUSE mount of a type not listed here still counts as a
    // real volume.
    return kPseudo.contains(type);
}

QStringList PseudoFileSystemMountPoints()
{
    QStringList out;
    // The root is left out even when its type is in the list, as with an overlay root in a
    // container; skipping it would make a search skip everything below it.
    for (const QStorageInfo &v : QStorageInfo::mountedVolumes())
        if (IsPseudoFileSystem(v.fileSystemType()) && v.rootPath() != QDir::rootPath())
            out << v.rootPath();
    return out;
}

QList<BrowserDrive> BrowserDrives()
{
    QList<BrowserDrive> out;
    QSet<QString> seen;
    auto add = [&](const QString &path, const QString &label) {
        // Cleaned before the lookup so that two spellings of one folder give one entry; the first
        // one added keeps its place and label.
        const QString clean = QDir::cleanPath(path);
        if (clean.isEmpty() || seen.contains(clean))
            return;
        seen.insert(clean);
        out << BrowserDrive{clean, label};
    };
    // Root and home go in before the volumes, so they head the menu and appear even if the loop
    // would filter them out.
    add(QDir::rootPath(), QDir::rootPath());
    add(QDir::homePath(), QDir::homePath());
    for (const QStorageInfo &v : QStorageInfo::mountedVolumes()) {
        if (!v.isValid() || !v.isReady() || IsPseudoFileSystem(v.fileSystemType()))
            continue;
        add(v.rootPath(), v.rootPath());
    }
    return out;
}

QString BrowserDocumentsFolder()
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return docs.isEmpty() ? QDir::homePath() : docs;
}

QString BrowserMusicFolder()
{
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    return music.isEmpty() ? QDir::homePath() : music;
}

namespace {

QString besideDocuments(const char *name, QStandardPaths::StandardLocation platform)
{
    // With documents in "/home/u/Documents" and the name "Desktop" this gives "/home/u/Desktop".
    const QString derived = QDir(BrowserParentPath(BrowserDocumentsFolder())).filePath(QLatin1String(name));
    if (QFileInfo(derived).isDir())
        return derived;
    const QString own = QStandardPaths::writableLocation(platform);
    // The derived path is the last resort, so the result can be a folder that does not exist.
    return own.isEmpty() ? derived : own;
}

} // namespace

QString BrowserDesktopFolder()
{
    return besideDocuments("Desktop", QStandardPaths::DesktopLocation);
}

QString BrowserDownloadsFolder()
{
    return besideDocuments("Downloads", QStandardPaths::DownloadLocation);
}
