// The song database's writers while a file-browser import holds its
// transaction: the song-settings save, the drag reorder of a song list (and
// its custom-order switch), the song lists' records that the options dialog
// saves, and an edit of the database window. Each must leave the database
// alone while the import's batch is open and store its change right after
// the import's next commit, or after a STOP that rolls the batch back.

#include "fake_song_player_port.h"
#include "library_fixture.h"

#include "library/browser_import_run.h"
#include "library/db_bulk.h"
#include "library/db_operations.h"
#include "library/db_songs_model.h"
#include "library/media_import.h"
#include "library/song_db_writes.h"
#include "library/song_settings_form.h"
#include "library/songlist_editor.h"
#include "library/songlist_view.h"

#include <QFileInfo>

#include <functional>

namespace {

// The program's importer, except that each "file" becomes a row at once
// (no song file needed): the batch is a real open transaction.
class RowImporter : public BrowserImporter {
public:
    bool startImport(bool skip) override { return real_->startImport(skip); }
    int importFile(const QString &path, int songlistId) override
    {
        TVonliraSong s;
        s.SonglistId = songlistId;
        s.Filename = path;
        s.Title = QFileInfo(path).baseName();
        s.Mime = MimeFromText(QStringLiteral("MID"));
        return SongCache->ImportSong(s) ? kImportDone : kImportFailed;
    }
    bool endImport(bool refresh, bool skipInvalidate) override
    {
        return real_->endImport(refresh, skipInvalidate);
    }
    void abortImport() override { real_->abortImport(); }
    bool loadLists(int lo, int hi) override { return real_->loadLists(lo, hi); }

private:
    std::unique_ptr<BrowserImporter> real_ = MakeSongCacheImporter();
};

using FakePort = FakeSongPlayerPort;

QString dbText(const QString &sql)
{
    QSqlQuery q(SongDb());
    if (!q.exec(sql) || !q.next())
        return QString();
    return q.value(0).toString().trimmed();
}

QStringList importFiles(int n)
{
    QStringList out;
    for (int i = 1; i <= n; ++i)
        out << QStringLiteral("/import/new%1.mid").arg(i, 5, 10, QLatin1Char('0'));
    return out;
}

class ImportWritersTest : public LibraryTest {
public:
    void SetUp() override
    {
        LibraryTest::SetUp();
        ResetSongListView();
        ASSERT_TRUE(init_database(false));
        importRows({{1, "a"}, {1, "b"}, {1, "c"}});
        LOAD_SONGLISTS(-1);
        run = std::make_unique<BrowserImportRun>(std::make_unique<RowImporter>());
        BrowserImportHooks hooks;
        hooks.message = [this](const QString &text) { messages << text; };
        run->setHooks(hooks);
    }
    void TearDown() override
    {
        run.reset();
        ResetSongListView();
        LibraryTest::TearDown();
    }
    // Imports files until the run has committed its first batch.
    void stepToFirstCommit()
    {
        for (int i = 0; i < BrowserImportRun::kCommitEvery; ++i)
            ASSERT_TRUE(run->step());
    }

    std::unique_ptr<BrowserImportRun> run;
    QStringList messages;
    FakePort port;
    DbSongsModel model;
};

struct WriterCase {
    const char *name;
    // The user's change, made while the import runs.
    std::function<void(ImportWritersTest &t)> change;
    // The stored value the change writes, read from the database.
    std::function<QString(ImportWritersTest &t)> stored;
    QString before;
    QString after;
};

std::vector<WriterCase> writerCases()
{
    return {
        {"song settings save",
         [](ImportWritersTest &t) {
             CurrentMedia.id = 2;
             CurrentMedia.tipo = mftMidi;
             CurrentMedia.filename = QStringLiteral("/songs/b.mid");
             t.port.values.key = 3;
             EXPECT_TRUE(SaveCurrentSongSettings(t.port, false));
         },
         [](ImportWritersTest &) {
             return dbText(QStringLiteral("SELECT TRANSPOSE FROM SONGS WHERE ID = 2"));
         },
         QStringLiteral("0"), QStringLiteral("3")},
        {"drag reorder of the list",
         [](ImportWritersTest &) {
             ASSERT_EQ(SongCache->ReadSongs(1, QString(), false, SongListSongs), 3);
             SongListSongs.move(2, 0);
             EXPECT_TRUE(SaveSonglistMoveOrder(0, 2, 0));
         },
         [](ImportWritersTest &) {
             return dbText(QStringLiteral("SELECT GROUP_CONCAT(TITLE) FROM (SELECT TITLE FROM SONGS "
                                          "WHERE ID_SONGLIST = 1 AND ID <= 3 ORDER BY PROG)"));
         },
         QStringLiteral("a,b,c"), QStringLiteral("c,a,b")},
        {"custom order of the list", [](ImportWritersTest &) { EXPECT_TRUE(SetSonglistCustomOrder(0)); },
         [](ImportWritersTest &) {
             return dbText(QStringLiteral("SELECT SORT_FIELD_1 FROM SONGLISTS WHERE ID = 1"));
         },
         QString(), QStringLiteral("PROG")},
        {"options apply: song list records",
         [](ImportWritersTest &) {
             ListNames.set(0, QStringLiteral("Renamed"));
             SAVE_SONGLISTS();
         },
         [](ImportWritersTest &) {
             return dbText(QStringLiteral("SELECT NAME FROM SONGLISTS WHERE ID = 1"));
         },
         QStringLiteral("Songlist 1"), QStringLiteral("Renamed")},
        {"database window edit",
         [](ImportWritersTest &t) {
             ASSERT_TRUE(t.model.reload());
             const int row = t.model.rowOfSongId(1);
             ASSERT_TRUE(t.model.setValue(row, QStringLiteral("TITLE"), QStringLiteral("Edited")));
             QString message;
             EXPECT_TRUE(t.model.post(&message)) << message.toStdString();
             EXPECT_FALSE(t.model.hasPendingEdit());
             // The grid shows the edit while it waits.
             EXPECT_EQ(t.model.value(row, QStringLiteral("TITLE")).toString(), QStringLiteral("Edited"));
         },
         [](ImportWritersTest &) { return dbText(QStringLiteral("SELECT TITLE FROM SONGS WHERE ID = 1")); },
         QStringLiteral("a"), QStringLiteral("Edited")},
    };
}

TEST_F(ImportWritersTest, EachWriterWaitsForTheImportsNextCommit)
{
    for (const WriterCase &c : writerCases()) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const QString before = c.stored(*this);
        if (!c.before.isEmpty()) {
            ASSERT_EQ(before, c.before);
        }
        ASSERT_TRUE(run->start(importFiles(BrowserImportRun::kCommitEvery + 5), 0, false));
        ASSERT_TRUE(run->step());
        c.change(*this);
        // The import's batch is open: nothing is written yet, nothing lost.
        EXPECT_EQ(c.stored(*this), before);
        EXPECT_GE(WaitingSongDbWrites(), 1);
        stepToFirstCommit();
        EXPECT_TRUE(run->running());
        EXPECT_EQ(WaitingSongDbWrites(), 0);
        EXPECT_EQ(c.stored(*this), c.after);
        // STOP rolls back the second batch only.
        run->stop();
        run->runToEnd();
        EXPECT_EQ(c.stored(*this), c.after);
        EXPECT_EQ(CountSongs(), 3 + BrowserImportRun::kCommitEvery);
        EXPECT_TRUE(testenv::notifier().infos.filter(QStringLiteral("could not be saved")).isEmpty());
    }
}

