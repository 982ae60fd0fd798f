// The file-browser import run against a fake importer that keeps committed
// and pending rows apart, so commits, STOP and the report can be checked
// without a database.

#include "gate.h"
#include "library/browser_import_run.h"
#include "library/media_import.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace {

// Runs BrowserImportRun against an importer whose rows live in a plain struct, so a test can see
// what was committed, what is still pending and what was dropped. A start opens the import,
// imported paths collect in the pending list, and a commit moves them over while an abort or a
// scripted failure throws them away. The tests drive the run to its end, one step at a time or
// through an event loop, then compare the struct with what the hooks recorded. The importer holds
// the struct by reference, so the struct must outlive the run.
struct FakeDb {
    QStringList committed;
    QStringList pending;
    QList<int> commitsAt; // the committed row count after each batch commit
    int starts = 0;
    int ends = 0;
    int aborts = 0;
    bool active = false;
    QList<int> loaded;
    QSet<QString> failing;
    // One-shot: the commit that fails clears it, so a later commit goes through.
    bool failNextCommit = false;
    // Called from inside importFile once the path is pending, with pending plus committed rows.
    // The number therefore keeps growing over batches: 1000 committed and 500 pending give 1500.
    std::function<void(int imported)> afterImport;
};

class FakeImporter : public BrowserImporter {
public:
    explicit FakeImporter(FakeDb &db) : db_(db) {}
    bool startImport(bool skipDuplicates) override
    {
        // An import that is already open refuses another start, and the refused call is not
        // counted in starts.
        if (db_.active)
            return false;
        skip_ = skipDuplicates;
        db_.active = true;
        ++db_.starts;
        return true;
    }
    int importFile(const QString &path, int songlistId) override
    {
        // A file handed over before startImport or after endImport fails the test here.
        EXPECT_TRUE(db_.active);
        // The list id is 1-based here although the tests start runs with list 0, so the run has to
        // add one before calling.
        EXPECT_GE(songlistId, 1);
        if (db_.failing.contains(path))
            return kImportFailed;
        // Pending rows count too, so a path given twice within one batch is a duplicate even
        // before the commit.
        if (skip_ && (db_.committed.contains(path) || db_.pending.contains(path)))
            return kImportDuplicate;
        db_.pending << path;
        if (db_.afterImport)
            db_.afterImport(int(db_.pending.size() + db_.committed.size()));
        return kImportDone;
    }
    bool endImport(bool refresh, bool skipInvalidate) override
    {
        // The run must commit without asking the importer for a refresh; the fixture counts
        // refreshes through a hook of its own.
        EXPECT_FALSE(refresh);
        if (!db_.active)
            return false;
        db_.active = false;
        ++db_.ends;
        // The import is already closed and counted at this point, so a failed commit loses its
        // batch and leaves nothing open to abort.
        if (db_.failNextCommit) {
            db_.failNextCommit = false;
            db_.pending.clear();
            return false;
        }
        db_.committed << db_.pending;
        db_.pending.clear();
        // The flag tells a batch commit from the final one. With 2500 files commitsAt gets 1000
        // and 2000, while ends reaches 3.
        if (skipInvalidate)
            db_.commitsAt << int(db_.committed.size());
        return true;
    }
    void abortImport() override
    {
        // Counts just the aborts that hit an open import; pending rows go either way.
        if (db_.active)
            ++db_.aborts;
        db_.active = false;
        db_.pending.clear();
    }
    bool loadLists(int lo, int hi) override
    {
        // One call adds two entries, so loading list 5 alone shows up as 5, 5.
        db_.loaded << lo << hi;
        return true;
    }

private:
    FakeDb &db_;
    bool skip_ = false;
};

QStringList files(int n, const QString &folder = QStringLiteral("/music"))
{
    QStringList out;
    // Numbers start at 1 and are padded to five digits, as in song00001.kar. SlowReadingImporter
    // reads the number back from the name.
    for (int i = 1; i <= n; ++i)
        out << QStringLiteral("%1/song%2.kar").arg(folder).arg(i, 5, 10, QLatin1Char('0'));
    return out;
}

class BrowserImportRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        run = std::make_unique<BrowserImportRun>(std::make_unique<FakeImporter>(db));
        BrowserImportHooks hooks;
        hooks.stopPlayer = [this] { ++playerStops; };
        hooks.message = [this](const QString &text) { messages << text; };
        hooks.loadSonglists = [this](int list) { reloadedLists << list; };
        hooks.refreshDatabaseWindow = [this] { ++dbRefreshes; };
        hooks.runningChanged = [this](bool on) {
            runningFlags << on;
            // The global flag must already have its new value when the hook fires, both at the
            // start and at the end.
            EXPECT_EQ(BrowserImportActive(), on);
        };
        run->setHooks(hooks);
    }

    // Declared before run and so destroyed after it: a run torn down by the fixture may still roll
    // back through the importer's reference.
    FakeDb db;
    std::unique_ptr<BrowserImportRun> run;
    QStringList messages;
    QList<int> reloadedLists;
    QList<bool> runningFlags;
    int playerStops = 0;
    int dbRefreshes = 0;
};

TEST_F(BrowserImportRunTest, CommitsEveryThousandAndAtTheEnd)
{
    ASSERT_TRUE(run->start(files(2500), 4, false));
    EXPECT_TRUE(run->running());
    EXPECT_TRUE(BrowserImportActive());
    EXPECT_EQ(playerStops, 1);
    run->runToEnd();

    EXPECT_FALSE(run->running());
    EXPECT_FALSE(BrowserImportActive());
    EXPECT_EQ(db.commitsAt, (QList<int>{1000, 2000}));
    EXPECT_EQ(db.ends, 3); // two batches and the final commit
    EXPECT_EQ(db.committed.size(), 2500);
    EXPECT_EQ(db.aborts, 0);
    // The run was started with the 0-based list 4. The importer is asked for the 1-based range 5
    // to 5, and the hook on the next line gets 4 again.
    EXPECT_EQ(db.loaded, (QList<int>{5, 5}));
    EXPECT_EQ(reloadedLists, QList<int>{4});
    EXPECT_EQ(dbRefreshes, 1);
    EXPECT_EQ(runningFlags, (QList<bool>{true, false}));
    EXPECT_EQ(messages, QStringList{QStringLiteral("2500 files imported")});
}

TEST_F(BrowserImportRunTest, StopKeepsOnlyCommittedBatches)
{
    struct Case {
        int stopAt;
        int kept;
        const char *message;
    };
    // STOP at 1500 keeps the first batch and loses the 500 pending rows; at 500 nothing was
    // committed yet. At exactly 1000 the file that fills the batch still brings its commit, so
    // 1000 rows stay.
    for (const Case &c : {Case{1500, 1000, "Operation Stopped"}, Case{500, 0, "Operation Aborted"},
                          Case{1000, 1000, "Operation Stopped"}}) {
        SCOPED_TRACE(c.stopAt);
        // Assigning in place keeps the address the importer refers to, and also removes the
        // afterImport of the previous case.
        db = FakeDb();
        messages.clear();
        reloadedLists.clear();
        db.afterImport = [this, &c](int imported) {
            if (imported == c.stopAt)
                run->stop(); // STOP pressed while this file was imported
        };
        ASSERT_TRUE(run->start(files(2500), 0, false));
        run->runToEnd();
        EXPECT_EQ(db.committed.size(), c.kept);
        EXPECT_TRUE(db.pending.isEmpty());
        EXPECT_FALSE(db.active);
        // Counts the files written, rolled back or not: 1500 for the first case although 1000 were
        // kept.
        EXPECT_EQ(run->imported(), c.stopAt);
        EXPECT_EQ(messages, QStringList{QString::fromLatin1(c.message)});
        EXPECT_TRUE(reloadedLists.isEmpty());
        EXPECT_FALSE(BrowserImportActive());
    }
}

