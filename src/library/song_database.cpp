#include "library/song_database.h"

#include "common/atomic_write.h"
#include "common/log.h"
#include "common/notifier.h"
#include "common/paths.h"
#include "common/texts.h"
#include "library/schema_upgrade.h"
#include "library/settings_config.h"
#include "library/song_cache.h"

#include <QByteArrayMatcher>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <sqlite3.h>

#include <memory>

QString DatabaseName;

namespace {

// Upper-cases UTF-8 text into `out` without Qt for ASCII and the Latin-1
// letters (two UTF-8 bytes C3 xx whose capital is C3 xx-0x20): a filter
// calls this for every row. False when the text holds anything else (ß, ÿ
// and other scripts), which takes Qt's full mapping.
bool upperLatin1(const char *text, int n, char *out)
{
    int i = 0;
    while (i < n) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out[i] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 0x20 : c);
            ++i;
            continue;
        }
        if (c != 0xC3 || i + 1 >= n)
            return false;
        const auto d = static_cast<unsigned char>(text[i + 1]);
        if (d == 0x9F || d == 0xBF) // ß, ÿ
            return false;
        out[i] = static_cast<char>(c);
        out[i + 1] = static_cast<char>(d >= 0xA0 && d <= 0xBE && d != 0xB7 ? d - 0x20 : d);
        i += 2;
    }
    return true;
}

// The Unicode upper case of UTF-8 text, in `out` (whose room is reused).
void upperUtf8(const char *text, int n, QByteArray &out)
{
    out.resize(n);
    if (upperLatin1(text, n, out.data()))
        return;
    out = QString::fromUtf8(text, n).toUpper().toUtf8();
}

