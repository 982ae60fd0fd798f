// The file-browser import with its files read on worker threads, into a
// real song database: a mixed folder (KAR, MIDI, MP3, a CD+G pair, damaged
// and empty files, a document) gives the same rows in the same order as the
// one-file-at-a-time import, skips the same duplicates, and a STOP keeps
// exactly the committed batches. The song probe here reads the files itself
// (MIDI files parsed, audio headers looked at) so the workers do real reads;
// the engine's own probe is exercised by the import benchmark.

#include "library_fixture.h"

#include "library/browser_import_run.h"
#include "library/generic_track_names.h"
#include "library/media_import.h"
#include "midifile/midi_file.h"

#include "smf_builder.h"

#include <QEventLoop>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

QString corpus(const char *name)
{
    return QStringLiteral(VONLIRA_CORPUS_DIR "/") + QLatin1String(name);
}

// Reads the file the way a probe must: the same answer on any thread.
SongProbeResult readingProbe(const QString &file)
{
    SongProbeResult r;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return r;
    const QByteArray head = f.read(4);
    using F = TVonliraSongFormatMime;
    const F kind = GetSongFormatMime(file);
    if (kind == F::MID || kind == F::KAR) {
        TMidiFile2 midi;
        if (!midi.ReadFromFile(file))
            return r;
        r.streamCreated = true;
        const TTempoData *tempo = midi.GetTempo(0);
        r.firstMidiTempo = tempo ? tempo->Tempo : 500000;
        for (const MFile2Events &ev : midi.events()) {
            if (ev.Event == 0xF0)
                r.karType = ktSysex;
            else if (ev.Event == 0xFF && ev.Data1 == 0x05 && r.karType == ktNoKar)
                r.karType = ktLyrics;
        }
        return r;
    }
    r.streamCreated = head.startsWith("ID3") || head.startsWith("RIFF") ||
                      (head.size() > 1 && quint8(head[0]) == 0xFF && (quint8(head[1]) & 0xE0) == 0xE0);
    r.karType = kind == F::CDG ? ktCDG : ktNoKar;
    return r;
}

// A MIDI song with a track name, and with `singer` a second system-exclusive
// text (the title from the first).
QByteArray midiSong(const QByteArray &name, const QByteArray &singer = QByteArray())
{
    smf::Track t;
    t.tempo(0, 600000).meta(0, 0x03, name);
    if (!singer.isEmpty()) {
        for (const QByteArray &text : {QByteArray("Sysex ") + name, singer}) {
            QByteArray data("\x41\x10\x42\x12\x02", 5);
            data += text + QByteArray("\x00\xF7", 2);
            t.rawBytes(0, QByteArray("\xF0", 1) + smf::varLen(quint32(data.size())) + data);
        }
    }
    t.lyric(0, "la").noteOn(0, 0, 60, 90).noteOff(480, 0, 60).end();
    return smf::file(0, 480, {t});
}

struct StoredRow {
    QString file, title, singer, author, mime, karaoke;
    int tempoOld = 0;
    bool operator==(const StoredRow &) const = default;
};

QList<StoredRow> rowsOfList(int list)
{
    QList<StoredRow> rows;
    QSqlQuery q(SongDb());
    q.prepare(QStringLiteral("SELECT FILENAME, TITLE, SINGER, AUTHOR, MIME, KARAOKE, TEMPO_OLD FROM SONGS "
                             "WHERE ID_SONGLIST = ? ORDER BY ID"));
    q.addBindValue(list);
    if (!q.exec()) {
        ADD_FAILURE() << q.lastError().text().toStdString();
        return rows;
    }
    while (q.next())
        rows << StoredRow{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                          q.value(3).toString(), q.value(4).toString(), q.value(5).toString(),
                          q.value(6).toInt()};
    return rows;
}

