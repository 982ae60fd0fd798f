#include "library_fixture.h"

#include "common/atomic_write.h"
#include "library/history_pair.h"
#include "library/play_history.h"

namespace {

class HistoryTest : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        tick = 1000;
        SetHistoryClock([this] { return tick; },
                        [] { return QDateTime(QDate(2026, 3, 4), QTime(21, 5, 7)); });
        StartHistoryFiles();
    }
    void TearDown() override
    {
        SetHistoryClock(nullptr, nullptr);
        LibraryTest::TearDown();
    }
    void play(const QString &title, const QString &author, const QString &singer, qint64 ms)
    {
        CurrentMedia.title = title;
        CurrentMedia.author = author;
        CurrentMedia.singer = singer;
        AddHistoryEntry();
        tick += ms;
    }
    QStringList csvRows() const { return HistoryCsvText.split("\r\n", Qt::SkipEmptyParts).mid(1); }
    qint64 tick = 0;
};

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The titles each saved file lists, in order (the text list's titles follow
// the three tabs; the table's are the first field).
QStringList txtTitles()
{
    QStringList titles;
    for (const QString &line : QString::fromUtf8(readAll(HistoryTextFile)).split("\r\n"))
        if (line.contains("\t\t\t"))
            titles << CleanHistoryField(line.section("\t\t\t", 1));
    return titles;
}
QStringList csvTitles()
{
    QStringList titles;
    const QStringList lines = QString::fromUtf8(readAll(HistoryCsvFile)).split("\r\n", Qt::SkipEmptyParts);
    for (const QString &line : lines.mid(1))
        titles << line.section(',', 0, 0);
    return titles;
}

} // namespace

TEST(HistoryFields, Cleaning)
{
    EXPECT_EQ(CleanHistoryField("Hello, World"), "Hello World");
    EXPECT_EQ(CleanHistoryField("A*B"), "A B");
    EXPECT_EQ(CleanHistoryField(" \"Quoted\"\r\n "), "Quoted");
    EXPECT_EQ(CleanHistoryField(QString(100, 'x')).size(), 64);
}

TEST_F(HistoryTest, RowsFollowTheFiveSecondRule)
{
    play("Hello, World", "A*B", "Singer", 3000); // skipped after 3 s
    play("Second song", "Author Two", "Voice", 65000);
    play("Third", "", "Band", 6000);
    FinishHistory();
    EXPECT_EQ(csvRows(), QStringList({"Second song,Author Two,,Voice,65", "Third,Band,,Band,6"}));
    // The text list has the same songs: the skipped one is in neither.
    EXPECT_FALSE(HistoryText.contains("Hello, World"));
    EXPECT_TRUE(HistoryText.contains("\t - Author Two\t\t\tSecond song\r\n"));
    EXPECT_TRUE(HistoryText.contains("\t - Band*\t\t\tThird\r\n"));
    const QByteArray txt = readAll(HistoryTextFile);
    EXPECT_TRUE(txt.startsWith("\xEF\xBB\xBF------------SIAE LIST  (Date)"));
    const QByteArray csv = readAll(HistoryCsvFile);
    EXPECT_TRUE(csv.startsWith("Titolo,Autore,Compositore,Performer,Durata\r\n"));
    EXPECT_TRUE(csv.endsWith("Third,Band,,Band,6\r\n")); // the last song of the run
}

TEST_F(HistoryTest, FieldsOfTheTableAreCleaned)
{
    play("Hello, World", "A*B", "X", 6000);
    CloseHistoryPending();
    EXPECT_EQ(csvRows(), QStringList{"Hello World,A B,,X,6"});
    EXPECT_EQ(HistorySongStart, 0);
    EXPECT_TRUE(readAll(HistoryCsvFile).endsWith("Hello World,A B,,X,6\r\n"));
}

TEST_F(HistoryTest, GivenTitleIgnoresTheSongsAuthorAndSinger)
{
    CurrentMedia.author = "Real Author";
    CurrentMedia.singer = "Real Singer";
    AddHistoryEntry("file, name");
    tick += 10000;
    FinishHistory();
    EXPECT_EQ(csvRows(), QStringList{"file name,No auth.,,,10"});
    EXPECT_TRUE(HistoryText.contains("\t - No auth.\t\t\tfile name\r\n"));
}

TEST_F(HistoryTest, RunWithoutSongsWritesNothing)
{
    FinishHistory();
    EXPECT_TRUE(QDir(HistoryFolder).entryList(QDir::Files).isEmpty());
}

TEST_F(HistoryTest, MemoryOnlyModeNeverWrites)
{
    HISTORY_MODE_SAVE = 1;
    play("Song", "Author", "Singer", 9000);
    FinishHistory();
    EXPECT_EQ(csvRows().size(), 1);
    EXPECT_TRUE(QDir(HistoryFolder).entryList(QDir::Files).isEmpty());
}

TEST_F(HistoryTest, RunsOfTheSameMinuteKeepTheirOwnFiles)
{
    play("First run", "Author", "Singer", 9000);
    FinishHistory();
    const QString firstCsv = HistoryCsvFile;
    StartHistoryFiles(); // a second run, same clock
    play("Second run", "Author", "Singer", 9000);
    FinishHistory();
    EXPECT_NE(HistoryCsvFile, firstCsv);
    EXPECT_TRUE(readAll(firstCsv).contains("First run"));
    EXPECT_TRUE(readAll(HistoryCsvFile).contains("Second run"));
    EXPECT_FALSE(QFileInfo(HistoryCsvFile).fileName().contains(':'));
}

