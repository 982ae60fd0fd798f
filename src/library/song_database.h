#pragma once
// The song database: one SQLite file (DatabaseFile) reached through QtSql's
// QSQLITE driver on one named connection, created from the schema shipped as
// a resource, upgraded by numbered steps, and replaced only by a checked
// copy renamed into place.
//
// Thread: the UI thread owns the main connection. A worker thread opens its
// own with OpenSongDatabaseConnection and removes it before it ends, or reads
// through a bare SQLite handle of its own (OpenSongDatabaseReader), which
// touches none of QtSql's shared connection list.

#include <QSqlDatabase>
#include <QString>

// The schema version a current database carries in PRAGMA user_version.
inline constexpr int kSongDatabaseVersion = 20260630;

// The name of the main connection.
inline constexpr char kSongDbConnection[] = "vonlira_songs";

// The display name of the open database (settings.config, section global).
extern QString DatabaseName;

// The main connection (invalid before the first open).
QSqlDatabase SongDb();
bool SongDbConnected();

// Opens the main connection on DatabaseFile; nothing when already open. A
// missing file is created from the schema. A file that is not an SQLite
// database of this program is never touched: false with the reason.
bool OpenSongDatabase(QString *error = nullptr);
void CloseSongDatabase();

// Opens another connection on DatabaseFile (for a worker thread) with the
// same functions registered. The caller removes it with
// QSqlDatabase::removeDatabase when done.
QSqlDatabase OpenSongDatabaseConnection(const QString &connectionName, QString *error = nullptr);

struct sqlite3;
// The SQLite handle of an open QSQLITE connection (null when there is none),
// for the bulk reads that QSqlQuery makes slow.
sqlite3 *SqliteHandle(const QSqlDatabase &db);

// Registers the Unicode UPPER function on an open QSQLITE connection, and
// UPPER_CONTAINS(text, needle): whether UPPER(text) holds UPPER(needle).
bool RegisterUnicodeUpper(const QSqlDatabase &db);
bool RegisterUnicodeUpper(sqlite3 *handle);

// Opens `file` read-only on a bare SQLite handle with the main connection's
// functions and settings, for one thread to read from and close with
// sqlite3_close. Null (and the reason) when it cannot be opened.
sqlite3 *OpenSongDatabaseReader(const QString &file, QString *error = nullptr);

// Opens the database, upgrades it and creates the song cache, loading all its
// lists unless `SkipInvalidate`. A failed upgrade shows "Unable to update
// database to ... version". False when the database could not be opened or
// upgraded (the reason was shown).
bool init_database(bool SkipInvalidate);

// Frees the song cache and closes the connection.
void CloseDatabaseAndCache();

// Puts the database `Source` in place of the current one. The source must be
// an SQLite file holding SONGS and SONGLISTS; it is copied beside
// DatabaseFile and renamed over it. Any failure keeps the current database
// (open again) and is shown. An empty source makes a new empty database.
bool ReplaceDatabase(const QString &Source);
bool NewDatabase();

// Re-creates the song cache and loads all its lists.
void Refresh_DB_SONGS();

// The number of songs; 0 on any error.
int CountSongs();

// True when `path` is an SQLite file that holds SONGS and SONGLISTS.
bool CheckSongDatabaseFile(const QString &path, QString *error = nullptr);

// Writes a new database from the schema at `path` (through a temporary file
// beside it, renamed into place).
bool CreateSongDatabaseFile(const QString &path, QString *error = nullptr);

// Creates, when missing, the indexes of the columns the database window
// filters and sorts (text columns with the NOCASE collation it sorts by).
// Built-in collations only, so any SQLite may still write the file.
bool EnsureSongIndexes(const QSqlDatabase &db, QString *error = nullptr);

// Identifiers. New songs take HighestSongId() + 1 and upward; the highest
// identifier ever given is kept while the table has rows, and the count
// restarts at 1 only when the table is empty. -1 on an error.
qint32 HighestSongId(const QSqlDatabase &db);
