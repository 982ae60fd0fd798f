// The interchange file's reader: what a line becomes, the lines that are
// refused, and that a refused file, a missing file or Cancel leave the
// catalogue whole.

#include "interchange_file_fixture.h"

#include "common/ansi_codec.h"
#include "common/texts.h"

namespace {

// A line of 22 fields for list 3 and "list03\<file>"; `changes` replaces
// fields by number (1..22); `count` cuts the line to that many fields.
QByteArray dbexLine(const QString &file, const QMap<int, QString> &changes = {}, int count = 22)
{
    // Fields in file order: 1 list, 2 title, 3 singer, 4 author, 5 path, 6 karaoke flag, 7 kind, 8
    // and 9 old and new tempo, 10 transpose, 11 general volume, 12 to 18 the channel lists from
    // volume to LSB, 19 extra file, 20 and 21 start and end, 22 channel mask. The tests name
    // fields by these numbers, so the order here must stay as it is.
    QStringList f{"3",   "Title",    "Singer", "Author", "list03\\" + file,
                  "Y",   "MID",      "120",    "90",     "-2",
                  "80",  "100,,100", "64",     "40",     "0",
                  ",,5", "",         "",       "",       "0",
                  "0",   "1,2"};
    // Field numbers start at 1 and list indexes at 0, so {7, "KAR"} replaces f[6]. A number
    // outside 1..22 would index outside the list.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        f[it.key() - 1] = it.value();
    // The cut comes after the changes, so a change to a field past `count` is dropped with it. The
    // two bytes of CR LF are what callers take off with chopped(2) to try other line ends.
    return EncodeAnsi(f.mid(0, count).join('|')) + "\r\n";
}

} // namespace

// Starts each test with two catalogue rows, so that a refused or cancelled import has something to
// lose. Tests compare `before` with a second reading of the same columns, and `doneCalls` counts
// the runs of the done hook.
class InterchangeImport : public InterchangeTest {
protected:
    void SetUp() override
    {
        // The base opens the database that the rows below go into, so it has to run first.
        InterchangeTest::SetUp();
        importRows({{1, "Old one", "Sam"}, {2, "Old two", "Kim"}});
        // The IDs belong to the snapshot: rows deleted and put back under new IDs would show up as
        // a change.
        before = rows("ID, ID_SONGLIST, TITLE, SINGER, FILENAME");
        // The hook captures this fixture; the base TearDown drops it before the fixture is
        // destroyed.
        SetDbExImportDoneHook([this] { ++doneCalls; });
    }

    QStringList before;
    int doneCalls = 0;
};

TEST_F(InterchangeImport, FullLineBecomesARow)
{
    // Fields 19 to 21 are empty or 0 in the standard line, so they get values here to show that
    // they reach MEDIA1, START_POS and END_POS.
    QByteArray line = dbexLine("a.mid", {{19, "_extra_files_\\pics\\c.jpg"}, {20, "1500"}, {21, "9000"}});
    // The byte is put in after encoding, so the reader's decoding is tested against a fixed byte
    // and not against EncodeAnsi.
    line.replace("|Title|", "|Caf\xE8|"); // Windows-1252 "è"
    writeDbex(line);
    const DbexImportOutcome out = ImportDbExFile(true, songs);
    ASSERT_EQ(out.result, DbexImportResult::Completed) << out.error.toStdString();
    EXPECT_EQ(out.imported, 1);
    // The song path gets the `songs` folder in front and forward slashes, while the extra file
    // gets just a leading slash. CHORDS has no field in the line and ends up as N.
    EXPECT_EQ(
        rows("ID_SONGLIST, TITLE, SINGER, AUTHOR, FILENAME, KARAOKE, MIME, TEMPO_OLD, TEMPO_NEW, TRANSPOSE, "
             "GENERAL_VOLUME, VOLUME, BALANCE, REVERB, CHORUS, PATCH, MSB, LSB, MEDIA1, START_POS, END_POS, "
             "MASK_CHANNELS, CHORDS"),
        QStringList({QString::fromUtf8("3|Caf\u00e8|Singer|Author|") + songs +
                     "/list03/a.mid|Y|MID|120|90|-2|80|100,,100|64|40|0|,,5|||/_extra_files_/pics/c.jpg|1500|"
                     "9000|1,2|N"}));
    // The old catalogue is gone, the song lists and the window were reloaded.
    EXPECT_EQ(titles(SongCache->songs(0)), QStringList({QString::fromUtf8("Caf\u00e8")}));
    // The hook runs once for the whole import, not once per song.
    EXPECT_EQ(doneCalls, 1);
    // With true as the first argument even a completed import tells the user nothing; the next
    // test passes false and gets the message.
    EXPECT_TRUE(testenv::notifier().infos.isEmpty());
}

