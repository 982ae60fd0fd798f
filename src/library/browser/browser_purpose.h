#pragma once
// What the file browser does for each reason it is opened (its purpose):
// the files it lists, the captions, what opening a file and the select
// button do, and how a file row is drawn. Also the shared state the
// browser's callers read after an opening, the folder helpers (parent,
// drives, desktop, downloads) and the path rules of single purposes.
//
// Thread: UI thread (the folder helpers are pure and may run anywhere).

#include <QList>
#include <QString>

#include <cstdint>

// The purposes the browser can be opened for.
namespace BrowserPurposes {
inline constexpr int ImportSongs = 0;          // import files into a song list
inline constexpr int PlayFile = 1;             // play a file (also importing)
inline constexpr int PictureFolder = 2;        // a folder of background pictures
inline constexpr int Picture = 3;              // one background picture
inline constexpr int ExportSettingsInto = 5;   // folder to export song settings into
inline constexpr int ImportSettingsFrom = 6;   // exported folder to import song settings from
inline constexpr int SideFile = 7;             // a text, picture or PDF for a song or event
inline constexpr int OrphanSearchFolder = 9;   // folder to look for missing song files
inline constexpr int MultitrackMainTrack = 10; // main track of a multitrack package
} // namespace BrowserPurposes

// The purpose of the current (or last) opening.
extern quint8 BrowserPurpose;
// What the last opening picked: a file (purposes 7 and 10, and 1 from the
// multitrack tool) and a folder (purposes 2, 5, 6 and 9). Emptied at each
// opening, so a caller never reads an earlier opening's pick.
extern QString PickedFileName;
extern QString PickedFolder;
// The folder picked for the search of missing song files (purpose 9).
extern QString OrphanFolder;
// True while the browser window is shown: the next song is then "STOP".
extern bool BrowserIosMode;

// Resets the shared state above (tests).
void ResetBrowserState();

// What the select button does.
enum class BrowserSelectAction {
    Import,         // 0, 1: the import panel
    UseFolder,      // 2, 5, 6, 9: the listed folder is the pick
    OpenCurrentRow, // 3, 7, 10: as opening the current row
};

// What opening a file row does.
enum class BrowserOpenAction {
    Nothing, // 0, 2, 5, 6, 9
    Play,    // 1
    Picture, // 3: the file is the background picture
    Pick,    // 7, 10: the file is the pick and the window closes
};

struct BrowserPurposeInfo {
    QString masks;              // ";"-separated masks of the listed files
    bool searchBar = false;     // the search field and its buttons are shown
    bool selectionMode = false; // marks, ranges and "Add to F10" are offered
    bool searchesBelow = false; // a search walks the sub-folders (0, 1, 9)
    BrowserSelectAction select = BrowserSelectAction::OpenCurrentRow;
    BrowserOpenAction open = BrowserOpenAction::Nothing;
};

// The song masks every song purpose lists.
QString BrowserSongMasks();
BrowserPurposeInfo BrowserPurposeFor(int purpose);
// True for the purposes the browser knows.
bool IsBrowserPurpose(int purpose);

// The window caption, the select button's and the home button's captions.
QString BrowserWindowCaption();
QString BrowserSelectCaption(int purpose, bool selectionMode);
QString BrowserHomeCaption(int purpose);

// The picture of a row.
enum class TimageBrowser {
    ibFolder,
    ibFile,
    ibFilePlayable,
    ibImg,
    ibPdf,
    ibTxt,
    ibYtb,
    ibVideo,
    ibZip,
    ibCdgLrc,
};

struct BrowserRowLook {
    quint32 textColour = 0xFF000000; // ARGB
    TimageBrowser picture = TimageBrowser::ibFolder;
};
// How a row is drawn: folders black with the folder picture, files by
// purpose and by the end of the name in any case.
BrowserRowLook BrowserRowLookFor(int purpose, const QString &title, bool isFolder);

// Row metrics by CONTROLS_SIZE.
int BrowserRowHeight(quint32 controlsSize);
int BrowserFontSize(quint32 controlsSize);
// The tool bars' scale for CONTROLS_SIZE 0..4; 0 for other values (left as is).
double BrowserToolBarScale(quint32 controlsSize);

// The parent of `path` from QDir (the root is its own parent); `leftName`
// receives the name of the folder being left ("" at the root).
QString BrowserParentPath(const QString &path, QString *leftName = nullptr);

// The file to play for a row opened in purpose 1: a .cdg plays the MP3
// beside it (exact name, then any case); without one the name with ".Mp3",
// which then fails to start with a message.
QString BrowserPlayablePath(const QString &path);

// True when a component of `path` is "VONLIRA.VLS" (any case): a folder
// made by the export of song settings.
bool IsExportedSettingsFolder(const QString &path);
inline constexpr char kExportedSettingsFolderName[] = "VONLIRA.VLS";

// The drive menu: mounted volumes without pseudo file systems, then the
// root folder and the home folder, each once.
struct BrowserDrive {
    QString path;
    QString label;
};
QList<BrowserDrive> BrowserDrives();
// True for file systems that hold no user files (proc, sysfs, tmpfs, ...).
bool IsPseudoFileSystem(const QByteArray &type);
// The mount points of pseudo file systems, which a recursive search skips.
QStringList PseudoFileSystemMountPoints();

// The user's folders: documents, music, and the desktop and downloads
// derived from the documents folder's parent (the platform's own when the
// derived folder is missing).
QString BrowserDocumentsFolder();
QString BrowserMusicFolder();
QString BrowserDesktopFolder();
QString BrowserDownloadsFolder();
