#include "library_fixture.h"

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
    // The text list has every song, the skipped one included.
    EXPECT_TRUE(HistoryText.contains("\t - A*B\t\t\tHello, World\r\n"));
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