TEST_F(ImportWritersTest, AStoppedImportStillStoresEachWriterChange)
{
    for (const WriterCase &c : writerCases()) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        ASSERT_TRUE(run->start(importFiles(10), 0, false));
        ASSERT_TRUE(run->step());
        const QString before = c.stored(*this);
        c.change(*this);
        EXPECT_EQ(c.stored(*this), before);
        // STOP before any commit: the import's rows go, the change stays.
        run->stop();
        run->runToEnd();
        EXPECT_EQ(CountSongs(), 3);
        EXPECT_EQ(WaitingSongDbWrites(), 0);
        EXPECT_EQ(c.stored(*this), c.after);
    }
}

TEST_F(ImportWritersTest, WithoutAnImportEachWriterWritesAtOnce)
{
    for (const WriterCase &c : writerCases()) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.change(*this);
        EXPECT_EQ(WaitingSongDbWrites(), 0);
        EXPECT_EQ(c.stored(*this), c.after);
    }
}

TEST_F(ImportWritersTest, SettingsSaveSaysItWaitsAndAFailedLateWriteIsReported)
{
    CurrentMedia.id = 2;
    CurrentMedia.tipo = mftMidi;
    CurrentMedia.filename = QStringLiteral("/songs/b.mid");
    ASSERT_TRUE(run->start(importFiles(10), 0, false));
    ASSERT_TRUE(run->step());
    EXPECT_TRUE(SaveCurrentSongSettings(port, false));
    ASSERT_EQ(testenv::notifier().infos.size(), 1);
    EXPECT_TRUE(testenv::notifier().infos[0].startsWith(QStringLiteral("An import is running")));
    // The song's row goes before the import ends: the late write fails and says so.
    exec(QStringLiteral("DELETE FROM SONGS WHERE ID = 2"));
    run->runToEnd();
    EXPECT_EQ(testenv::notifier().infos.last(),
              QStringLiteral("The song settings could not be saved in the database."));
}

TEST_F(ImportWritersTest, DatabaseWindowRunsRefuseWhileTheImportRuns)
{
    const QString busy = QStringLiteral("An import is running. Try again when it has ended.");
    ASSERT_TRUE(run->start(importFiles(10), 0, false));
    ASSERT_TRUE(run->step());
    QString error;
    EXPECT_FALSE(DeleteOneSong(1, &error));
    EXPECT_EQ(error, busy);
    EXPECT_FALSE(ClearOrphanMarks(&error));
    EXPECT_EQ(error, busy);
    const DbRunOutcome del = DeleteSongsRun({1, 2}, DbRunProgress());
    EXPECT_EQ(del.result, DbRunResult::Failed);
    EXPECT_EQ(del.error, busy);
    DbOrphanList orphans;
    EXPECT_EQ(CheckOrphans({1}, orphans, DbRunProgress()).error, busy);
    EXPECT_EQ(RepairOrphans(orphans, DbRunProgress()).error, busy);
    run->runToEnd();
    EXPECT_EQ(CountSongs(), 13);
    EXPECT_TRUE(DeleteOneSong(1, &error));
}

} // namespace