TEST_F(HistoryTest, ReadmeIsWrittenOnce)
{
    WriteHistoryReadme();
    const QString path = QDir(HistoryFolder).filePath("_README_LEGGIMI.txt");
    ASSERT_TRUE(QFile::exists(path));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("mine");
    }
    WriteHistoryReadme();
    EXPECT_EQ(readAll(path), "mine");
}

// After every step of a run the saved .txt and .csv list the same songs: a
// song is in both once it ended after more than 5 s, in neither before.
TEST_F(HistoryTest, SavedFilesAlwaysListTheSameSongs)
{
    struct Step {
        const char *title;
        qint64 playedMs;
        QStringList listedAfterNextStart; // both files, once the next song starts
    };
    const Step steps[] = {
        {"Skipped", 3000, {}},
        {"Exactly five", 5000, {}},
        {"Sung", 5001, {"Sung"}},
        {"Long song", 240000, {"Sung", "Long song"}},
        {"Quick skip", 1000, {"Sung", "Long song"}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.title);
        play(step.title, "Author", "Singer", step.playedMs);
        AddHistoryEntry("Next"); // the song ends as the next one starts
        EXPECT_EQ(txtTitles(), step.listedAfterNextStart);
        EXPECT_EQ(csvTitles(), step.listedAfterNextStart);
        tick += 1000; // "Next" is skipped
    }
}

// The run ends in the middle of a song (window closed, signal): the song is
// in both files when it played more than 5 s, in neither otherwise.
TEST_F(HistoryTest, RunEndingMidSongWritesTheSongToBothFiles)
{
    for (const qint64 played : {qint64(7500), qint64(4000)}) {
        SCOPED_TRACE(played);
        StartHistoryFiles();
        play("First", "Author", "Singer", 60000);
        play("Cut short", "Author", "Singer", played);
        FinishHistory();
        const QStringList expected = played > 5000 ? QStringList{"First", "Cut short"} : QStringList{"First"};
        EXPECT_EQ(txtTitles(), expected);
        EXPECT_EQ(csvTitles(), expected);
        if (played > 5000) {
            EXPECT_TRUE(readAll(HistoryCsvFile).endsWith("Cut short,Author,,Singer,7\r\n"));
        }
        EXPECT_EQ(HistorySongStart, 0);
    }
}

TEST_F(HistoryTest, RunWhoseOnlySongWasSkippedWritesNothing)
{
    play("Skipped", "Author", "Singer", 2000);
    FinishHistory();
    EXPECT_TRUE(QDir(HistoryFolder).entryList({"*.txt", "*.csv"}, QDir::Files).filter("__").isEmpty());
}

// The session ends: the files hold the playing song, which stays pending, so
// a run that goes on lists it once, with its whole time.
TEST_F(HistoryTest, SnapshotHoldsThePlayingSongWithoutEndingIt)
{
    play("First", "Author", "Singer", 9000);
    play("Playing", "Author", "Singer", 6000);
    ASSERT_TRUE(SaveHistorySnapshot());
    EXPECT_EQ(txtTitles(), QStringList({"First", "Playing"}));
    EXPECT_EQ(csvTitles(), QStringList({"First", "Playing"}));
    EXPECT_NE(HistorySongStart, 0);

    tick += 30000;
    FinishHistory();
    EXPECT_EQ(txtTitles(), QStringList({"First", "Playing"}));
    EXPECT_EQ(csvRows(), QStringList({"First,Author,,Singer,9", "Playing,Author,,Singer,36"}));
}

// The process dies after some of a save's file steps (the pending record, the
// .csv, the .txt, the record's removal): the next start leaves both files
// with the song or both without it, and no record behind.
TEST_F(HistoryTest, AKillDuringASaveLeavesAPairTheNextStartMakesWhole)
{
    struct KillCase {
        int stepsDone;
        QStringList listed;
    };
    const KillCase cases[] = {
        {0, {"First"}},           // the record never reached the disk
        {1, {"First", "Second"}}, // only the record
        {2, {"First", "Second"}}, // the record and the .csv, not the .txt
        {3, {"First", "Second"}}, // all but the record's removal
    };
    for (const KillCase &c : cases) {
        SCOPED_TRACE(c.stepsDone);
        QDir(HistoryFolder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(HistoryFolder));
        StartHistoryFiles();
        play("First", "Author", "Singer", 60000);
        play("Second", "Author", "Singer", 60000); // "First" is saved whole

        int stepsLeft = c.stepsDone;
        SetHistoryPairFileStep([&stepsLeft](const QString &path, const QByteArray *bytes) {
            if (stepsLeft-- <= 0)
                return false;
            return bytes ? WriteFileAtomic(path, *bytes) : QFile::remove(path);
        });
        FinishHistory();
        SetHistoryPairFileStep(nullptr);

        RepairHistoryPairs(HistoryFolder); // the next start
        EXPECT_EQ(txtTitles(), c.listed);
        EXPECT_EQ(csvTitles(), c.listed);
        EXPECT_TRUE(QDir(HistoryFolder).entryList({"*.pending"}, QDir::Files).isEmpty());
    }
}

TEST_F(HistoryTest, AnUnreadableRecordIsKeptAndTheFilesLeftAlone)
{
    play("First", "Author", "Singer", 60000);
    FinishHistory();
    const QByteArray txt = readAll(HistoryTextFile);
    const QString record = HistoryTextFile.chopped(4) + ".pending";
    {
        QFile f(record);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("VLHISTORYPAIR1 cut short");
    }
    EXPECT_EQ(RepairHistoryPairs(HistoryFolder), 0);
    EXPECT_TRUE(QFileInfo::exists(record));
    EXPECT_EQ(readAll(HistoryTextFile), txt);
}
