// The database window's logic: the filter's SQL, the lazy model (sort kept
// in settings, marks by song, posting edits), the bulk runs, the orphan
// repair and the copy name rule.

#include "library_fixture.h"

#include "library/db_bulk.h"
#include "library/db_filter.h"
#include "library/db_operations.h"
#include "library/db_songs_model.h"
#include "library/settings_config.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

// Titles come in row order, so comparing the result with a list checks both which rows pass the
// filter and how they are sorted.
QStringList viewTitles(const DbSongsModel &m)
{
    QStringList t;
    for (int r = 0; r < m.rowCount(); ++r)
        t << m.value(r, "TITLE").toString();
    return t;
}

} // namespace

class DbWindowLogic : public LibraryTest {
protected:
    // The base fixture is set up first, then the database is created. A failed ASSERT in SetUp
    // keeps the test body from running.
    void SetUp() override
    {
        LibraryTest::SetUp();
        ASSERT_TRUE(init_database(true));
    }
    // Ten songs: titles with a quote, a percent sign, accents and kinds.
    void tenSongs()
    {
        // Each row gives list number, title, singer, file name and kind. The table is new, so the
        // identifiers run from 1 to 10 in this order; tests that ask for ID = 1 or ID = 2 rely on
        // it, as do the counts of ten.
        importRows({{1, "Rock'n roll", "Ann", "", "MID"},
                    {1, "100% love", "Bob", "", "KAR"},
                    {2, "Caffè latte", "Cid", "", "MP3"},
                    {2, "CAFFÈ NERO", "Dan", "", "VID"},
                    {3, "Plain song", "Eve", "", "WAV"},
                    {3, "Under_score", "Fay", "", "PDF"},
                    {4, "100 loves", "Gil", "", "CDG"},
                    {4, "Blue", "Hal", "", "ZIP"},
                    {5, "Green", "Ivy", "", "YTB"},
                    {5, "Red", "Jim", "", "VMK"}});
    }
    // Neither report nor cancelled is set, so a run given this goes on to its end.
    static DbRunProgress noProgress() { return DbRunProgress(); }
};

TEST_F(DbWindowLogic, TextFiltersAreBoundAndEscaped)
{
    tenSongs();
    // One model serves every case, so each filter has to replace the one before it completely.
    DbSongsModel m;
    struct Case {
        QString title;
        QStringList expected;
    } cases[] = {
        {"'", {"Rock'n roll"}},
        {"%", {"100% love"}},   // not "any text"
        {"_", {"Under_score"}}, // not "any character"
        {QString::fromUtf8("è"), {QString::fromUtf8("Caffè latte"), QString::fromUtf8("CAFFÈ NERO")}},
        {"   ", {}}, // blank: no condition, every row
        {"loves' OR 1=1 --", {}},
    };
    for (const Case &c : cases) {
        DbFilter f;
        f.title = c.title;
        m.setFilter(f);
        // The blank title has its own branch because its empty expected list does not mean "no
        // rows": all ten must show. For the injection text the empty list is meant literally and
        // is compared below.
        if (c.title.trimmed().isEmpty()) {
            EXPECT_FALSE(m.isFiltered());
            EXPECT_EQ(m.rowCount(), 10);
        } else {
            EXPECT_EQ(viewTitles(m), c.expected) << c.title.toStdString();
        }
    }
}

