// Fills the song database of the data folder in HOME (the one the program
// uses) with N generated songs spread over the 40 lists, so the start-up
// bench can time a start with a large library.
//
// Usage: make_library N    (HOME as the program will see it)

#include "common/options.h"
#include "common/paths.h"
#include "library/song_cache.h"
#include "library/song_database.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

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

bool addSongs(int songs)
{
    quint32 seed = 12345;
    if (SongCache->StartImport(false) < 0)
        return false;
    for (int i = 0; i < songs; ++i) {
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
            return false;
    }
    return SongCache->EndImport(false, true);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("VonliraGold"));
    const int songs = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 0;
    if (songs <= 0) {
        std::fprintf(stderr, "usage: make_library N\n");
        return 2;
    }
    SetDefaultOptions();
    SetupDataPaths(false);
    if (!CreateDataFolders(false) || !init_database(true) || !addSongs(songs)) {
        std::fprintf(stderr, "make_library: the database in %s could not be filled\n",
                     qPrintable(DataFolder));
        return 1;
    }
    std::printf("%d songs in %s\n", CountSongs(), qPrintable(DatabaseFile));
    CloseDatabaseAndCache();
    return 0;
}