TEST_F(BrowserImportRunTest, ReportListsSixteenPathsAndTheRest)
{
    const QStringList folder = files(20);
    ASSERT_TRUE(run->start(folder, 2, true));
    run->runToEnd();
    ASSERT_EQ(messages, QStringList{QStringLiteral("20 files imported")});

    messages.clear();
    // The same 20 files again with duplicates skipped, so each one is reported and none imported.
    ASSERT_TRUE(run->start(folder, 2, true));
    run->runToEnd();
    ASSERT_EQ(messages.size(), 1); // no "files imported" after a run that imported nothing
    const QStringList lines = messages[0].split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One heading, 16 paths and the closing line make 18. SkipEmptyParts keeps a trailing newline
    // from adding an empty one.
    ASSERT_EQ(lines.size(), 18);
    EXPECT_EQ(lines[0], QStringLiteral("20 song already in database, skipped"));
    EXPECT_EQ(lines.mid(1, 16), folder.mid(0, 16));
    EXPECT_EQ(lines[17], QStringLiteral("and other 4 songs"));
    EXPECT_EQ(run->duplicatePaths(), folder);
}

TEST_F(BrowserImportRunTest, FailuresAreReportedBeforeDuplicatesAndTheImportGoesOn)
{
    const QStringList list = files(5);
    db.failing = {list[1], list[3]};
    // Present before the run, so the fifth file is a duplicate. With the second and fourth
    // failing, 5 - 2 - 1 = 2 files are imported.
    db.committed << list[4];
    ASSERT_TRUE(run->start(list, 0, true));
    run->runToEnd();
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages[0], QStringLiteral("2 song not valid or error while importing\n") + list[1] +
                               QLatin1Char('\n') + list[3] + QLatin1Char('\n'));
    EXPECT_EQ(messages[1],
              QStringLiteral("1 song already in database, skipped\n") + list[4] + QLatin1Char('\n'));
    EXPECT_EQ(messages[2], QStringLiteral("2 files imported"));
}

TEST_F(BrowserImportRunTest, RefusesQuickListBadIndexNoFilesAndASecondRun)
{
    // Index 9 is the tenth list, which is why the message says 10.
    EXPECT_FALSE(run->start(files(3), 9, false));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Folderlist 10 (CUSTOM) is reserved")});
    EXPECT_FALSE(run->start(files(3), 40, false));
    EXPECT_FALSE(run->start(files(3), -1, false));
    EXPECT_FALSE(run->start(QStringList(), 0, false));
    // The refusals come before the importer is opened and before the player is stopped, so a bad
    // call has no side effect on playback.
    EXPECT_EQ(db.starts, 0);
    EXPECT_EQ(playerStops, 0);

    ASSERT_TRUE(run->start(files(3), 0, false));
    // The refused second start must not replace the files of the run in progress; the committed
    // rows below are still those of the first.
    EXPECT_FALSE(run->start(files(3, QStringLiteral("/other")), 1, false));
    run->runToEnd();
    EXPECT_EQ(db.committed, files(3));
}

TEST_F(BrowserImportRunTest, FilesAreFixedWhenTheRunStarts)
{
    QStringList picked = files(3);
    ASSERT_TRUE(run->start(picked, 0, false));
    // The caller's list gains a file and loses its first one while the run is open. Neither change
    // may reach the run.
    picked << QStringLiteral("/music/late.kar");
    picked.removeFirst();
    run->runToEnd();
    EXPECT_EQ(db.committed, files(3));
}

TEST_F(BrowserImportRunTest, AFailedBatchCommitEndsTheRunAndSaysSo)
{
    db.failNextCommit = true;
    ASSERT_TRUE(run->start(files(1500), 0, false));
    run->runToEnd();
    EXPECT_FALSE(run->running());
    EXPECT_FALSE(db.active);
    EXPECT_TRUE(db.committed.isEmpty());
    // The failure hits the commit after file 1000, and the other 500 files are not tried.
    EXPECT_EQ(run->imported(), 1000); // nothing after the failed commit
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("The imported songs could not be saved")));
    EXPECT_EQ(runningFlags, (QList<bool>{true, false}));
}

TEST_F(BrowserImportRunTest, DestroyingARunningImportRollsItBack)
{
    ASSERT_TRUE(run->start(files(10), 0, false));
    // One step leaves the run unfinished with its import open, so the destructor has to abort it
    // and clear the global flag.
    run->step();
    run.reset();
    EXPECT_FALSE(db.active);
    EXPECT_TRUE(db.committed.isEmpty());
    EXPECT_FALSE(BrowserImportActive());
}

using testenv::Gate;