TEST_F(InterchangeImport, EighteenFieldLineHasNoStartEndExtraOrOutputs)
{
    // Eighteen fields are the shortest line the reader takes; OneBadLineLeavesTheCatalogueWhole
    // shows that 17 are refused. The cut removes fields 19 to 22.
    writeDbex(dbexLine("a.kar", {{7, "KAR"}}, 18));
    ASSERT_EQ(ImportDbExFile(false, songs).result, DbexImportResult::Completed);
    // The absent positions become 0, and the absent extra file and channel mask become empty text.
    EXPECT_EQ(rows("MIME, MEDIA1, START_POS, END_POS, MASK_CHANNELS"), QStringList({"KAR||0|0|"}));
    EXPECT_EQ(testenv::notifier().infos, QStringList({"Operation completed"}));
}

TEST_F(InterchangeImport, KindsClampsAndChannelLists)
{
    // One file mixes good lines, lines to skip and all three line ends. None of the named songs
    // exists on disk, so the reader must take a row without looking for its song file.
    QByteArray file;
    file += dbexLine("a.mp3", {{7, "CDG"}});
    file += dbexLine("b.mp3", {{7, "MP3"}});
    // Field 7 still says MID here, so it is the file's extension that gets the line skipped.
    file += dbexLine("c.doc"); // not a kind the player opens
    file += "\r\n";            // empty line
    file += dbexLine("d.mid", {{9, "10"}, {10, "40"}, {11, "300"}}).chopped(2) + "\r"; // CR alone ends it
    // LF alone ends this line. Together with the line before it, it goes past both ends of the
    // ranges: tempo 10 and 999 become 50 and 200, transpose 40 and -40 become 12 and -12, volume
    // 300 and -5 become 100 and 0, and start -7 becomes 0.
    file += dbexLine("e.mid", {{9, "999"}, {10, "-40"}, {11, "-5"}, {20, "-7"}}).chopped(2) + "\n";
    // Channel lists that do not fit are emptied and the song is kept: 17 values in field 12, a
    // letter in 13, a semicolon in 14 and the value 1000 in 22. Field 15 has gaps and a comma at
    // its end, which are allowed, so "1,,3," is stored as it stands.
    file += dbexLine(
        "f.mid",
        {{12, QString("1,").repeated(16) + "1"}, {13, "1,x"}, {14, "1;2"}, {15, "1,,3,"}, {22, "1000"}});
    writeDbex(file);

    const DbexImportOutcome out = ImportDbExFile(true, songs);
    ASSERT_EQ(out.result, DbexImportResult::Completed) << out.error.toStdString();
    // The five are a, b, d, e and f; the two skipped lines are c.doc and the empty one. A skipped
    // line does not make the import fail, unlike a line with a field that is not valid.
    EXPECT_EQ(out.imported, 5);
    EXPECT_EQ(out.skipped, 2);
    EXPECT_EQ(rows("MIME, TEMPO_NEW, TRANSPOSE, GENERAL_VOLUME, START_POS, VOLUME, BALANCE, REVERB, CHORUS, "
                   "MASK_CHANNELS"),
              QStringList({"CDG|90|-2|80|0|100,,100|64|40|0|1,2", "MP3|90|-2|80|0|100,,100|64|40|0|1,2",
                           "MID|50|12|100|0|100,,100|64|40|0|1,2", "MID|200|-12|0|0|100,,100|64|40|0|1,2",
                           "MID|90|-2|80|0||||1,,3,|"}));
}