// The filter's match on the connection: the Unicode upper case of both
// sides, beyond the Latin-1 letters too, and the needle taken literally.
TEST_F(DbWindowLogic, UpperContainsFoldsEveryScript)
{
    struct Case {
        const char *text;
        const char *needle;
        bool matches;
    } cases[] = {
        {"Caffè latte", "È L", true},
        {"Straße", "STRASSE", true}, // ß upper-cases to SS
        {"Großer Tag", "gross", true},
        {"ÿes", "Ÿ", true},
        {"Ελληνικά τραγούδια", "ληνικ", true},
        {"Привет мир", "ПРИВЕТ М", true},
        {"Привет мир", "мира", false},
        {"a b c", " b ", true}, // the needle as typed, spaces kept
        {"abc", " b", false},
        {"100% love", "%", true},
        {"1000 loves", "%", false}, // no wildcards
        {"Under_score", "R_S", true},
        {"UnderXscore", "R_S", false},
    };
    for (const Case &c : cases) {
        QSqlQuery q(SongDb());
        // The function is called directly, without a table or a filter, so a mismatch points at
        // the folding itself and not at the SQL built around it.
        ASSERT_TRUE(q.prepare("SELECT UPPER_CONTAINS(?, ?)"));
        q.addBindValue(QString::fromUtf8(c.text));
        q.addBindValue(QString::fromUtf8(c.needle));
        ASSERT_TRUE(q.exec() && q.next());
        // The text and the needle are printed on failure, since the cases share this one line.
        EXPECT_EQ(q.value(0).toInt() == 1, c.matches) << c.text << " / " << c.needle;
    }
    // One needle over many rows of a statement, a NULL row among them.
    QSqlQuery q(SongDb());
    // column1 is SQLite's name for the first column of a VALUES list. The needle "straß" folds to
    // "STRASS", which is found in 'Straße', 'STRASSE' and 'ÉstraSSe'; 'x' does not hold it and the
    // NULL row must not count, which leaves 3.
    ASSERT_TRUE(q.prepare(QString::fromUtf8("SELECT COUNT(*) FROM (VALUES ('Straße'), (NULL), ('x'), "
                                            "('STRASSE'), ('ÉstraSSe')) WHERE UPPER_CONTAINS(column1, ?)")));
    q.addBindValue(QString::fromUtf8("straß"));
    ASSERT_TRUE(q.exec() && q.next());
    EXPECT_EQ(q.value(0).toInt(), 3);
}

TEST_F(DbWindowLogic, KindFiltersTestSetsOfKinds)
{
    tenSongs();
    DbSongsModel m;
    // Looks the kind up by its caption, so the test does not depend on positions in the list of
    // choices. A caption that is not there leaves kindIndex at its default, and the title checks
    // below would then see the wrong rows.
    auto titlesOfKind = [&](const QString &caption) {
        const auto &rows = DbKindChoices();
        DbFilter f;
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].caption == caption)
                f.kindIndex = static_cast<int>(i);
        m.setFilter(f);
        return viewTitles(m);
    };
    // Equality alone would also hold for two empty results, so the next check ties both captions
    // to the one VID song.
    EXPECT_EQ(titlesOfKind("MP4"), titlesOfKind("VID"));
    EXPECT_EQ(titlesOfKind("MP4"), QStringList({QString::fromUtf8("CAFFÈ NERO")}));
    EXPECT_EQ(titlesOfKind("Midi"), QStringList({"Rock'n roll", "100% love"}));
    EXPECT_EQ(titlesOfKind("Audio").size(), 4);
    EXPECT_EQ(titlesOfKind("Video").size(), 2);
    EXPECT_EQ(titlesOfKind("Document"), QStringList({"Under_score"}));
    EXPECT_EQ(titlesOfKind("Multitrack (VMK)"), QStringList({"Red"}));
    // A separator row in the choices stands for no kind, so it must carry no MIME entries.
    for (const DbKindChoice &c : DbKindChoices()) {
        if (c.separator) {
            EXPECT_TRUE(c.mimes.isEmpty());
        }
    }
}

TEST_F(DbWindowLogic, SortIsRestoredFromSettings)
{
    tenSongs();
    SaveDbSortOrder(DbSongsModel::ColTitle, Qt::DescendingOrder);
    // Both variables start with values other than the saved ones, so the checks pass only if the
    // load writes them.
    int column = -1;
    Qt::SortOrder order = Qt::AscendingOrder;
    LoadDbSortOrder(&column, &order);
    EXPECT_EQ(column, DbSongsModel::ColTitle);
    EXPECT_EQ(order, Qt::DescendingOrder);
    DbSongsModel m;
    m.sort(column, order);
    // In descending order "Under_score" leads. The last place is decided between "100 loves" and
    // "100% love": the space sorts before the percent sign, so "100 loves" is lowest and ends in
    // row 9.
    EXPECT_EQ(m.value(0, "TITLE").toString(), "Under_score");
    EXPECT_EQ(m.value(9, "TITLE").toString(), "100 loves");
    // An unknown field falls back to the identifier, ascending.
    WriteSettingsString("grid", "sort_field", "NO_SUCH");
    // The variables still hold the title column and descending order from the first load, so the
    // fallback has to overwrite both.
    LoadDbSortOrder(&column, &order);
    EXPECT_EQ(column, DbSongsModel::ColId);
    EXPECT_EQ(order, Qt::AscendingOrder);
}

