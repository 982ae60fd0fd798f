/*
 * Covers the song database as a file: creating it from the schema, upgrading older versions step
 * by step, refusing files that do not belong, replacing it, and the counts and ids kept inside it.
 * The helpers write database files through connections of their own, and the tests then open them
 * with init_database, or with OpenSongDatabase when the version has to be changed before the
 * upgrade. The version lives in SQLite's user_version and decides which steps run. Results are
 * mostly read back with plain SQL on the main connection, so they show what is stored and not what
 * the cache holds.
 */
#include "library_fixture.h"

#include "library/schema_upgrade.h"
#include "library/songlist_records.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlRecord>

namespace {

// Writes an SQLite file at `path` by running `statements`.
void makeDatabase(const QString &path, const QStringList &statements)
{
    {
        // The inner block makes sure the connection object and its queries are gone before
        // removeDatabase, because Qt warns and leaves them unusable if a connection is removed
        // while in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("maker"));
        // SQLite opens an existing file as it is, so this helper can also add rows to a database
        // that was made earlier.
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        for (const QString &s : statements) {
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(s)) << s.toStdString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("maker"));
}

// A database from before the first step: only the oldest columns.
QStringList oldSchema(int version)
{
    // The two songs have ids 4 and 9 and one MIDI and one MP3 kind, so the position keys and
    // counts that the upgrade fills in can be predicted.
    QStringList s{
        "CREATE TABLE SONGLISTS (ID INTEGER PRIMARY KEY, NAME VARCHAR(100) NOT NULL, INTERNAL_NAME "
        "VARCHAR(10) "
        "NOT NULL, MELODY CHAR(1), STOP_AFTER CHAR(1), RANDOM CHAR(1), LOOP CHAR(1))",
        "CREATE TABLE SONGS (ID INTEGER PRIMARY KEY, ID_SONGLIST INTEGER, FILENAME VARCHAR(255), TITLE "
        "VARCHAR(200) NOT NULL, SINGER VARCHAR(200), AUTHOR VARCHAR(200), MIME VARCHAR(10), KARAOKE CHAR(1), "
        "CHORDS CHAR(1), TRANSPOSE INTEGER, TEMPO_OLD INTEGER, TEMPO_NEW INTEGER, GENERAL_VOLUME INTEGER, "
        "VOLUME "
        "VARCHAR(100), PATCH VARCHAR(100), MSB VARCHAR(100), LSB VARCHAR(100), BALANCE VARCHAR(100), REVERB "
        "VARCHAR(100), CHORUS VARCHAR(100))",
        "INSERT INTO SONGS (ID, ID_SONGLIST, FILENAME, TITLE, MIME) VALUES (4, 2, '/a.mid', 'Old song', "
        "'MID')",
        "INSERT INTO SONGS (ID, ID_SONGLIST, FILENAME, TITLE, MIME) VALUES (9, 2, '/b.mp3', 'Other', 'MP3')",
    };
    // Makes the 41 lists 0 to 40. One arg() call replaces every %1, so list 3 becomes (3, 'L3',
    // 'S3').
    for (int i = 0; i <= 40; ++i)
        s << QStringLiteral("INSERT INTO SONGLISTS (ID, NAME, INTERNAL_NAME) VALUES (%1, 'L%1', 'S%1')")
                 .arg(i);
    // Runs last and sets the number that the upgrade compares with its steps. 0 is also what
    // SQLite reports for a file that never had a version set.
    s << QStringLiteral("PRAGMA user_version = %1").arg(version);
    return s;
}

QStringList columnsOf(const QString &table)
{
    QStringList cols;
    QSqlQuery q(SongDb());
    q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    while (q.next())
        cols << q.value(1).toString();
    return cols;
}

} // namespace

