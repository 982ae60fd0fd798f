// The interchange file's writer: field by field, bytes and line ends, rows
// left out, and the connection it is given.

#include "interchange_file_fixture.h"

#include "common/ansi_codec.h"

#include <thread>

namespace {

// A channel list as a line of the file holds it, with commas between the values and none at the
// end: values("64", 2) is "64,64". channels() of the fixture gives the stored form, which ends in
// a comma. For an empty value the default count gives 15 commas.
QString values(const QString &value, int count = 16)
{
    return QStringList(count, value).join(',');
}

// One row and the line expected from it, both given as differences from baseRow() and baseLine();
// an empty map means no difference.
struct WriteCase {
    const char *name;
    QVariantMap columns;       // changes to the base row
    QMap<int, QString> fields; // changes to the base line, by field number 1..22
};

} // namespace

// Tests the writer alone. baseRow() and baseLine() are two forms of the same song and have to be
// changed together.
class InterchangeWrite : public InterchangeTest {
protected:
    void SetUp() override
    {
        InterchangeTest::SetUp();
        // The writer leaves out rows whose song file does not exist, so each kind used in the
        // cases needs a file.
        for (const char *name : {"a.mid", "a.wav", "a.vmk"})
            touch(QDir(songs).filePath(name));
        outPath = QDir(TempFolder).filePath(kDbexFileName);
    }

    // The second volume is 255 and the third patch is 5, so the expected line shows how a 255 is
    // written and that a value keeps its channel.
    QVariantMap baseRow() const
    {
        return {
            {"ID_SONGLIST", 3},
            {"TITLE", "Song"},
            {"SINGER", "Sing"},
            {"AUTHOR", "Auth"},
            {"FILENAME", QDir(songs).filePath("a.mid")},
            {"MIME", "MID"},
            {"KARAOKE", "Y"},
            {"TEMPO_OLD", 120},
            {"TEMPO_NEW", 90},
            {"TRANSPOSE", -2},
            {"GENERAL_VOLUME", 80},
            {"VOLUME", "100,255," + QString("100,").repeated(14)},
            {"BALANCE", channels("64")},
            {"REVERB", channels("40")},
            {"CHORUS", channels("0")},
            {"PATCH", ",,5," + QString(",").repeated(13)},
            {"MSB", channels("")},
            {"LSB", channels("")},
            {"MEDIA1", ""},
            {"START_POS", 1500},
            {"END_POS", 0},
            {"MASK_CHANNELS", channels("1")},
        };
    }

    // The path starts with list03 because the row's list is 3; the song itself lies directly in
    // `songs`. The 255 leaves an empty second volume: "100,," and 14 more values still make 16.
    static QStringList baseLine()
    {
        return {"3",
                "Song",
                "Sing",
                "Auth",
                "list03\\a.mid",
                "Y",
                "MID",
                "120",
                "90",
                "-2",
                "80",
                "100,," + values("100", 14),
                values("64"),
                values("40"),
                values("0"),
                ",,5" + QString(",").repeated(13),
                values(""),
                values(""),
                "",
                "1500",
                "0",
                values("1")};
    }

    QString outPath;
};