TEST_F(InterchangeImport, CdgFileBesideAnMp3MakesItACdgSong)
{
    // Just the .cdg file is created. Field 7 says MP3, and without this file such a line stays
    // MP3, as b.mp3 does in the test above.
    touch(QDir(songs).filePath("list03/b.cdg"));
    writeDbex(dbexLine("b.mp3", {{7, "MP3"}}));
    ASSERT_EQ(ImportDbExFile(true, songs).result, DbexImportResult::Completed);
    EXPECT_EQ(rows("MIME"), QStringList({"CDG"}));
}

TEST_F(InterchangeImport, OneBadLineLeavesTheCatalogueWhole)
{
    // `message` is the bare error text; the notifier check below adds its "Error 0" prefix.
    struct BadLine {
        const char *name;
        QByteArray line;
        QString message;
    };
    // An empty or non-numeric number is refused, while a number out of range is clamped, as in the
    // test above. The list number is the exception: 0 and 41 fall outside 1..40 and are refused.
    // For paths, "list03\..\..\x.mid" goes down one folder and up two, so it ends outside the base
    // folder.
    const QList<BadLine> cases{
        {"empty tempo", dbexLine("b.mid", {{9, ""}}), "Line 2 of the database file: field 9 is not valid."},
        {"17 fields", dbexLine("b.mid", {}, 17), "Line 2 of the database file has fewer than 18 fields."},
        {"list 0", dbexLine("b.mid", {{1, "0"}}), "Line 2 of the database file: field 1 is not valid."},
        {"list 41", dbexLine("b.mid", {{1, "41"}}), "Line 2 of the database file: field 1 is not valid."},
        {"list text", dbexLine("b.mid", {{1, "x"}}), "Line 2 of the database file: field 1 is not valid."},
        {"transpose text", dbexLine("b.mid", {{10, "up"}}),
         "Line 2 of the database file: field 10 is not valid."},
        {"parent folder", dbexLine("b.mid", {{5, "..\\x.mid"}}),
         "Line 2 of the database file: field 5 is not valid."},
        {"parent inside", dbexLine("b.mid", {{5, "list03\\..\\..\\x.mid"}}),
         "Line 2 of the database file: field 5 is not valid."},
        {"absolute", dbexLine("b.mid", {{5, "\\home\\x.mid"}}),
         "Line 2 of the database file: field 5 is not valid."},
        {"drive", dbexLine("b.mid", {{5, "C:\\x.mid"}}),
         "Line 2 of the database file: field 5 is not valid."},
        {"extra file outside", dbexLine("b.mid", {{19, "_extra_files_\\..\\..\\x.pdf"}}),
         "Line 2 of the database file: field 19 is not valid."},
    };
    // The catalogue is not rebuilt between cases, so each case also relies on the one before it
    // having changed nothing.
    for (const BadLine &c : cases) {
        SCOPED_TRACE(c.name);
        testenv::notifier().clear();
        // The counter and the notifier run on across cases unless they are reset, and both are
        // checked per case.
        doneCalls = 0;
        writeDbex(dbexLine("a.mid") + c.line + dbexLine("c.mid"));
        const DbexImportOutcome out = ImportDbExFile(false, songs);
        EXPECT_EQ(out.result, DbexImportResult::Failed);
        EXPECT_EQ(out.error, c.message);
        EXPECT_EQ(rows("ID, ID_SONGLIST, TITLE, SINGER, FILENAME"), before);
        // With false as the first argument a failure gives two messages, first the error and then
        // the cancel text.
        EXPECT_EQ(testenv::notifier().infos, QStringList({"Error 0\r\n" + c.message, "Operation cancelled"}));
        // The done hook runs for a failed import too, once the file could be read; a file that
        // cannot be read does not reach it, as MissingFileChangesNothing shows.
        EXPECT_EQ(doneCalls, 1);
    }
    // The song cache must agree with the table. The titles come from lists 1 and 2, so list number
    // 0 asks for songs across lists.
    EXPECT_EQ(titles(SongCache->songs(0)), QStringList({"Old one", "Old two"}));
}