TEST_F(DbWindowLogic, ShiftRangeAndMarksStayOnTheirSongs)
{
    tenSongs();
    DbSongsModel m;
    // Rows count from 0 and identifiers from 1, so in this order row r shows song r + 1. The
    // numbers below depend on that.
    m.sort(DbSongsModel::ColId, Qt::AscendingOrder);
    m.toggleMark(5);
    // Rows 2 to 5 become marked, which are songs 3 to 6. Row 5 was marked already and must stay
    // so: the range sets marks and does not toggle them, hence 4 and not 3.
    m.markRange(5, 2); // Shift+click on row 2 with the anchor on row 5
    EXPECT_EQ(m.markedCount(), 4);
    // Row 3 is song 4; taking its mark away leaves songs 3, 5 and 6.
    m.toggleMark(3);
    EXPECT_EQ(m.markedSongIds(), (std::vector<qint32>{3, 5, 6}));
    // A row re-read after its settings were saved keeps its mark; so does a
    // new order of the view.
    exec("UPDATE SONGS SET TITLE = 'Renamed' WHERE ID = 5");
    // The argument is a song identifier, not a row: song 5 stands in row 4, which is the row
    // checked next.
    m.refreshRow(5);
    EXPECT_EQ(m.value(4, "TITLE").toString(), "Renamed");
    EXPECT_TRUE(m.isMarked(4));
    m.sort(DbSongsModel::ColId, Qt::DescendingOrder);
    // Turned round, song 5 moves from row 4 to row 5 and song 4 from row 3 to row 6. isMarked
    // takes a row, so the row is looked up again from the identifier.
    EXPECT_TRUE(m.isMarked(m.rowOfSongId(5)));
    EXPECT_FALSE(m.isMarked(m.rowOfSongId(4)));
}

TEST_F(DbWindowLogic, OutOfRangeEditIsRefusedThenCancelled)
{
    tenSongs();
    DbSongsModel m;
    m.sort(DbSongsModel::ColId, Qt::AscendingOrder);
    // Two fields of the same song are edited before posting, one valid and one out of range, to
    // show that they are written together or not at all.
    ASSERT_TRUE(m.setData(m.index(0, DbSongsModel::ColTitle), "New title"));
    ASSERT_TRUE(m.setData(m.index(0, DbSongsModel::ColTranspose), 20));
    QString message;
    EXPECT_FALSE(m.post(&message));
    EXPECT_FALSE(message.isEmpty());
    // A refused post keeps the edit open, with only the bad field set back, so the user can
    // correct it or cancel.
    EXPECT_TRUE(m.hasPendingEdit());
    EXPECT_EQ(m.value(0, "TRANSPOSE").toInt(), 0); // set back
    m.cancelEdit();
    EXPECT_FALSE(m.hasPendingEdit());
    // Read from the table and not from the model: the valid title must not have been written along
    // with the refused transpose.
    EXPECT_EQ(scalar("SELECT TITLE || '/' || TRANSPOSE FROM SONGS WHERE ID = 1").toString(), "Rock'n roll/0");
    // A valid edit is written when posted.
    ASSERT_TRUE(m.setData(m.index(1, DbSongsModel::ColTranspose), -3));
    EXPECT_TRUE(m.post());
    EXPECT_EQ(scalar("SELECT TRANSPOSE FROM SONGS WHERE ID = 2").toInt(), -3);
}