TEST_F(LibraryTest, FirstStartCreatesTheDatabaseFromTheSchema)
{
    // Guards the test's premise: with a file already there, nothing would be created from the
    // schema.
    ASSERT_FALSE(QFile::exists(DatabaseFile));
    ASSERT_TRUE(init_database(false));
    EXPECT_TRUE(QFile::exists(DatabaseFile));
    EXPECT_EQ(SchemaVersion(SongDb()), kSongDatabaseVersion);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SONGLISTS").toInt(), 41);
    EXPECT_EQ(scalar("SELECT MIN(ID) || '-' || MAX(ID) FROM SONGLISTS").toString(), "0-40");
    EXPECT_EQ(scalar("SELECT SORT_FIELD_1 || ' ' || SORT_ORDER_1 FROM SONGLISTS WHERE ID = 0").toString(),
              "PROG ASC");
    // Looks in the text of the index definitions, so it finds the index whatever its name is.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND sql LIKE '%ID_SONGLIST%'")
                  .toInt(),
              1);
    const QStringList songCols = columnsOf("SONGS");
    for (const char *c :
         {"ID",      "ID_SONGLIST",   "FILENAME",  "TITLE",       "SINGER",    "AUTHOR",         "MIME",
          "KARAOKE", "CHORDS",        "TRANSPOSE", "TEMPO_OLD",   "TEMPO_NEW", "GENERAL_VOLUME", "START_POS",
          "END_POS", "VOLUME",        "PATCH",     "MSB",         "LSB",       "BALANCE",        "REVERB",
          "CHORUS",  "MASK_CHANNELS", "KEY_SHIFT", "VELOCITY",    "MEDIA1",    "MEDIA2",         "MD5",
          "IS_MIDI", "IS_AUDIO",      "IS_VIDEO",  "IS_DOCUMENT", "PROG",      "EDITED",         "IS_ORPHAN"})
        EXPECT_TRUE(songCols.contains(c)) << c;
    EXPECT_EQ(DatabaseName, "MyDatabase.vgdbs");
    // Creating the database on a first start is normal and must not bring up a message.
    EXPECT_TRUE(testenv::notifier().infos.isEmpty());
    // Nothing but the database itself was left in its folder.
    EXPECT_EQ(QDir(DatabaseFolder).entryList(QDir::Files), QStringList{"VONLIRA.VLMDB"});
}

TEST_F(LibraryTest, DatabaseWithoutVersionRunsEveryStep)
{
    for (bool withOlderColumns : {false, true}) {
        SCOPED_TRACE(withOlderColumns);
        // The connection has to be closed before the file is removed, or the second pass could go
        // on using the old database.
        CloseDatabaseAndCache();
        QFile::remove(DatabaseFile);
        QStringList schema = oldSchema(0);
        // SQLite refuses to add a column that already exists, so this pass shows that the steps
        // cope with a file that is partly upgraded.
        if (withOlderColumns) // a file that already has some later columns
            schema << "ALTER TABLE SONGS ADD COLUMN MEDIA1 VARCHAR(255)"
                   << "ALTER TABLE SONGS ADD COLUMN PROG INTEGER NOT NULL DEFAULT 0"
                   << "UPDATE SONGS SET PROG = 77 WHERE ID = 4";
        makeDatabase(DatabaseFile, schema);
        ASSERT_TRUE(init_database(false));
        EXPECT_EQ(SchemaVersion(SongDb()), kSongDatabaseVersion);
        const QStringList cols = columnsOf("SONGS");
        for (const char *c :
             {"START_POS", "END_POS", "PROG", "EDITED", "MEDIA1", "MASK_CHANNELS", "IS_ORPHAN"})
            EXPECT_TRUE(cols.contains(c)) << c;
        EXPECT_TRUE(columnsOf("SONGLISTS").contains("NR_SONGS"));
        // Position keys: kept when set, ID x 10 otherwise.
        EXPECT_EQ(scalar("SELECT PROG FROM SONGS WHERE ID = 4").toInt(), withOlderColumns ? 77 : 40);
        // In the second pass this song has PROG 0 from the column default. 0 counts as not set, so
        // it still gets 9 x 10 = 90.
        EXPECT_EQ(scalar("SELECT PROG FROM SONGS WHERE ID = 9").toInt(), 90);
        // Counts taken afresh and kept from then on.
        EXPECT_EQ(scalar("SELECT NR_SONGS FROM SONGLISTS WHERE ID = 2").toInt(), 2);
        // Song 4 is the MID and song 9 the MP3, so both were counted although they were inserted
        // before the count columns existed.
        EXPECT_EQ(scalar("SELECT NR_MIDI || ',' || NR_AUDIO FROM SONGLISTS WHERE ID = 2").toString(), "1,1");
        ASSERT_EQ(SongCache->songs(2).size(), 2);
    }
}