TEST_F(InterchangeWrite, GoldenLines)
{
    const QString wav = QDir(songs).filePath("a.wav");
    const QString vmk = QDir(songs).filePath("a.vmk");
    // Cleaning drops quotes, bars and control characters, turns a star into a blank and trims the
    // ends. The blanks on both sides of the dropped bar stay, hence two in "Hey  Jude Live". Empty
    // columns are bound as NULL, which keeps the table's defaults out, so 1 for the old tempo and
    // 100 for the new one come from the writer.
    const QList<WriteCase> cases{
        {"midi song, a 255 written as an empty value", {}, {}},
        {"title with quotes, bar and star, singer with controls",
         {{"TITLE", " \"Hey\" | Jude*Live "}, {"SINGER", "\tA|B\x01"}},
         {{2, "Hey  Jude Live"}, {3, "AB"}}},
        {"wav song has no channel lists",
         {{"MIME", "WAV"}, {"FILENAME", wav}},
         {{5, "list03\\a.wav"},
          {7, "WAV"},
          {12, ""},
          {13, ""},
          {14, ""},
          {15, ""},
          {16, ""},
          {17, ""},
          {18, ""},
          {22, ""}}},
        {"multitrack keeps volume, balance and outputs",
         {{"MIME", "VMK"}, {"FILENAME", vmk}},
         {{5, "list03\\a.vmk"}, {7, "VMK"}, {14, ""}, {15, ""}, {16, ""}, {17, ""}, {18, ""}}},
        {"long lower-case kind", {{"MIME", "karaoke"}}, {{7, "KAR"}}},
        {"empty kind is three blanks",
         {{"MIME", ""}},
         {{7, "   "}, {12, ""}, {13, ""}, {14, ""}, {15, ""}, {16, ""}, {17, ""}, {18, ""}, {22, ""}}},
        {"empty columns take their defaults",
         {{"KARAOKE", QVariant()},
          {"TEMPO_OLD", QVariant()},
          {"TEMPO_NEW", QVariant()},
          {"TRANSPOSE", QVariant()},
          {"GENERAL_VOLUME", QVariant()}},
         {{6, "N"}, {8, "1"}, {9, "100"}, {10, "0"}, {11, "100"}}},
        {"list 7 gives list07", {{"ID_SONGLIST", 7}}, {{1, "7"}, {5, "list07\\a.mid"}}},
        {"a .jpeg extra file is not written", {{"MEDIA1", "/docs/pics/cover.jpeg"}}, {}},
        {"a .JPG extra file goes under _extra_files_",
         {{"MEDIA1", "/docs/pics/Cover.JPG"}},
         {{19, "_extra_files_\\pics\\Cover.JPG"}}},
        {"a stored Windows path of an extra file",
         {{"MEDIA1", "C:\\Docs\\Lyrics\\x.pdf"}},
         {{19, "_extra_files_\\Lyrics\\x.pdf"}}},
        {"an extra file in a '..' folder is not written", {{"MEDIA1", "/docs/../x.pdf"}}, {}},
    };
    for (const WriteCase &c : cases) {
        SCOPED_TRACE(c.name);
        // One row at a time, so that the file holds exactly the line compared below.
        exec("DELETE FROM SONGS");
        QVariantMap row = baseRow();
        // Assigning by column name replaces the base value. A misspelt name would add a column
        // that SONGS does not have, and the insert would fail.
        for (auto it = c.columns.begin(); it != c.columns.end(); ++it)
            row[it.key()] = it.value();
        insertRow(row);
        QStringList line = baseLine();
        // Field numbers start at 1, so field 5 is line[4].
        for (auto it = c.fields.begin(); it != c.fields.end(); ++it)
            line[it.key() - 1] = it.value();
        const DbexWriteResult r = WriteDbexFile(SongDb(), outPath);
        EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        EXPECT_EQ(r.path, outPath);
        EXPECT_EQ(r.lines, 1);
        // Latin-1 maps each byte to one character, so the whole file is compared byte for byte,
        // including CR LF and the absence of anything after it.
        EXPECT_EQ(QString::fromLatin1(readBytes(outPath)), line.join('|') + "\r\n");
    }
}

TEST_F(InterchangeWrite, OnlineVideoLineNamesTheTitleFileOfTheTempFolder)
{
    // The stored name is a web address, so there is no song file to look for; the writer looks for
    // a file named after the title in the temporary folder.
    QVariantMap row = baseRow();
    row["MIME"] = "YTB";
    row["TITLE"] = "Clip*1";
    row["FILENAME"] = "https://example.invalid/watch";
    insertRow(row);
    // Without the title file in the temporary folder the line is left out.
    EXPECT_EQ(WriteDbexFile(SongDb(), outPath).lines, 0);
    // The name is built from the cleaned title, in which the star of "Clip*1" has become a blank.
    touch(TempFolderSlash + "Clip 1.ytb");
    const DbexWriteResult r = WriteDbexFile(SongDb(), outPath);
    ASSERT_EQ(r.lines, 1);
    // chopped(2) takes off CR LF, which would otherwise stick to the last field.
    const QStringList fields = QString::fromLatin1(readBytes(outPath)).chopped(2).split('|');
    // Stops the test before the indexes below can run past the list.
    ASSERT_EQ(fields.size(), 22);
    EXPECT_EQ(fields[1], "Clip 1");
    EXPECT_EQ(fields[4], "list03\\Clip 1.ytb");
    EXPECT_EQ(fields[6], "YTB");
    // Index 11 is field 12, the volume list: it is empty although the row has volumes.
    EXPECT_EQ(fields[11], "");
}

TEST_F(InterchangeWrite, MissingSongFilesAndRowsOfNoListAreLeftOut)
{
    // One map serves all four rows and its changes add up, so each row must undo what the one
    // before it changed. That is why "no list" sets the file name back to a.mid: the list number 0
    // is then its sole reason to be left out.
    QVariantMap row = baseRow();
    row["TITLE"] = "first";
    insertRow(row);
    row["TITLE"] = "missing";
    row["FILENAME"] = QDir(songs).filePath("gone.mid");
    insertRow(row);
    row["TITLE"] = "no list";
    row["FILENAME"] = QDir(songs).filePath("a.mid");
    row["ID_SONGLIST"] = 0;
    insertRow(row);
    row["TITLE"] = "last";
    row["ID_SONGLIST"] = 40;
    insertRow(row);

    const DbexWriteResult r = WriteDbexFile(SongDb(), outPath);
    // Rows left out are not counted, and leaving them out is no reason to stop: "last" comes after
    // both of them and is written.
    EXPECT_EQ(r.lines, 2);
    const QByteArray bytes = readBytes(outPath);
    // The file must not start with a UTF-8 byte order mark, since its text is in the Windows code
    // page.
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_EQ(lines.size(), 3); // two lines and the empty rest after the last LF
    // Splitting at LF leaves the CR at the end of each line, so this also checks the full line
    // end.
    EXPECT_TRUE(lines[0].startsWith("3|first|") && lines[0].endsWith('\r'));
    EXPECT_TRUE(lines[1].startsWith("40|last|") && lines[1].endsWith('\r'));
    EXPECT_TRUE(lines[2].isEmpty());
}

