#pragma once
// The program's folders and files, and the path helpers every subsystem uses.
// Nothing is ever written beside the program: all data lives in DataFolder.

#include <QString>

#include <memory>

// Folders and files of the data folder; set by SetupDataPaths.
extern QString DataFolder;
extern QString ExportedSongsFolder;
extern QString StoreFolder;
extern QString DatabaseFolder;
extern QString TempFolder;
extern QString TempFolderSlash;
extern QString ImportedSongsFolder;
extern QString HistoryFolder;
extern QString OptionsFile;
extern QString SongListIniFile;
extern QString RatedIniFile;
extern QString F10IniFile;
extern QString F10OldIniFile;
extern QString BackSongsIniFile;
extern QString YtbCatalogFile;
extern QString SoundRemapIniFile;
extern QString DatabaseFile;

// The working folder a multitrack song on song slot `slot` (0 or 1) is
// unpacked into (TempFolder + "/vmkmp" and the slot; empty while the data
// folders are not set up): the next song unpacks into the other slot's
// folder while the song on stage plays from its own. LoadedVmkFolder is the
// folder of the song on the active slot (engine/player/playing_song.h).
// Then the package's lyrics member.
QString VmkWorkFolder(int slot);
inline constexpr char kVmkSyncTextMember[] = "vmk_syn.vtx";

// The data folder's name inside the documents folder.
inline constexpr char kDataFolderName[] = "Vonlira Gold";
inline constexpr char kEmbeddedDataFolderName[] = "VonliraDjAi";

// Sets every folder and file variable for the documents folder of this user
// (QStandardPaths::DocumentsLocation), or for `documentsFolder` when given.
void SetupDataPaths(bool embedded, const QString &documentsFolder = QString());

// Creates DataFolder and, unless embedded, its sub-folders (the temp folder
// is created in both modes). Returns false with a message when one fails.
bool CreateDataFolders(bool embedded, QString *error = nullptr);

// Clears every path variable (tests).
void ResetDataPaths();

// The folder of the running program with a trailing separator + name.
void PathBesideExe(const QString &name, QString &path);
QString PathBesideExe(const QString &name);

// Maps a stored path, which may use "\" and a drive letter ("C:\Music\a.kar"),
// to a path of this system ("/Music/a.kar"). Paths without either pass unchanged.
QString NativePath(const QString &stored);

// Finds `name` in `folder`: the exact name first, then a case-insensitive
// match (the first in upper-cased name order). Returns the full path or "".
QString FindFileInFolder(const QString &folder, const QString &name);
// Folder listings shared by several threads: each folder is listed once,
// by the first thread that needs it, while the others wait for that listing
// (a bulk import reads thousands of files of one folder on several threads).
class SharedFolderListings;

// While one lives on a thread, FindFileInFolder on that thread lists each
// folder once and answers the look-ups that miss the exact name from that
// listing (a bulk import looks beside thousands of files of one folder).
// Made from shared listings, the threads that hold such a scope share every
// folder's listing; a scope made inside another one uses the outer listings.
class FolderListingScope {
public:
    FolderListingScope();
    explicit FolderListingScope(std::shared_ptr<SharedFolderListings> shared);
    ~FolderListingScope();
    FolderListingScope(const FolderListingScope &) = delete;
    FolderListingScope &operator=(const FolderListingScope &) = delete;

    // Listings for the threads of one bulk run.
    static std::shared_ptr<SharedFolderListings> MakeShared();

private:
    std::shared_ptr<SharedFolderListings> outer_;
};

// The file beside `path` with its extension replaced by `newSuffix` (".lrc"),
// looked up exactly, then case-insensitively. Returns "" when none exists.
QString FindFileBeside(const QString &path, const QString &newSuffix);
