// Builds song databases of 10,000, 100,000 and 300,000 songs (or the sizes
// given as arguments) spread over the 40 lists in a temporary data folder,
// then times, for each size:
//  - loading every list into the song cache;
//  - the main window's song search (ReadSongs over every list), with its
//    cost per song, which must stay flat as the library grows;
//  - the database window's model: opening (sort restored, first screen of
//    40 rows read), a filter keystroke and a header sort, each to its first
//    screen;
//  - beside each window figure, the same query run by the sqlite3 command
//    on the same file (process start included).
// Prints best and median times in milliseconds.

#include "common/options.h"
#include "common/paths.h"
#include "library/db_songs_model.h"
#include "library/song_cache.h"
#include "library/song_database.h"
#include "support/generated_songs.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

struct Timing {
    double best;
    double median;
};

Timing measure(int runs, const std::function<void()> &work)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms.front(), ms[ms.size() / 2]};
}

// The first screen of the grid: 40 rows of every column.
void readFirstScreen(const DbSongsModel &model)
{
    const int rows = std::min(40, model.rowCount());
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < DbSongsModel::ColumnCount; ++c)
            (void)model.data(model.index(r, c));
}

// The same statement through the sqlite3 command, its output thrown away.
Timing sqliteCommand(const QString &file, const QString &sql)
{
    return measure(5, [&] {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(QStringLiteral("sqlite3"), {file, sql});
        p.waitForFinished(-1);
    });
}

bool buildDatabase(int songs)
{
    if (!benchlib::ImportGeneratedSongs(songs))
        return false;
    // A few lists sort by their own text columns, the rest by the default order.
    QSqlQuery q(SongDb());
    q.exec(
        QStringLiteral("UPDATE SONGLISTS SET SORT_FIELD_1 = 'TITLE', SORT_ORDER_1 = 'ASC' WHERE ID % 4 = 1"));
    q.exec(QStringLiteral("UPDATE SONGLISTS SET SORT_FIELD_1 = 'SINGER', SORT_ORDER_1 = 'DESC', "
                          "SORT_FIELD_2 = 'TITLE', SORT_ORDER_2 = 'ASC' WHERE ID % 4 = 2"));
    return true;
}

// The figures the summary line reports for one size.
struct SizeResult {
    int songs = 0;
    double loadUsPerSong = 0;
    double filterMs = 0;
};