TEST_F(InterchangeWrite, WindowsCodePageAndTheLinesItCannotHold)
{
    QVariantMap row = baseRow();
    // Both characters exist in Windows-1252, as E9 and 80. The euro sign tells that code page from
    // Latin-1, which has no such character.
    row["TITLE"] = QString::fromUtf8("Café €");
    insertRow(row);
    row["TITLE"] = QString::fromUtf8("日本");
    insertRow(row);
    row["TITLE"] = "plain";
    // The title is plain here, so this line is lossy through the singer alone.
    row["SINGER"] = QString::fromUtf8("Σ");
    insertRow(row);

    const DbexWriteResult r = WriteDbexFile(SongDb(), outPath);
    // A character the code page lacks becomes a question mark and the line is still written.
    // `lossyLines` counts lines, not characters: the title with two lost characters adds one.
    EXPECT_EQ(r.lines, 3);
    EXPECT_EQ(r.lossyLines, 2);
    const QList<QByteArray> lines = readBytes(outPath).split('\n');
    EXPECT_TRUE(lines[0].startsWith("3|Caf\xE9 \x80|Sing|"));
    EXPECT_TRUE(lines[1].startsWith("3|??|Sing|"));
    EXPECT_TRUE(lines[2].startsWith("3|plain|?|"));
}

TEST_F(InterchangeWrite, EmptyTableWritesNoFile)
{
    const DbexWriteResult r = WriteDbexFile(SongDb(), outPath);
    // An empty path with an empty error means there was nothing to write; a failure has an empty
    // path and an error text.
    EXPECT_TRUE(r.path.isEmpty());
    EXPECT_TRUE(r.error.isEmpty());
    EXPECT_FALSE(QFile::exists(outPath));
}

TEST_F(InterchangeWrite, FailuresAreReportedAndKeepTheOldFile)
{
    insertRow(baseRow());
    ASSERT_FALSE(WriteDbexFile(SongDb(), outPath).path.isEmpty());
    // The contents of a good file, to be compared after each of the two failures.
    const QByteArray before = readBytes(outPath);
    // A folder where the file should go: the write fails as a whole.
    const DbexWriteResult r = WriteDbexFile(SongDb(), QDir(songs).filePath("no/such/folder/x.dbex"));
    EXPECT_TRUE(r.path.isEmpty());
    EXPECT_TRUE(r.error.startsWith("FileError: ")) << r.error.toStdString();
    // This failure was for another path, so the first file must be as it was.
    EXPECT_EQ(readBytes(outPath), before);

    // A default-constructed QSqlDatabase is not a valid connection, so reading the songs through
    // it fails.
    QSqlDatabase closed;
    // The target is the existing file this time: a failure to read the songs must not empty or
    // replace it.
    const DbexWriteResult noDb = WriteDbexFile(closed, outPath);
    EXPECT_TRUE(noDb.path.isEmpty());
    EXPECT_TRUE(noDb.error.startsWith("QSqlError: ")) << noDb.error.toStdString();
    EXPECT_EQ(readBytes(outPath), before);
}

TEST_F(InterchangeWrite, RunsOnAWorkerThreadWithItsOwnConnection)
{
    // Inserted through the main connection; the worker has to see this row through its own.
    insertRow(baseRow());
    DbexWriteResult r;
    std::thread worker([&] {
        {
            // Qt allows a connection to be used just in the thread that made it, so the worker
            // opens one under its own name. The inner block destroys `db` before removeDatabase,
            // which expects that no copy of the connection is left.
            QSqlDatabase db = OpenSongDatabaseConnection("dbex_worker");
            r = WriteDbexFile(db, outPath);
        }
        QSqlDatabase::removeDatabase("dbex_worker");
    });
    // `r` is written by the worker without a lock, so it may be read just after the join.
    worker.join();
    EXPECT_EQ(r.path, outPath);
    EXPECT_EQ(r.lines, 1);
}

TEST(InterchangePaths, SafeRelativePaths)
{
    // Both kinds of slash are accepted, and so is an empty path. In "a..b" the dots are part of a
    // folder name and do not mean the parent folder.
    for (const char *ok : {"list01\\a.mid", "list01/a.mid", "_extra_files_\\pics\\a.jpg", "", "a..b\\c.mid"})
        EXPECT_TRUE(IsSafeDbexRelativePath(ok)) << ok;
    // Covers parent folders, a leading slash of either kind, a drive letter with or without a
    // slash after it, and a network path. The last one has blanks around the dots and must still
    // count as a parent folder.
    for (const char *bad : {"..\\x.mid", "list01\\..\\..\\x.mid", "\\x.mid", "/etc/passwd", "C:\\x.mid",
                            "c:x.mid", "\\\\server\\share\\x.mid", "list01/ .. /x.mid"})
        EXPECT_FALSE(IsSafeDbexRelativePath(bad)) << bad;
}