class ImportPoolRun : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        ASSERT_TRUE(folder_.isValid());
        ASSERT_TRUE(init_database(true));
        InitGenericTrackNames();
        SetSongProbe(readingProbe);
        run = std::make_unique<BrowserImportRun>(MakeSongCacheImporter());
        BrowserImportHooks hooks;
        hooks.message = [this](const QString &text) { messages << text; };
        hooks.progress = [this](const QString &path, int imported, int) {
            progressPaths << path;
            if (imported == stopAt)
                run->stop();
        };
        run->setHooks(hooks);
    }
    void TearDown() override
    {
        run.reset();
        SetSongProbe(nullptr);
        LibraryTest::TearDown();
    }

    QString put(const QString &name, const QByteArray &bytes)
    {
        const QString path = folder_.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QString copy(const char *corpusName, const QString &as = QString())
    {
        QFile in(corpus(corpusName));
        EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << corpusName;
        return put(as.isEmpty() ? QString::fromLatin1(corpusName) : as, in.readAll());
    }

    // Corpus songs, their damaged and empty cousins, a CD+G pair and
    // generated MIDI songs, in an order no sort gives.
    QStringList mixedFolder()
    {
        QStringList files{copy("dmidiplayer_Negra_Sombra.kar"),
                          copy("rust-id3_SYLT.mp3"),
                          copy("midly_PiDamaged.mid"),
                          copy("dmidiplayer_haendel_hallelujah.mid"),
                          copy("rust-id3_SYLT.mp3", QStringLiteral("ghosttrax_test.mp3")),
                          copy("ghosttrax_test.cdg"),
                          copy("taglib_segfault.wav"),
                          copy("midly_SysExTest.mid"),
                          copy("pypdf_crazyones.pdf"),
                          put(QStringLiteral("empty.mp3"), QByteArray()),
                          put(QStringLiteral("noise.kar"), QByteArray(3000, 'x')),
                          copy("dmidiplayer_twinkle.kar"),
                          copy("dmidiplayer_test.mid")};
        for (int i = 0; i < 40; ++i)
            files.insert((i * 7) % files.size(),
                         put(QStringLiteral("gen %1.kar").arg(39 - i),
                             midiSong("Song " + QByteArray::number(i),
                                      i % 3 == 0 ? "Singer " + QByteArray::number(i) : QByteArray())));
        return files;
    }

    // The program's serial import of `files` into `list`.
    static void importSerially(const QStringList &files, int list, bool skipDuplicates)
    {
        ASSERT_GE(SongCache->StartImport(skipDuplicates), 0);
        for (const QString &f : files)
            ImportSongFile(f, list);
        ASSERT_TRUE(SongCache->EndImport(false, true));
    }

    // Starts the run into song list listIndex + 1 and serves the event loop
    // until it has ended.
    void importPooled(const QStringList &files, int listIndex, bool skipDuplicates, int threads)
    {
        run->setProbeThreads(threads);
        QEventLoop loop;
        QObject::connect(run.get(), &BrowserImportRun::finished, &loop, &QEventLoop::quit);
        ASSERT_TRUE(run->start(files, listIndex, skipDuplicates));
        loop.exec();
        ASSERT_FALSE(run->running());
    }

    QTemporaryDir folder_;
    std::unique_ptr<BrowserImportRun> run;
    QStringList messages;
    QStringList progressPaths;
    int stopAt = -1;
};

TEST_F(ImportPoolRun, GivesTheRowsOfTheSerialImportInTheSameOrder)
{
    SKIP_WITHOUT_CORPUS();
    const QStringList files = mixedFolder();
    importSerially(files, 1, false);
    const QList<StoredRow> serial = rowsOfList(1);
    // Damaged, empty and unreadable files give no row; the rest do.
    ASSERT_GT(serial.size(), 40);
    ASSERT_LT(serial.size(), files.size());

    for (const int threads : {1, 4, 8}) {
        SCOPED_TRACE(threads);
        const int list = threads == 1 ? 2 : threads == 4 ? 3 : 4;
        progressPaths.clear();
        importPooled(files, list - 1, false, threads);
        EXPECT_EQ(rowsOfList(list), serial);
        EXPECT_EQ(progressPaths, files);
        EXPECT_EQ(run->failedPaths().size(), files.size() - serial.size());
    }
}

TEST_F(ImportPoolRun, SkipsTheSameDuplicatesAsTheSerialImport)
{
    SKIP_WITHOUT_CORPUS();
    // The first 20 files are in the database already; the import skips them.
    const QStringList files = mixedFolder();
    importSerially(files.mid(0, 20), 1, false);
    QStringList stored;
    for (const StoredRow &r : rowsOfList(1))
        stored << r.file;
    importSerially(files, 1, true);
    const QList<StoredRow> serial = rowsOfList(1);

    CloseDatabaseAndCache();
    ASSERT_TRUE(QDir(DataFolder).removeRecursively());
    ASSERT_TRUE(CreateDataFolders(false));
    ASSERT_TRUE(init_database(true));
    importSerially(files.mid(0, 20), 1, false);
    importPooled(files, 0, true, 4);
    EXPECT_EQ(rowsOfList(1), serial);
    EXPECT_EQ(run->duplicatePaths(), stored);
}

TEST_F(ImportPoolRun, StopKeepsTheCommittedBatchesInListOrder)
{
    QStringList files;
    const QByteArray song = midiSong("Song");
    for (int i = 0; i < 2 * BrowserImportRun::kCommitEvery + 10; ++i)
        files << put(QStringLiteral("s%1.mid").arg(i, 5, 10, QLatin1Char('0')), song);
    stopAt = BrowserImportRun::kCommitEvery + BrowserImportRun::kCommitEvery / 2;
    importPooled(files, 0, false, 4);

    const QList<StoredRow> rows = rowsOfList(1);
    ASSERT_EQ(rows.size(), BrowserImportRun::kCommitEvery);
    for (int i = 0; i < rows.size(); ++i)
        ASSERT_EQ(rows[i].file, files[i]);
    EXPECT_EQ(run->imported(), stopAt);
    EXPECT_EQ(progressPaths, files.mid(0, stopAt));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Operation Stopped")});
    EXPECT_FALSE(BrowserImportActive());
}

} // namespace
