// Builds a song database of 100,000 songs spread over the 40 lists in a
// temporary data folder, then times loading every list into the song cache
// and a filtered ReadSongs over all lists. Prints the best and median times.

#include "common/options.h"
#include "common/paths.h"
#include "library/song_cache.h"
#include "library/song_database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

int kSongs = 100000;

QString word(quint32 &seed)
{
    static const char *syllables[] = {"ro", "sa", "ma", "li", "ne", "to", "ka", "ve", "do", "ri",
                                      "lu", "na", "mo", "be", "ci", "zé", "pa", "gi", "té", "so"};
    QString w;
    const int n = 2 + static_cast<int>(seed % 3);
    for (int i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        w += QString::fromUtf8(syllables[(seed >> 16) % 20]);
    }
    w[0] = w[0].toUpper();
    return w;
}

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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1)
        kSongs = std::max(40, QString::fromLocal8Bit(argv[1]).toInt());
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    SetDefaultOptions();
    SetupDataPaths(false, dir.path());
    if (!CreateDataFolders(false) || !init_database(true))
        return 1;

    if (qEnvironmentVariableIsSet("BENCH_NO_TRIGGERS")) {
        QSqlQuery q(SongDb());
        for (const char *t : {"SONGS_COUNT_INSERT", "SONGS_COUNT_DELETE", "SONGS_COUNT_UPDATE"})
            q.exec(QStringLiteral("DROP TRIGGER %1").arg(t));
    }
    QElapsedTimer build;
    build.start();
    quint32 seed = 12345;
    if (SongCache->StartImport(false) < 0)
        return 1;
    for (int i = 0; i < kSongs; ++i) {
        TVonliraSong s;
        s.SonglistId = 1 + i % 40;
        s.Title = word(seed) + ' ' + word(seed);
        s.Singer = word(seed);
        s.Author = word(seed);
        s.Filename = QStringLiteral("/music/karaoke/%1/%2.kar").arg(s.Singer, s.Title);
        s.Mime = i % 3 ? TVonliraSongFormatMime::KAR : TVonliraSongFormatMime::MP3;
        s.TempoNew = 100;
        s.GeneralVolume = 100;
        s.MD5 = QStringLiteral("00000000000000000000000000000000");
        if (!SongCache->ImportSong(s))
            return 1;
    }
    if (!SongCache->EndImport(false, true))
        return 1;
    // A few lists sort by their own text columns, the rest by the default order.
    {
        QSqlQuery q(SongDb());
        q.exec(QStringLiteral(
            "UPDATE SONGLISTS SET SORT_FIELD_1 = 'TITLE', SORT_ORDER_1 = 'ASC' WHERE ID % 4 = 1"));
        q.exec(QStringLiteral("UPDATE SONGLISTS SET SORT_FIELD_1 = 'SINGER', SORT_ORDER_1 = 'DESC', "
                              "SORT_FIELD_2 = 'TITLE', SORT_ORDER_2 = 'ASC' WHERE ID % 4 = 2"));
    }
    std::printf("database of %d songs built in %.0f ms\n", CountSongs(),
                static_cast<double>(build.elapsed()));

    const Timing load = measure(5, [] { SongCache->InvalidateAll(true); });
    std::printf("whole cache (41 slots, %lld songs in slot 0): best %.1f ms, median %.1f ms\n",
                static_cast<long long>(SongCache->songs(0).size()), load.best, load.median);

    const Timing zero = measure(5, [] { SongCache->LoadLists(0, 0); });
    std::printf("slot 0 alone: best %.1f ms, median %.1f ms\n", zero.best, zero.median);

    TListSongs out;
    int hits = 0;
    const Timing ext =
        measure(21, [&] { hits = SongCache->ReadSongs(0, QStringLiteral("rosa"), true, out); });
    std::printf("ReadSongs all lists, \"rosa\" in file/title/singer: %d hits, best %.1f ms, median %.1f ms\n",
                hits, ext.best, ext.median);
    const Timing title =
        measure(21, [&] { hits = SongCache->ReadSongs(0, QStringLiteral("zéro"), false, out); });
    std::printf("ReadSongs all lists, \"zéro\" in title: %d hits, best %.1f ms, median %.1f ms\n", hits,
                title.best, title.median);
    const Timing one = measure(21, [&] { hits = SongCache->ReadSongs(7, QStringLiteral("ma"), true, out); });
    std::printf("ReadSongs list 7, \"ma\": %d hits, best %.2f ms, median %.2f ms\n", hits, one.best,
                one.median);
    CloseDatabaseAndCache();
    return 0;
}