TEST_F(LibraryTest, UpgradeRunsOnlyTheStepsAboveTheVersion)
{
    struct Case {
        int version;
        int startPosAfter; // the last step resets start points
    };
    // Both versions are equal to that of a step, which checks the boundary: a step runs only if
    // its number is above the stored version. At 20240910 the later reset still runs and clears
    // 1234; at 20260630 it does not.
    for (const Case &c : {Case{20240910, 0}, Case{20260630, 1234}}) {
        SCOPED_TRACE(c.version);
        CloseDatabaseAndCache();
        QFile::remove(DatabaseFile);
        ASSERT_TRUE(CreateSongDatabaseFile(DatabaseFile));
        // The file is opened without init_database, so that the song can be added and the version
        // lowered before the upgrade is called by hand.
        ASSERT_TRUE(OpenSongDatabase());
        exec("INSERT INTO SONGS (ID, ID_SONGLIST, TITLE, START_POS, PROG) VALUES (1, 1, 'A', 1234, 5)");
        exec(QStringLiteral("PRAGMA user_version = %1").arg(c.version));
        ASSERT_TRUE(UpgradeSongDatabase());
        EXPECT_EQ(scalar("SELECT START_POS FROM SONGS").toInt(), c.startPosAfter);
        EXPECT_EQ(scalar("SELECT PROG FROM SONGS").toInt(), 5); // the 20240910 step did not run
        EXPECT_EQ(SchemaVersion(SongDb()), kSongDatabaseVersion);
    }
}

TEST_F(LibraryTest, FailingStepRollsBackAndKeepsTheVersion)
{
    ASSERT_TRUE(CreateSongDatabaseFile(DatabaseFile));
    ASSERT_TRUE(OpenSongDatabase());
    exec("PRAGMA user_version = 0");
    // The first step is valid, the second names a table that does not exist, and the third comes
    // after the failure and must not be reached.
    const QList<SchemaStep> steps{
        {20240416, "ALTER TABLE SONGS ADD COLUMN EXTRA_ONE INTEGER;"},
        {20240910, "UPDATE NO_SUCH_TABLE SET X = 1;"},
        {20260630, "ALTER TABLE SONGS ADD COLUMN EXTRA_TWO INTEGER;"},
    };
    QString error;
    EXPECT_FALSE(UpgradeDatabase(SongDb(), steps, &error));
    // The message names the step that failed, by its version.
    EXPECT_TRUE(error.contains("20240910"));
    EXPECT_EQ(SchemaVersion(SongDb()), 0);
    // The first step succeeded by itself, so its column can be missing only if all the steps share
    // one transaction. SQLite rolls back ALTER TABLE like any other change.
    EXPECT_FALSE(columnsOf("SONGS").contains("EXTRA_ONE"));
    EXPECT_FALSE(columnsOf("SONGS").contains("EXTRA_TWO"));
    // The connection is usable afterwards.
    exec("INSERT INTO SONGS (ID, ID_SONGLIST, TITLE) VALUES (1, 1, 'A')");
}

TEST_F(LibraryTest, StepsRunTwiceWithoutHarm)
{
    ASSERT_TRUE(CreateSongDatabaseFile(DatabaseFile));
    ASSERT_TRUE(OpenSongDatabase());
    // The file already has the newest schema, so each script meets columns and tables that exist
    // and has to succeed all the same.
    for (const SchemaStep &s : SongDatabaseSteps()) {
        ASSERT_FALSE(s.sql.isEmpty());
        QString error;
        EXPECT_TRUE(RunSqlScript(SongDb(), s.sql, &error)) << s.version << error.toStdString();
    }
    // Setting the version back to 0 sends the same steps through the normal upgrade path, which
    // also has to store the final version again.
    exec("PRAGMA user_version = 0");
    EXPECT_TRUE(UpgradeSongDatabase());
    EXPECT_EQ(SchemaVersion(SongDb()), kSongDatabaseVersion);
}

TEST_F(LibraryTest, ScriptSplitterKeepsTriggerBodiesWhole)
{
    const QStringList s =
        SplitSqlScript("-- note\nCREATE TABLE T (A INTEGER);\nCREATE TRIGGER X AFTER INSERT ON T\n"
                       "BEGIN\n  UPDATE T SET A = 1;\n  UPDATE T SET A = 2;\nEND;\nSELECT 1;\n");
    // Cutting at every semicolon would give five pieces, since the trigger body holds two
    // statements and its own END.
    ASSERT_EQ(s.size(), 3);
    EXPECT_TRUE(s[1].startsWith("CREATE TRIGGER"));
    // The semicolon that ends a statement is not part of the returned text.
    EXPECT_TRUE(s[1].endsWith("END"));
}

TEST_F(LibraryTest, ForeignFileAtTheDatabasePathIsNeverOverwritten)
{
    const QByteArray foreign("IB database of another program, not SQLite");
    {
        // The inner block closes the file, so its bytes are on disk before init_database looks at
        // them.
        QFile f(DatabaseFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(foreign);
    }
    // A file that is not SQLite makes the start fail with one message and no connection. Creating
    // a new database in its place would destroy someone else's data.
    EXPECT_FALSE(init_database(false));
    EXPECT_FALSE(SongDbConnected());
    ASSERT_EQ(testenv::notifier().infos.size(), 1);
    QFile f(DatabaseFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), foreign);
}

