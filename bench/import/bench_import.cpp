// Imports a folder of small generated songs (half karaoke MIDI files, half
// MP3 files of silent frames) into one song list the way the file browser
// does: the folder listed, then the browser's import run (its files read on
// worker threads through the engine's check-only start, the rows written in
// batches on the main thread), to its end. Prints files per second.
//
//   bench_import [COUNT [PER]]  generate COUNT files (10,000) in a temporary
//                               folder (PER > 0: in sub-folders of PER files
//                               each), import them three times (a fresh
//                               database each time), print the best and median
//   bench_import --make DIR N [PER]  only generate N files into DIR
//   bench_import --import DIR [THREADS]  import DIR (and its sub-folders) once
//                               into a fresh database (THREADS: the reading
//                               threads, one a core by default)
//   bench_import --stop DIR     import DIR three times, each stopped as the
//                               STOP button stops it (the click queued to the
//                               event loop) after 10, 50 and 90 % of the
//                               files; prints "stop_ms N", the longest time
//                               from a click to the run having ended
// run.sh times --import as a whole process against `file` on the same folder.

#include "audio/audio_api.h"
#include "common/options.h"
#include "common/paths.h"
#include "common/player_state.h"
#include "engine/player/song_start.h"
#include "library/browser_import_run.h"
#include "library/file_searches.h"
#include "library/generic_track_names.h"
#include "library/media_import.h"
#include "library/song_cache.h"
#include "library/song_database.h"

#include "smf_builder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMetaObject>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr quint32 kPpq = 480;

// A karaoke file: a title, 24 syllables on a melody.
QByteArray karSong(int index)
{
    smf::Track conductor;
    conductor.tempo(0, 400000 + static_cast<quint32>(index % 50) * 4000).end();
    smf::Track words;
    words.text(0, "@KMIDI KARAOKE FILE").meta(0, 0x03, "Song " + QByteArray::number(index));
    for (int k = 1; k <= 24; ++k)
        words.lyric(kPpq, (k % 4 == 1 ? QByteArray("\\L") : QByteArray(" la")) + QByteArray::number(k));
    words.end(kPpq);
    smf::Track notes;
    for (int k = 1; k <= 24; ++k)
        notes.noteOn(k == 1 ? kPpq : 0, 0, 60 + k % 12, 90).noteOff(kPpq, 0, 60 + k % 12);
    notes.end();
    return smf::file(1, kPpq, {conductor, words, notes});
}

// MPEG-1 layer III frames at 128 kbit/s, 44.1 kHz, stereo, all side
// information and main data zero: half a second of silence.
QByteArray mp3Song()
{
    QByteArray frame(417, '\0');
    frame[0] = '\xFF';
    frame[1] = '\xFB';
    frame[2] = '\x90';
    frame[3] = '\x04';
    QByteArray out;
    for (int i = 0; i < 20; ++i)
        out += frame;
    return out;
}

bool makeFolder(const QString &dir, int count, int perFolder)
{
    const QByteArray mp3 = mp3Song();
    for (int i = 0; i < count; ++i) {
        const bool midi = i % 2 == 0;
        const QString folder =
            perFolder > 0 ? QStringLiteral("%1/part %2").arg(dir).arg(i / perFolder, 4, 10, QLatin1Char('0'))
                          : dir;
        if ((perFolder > 0 ? i % perFolder == 0 : i == 0) && !QDir().mkpath(folder))
            return false;
        QFile f(QStringLiteral("%1/song %2.%3")
                    .arg(folder)
                    .arg(i, 5, 10, QLatin1Char('0'))
                    .arg(midi ? "kar" : "mp3"));
        if (!f.open(QIODevice::WriteOnly) || f.write(midi ? karSong(i) : mp3) < 0)
            return false;
    }
    return true;
}

// A fresh data folder and database, the audio layer on "No sound", and the
// probe the program installs.
bool setUp(const QString &dataDir)
{
    SetDefaultOptions();
    ResetPlayerState();
    SetupDataPaths(false, dataDir);
    if (!CreateDataFolders(false) || !init_database(true))
        return false;
    InitGenericTrackNames();
    SetSongProbe(CheckSongFile);
    return true;
}

struct Run {
    double ms = 0;
    int imported = 0;
    int failed = 0;
    int karaoke = 0;
    // A stopped run: from the click to the run having ended.
    double stopMs = 0;
};