// Unicode UPPER: SQLite's own folds ASCII only.
void unicodeUpper(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const char *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const int n = sqlite3_value_bytes(argv[0]);
    if (char *fast = static_cast<char *>(sqlite3_malloc(n + 1))) {
        if (upperLatin1(text, n, fast)) {
            sqlite3_result_text(ctx, fast, n, sqlite3_free);
            return;
        }
        sqlite3_free(fast);
    }
    QByteArray out;
    upperUtf8(text, n, out);
    sqlite3_result_text(ctx, out.constData(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

// The searched text of UPPER_CONTAINS, kept for the whole statement: its
// upper case, a matcher for it and the room each row is upper-cased in.
struct UpperNeedle {
    QByteArray upper;
    QByteArrayMatcher matcher;
    QByteArray row;
};

// UPPER_CONTAINS(text, needle): 1 when UPPER(text) holds UPPER(needle)
// anywhere, as UPPER(text) LIKE UPPER('%needle%') with every character of
// the needle literal, but without a copy of each row's text; NULL when
// either is NULL.
void unicodeUpperContains(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc != 2 || sqlite3_value_type(argv[0]) == SQLITE_NULL ||
        sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto textOf = [](sqlite3_value *v) {
        return reinterpret_cast<const char *>(sqlite3_value_text(v));
    };
    auto *needle = static_cast<UpperNeedle *>(sqlite3_get_auxdata(ctx, 1));
    std::unique_ptr<UpperNeedle> fresh;
    if (!needle) {
        fresh = std::make_unique<UpperNeedle>();
        upperUtf8(textOf(argv[1]), sqlite3_value_bytes(argv[1]), fresh->upper);
        fresh->matcher.setPattern(fresh->upper);
        needle = fresh.get();
    }
    upperUtf8(textOf(argv[0]), sqlite3_value_bytes(argv[0]), needle->row);
    sqlite3_result_int(ctx, needle->matcher.indexIn(needle->row) >= 0 ? 1 : 0);
    // Kept for the next rows while the needle stays the same (SQLite may
    // also drop it at once).
    if (fresh)
        sqlite3_set_auxdata(ctx, 1, fresh.release(), [](void *p) { delete static_cast<UpperNeedle *>(p); });
}

QString tempPathBeside(const QString &target)
{
    return target + QStringLiteral(".tmp-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

bool isSqliteHeader(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return f.read(16) == QByteArray("SQLite format 3\0", 16);
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

sqlite3 *SqliteHandle(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

bool RegisterUnicodeUpper(const QSqlDatabase &db)
{
    return RegisterUnicodeUpper(SqliteHandle(db));
}

bool RegisterUnicodeUpper(sqlite3 *handle)
{
    if (!handle)
        return false;
    return sqlite3_create_function_v2(handle, "UPPER", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                      unicodeUpper, nullptr, nullptr, nullptr) == SQLITE_OK &&
           sqlite3_create_function_v2(handle, "UPPER_CONTAINS", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                      nullptr, unicodeUpperContains, nullptr, nullptr, nullptr) == SQLITE_OK;
}

sqlite3 *OpenSongDatabaseReader(const QString &file, QString *error)
{
    sqlite3 *handle = nullptr;
    const QByteArray name = file.toUtf8(); // as QSQLITE names it
    const int rc =
        sqlite3_open_v2(name.constData(), &handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        setError(error, QString::fromUtf8(handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc)));
        sqlite3_close(handle);
        return nullptr;
    }
    // As the main connection: a writer's commit is waited for, and the
    // page cache holds a large library so a sort stays in memory.
    sqlite3_busy_timeout(handle, 5000);
    sqlite3_exec(handle, "PRAGMA temp_store = MEMORY; PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);
    if (!RegisterUnicodeUpper(handle)) {
        setError(error, QStringLiteral("Cannot register UPPER on the database connection"));
        sqlite3_close(handle);
        return nullptr;
    }
    return handle;
}

QSqlDatabase SongDb()
{
    return QSqlDatabase::database(QString::fromLatin1(kSongDbConnection), false);
}

bool SongDbConnected()
{
    return SongDb().isOpen();
}

QSqlDatabase OpenSongDatabaseConnection(const QString &connectionName, QString *error)
{
    QSqlDatabase db = QSqlDatabase::contains(connectionName)
                          ? QSqlDatabase::database(connectionName, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(DatabaseFile);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        setError(error, db.lastError().text());
        return db;
    }
    // Statement journals (every insert fires the count triggers) stay in
    // memory: as temporary files they make a bulk import 20 times slower.
    QSqlQuery(db).exec(QStringLiteral("PRAGMA temp_store = MEMORY"));
    // A page cache that holds a large library, so the cache loads sort in memory.
    QSqlQuery(db).exec(QStringLiteral("PRAGMA cache_size = -65536"));
    if (!RegisterUnicodeUpper(db)) {
        setError(error, QStringLiteral("Cannot register UPPER on the database connection"));
        db.close();
    }
    return db;
}

bool CheckSongDatabaseFile(const QString &path, QString *error)
{
    if (!QFileInfo(path).isFile()) {
        setError(error, QStringLiteral("%1 does not exist").arg(path));
        return false;
    }
    if (!isSqliteHeader(path)) {
        setError(error, QStringLiteral("%1 is not a database of this program").arg(path));
        return false;
    }
    const QString name = QStringLiteral("vonlira_check_") + QUuid::createUuid().toString(QUuid::Id128);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            setError(error, db.lastError().text());
        } else {
            QSqlQuery q(db);
            int tables = 0;
            if (q.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND "
                                      "UPPER(name) IN ('SONGS', 'SONGLISTS')")) &&
                q.next())
                tables = q.value(0).toInt();
            q.finish();
            ok = tables == 2;
            if (!ok)
                setError(error, QStringLiteral("%1 does not hold the song tables").arg(path));
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool CreateSongDatabaseFile(const QString &path, QString *error)
{
    const QString schema = SongDatabaseSchema();
    if (schema.isEmpty()) {
        setError(error, QStringLiteral("The database schema is missing from the program"));
        return false;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString temp = tempPathBeside(path);
    const QString name = QStringLiteral("vonlira_new_") + QUuid::createUuid().toString(QUuid::Id128);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(temp);
        if (!db.open()) {
            setError(error, db.lastError().text());
        } else {
            RegisterUnicodeUpper(db);
            ok = db.transaction() && RunSqlScript(db, schema, error) && db.commit();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (ok)
        ok = RenameDurably(temp, path, error);
    if (!ok)
        QFile::remove(temp);
    return ok;
}

bool OpenSongDatabase(QString *error)
{
    if (SongDbConnected())
        return true;
    if (DatabaseFile.isEmpty()) {
        setError(error, QStringLiteral("The database path is not set"));
        return false;
    }
    if (!QFileInfo::exists(DatabaseFile)) {
        if (!CreateSongDatabaseFile(DatabaseFile, error))
            return false;
    } else if (!CheckSongDatabaseFile(DatabaseFile, error)) {
        // Never overwritten: it may be a database of another program.
        return false;
    }
    QSqlDatabase db = OpenSongDatabaseConnection(QString::fromLatin1(kSongDbConnection), error);
    if (!db.isOpen())
        return false;
    DatabaseName = ReadSettingsString(QStringLiteral("global"), QStringLiteral("database_name"),
                                      QStringLiteral("MyDatabase.vgdbs"));
    LogText(QStringLiteral("Database open"), DatabaseFile);
    return true;
}

void CloseSongDatabase()
{
    const QString name = QString::fromLatin1(kSongDbConnection);
    if (!QSqlDatabase::contains(name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

bool init_database(bool SkipInvalidate)
{
    QString error;
    if (!OpenSongDatabase(&error)) {
        LogText(QStringLiteral("init_database"), error);
        ShowInfoMessage(LngText("LngDatabaseOpenError", "Unable to open the song database: ") + error);
        return false;
    }
    LogLine(QStringLiteral("init_database 1/3"));
    const bool upgraded = UpgradeSongDatabase();
    if (!upgraded)
        ShowInfoMessage(LngText("LngUnableUpdateDatabase",
                                "Unable to update database to %s version. Please, close and retry.")
                            .replace(QLatin1String("%s"), QString::number(kSongDatabaseVersion)));
    QString indexError;
    if (!EnsureSongIndexes(SongDb(), &indexError))
        LogText(QStringLiteral("EnsureSongIndexes"), indexError);
    LogLine(QStringLiteral("init_database 2/3"));
    delete SongCache;
    SongCache = new TVonliraSongs();
    // A large library loads on a worker while the start goes on; the cache's
    // first use waits for it.
    if (!SkipInvalidate)
        SongCache->InvalidateAllInBackground();
    LogLine(QStringLiteral("init_database 3/3"));
    return upgraded;
}

void CloseDatabaseAndCache()
{
    delete SongCache;
    SongCache = nullptr;
    CloseSongDatabase();
}

bool ReplaceDatabase(const QString &Source)
{
    QString error;
    const QString temp = tempPathBeside(DatabaseFile);
    bool ok = true;
    if (Source.isEmpty()) {
        ok = CreateSongDatabaseFile(temp, &error);
    } else if (!CheckSongDatabaseFile(Source, &error)) {
        ok = false;
    } else if (!QFile::copy(Source, temp)) {
        error = QStringLiteral("Cannot copy %1").arg(Source);
        ok = false;
    } else {
        QFile(temp).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ok = CheckSongDatabaseFile(temp, &error);
    }
    if (!ok) {
        // Nothing was closed: the current database and the cache stay as they are.
        QFile::remove(temp);
        LogText(QStringLiteral("ReplaceDatabase"), error);
        ShowInfoMessage(LngText("LngDatabaseReplaceError", "The database was not replaced: ") + error);
        return false;
    }
    CloseDatabaseAndCache();
    ok = RenameDurably(temp, DatabaseFile, &error);
    if (!ok) {
        QFile::remove(temp);
        LogText(QStringLiteral("ReplaceDatabase"), error);
        ShowInfoMessage(LngText("LngDatabaseReplaceError", "The database was not replaced: ") + error);
    }
    // The old database when the rename failed, the new one otherwise.
    const bool opened = init_database(true);
    return ok && opened;
}

bool NewDatabase()
{
    return ReplaceDatabase(QString());
}

void Refresh_DB_SONGS()
{
    delete SongCache;
    SongCache = new TVonliraSongs();
    if (!SongCache->InvalidateAll(true))
        LogText(QStringLiteral("Refresh_DB_SONGS: "), SongCache->lastError());
}

int CountSongs()
{
    QSqlQuery q(SongDb());
    if (!q.exec(QStringLiteral("select count(*) from songs")) || !q.next())
        return 0;
    return q.value(0).toInt();
}

bool EnsureSongIndexes(const QSqlDatabase &db, QString *error)
{
    static const char *const kIndexes[][2] = {
        {"SONGS_TITLE_NC", "TITLE COLLATE NOCASE"},
        {"SONGS_SINGER_NC", "SINGER COLLATE NOCASE"},
        {"SONGS_AUTHOR_NC", "AUTHOR COLLATE NOCASE"},
        {"SONGS_FILENAME_NC", "FILENAME COLLATE NOCASE"},
        {"SONGS_MEDIA1_NC", "MEDIA1 COLLATE NOCASE"},
        {"SONGS_MIME", "MIME"},
        {"SONGS_KARAOKE", "KARAOKE"},
        {"SONGS_TRANSPOSE", "TRANSPOSE"},
        {"SONGS_TEMPO_OLD", "TEMPO_OLD"},
        {"SONGS_TEMPO_NEW", "TEMPO_NEW"},
        {"SONGS_GENERAL_VOLUME", "GENERAL_VOLUME"},
        {"SONGS_PROG", "PROG"},
        {"SONGS_IS_ORPHAN", "IS_ORPHAN"},
    };
    // One transaction for all: a new database writes them with one sync to
    // disk instead of one each. A failed statement undoes only itself.
    QSqlDatabase conn = db;
    const bool own = conn.transaction();
    QSqlQuery q(db);
    bool ok = true;
    for (const auto &ix : kIndexes) {
        // One that cannot be made (a column an old file lacks) leaves the others.
        if (!q.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON SONGS (%2)")
                        .arg(QLatin1String(ix[0]), QLatin1String(ix[1])))) {
            setError(error, q.lastError().text());
            ok = false;
        }
    }
    q.finish();
    if (own && !conn.commit()) {
        setError(error, conn.lastError().text());
        conn.rollback();
        ok = false;
    }
    return ok;
}

qint32 HighestSongId(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT MAX(ID) FROM SONGS")) || !q.next())
        return -1;
    if (q.value(0).isNull()) {
        // Empty table: the count starts again.
        q.finish();
        QSqlQuery seq(db);
        if (seq.exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'sqlite_sequence'")) &&
            seq.next()) {
            seq.finish();
            seq.exec(QStringLiteral("DELETE FROM sqlite_sequence WHERE UPPER(name) = 'SONGS'"));
        }
        return 0;
    }
    qint32 highest = q.value(0).toInt();
    q.finish();
    QSqlQuery seq(db);
    if (seq.exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'sqlite_sequence'")) &&
        seq.next()) {
        seq.finish();
        if (seq.exec(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE UPPER(name) = 'SONGS'")) &&
            seq.next())
            highest = std::max(highest, seq.value(0).toInt());
    }
    return highest;
}