TEST_F(DbWindowLogic, FilteredDeleteAllKeepsIdentifiersUnique)
{
    QList<Row> rows;
    // The last digit of i picks the word: 0, 1 and 2 give "Keep", so 30 of the 100 songs match the
    // filter. The lists 1 to 3 are used in turn, so the matches are spread over all of them.
    for (int i = 0; i < 100; ++i)
        rows.append({1 + i % 3, QStringLiteral("%1 song %2").arg(i % 10 < 3 ? "Keep" : "Other").arg(i)});
    importRows(rows);
    DbSongsModel m;
    DbFilter f;
    f.title = "Keep";
    m.setFilter(f);
    ASSERT_EQ(m.rowCount(), 30);
    // songIds() holds the songs of the filtered view only, so "delete all" takes 30 and must leave
    // the other 70.
    const DbRunOutcome out = DeleteSongsRun(m.songIds(), noProgress());
    EXPECT_EQ(out.result, DbRunResult::Applied);
    EXPECT_EQ(out.done, 30);
    EXPECT_EQ(CountSongs(), 70);
    // The run works on the database and not through the model, so the view is read again before
    // its rows are counted.
    m.reload();
    EXPECT_EQ(m.rowCount(), 0);
    // The view is empty but the table is not: a copy takes new identifiers.
    m.setFilter(DbFilter());
    const DbRunOutcome copy = CopyMoveRun({m.songIdAt(0), m.songIdAt(1)}, true, 5, noProgress());
    ASSERT_EQ(copy.result, DbRunResult::Applied);
    // The difference is 0 only when no identifier occurs twice.
    EXPECT_EQ(scalar("SELECT COUNT(*) - COUNT(DISTINCT ID) FROM SONGS").toInt(), 0);
    // Song 100 is an "Other" and survives the delete, so the first free identifier is 101. One
    // derived from the count of remaining songs, 70 + 1, would collide with an existing song.
    EXPECT_EQ(scalar("SELECT MIN(ID) FROM SONGS WHERE ID_SONGLIST = 5").toInt(), 101);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SONGS WHERE ID_SONGLIST = 5 AND PROG = -1").toInt(), 2);
}

TEST_F(DbWindowLogic, CancelledRunsWriteNothing)
{
    tenSongs();
    // One text with every identifier and its list: a copy would add a pair to it and a move would
    // change one.
    const QVariant before = scalar("SELECT GROUP_CONCAT(ID || ':' || ID_SONGLIST) FROM SONGS");
    int steps = 0;
    DbRunProgress cancelAfterTwo;
    // The counter is shared by both callbacks through references: report raises it, and cancelled
    // answers true from the second report on, while songs are still left to process.
    cancelAfterTwo.report = [&](const QString &, int) { ++steps; };
    cancelAfterTwo.cancelled = [&] { return steps >= 2; };
    for (bool copy : {false, true}) {
        // Without the reset the next run would find the counter at 2 or more and be cancelled at
        // its first question, before any work was done.
        steps = 0;
        const DbRunOutcome out = CopyMoveRun({1, 2, 3, 4, 5}, copy, 7, cancelAfterTwo);
        EXPECT_EQ(out.result, DbRunResult::Cancelled);
        EXPECT_EQ(scalar("SELECT GROUP_CONCAT(ID || ':' || ID_SONGLIST) FROM SONGS"), before);
    }
    steps = 0;
    EXPECT_EQ(DeleteSongsRun({1, 2, 3, 4}, cancelAfterTwo).result, DbRunResult::Cancelled);
    EXPECT_EQ(CountSongs(), 10);
}