// One import of the folder into list 1, from the listing to the commit;
// with `stopAfter` > 0, stopped by a click queued once that many files
// were gone through.
bool importFolder(const QString &folder, int threads, Run &run, int stopAfter = 0)
{
    QTemporaryDir data;
    if (!data.isValid() || !setUp(data.path()))
        return false;
    QElapsedTimer t;
    t.start();
    QStringList files;
    GetFilesFiltered(folder, QStringLiteral("*.mid;*.kar;*.mp3"), QString(), files, true);
    BrowserImportRun importRun(MakeSongCacheImporter());
    if (threads > 0)
        importRun.setProbeThreads(threads);
    BrowserImportHooks hooks;
    hooks.message = [](const QString &text) { std::fprintf(stderr, "%s\n", qPrintable(text.trimmed())); };
    QElapsedTimer sinceClick;
    int filesDone = 0;
    hooks.progress = [&](const QString &, int, int) {
        if (++filesDone != stopAfter)
            return;
        sinceClick.start();
        QMetaObject::invokeMethod(
            &importRun, [&importRun] { importRun.stop(); }, Qt::QueuedConnection);
    };
    hooks.runningChanged = [&](bool running) {
        if (!running && sinceClick.isValid())
            run.stopMs = static_cast<double>(sinceClick.nsecsElapsed()) / 1e6;
    };
    importRun.setHooks(hooks);
    QEventLoop loop;
    QObject::connect(&importRun, &BrowserImportRun::finished, &loop, &QEventLoop::quit);
    if (!importRun.start(files, 0, true))
        return false;
    if (importRun.running())
        loop.exec();
    run.ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    run.imported = importRun.imported();
    run.failed = int(importRun.failedPaths().size());
    for (const TVonliraListSong &s : SongCache->songs(1))
        run.karaoke += s.Karaoke ? 1 : 0;
    CloseDatabaseAndCache();
    if (stopAfter > 0)
        return importRun.stopped() && sinceClick.isValid();
    return run.imported + run.failed + importRun.duplicatePaths().size() == files.size();
}

// The longest time from a STOP click to the run's end, over runs stopped at
// 10, 50 and 90 % of the folder's files.
bool stopTimes(const QString &folder, double &longestMs)
{
    QStringList files;
    GetFilesFiltered(folder, QStringLiteral("*.mid;*.kar;*.mp3"), QString(), files, true);
    longestMs = 0;
    for (const int percent : {10, 50, 90}) {
        Run r;
        if (!importFolder(folder, 0, r, std::max<int>(1, int(files.size()) * percent / 100)))
            return false;
        std::fprintf(stderr, "stopped at %d %%: %.1f ms\n", percent, r.stopMs);
        longestMs = std::max(longestMs, r.stopMs);
    }
    return true;
}

void print(const Run &r)
{
    std::printf("imported %d files (%d karaoke, %d failed) in %.0f ms: %.0f files per second\n", r.imported,
                r.karaoke, r.failed, r.ms, r.imported / (r.ms / 1000.0));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() >= 3 && args[0] == QStringLiteral("--make"))
        return makeFolder(args[1], std::max(1, args[2].toInt()), args.value(3).toInt()) ? 0 : 1;

    audio::setManualClock(true);
    if (!audio::init(0, 44100, 0)) {
        std::fprintf(stderr, "the audio layer did not start\n");
        return 1;
    }
    int status = 0;
    if (args.size() >= 2 && args[0] == QStringLiteral("--stop")) {
        double ms = 0;
        status = stopTimes(args[1], ms) ? 0 : 1;
        if (status == 0)
            std::printf("stop_ms %.1f\n", ms);
    } else if (args.size() >= 2 && args[0] == QStringLiteral("--import")) {
        Run r;
        status = importFolder(args[1], args.value(2).toInt(), r) ? 0 : 1;
        if (status == 0)
            print(r);
    } else {
        const int count = args.isEmpty() ? 10000 : std::max(2, args[0].toInt());
        const int perFolder = args.value(1).toInt();
        QTemporaryDir songs;
        if (!songs.isValid() || !makeFolder(songs.path(), count, perFolder))
            return 1;
        std::vector<double> ms;
        for (int i = 0; i < 3 && status == 0; ++i) {
            Run r;
            if (!importFolder(songs.path(), 0, r)) {
                status = 1;
                break;
            }
            print(r);
            ms.push_back(r.ms);
        }
        if (status == 0) {
            std::sort(ms.begin(), ms.end());
            std::printf("%d files (%s): best %.0f ms (%.0f files/s), median %.0f ms (%.0f files/s)\n", count,
                        perFolder > 0 ? qPrintable(QStringLiteral("%1 a folder").arg(perFolder))
                                      : "one folder",
                        ms.front(), count / (ms.front() / 1000.0), ms[1], count / (ms[1] / 1000.0));
        }
    }
    audio::free();
    return status;
}