// The reads of a slow disk: the files past `slowFrom` are read only once
// `release` opens; counts the files started and held.
struct SlowReads {
    int slowFrom = 0;
    Gate release;
    Gate allHeld; // 4 workers hold a file each
    // Atomic because several worker threads count at once.
    std::atomic<int> started{0};
    std::atomic<int> holding{0};
};

class SlowReadingImporter : public FakeImporter {
public:
    SlowReadingImporter(FakeDb &db, SlowReads &reads) : FakeImporter(db), reads_(reads) {}
    ImportFileProbe probeFile(const QString &path) override
    {
        ++reads_.started;
        // The text after "song" is the file number: song00006 gives 6, which is past a slowFrom of
        // 5 and is held.
        if (QFileInfo(path).completeBaseName().mid(4).toInt() > reads_.slowFrom) {
            if (++reads_.holding == 4)
                reads_.allHeld.open();
            reads_.release.wait();
            --reads_.holding;
        }
        return ImportFileProbe();
    }

private:
    SlowReads &reads_;
};

TEST_F(BrowserImportRunTest, StopActsWithoutWaitingForTheFilesTheWorkersHold)
{
    // Files 1 to 5 read at once; the 4 workers then hang on files 6 to 9.
    // STOP is pressed once the five rows are written and the run waits.
    SlowReads reads;
    reads.slowFrom = 5;
    run->setImporter(std::make_unique<SlowReadingImporter>(db, reads));
    run->setProbeThreads(4);
    QStringList written;
    // These hooks replace the fixture's, so just messages and progress are recorded in this test.
    BrowserImportHooks hooks;
    hooks.message = [this](const QString &text) { messages << text; };
    hooks.progress = [&](const QString &path, int, int) {
        written << path;
        // Waiting for the fourth held file before pressing STOP fixes the moment: five rows
        // written, four workers blocked, whatever the thread timing.
        if (written.size() == 5) {
            reads.allHeld.wait();
            run->stop();
        }
    };
    run->setHooks(hooks);
    int holdingAtTheEnd = -1;
    QEventLoop loop;
    QObject::connect(run.get(), &BrowserImportRun::finished, &loop, [&] {
        // Read inside the signal handler, since the count has to be the one at the moment the run
        // ends.
        holdingAtTheEnd = reads.holding.load();
        loop.quit();
    });
    ASSERT_TRUE(run->start(files(12), 0, false));
    loop.exec();

    // The run ended while the workers still held their files: no row after
    // the STOP, the batch rolled back, the database free for other writes.
    EXPECT_EQ(holdingAtTheEnd, 4);
    EXPECT_FALSE(run->running());
    EXPECT_EQ(written, files(5));
    EXPECT_EQ(db.aborts, 1);
    EXPECT_TRUE(db.committed.isEmpty());
    EXPECT_TRUE(db.pending.isEmpty());
    EXPECT_FALSE(BrowserImportActive());
    EXPECT_EQ(messages, QStringList{QStringLiteral("Operation Aborted")});

    // Another import runs meanwhile; the held files end on their own and
    // nothing past them was started.
    ASSERT_TRUE(run->start(files(3, QStringLiteral("/other")), 0, false));
    // The progress hook is still set, but written already holds five paths and goes on to 6, 7 and
    // 8, so STOP is not pressed again.
    run->runToEnd();
    EXPECT_EQ(db.committed.size(), 3);
    // Opened before the run is destroyed, so the blocked workers can finish and the count of held
    // files can fall to 0.
    reads.release.open();
    run.reset();
    EXPECT_EQ(reads.holding.load(), 0);
    // Files 1 to 5 plus the four held ones make 9, and the second run adds 3. Files 10 to 12 were
    // never begun.
    EXPECT_EQ(reads.started.load(), 9 + 3);
}

TEST(BrowserImportReport, EmptyListGivesNoText)
{
    EXPECT_TRUE(BrowserImportReport(QStringList(), QStringLiteral(" x")).isEmpty());
    // Exactly 16 paths need no closing "and other" line: the heading and the 16 paths end in 17
    // newlines.
    EXPECT_EQ(BrowserImportReport(QStringList(16, QStringLiteral("p")), QStringLiteral(" x"))
                  .count(QLatin1Char('\n')),
              17);
}

} // namespace
