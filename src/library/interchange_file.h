#pragma once
// The interchange file "VonliraGold_DB.dbex": the whole song catalogue as
// Windows-1252 text, one line per song ending in CR LF, 22 fields joined by
// "|". The online export writes it from SONGS; the online download fetches
// it and the database window replaces the catalogue with it.
//
// Paths inside the file always use "\" (the online area and the mobile
// edition rely on it); the reader maps them to this system's paths.
//
// Thread: the writer runs on any thread with a connection of that thread
// (the export opens one with OpenSongDatabaseConnection). The reader runs on
// the UI thread only and works on the main connection.

#include <QSqlDatabase>
#include <QString>

#include <functional>

// The file's name. The export writes it in TempFolder; the reader takes it
// from DataFolder.
inline constexpr char kDbexFileName[] = "VonliraGold_DB.dbex";

// The song-list numbers a line may carry.
inline constexpr int kDbexFirstList = 1;
inline constexpr int kDbexLastList = 40;

struct DbexWriteResult {
    // The written file's path; empty when SONGS has no rows (no file is made)
    // or on an error.
    QString path;
    // Lines written (rows whose song file exists).
    int lines = 0;
    // Lines holding characters Windows-1252 cannot hold (written as "?").
    int lossyLines = 0;
    // "<kind>: <message>" and, while rows were being read,
    // " (record #n, ID_SONGLIST=x, TITLE=y)"; empty on success.
    QString error;
};

// Writes the interchange file at `Path` from every row of SONGS read on `db`.
// Rows whose song file is missing are left out. The file is replaced as a
// whole or not at all.
DbexWriteResult WriteDbexFile(const QSqlDatabase &db, const QString &Path);
// The same, looking for the title-named ".ytb" files of online-video songs
// in `ytbFolder` instead of TempFolder (the online export's own folder).
DbexWriteResult WriteDbexFile(const QSqlDatabase &db, const QString &Path, const QString &ytbFolder);

// Field 19 for an extra file: "_extra_files_\<folder>\<name>" when the name
// ends in PDF, JPG, BMP, GIF, PNG or TXT (any case), else empty. The export
// uploads the extra file under the same relative name.
QString DbexExtraFileField(const QString &media1);

// True when a path field of the file (song file or extra file) is a plain
// relative path: not absolute, no drive letter and no ".." segment.
bool IsSafeDbexRelativePath(const QString &field);

enum class DbexImportResult {
    Completed, // the catalogue was replaced
    Cancelled, // cancelled by the user; the catalogue is as it was
    Failed,    // a missing file, a bad line or a database error; the catalogue is as it was
};

// The largest interchange file read (and downloaded). It comes from the
// network, about 300 bytes a song: the largest catalogues (300,000 songs)
// are some 90 MB and a million songs still fit; nothing larger is loaded
// into memory.
inline constexpr qint64 kMaxDbexBytes = 512LL * 1024 * 1024;

struct DbexImportOutcome {
    DbexImportResult result = DbexImportResult::Failed;
    int imported = 0; // songs written
    int skipped = 0;  // empty lines and songs of kinds the player does not open
    QString error;    // the message of a failure
};

// Replaces the whole catalogue by the file kDbexFileName of DataFolder in one
// transaction: every line is read and checked first, so a missing file, a bad
// line, a database error or Cancel leaves SONGS as it was. `basePath` is the
// folder that holds the list folders (song paths are basePath + the line's
// relative path). Unless `Silent`, shows "Error ..." for a failure and then
// "Operation cancelled", or "Operation completed". Once the file was read,
// the song-list records and (through its hook) the database window are
// reloaded, and after a completed import the song cache. A call while an
// import runs fails at once.
DbexImportOutcome ImportDbExFile(bool Silent, const QString &basePath);

// Sets the cancel flag the running import reads after each line (the busy
// panel's Cancel button).
void CancelDbExImport();
bool DbExImportRunning();

// The import's progress texts ("Init Import", "Import song i/N"), given at
// the start and then at most every 100 ms of the clock, and at the last
// line; after each, pending events are processed so Cancel can be pressed.
// The download copies the text into its status text.
void SetDbExImportProgress(std::function<void(const QString &text)> progress);

// Called after an import that read the file (completed, cancelled or failed
// at a line), so the database window re-reads its rows: ReInitAll(false,
// false). The database window installs it.
void SetDbExImportDoneHook(std::function<void()> hook);

// The millisecond clock of the progress reports (tests); an empty function
// restores the monotonic clock.
void SetDbExImportClock(std::function<qint64()> clock);