TEST_F(DbWindowLogic, SearchAndReplace)
{
    importRows({{1, "LOVE me"}, {1, "love love"}, {1, "Lovely"}, {1, "Hate"}});
    struct Case {
        QString search, replacement;
        bool caseSensitive;
        // Counts rows, not occurrences. In the first case "Lovely" is counted although its text
        // comes out the same, which makes 3.
        int replaced;
        QStringList titles;
    } cases[] = {
        {"love", "Love", false, 3, {"Love me", "Love Love", "Lovely", "Hate"}},
        {"  love\t", " ", true, 1, {"LOVE me", " ", "Lovely", "Hate"}}, // blank replacement removes
        {"love", "x", true, 1, {"LOVE me", "x x", "Lovely", "Hate"}},   // two occurrences, one row
        {"   ", "x", false, 0, {"LOVE me", "love love", "Lovely", "Hate"}},
    };
    for (const Case &c : cases) {
        // Each run writes to the table, so the titles are put back by identifier before the next
        // case.
        exec("UPDATE SONGS SET TITLE = CASE ID WHEN 1 THEN 'LOVE me' WHEN 2 THEN 'love love' WHEN 3 THEN "
             "'Lovely' "
             "ELSE 'Hate' END");
        const DbRunOutcome out =
            SearchReplaceRun({1, 2, 3, 4}, "TITLE", c.search, c.replacement, c.caseSensitive, noProgress());
        EXPECT_EQ(out.replaced, c.replaced) << c.search.toStdString();
        QStringList t;
        QSqlQuery q(SongDb());
        q.exec("SELECT TITLE FROM SONGS ORDER BY ID");
        while (q.next())
            t << q.value(0).toString();
        EXPECT_EQ(t, c.titles) << c.search.toStdString();
    }
}