TEST_F(LibraryTest, ReplacingWithATextFileKeepsEverySong)
{
    ASSERT_TRUE(init_database(false));
    importRows({{1, "One"}, {2, "Two"}, {2, "Three"}});
    const QString text = QDir(DataFolder).filePath("notes.txt");
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("just some text\n");
    }
    // The new file has to be checked before the current database is given up: after the refusal
    // the connection, the three songs and the loaded cache are all still there.
    EXPECT_FALSE(ReplaceDatabase(text));
    EXPECT_EQ(testenv::notifier().infos.size(), 1);
    EXPECT_TRUE(SongDbConnected());
    EXPECT_EQ(CountSongs(), 3);
    ASSERT_TRUE(SongCache);
    EXPECT_EQ(SongCache->songs(0).size(), 3); // the cache was not touched
    // An SQLite file without the song tables is refused the same way.
    const QString other = QDir(DataFolder).filePath("other.db");
    // This one opens as SQLite without trouble, so only a look at its tables can tell that it is
    // not a song database.
    makeDatabase(other, {"CREATE TABLE X (A INTEGER)"});
    EXPECT_FALSE(ReplaceDatabase(other));
    EXPECT_EQ(CountSongs(), 3);
}

TEST_F(LibraryTest, ReplaceAndNewDatabase)
{
    ASSERT_TRUE(init_database(false));
    importRows({{1, "One"}});
    const QString source = QDir(DataFolder).filePath("source.vgdbs");
    ASSERT_TRUE(CreateSongDatabaseFile(source));
    // Adds two songs to the file just created. The current database has one, so a count of 2 shows
    // that the contents were exchanged and not merged.
    makeDatabase(source, {"INSERT INTO SONGS (ID, ID_SONGLIST, TITLE) VALUES (1, 3, 'X')",
                          "INSERT INTO SONGS (ID, ID_SONGLIST, TITLE) VALUES (2, 3, 'Y')"});
    EXPECT_TRUE(ReplaceDatabase(source));
    EXPECT_EQ(CountSongs(), 2);
    EXPECT_TRUE(QFile::exists(source)); // copied, not moved
    EXPECT_TRUE(NewDatabase());
    EXPECT_EQ(CountSongs(), 0);
    // An emptied database still needs its fixed set of lists, 0 to 40.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SONGLISTS").toInt(), 41);
    // Neither the replacement nor the new database may leave temporary or backup files in the
    // folder.
    EXPECT_EQ(QDir(DatabaseFolder).entryList(QDir::Files), QStringList{"VONLIRA.VLMDB"});
}

TEST_F(LibraryTest, DatabaseKeepsTheSongCounts)
{
    ASSERT_TRUE(init_database(false));
    // The last value is the kind: one MIDI, one audio and one document song in list 5, and a video
    // in list 6.
    importRows(
        {{5, "a", "", "", "MID"}, {5, "b", "", "", "MP3"}, {5, "c", "", "", "PDF"}, {6, "d", "", "", "VID"}});
    EXPECT_EQ(
        scalar("SELECT NR_SONGS || ',' || NR_MIDI || ',' || NR_AUDIO || ',' || NR_DOCUMENT FROM SONGLISTS "
               "WHERE ID = 5")
            .toString(),
        "3,1,1,1");
    // Plain SQL goes past the program's own code, so the counts can follow only if the database
    // updates them itself. Moving a song has to change two lists: 5 loses its MIDI song and 6
    // gains it.
    exec("UPDATE SONGS SET ID_SONGLIST = 6 WHERE TITLE = 'a'");
    exec("DELETE FROM SONGS WHERE TITLE = 'b'");
    // Of a, b and c only c is left: one was moved and one deleted.
    EXPECT_EQ(scalar("SELECT NR_SONGS FROM SONGLISTS WHERE ID = 5").toInt(), 1);
    EXPECT_EQ(
        scalar("SELECT NR_SONGS || ',' || NR_MIDI || ',' || NR_VIDEO FROM SONGLISTS WHERE ID = 6").toString(),
        "2,1,1");
    EXPECT_EQ(CountSongs(), 3);
}