TEST_F(InterchangeImport, MissingFileChangesNothing)
{
    // Nothing has written `dbexPath` in this test, and the data folder is fresh, so opening the
    // file fails.
    const DbexImportOutcome out = ImportDbExFile(false, songs);
    EXPECT_EQ(out.result, DbexImportResult::Failed);
    EXPECT_EQ(rows("ID, ID_SONGLIST, TITLE, SINGER, FILENAME"), before);
    // An ASSERT, because the next line indexes the list. One message is expected here, without the
    // cancel text that follows a bad line.
    ASSERT_EQ(testenv::notifier().infos.size(), 1);
    // The reason after the colon is left open, so the check stops at the fixed part.
    EXPECT_TRUE(testenv::notifier().infos[0].startsWith("Error 0\r\nThe database file cannot be read: "));
    EXPECT_EQ(doneCalls, 0);
}

TEST_F(InterchangeImport, CancelLeavesTheCatalogueWhole)
{
    QByteArray file;
    for (int i = 0; i < 50; ++i)
        file += dbexLine(QString("s%1.mid").arg(i));
    writeDbex(file);
    // The hooks below hold these locals by reference and stay set until TearDown, so no import may
    // run after this test body ends.
    qint64 clock = 0;
    // Each reading moves the clock on by 40 ms, so three readings make 120, the first step past
    // 100.
    SetDbExImportClock([&] { return clock += 40; });
    QStringList progress;
    // Starts as Completed so that the check for Failed cannot pass if the nested call did not run.
    DbexImportResult nested = DbexImportResult::Completed;
    SetDbExImportProgress([&](const QString &text) {
        progress << text;
        // The third text is "Import song 6/50", so both calls below happen in the middle of the
        // import, on its own call stack.
        if (progress.size() == 3) {
            // A second import while one runs is refused at once.
            nested = ImportDbExFile(true, songs).result;
            // The import stops after this: no fourth text follows, and the six songs read so far
            // leave no trace in the table.
            CancelDbExImport();
        }
    });

    const DbexImportOutcome out = ImportDbExFile(false, songs);
    EXPECT_EQ(out.result, DbexImportResult::Cancelled);
    EXPECT_EQ(nested, DbexImportResult::Failed);
    EXPECT_EQ(rows("ID, ID_SONGLIST, TITLE, SINGER, FILENAME"), before);
    // A cancel gives one message and no error text. The nested import adds none, since it was
    // started with true.
    EXPECT_EQ(testenv::notifier().infos, QStringList({"Operation cancelled"}));
    // Progress follows the clock (every 100 ms: each third song here).
    EXPECT_EQ(progress, QStringList({"Init Import", "Import song 3/50", "Import song 6/50"}));
    // The running mark has to be cleared on this way out as well, or the next import would be
    // refused like the nested one.
    EXPECT_FALSE(DbExImportRunning());
}

TEST_F(InterchangeImport, ProgressReachesTheLastLine)
{
    writeDbex(dbexLine("a.mid") + dbexLine("b.mid") + dbexLine("c.txt"));
    qint64 clock = 0;
    // The clock stands still, so the 100 ms never pass and "3/3" can come just from reaching the
    // last line.
    SetDbExImportClock([&] { return clock; });
    QStringList progress;
    SetDbExImportProgress([&](const QString &text) { progress << text; });
    ASSERT_EQ(ImportDbExFile(true, songs).result, DbexImportResult::Completed);
    EXPECT_EQ(progress, QStringList({"Init Import", "Import song 3/3"}));
}