TEST_F(DbWindowLogic, CopyNameRule)
{
    // Only the last extension is exchanged, whatever it is and in whatever case: "my.old.db" keeps
    // "my.old". A name without one gets it appended.
    const std::pair<const char *, const char *> cases[] = {
        {"/d/Backup", "/d/Backup.vgdbs"},       {"/d/Backup.mp3", "/d/Backup.vgdbs"},
        {"/d/Backup.VGDBS", "/d/Backup.vgdbs"}, {"/d/Backup.vgdbs", "/d/Backup.vgdbs"},
        {"/d/my.old.db", "/d/my.old.vgdbs"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(DbCopyFileName(in), QString::fromLatin1(out)) << in;
}

TEST_F(DbWindowLogic, SavedCopyReplacesTargetOnlyWhenWhole)
{
    tenSongs();
    QTemporaryDir dir;
    const QString target = dir.filePath("copy.vgdbs");
    {
        // The target exists already and is no database, so the check after the save passes only if
        // its content was replaced. The inner block closes the file, and so flushes it, before the
        // save starts.
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    QString error;
    ASSERT_TRUE(SaveDatabaseCopy(target, &error)) << error.toStdString();
    EXPECT_TRUE(CheckSongDatabaseFile(target));
    // A target in a folder that does not exist fails and leaves nothing.
    EXPECT_FALSE(SaveDatabaseCopy(dir.filePath("none/copy.vgdbs"), &error));
    // The good copy from the first save must still be the only file listed, so neither save may
    // leave a second one next to it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"copy.vgdbs"}));
}

TEST_F(DbWindowLogic, RepairFollowsIdentifiersNotViewOrder)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("found/sub");
    // Empty files are enough, as the repair goes by name. "a.MID" differs in case from the stored
    // "a.mid", "B.mid" lies one folder deeper, and song C gets no file at all.
    for (const char *name : {"found/sub/B.mid", "found/a.MID"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    importRows({{1, "A", "", "/gone/a.mid"}, {1, "B", "", "/gone/B.mid"}, {1, "C", "", "/gone/c.mid"}});
    DbSongsModel m;
    m.sort(DbSongsModel::ColTitle, Qt::DescendingOrder); // C, B, A
    DbOrphanList orphans;
    // The identifiers are passed in view order, and the orphan list keeps that order: 3, 2, 1.
    ASSERT_EQ(CheckOrphans(m.songIds(), orphans, noProgress()).result, DbRunResult::Applied);
    EXPECT_EQ(orphans.ids, (std::vector<qint32>{3, 2, 1}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SONGS WHERE IS_ORPHAN = 'Y'").toInt(), 3);
    // Fills in the found paths within orphans.files; the last argument includes sub-folders,
    // without which B.mid would not be reached.
    GetFilesForOrphans(dir.filePath("found"), orphans.files, true);
    // The view now lists the rows in another order than the orphan list.
    m.sort(DbSongsModel::ColId, Qt::AscendingOrder);
    const DbRunOutcome out = RepairOrphans(orphans, noProgress());
    EXPECT_EQ(out.done, 2);
    // The path is stored as it is spelled on disk, with "MID" in capitals, not as the old entry
    // had it.
    EXPECT_EQ(scalar("SELECT FILENAME FROM SONGS WHERE ID = 1").toString(), dir.filePath("found/a.MID"));
    EXPECT_EQ(scalar("SELECT FILENAME FROM SONGS WHERE ID = 2").toString(), dir.filePath("found/sub/B.mid"));
    // Both columns in one text: the old path is kept and the song is still flagged "Y".
    EXPECT_EQ(scalar("SELECT FILENAME || IS_ORPHAN FROM SONGS WHERE ID = 3").toString(), "/gone/c.midY");
}

TEST_F(DbWindowLogic, ForeignFileLeavesTheWorkingDatabase)
{
    tenSongs();
    QTemporaryDir dir;
    const QString foreign = dir.filePath("windows.vgdbs");
    {
        QFile f(foreign);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The length is given because the second byte is a NUL, where a constructor without a
        // length would stop reading.
        f.write(QByteArray("\x01\x00\x39\x30 not an sqlite file", 24));
    }
    EXPECT_FALSE(ReplaceDatabase(foreign));
    // The refusal must also be told to the user, not just returned.
    EXPECT_FALSE(testenv::notifier().infos.isEmpty());
    EXPECT_EQ(CountSongs(), 10);
}

TEST_F(DbWindowLogic, SqlUpperMatchesQtForEveryPath)
{
    // The last text ends in a cut-off UTF-8 sequence. fromUtf8 turns it into a replacement
    // character before binding, so both sides work on the same text.
    const char *const texts[] = {"abc xyz", "àéîõüý þ", "÷ ×",       "Straße", "ÿes",
                                 "µ",       "ÆØÅ çÇ",   "ünicode ω", "a\xC3"};
    for (const char *t : texts) {
        const QString text = QString::fromUtf8(t);
        QSqlQuery q(SongDb());
        // SQLite's own UPPER changes only ASCII letters by default, so this holds only if the
        // connection replaces it with one that folds as Qt does.
        ASSERT_TRUE(q.prepare("SELECT UPPER(?)"));
        q.addBindValue(text);
        ASSERT_TRUE(q.exec() && q.next());
        EXPECT_EQ(q.value(0).toString(), text.toUpper()) << t;
    }
}

TEST_F(DbWindowLogic, SongSearchMarksOnlyTheLastMatches)
{
    // The word stands once in a title, once in a singer and once in a file name, so the counts
    // below show which fields were searched.
    importRows({{1, QString::fromUtf8("CAFFÈ"), "Zed", "/x/one.mid"},
                {1, "Tea", QString::fromUtf8("caffè band"), "/x/two.mid"},
                {2, "Milk", "", "/x/caffè.mid"}});
    // The rows went straight into the table, so the cache has to be loaded again before it can
    // find them.
    ASSERT_TRUE(SongCache->InvalidateAll(true));
    TListSongs out;
    // With false only the title is searched, giving 1; with true the singer and file name count
    // too, giving 3. List 0 covers the songs of every list.
    EXPECT_EQ(SongCache->ReadSongs(0, QString::fromUtf8("caffè"), false, out), 1);
    EXPECT_EQ(titles(out), QStringList({QString::fromUtf8("CAFFÈ")}));
    EXPECT_EQ(SongCache->ReadSongs(0, QString::fromUtf8("CAFFÈ"), true, out), 3);
    EXPECT_EQ(SongCache->ReadSongs(0, "tea", false, out), 1);
    // Only the song of the last search is marked.
    EXPECT_FALSE(SongCache->songs(1)[0].Add);
    EXPECT_TRUE(SongCache->songs(1)[1].Add);
    EXPECT_FALSE(SongCache->songs(2)[0].Add);
    EXPECT_EQ(SongCache->ReadSongs(0, "zzz", true, out), 0);
    // A search that finds nothing still clears the marks of the one before.
    EXPECT_FALSE(SongCache->songs(1)[1].Add);
}
