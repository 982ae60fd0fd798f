// Fills the song database of the data folder in HOME (the one the program
// uses) with N generated songs spread over the 40 lists, so the start-up
// bench can time a start with a large library.
//
// Usage: make_library N    (HOME as the program will see it)

#include "common/options.h"
#include "common/paths.h"
#include "library/song_database.h"
#include "support/generated_songs.h"

#include <QCoreApplication>

#include <cstdio>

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
    if (!CreateDataFolders(false) || !init_database(true) || !benchlib::ImportGeneratedSongs(songs)) {
        std::fprintf(stderr, "make_library: the database in %s could not be filled\n",
                     qPrintable(DataFolder));
        return 1;
    }
    std::printf("%d songs in %s\n", CountSongs(), qPrintable(DatabaseFile));
    CloseDatabaseAndCache();
    return 0;
}