TEST_F(InterchangeImport, RoundTripGivesTheSameRows)
{
    // Songs lying where the download puts them: <base>/listNN/<name>.
    const QString columns = QStringLiteral(
        "ID_SONGLIST, TITLE, SINGER, AUTHOR, FILENAME, MIME, KARAOKE, TEMPO_OLD, TEMPO_NEW, TRANSPOSE, "
        "GENERAL_VOLUME, START_POS, END_POS, CHORDS");
    // Removes the two rows from SetUp; the expected count of three lines depends on it.
    exec("DELETE FROM SONGS");
    // The three rows cover different shapes: a KAR song with channel lists and an extra file, an
    // audio song whose list columns keep the table's defaults, and a VMK song at the limits, with
    // list 40, transpose -12 and volume 0.
    const QList<QVariantMap> originals{
        {{"ID_SONGLIST", 1},
         {"TITLE", QString::fromUtf8("Perché")},
         {"SINGER", "Mina"},
         {"AUTHOR", "A"},
         {"FILENAME", songs + "/list01/perche.kar"},
         {"MIME", "KAR"},
         {"KARAOKE", "Y"},
         {"TEMPO_OLD", 96},
         {"TEMPO_NEW", 110},
         {"TRANSPOSE", 3},
         {"GENERAL_VOLUME", 70},
         {"START_POS", 250},
         {"END_POS", 9000},
         {"VOLUME", channels("100")},
         {"PATCH", channels("")},
         {"MASK_CHANNELS", channels("0")},
         {"MEDIA1", "/docs/pics/perche.png"}},
        {{"ID_SONGLIST", 12},
         {"TITLE", "Audio"},
         {"SINGER", ""},
         {"AUTHOR", ""},
         {"FILENAME", songs + "/list12/audio.mp3"},
         {"MIME", "CDG"},
         {"KARAOKE", "N"},
         {"TEMPO_OLD", 100},
         {"TEMPO_NEW", 100},
         {"TRANSPOSE", 0},
         {"GENERAL_VOLUME", 100},
         {"START_POS", 0},
         {"END_POS", 0}},
        {{"ID_SONGLIST", 40},
         {"TITLE", "Pack"},
         {"SINGER", "S"},
         {"AUTHOR", "W"},
         {"FILENAME", songs + "/list40/pack.vmk"},
         {"MIME", "VMK"},
         {"KARAOKE", "Y"},
         {"TEMPO_OLD", 100},
         {"TEMPO_NEW", 80},
         {"TRANSPOSE", -12},
         {"GENERAL_VOLUME", 0},
         {"START_POS", 0},
         {"END_POS", 0},
         {"VOLUME", channels("90")},
         {"BALANCE", channels("")},
         {"MASK_CHANNELS", "1,2,3,4," + QString(",").repeated(12)}},
    };
    for (const QVariantMap &row : originals) {
        // The writer leaves out a song whose file does not exist. The extra file is not created,
        // and its path is written all the same.
        touch(row["FILENAME"].toString());
        insertRow(row);
    }
    const QStringList written = rows(columns);

    const DbexWriteResult first = WriteDbexFile(SongDb(), dbexPath);
    ASSERT_EQ(first.lines, 3);
    // Kept before the import so that the second writing can be compared byte for byte.
    const QByteArray firstBytes = readBytes(dbexPath);
    ASSERT_EQ(ImportDbExFile(true, songs).result, DbexImportResult::Completed);
    EXPECT_EQ(rows(columns), written);
    // These columns change their form on the way. The extra file keeps its last folder and name
    // under _extra_files_, and a list loses its closing comma: the mask of four numbers has 16
    // commas when stored first and 15 afterwards.
    EXPECT_EQ(
        rows("MEDIA1, VOLUME, MASK_CHANNELS"),
        QStringList({"/_extra_files_/pics/perche.png|" + QStringList(16, "100").join(',') + "|" +
                         QStringList(16, "0").join(','),
                     "||", "|" + QStringList(16, "90").join(',') + "|1,2,3,4" + QString(",").repeated(12)}));
    // Writing the imported catalogue again gives the same file.
    ASSERT_EQ(WriteDbexFile(SongDb(), dbexPath).lines, 3);
    // Proves that the changed forms are stable: an extra path already under _extra_files_ and
    // lists without a closing comma are written as before. The std::string form lets a failed
    // check print the text.
    EXPECT_EQ(readBytes(dbexPath).toStdString(), firstBytes.toStdString());
}