int runSize(int songs, SizeResult *result)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    SetDefaultOptions();
    SetupDataPaths(false, dir.path());
    qputenv("HOME", dir.path().toLocal8Bit()); // settings.config of this run only
    if (!CreateDataFolders(false) || !init_database(true))
        return 1;
    QElapsedTimer build;
    build.start();
    if (!buildDatabase(songs))
        return 1;
    std::printf("\n== %d songs (database built in %.0f ms)\n", CountSongs(),
                static_cast<double>(build.elapsed()));

    const Timing load = measure(5, [] { SongCache->InvalidateAll(true); });
    std::printf("cache load, 41 slots:                 best %7.1f  median %7.1f ms  (%.2f us/song)\n",
                load.best, load.median, load.median * 1000.0 / songs);
    result->songs = songs;
    result->loadUsPerSong = load.median * 1000.0 / songs;

    TListSongs out;
    int hits = 0;
    const Timing search =
        measure(21, [&] { hits = SongCache->ReadSongs(0, QStringLiteral("rosa"), true, out); });
    std::printf(
        "song search \"rosa\", title/file/singer: best %7.1f  median %7.1f ms  (%d hits, %.3f us/song)\n",
        search.best, search.median, hits, search.median * 1000.0 / songs);
    const Timing title =
        measure(21, [&] { hits = SongCache->ReadSongs(0, QStringLiteral("zéro"), false, out); });
    std::printf(
        "song search \"zéro\", title:            best %7.1f  median %7.1f ms  (%d hits, %.3f us/song)\n",
        title.best, title.median, hits, title.median * 1000.0 / songs);

    // The window's model, as the window opens it: sort restored, first screen.
    const Timing open = measure(5, [] {
        DbSongsModel model;
        model.sort(DbSongsModel::ColTitle, Qt::AscendingOrder);
        readFirstScreen(model);
    });
    std::printf("window open (sorted by title):        best %7.1f  median %7.1f ms\n", open.best,
                open.median);

    DbSongsModel model;
    model.reload();
    DbFilter f;
    int n = 0;
    const QStringList keys{"r", "ro", "ros", "rosa"};
    const Timing filter = measure(8, [&] {
        f.title = keys[n++ % keys.size()];
        model.setFilter(f);
        readFirstScreen(model);
    });
    std::printf("filter keystroke in title:            best %7.1f  median %7.1f ms  (%d rows for \"%s\")\n",
                filter.best, filter.median, model.rowCount(), qPrintable(f.title));
    result->filterMs = filter.median;
    model.setFilter(DbFilter());
    int s = 0;
    const int sortColumns[] = {DbSongsModel::ColTitle, DbSongsModel::ColSinger, DbSongsModel::ColTranspose,
                               DbSongsModel::ColId};
    const Timing sort = measure(8, [&] {
        model.sort(sortColumns[s % 4], s % 8 < 4 ? Qt::AscendingOrder : Qt::DescendingOrder);
        ++s;
        readFirstScreen(model);
    });
    std::printf("header sort:                          best %7.1f  median %7.1f ms\n", sort.best,
                sort.median);

    const QString file = DatabaseFile;
    const Timing cmdOpen =
        sqliteCommand(file, QStringLiteral("SELECT S.ID FROM SONGS S ORDER BY S.TITLE COLLATE "
                                           "NOCASE ASC, S.ID ASC;"));
    const Timing cmdFilter = sqliteCommand(
        file, QStringLiteral("SELECT S.ID FROM SONGS S WHERE UPPER(S.TITLE) LIKE UPPER('%rosa%') ESCAPE '\\' "
                             "ORDER BY S.ID ASC;"));
    const Timing cmdSearch = sqliteCommand(
        file,
        QStringLiteral("SELECT ID, TITLE FROM SONGS WHERE TITLE LIKE '%rosa%' OR FILENAME LIKE '%rosa%' OR "
                       "SINGER LIKE '%rosa%';"));
    std::printf("sqlite3 command, same file (process start included):\n");
    std::printf("  every id by title:                  best %7.1f  median %7.1f ms\n", cmdOpen.best,
                cmdOpen.median);
    std::printf("  title filter \"rosa\":                best %7.1f  median %7.1f ms\n", cmdFilter.best,
                cmdFilter.median);
    std::printf("  song search \"rosa\":                 best %7.1f  median %7.1f ms\n", cmdSearch.best,
                cmdSearch.median);
    CloseDatabaseAndCache();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::max(40, QString::fromLocal8Bit(argv[i]).toInt()));
    if (sizes.empty())
        sizes = {10000, 100000, 300000};
    std::vector<SizeResult> results;
    for (int n : sizes) {
        SizeResult r;
        if (const int rc = runSize(n, &r))
            return rc;
        results.push_back(r);
    }
    // The load's cost per song at the largest size against the smallest:
    // 1.0 is a load in linear time.
    const SizeResult &small = results.front();
    const SizeResult &large = results.back();
    std::printf(
        "\nlibrary small_songs %d small_load_us_per_song %.2f large_songs %d large_load_us_per_song %.2f "
        "load_ratio %.2f large_load_ms %.0f large_filter_ms %.1f\n",
        small.songs, small.loadUsPerSong, large.songs, large.loadUsPerSong,
        large.loadUsPerSong / small.loadUsPerSong, large.loadUsPerSong * large.songs / 1000.0,
        large.filterMs);
    return 0;
}