TEST_F(LibraryTest, IdentifiersAreNeverReusedWhileSongsExist)
{
    ASSERT_TRUE(init_database(false));
    importRows({{1, "a"}, {1, "b"}, {1, "c"}});
    EXPECT_EQ(HighestSongId(SongDb()), 3);
    exec("DELETE FROM SONGS WHERE ID = 3");
    // The highest remaining id is 2, so the mark is remembered and not taken from the rows. The
    // next song gets 4, and nothing that still refers to 3 can end up meaning another song.
    EXPECT_EQ(HighestSongId(SongDb()), 3);
    importRows({{1, "d"}});
    EXPECT_EQ(scalar("SELECT ID FROM SONGS WHERE TITLE = 'd'").toInt(), 4);
    exec("DELETE FROM SONGS");
    // Once no songs are left the mark goes back to 0 and numbering starts again at 1.
    EXPECT_EQ(HighestSongId(SongDb()), 0);
    importRows({{1, "e"}});
    EXPECT_EQ(scalar("SELECT ID FROM SONGS WHERE TITLE = 'e'").toInt(), 1);
}

TEST_F(LibraryTest, SonglistRecordsLoadAndSave)
{
    ASSERT_TRUE(init_database(true));
    // Makes a gap in the numbering, to show how the two ways of loading treat a list that is not
    // there.
    exec("DELETE FROM SONGLISTS WHERE ID = 25");
    TListSonglists lists;
    ASSERT_TRUE(TVonliraSonglists::LoadAll(lists));
    // LoadAll uses the list's ID as the index, so a missing list leaves an entry with ID -1 and
    // the later ones do not move up.
    EXPECT_EQ(lists[25].ID, -1);
    EXPECT_EQ(lists[24].ID, 24);
    EXPECT_EQ(lists[0].Name, "Default Order");
    const QList<TVonliraSonglist> numbered = TVonliraSonglists::LoadNumbered();
    ASSERT_EQ(numbered.size(), 39); // 1 to 40 without 25
    EXPECT_EQ(numbered[0].ID, 1);
    // LoadNumbered leaves out list 0 and closes gaps: indexes 0 to 23 hold lists 1 to 24, and
    // index 24 already holds 26. Use the ID field here, not the index.
    EXPECT_EQ(numbered[24].ID, 26);
    EXPECT_EQ(numbered[24].Name, lists[26].Name);
    EXPECT_EQ(numbered[24].Count, lists[26].Count);
    lists[3].Random = true;
    lists[3].Name = "Rock";
    lists[0].Loop = true;
    // The entry for the missing list 25 is still among them with ID -1, and saving has to pass
    // over it without failing.
    EXPECT_TRUE(TVonliraSonglists::SaveAll(lists));
    // Flags are stored as the letter Y, so the name and the flag join to "RockY".
    EXPECT_EQ(scalar("SELECT NAME || RANDOM FROM SONGLISTS WHERE ID = 3").toString(), "RockY");
    EXPECT_EQ(scalar("SELECT LOOP FROM SONGLISTS WHERE ID = 0").toString(), "Y");
    // Renaming a list changes only the name that is shown; the internal name stays.
    EXPECT_EQ(scalar("SELECT INTERNAL_NAME FROM SONGLISTS WHERE ID = 3").toString(), "SL3");
    TVonliraSonglist missing;
    missing.ID = 99;
    // Saving a list that has no row counts as success, as it does for a deleted song.
    EXPECT_TRUE(TVonliraSonglists::Save(missing));
}

TEST_F(LibraryTest, IndexesOfMissingColumnsAreSkippedAndTheOthersMade)
{
    // An old file without MEDIA1, PROG and IS_ORPHAN: their indexes fail alone.
    const QString path = QDir(DataFolder).filePath(QStringLiteral("old.db"));
    makeDatabase(path, oldSchema(0));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QString error;
        // One index that cannot be made turns the result to false, but the rest are still tried,
        // as the ten counted below show.
        EXPECT_FALSE(EnsureSongIndexes(db, &error));
        EXPECT_FALSE(error.isEmpty());
        QSqlQuery q(db);
        // An underscore matches any character in LIKE, so it is escaped to find only names that
        // really begin with "SONGS_".
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE "
                                          "'SONGS\\_%' ESCAPE '\\' ORDER BY name")));
        QStringList made;
        while (q.next())
            made << q.value(0).toString();
        EXPECT_EQ(made.size(), 10);
        EXPECT_FALSE(made.contains(QStringLiteral("SONGS_MEDIA1_NC")));
        EXPECT_FALSE(made.contains(QStringLiteral("SONGS_PROG")));
        EXPECT_TRUE(made.contains(QStringLiteral("SONGS_TITLE_NC")));
        // Ends the SELECT before the transaction check. SQLite does not nest transactions, so one
        // left open by EnsureSongIndexes would make the next transaction() fail.
        q.finish();
        // Committed: the connection is free for the next transaction.
        EXPECT_TRUE(db.transaction());
        db.rollback();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("old"));
}
