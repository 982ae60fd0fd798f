// libFuzzer target for the interchange file "VonliraGold_DB.dbex" that the
// online download fetches: the bytes as the file in the data folder, imported
// into a song database as the database window imports it.
//
// Properties: a failed import leaves the catalogue as it was; a completed one
// holds exactly the songs it counted, every song file lies inside the song
// folder and every extra file is a relative path that does not climb out of
// its folder.

#include "fuzz_support.h"

#include "common/paths.h"
#include "library/interchange_file.h"
#include "library/song_database.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlQuery>

#include <cstddef>
#include <cstdint>

namespace {

QString g_songs;

void setUpDatabase()
{
    static int argc = 1;
    static char name[] = "interchange_fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv); // the SQL driver plug-in needs it
    g_songs = QDir(DataFolder).filePath(QStringLiteral("library"));
    fuzz::require(QDir().mkpath(g_songs), "cannot make the song folder");
    fuzz::require(init_database(false), "cannot open the song database");
    // Every import commits a transaction: without syncing the run is many times quicker.
    QSqlQuery(SongDb()).exec(QStringLiteral("PRAGMA synchronous=OFF"));
}

// Every row of SONGS as "ID|FILENAME|MEDIA1", in ID order.
QStringList catalogue()
{
    QStringList rows;
    QSqlQuery q(SongDb());
    fuzz::require(q.exec(QStringLiteral("SELECT ID, FILENAME, MEDIA1 FROM SONGS ORDER BY ID")),
                  "the catalogue cannot be read");
    while (q.next())
        rows << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString() + QLatin1Char('|') +
                    q.value(2).toString();
    return rows;
}

bool climbs(const QString &path)
{
    return path.split(QLatin1Char('/')).contains(QStringLiteral(".."));
}

void checkSongs(const QStringList &rows)
{
    const QString inside = g_songs + QLatin1Char('/');
    for (const QString &row : rows) {
        const QStringList f = row.split(QLatin1Char('|'));
        fuzz::require(f.size() == 3, "a song's file name holds a separator of the check");
        fuzz::require(f[1].startsWith(inside) && QDir::cleanPath(f[1]).startsWith(inside) &&
                          !climbs(f[1].mid(inside.size())),
                      "a song file lies outside the song folder");
        fuzz::require(f[2].isEmpty() || (f[2].startsWith(QLatin1Char('/')) && !climbs(f[2])),
                      "an extra file is not a plain relative path");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = (fuzz::setUp("interchange"), setUpDatabase(), true);
    (void)ready;
    static const QString file = QDir(DataFolder).filePath(QString::fromLatin1(kDbexFileName));
    fuzz::writeFile(file, fuzz::bytes(data, size));

    const QStringList before = catalogue();
    const DbexImportOutcome outcome = ImportDbExFile(true, g_songs);
    const QStringList after = catalogue();
    if (outcome.result != DbexImportResult::Completed) {
        fuzz::require(after == before, "a failed import changed the catalogue");
        fuzz::require(outcome.imported == 0, "a failed import counted songs");
        return 0;
    }
    fuzz::require(outcome.imported == after.size(), "the catalogue holds another number of songs");
    fuzz::require(outcome.imported + outcome.skipped <= qsizetype(size) + 1, "more songs than lines");
    checkSongs(after);
    return 0;
}
