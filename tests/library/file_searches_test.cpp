// Folder listings with masks, the orphan search over a folder tree, name
// comparers and the wrap-around searches over the shown song list.

#include "library/file_searches.h"
#include "library/song_cache.h"
#include "library/songlist_view.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

namespace {

class FileSearches : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    // Creates an empty file below the test folder and returns its full path. EXPECT is used
    // because a gtest ASSERT cannot stand in a function that returns a value.
    QString touch(const QString &relative)
    {
        const QString path = dir_.filePath(relative);
        // Opening a file does not create its folders, so they are made first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return path;
    }
    // Paths relative to the test folder, so that expected lists need not know its random name.
    QStringList names(const QStringList &paths) const
    {
        QStringList out;
        for (const QString &p : paths)
            out << QDir(dir_.path()).relativeFilePath(p);
        return out;
    }

    // Each test gets a folder of its own, removed with its content when the fixture is destroyed.
    QTemporaryDir dir_;
};

TEST_F(FileSearches, MasksAndSearchText)
{
    // Some names are there to be left out: "._song.mid" fits the mask *.mid yet is expected in no
    // result, and "notes.txt" fits none of the masks.
    for (const char *n : {"MyLove.kar", "love me.mid", "Lovely.MP3", "SONG.MID", "._song.mid", "notes.txt",
                          "sub/Love again.kar", "sub/other.mid"})
        touch(QString::fromUtf8(n));
    struct Case {
        const char *what;
        QString masks, search;
        bool all;
        QStringList expected;
    };
    const Case cases[] = {
        {"two masks, any case", "*.mid;*.kar", "", false, {"love me.mid", "MyLove.kar", "SONG.MID"}},
        {"search without a dot: prefix", "*.mid;*.kar", "*love", false, {"love me.mid", "MyLove.kar"}},
        {"search as a beginning", "*.mid;*.kar", "love", false, {"love me.mid"}},
        {"search with a dot: both", "*.mid;*.kar;*.mp3", "*.MID", false, {"love me.mid", "SONG.MID"}},
        {"question mark", "????.mid", "", false, {"SONG.MID"}},
        {"all folders, sorted by name",
         "*.mid;*.kar",
         "*love",
         true,
         {"sub/Love again.kar", "love me.mid", "MyLove.kar"}},
        {"no mask", "", "", true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QStringList files;
        GetFilesFiltered(dir_.path(), c.masks, c.search, files, c.all);
        EXPECT_EQ(names(files), c.expected);
    }
    QStringList top;
    // The short form takes no search text and stays in the given folder, so "sub/other.mid" is
    // missing.
    GetFilesFiltered(dir_.path(), QStringLiteral("*.mid"), top);
    EXPECT_EQ(names(top), QStringList({"love me.mid", "SONG.MID"}));
}

TEST_F(FileSearches, OrphansFoundInFolderOrder)
{
    touch(QStringLiteral("song.kar"));     // in Path: searched last
    touch(QStringLiteral("b/song.kar"));   // second folder
    touch(QStringLiteral("A/x/song.kar")); // A's sub-folder comes before b
    touch(QStringLiteral("A/Case.MID"));
    touch(QStringLiteral("b/case.mid"));
    touch(QStringLiteral("top.mp3"));
    // Each entry holds a path, the file name to look for and whether it is repaired. The last one
    // is repaired already, and its name exists on disk, so touching it would show.
    TOrphansArray orphans = {
        {QStringLiteral("/old/song.kar"), QStringLiteral("song.kar"), false},
        {QStringLiteral("/old/case.mid"), QStringLiteral("case.mid"), false},
        {QStringLiteral("/old/top.mp3"), QStringLiteral("top.mp3"), false},
        {QStringLiteral("/old/gone.mp3"), QStringLiteral("gone.mp3"), false},
        {QStringLiteral("/kept/done.mp3"), QStringLiteral("song.kar"), true},
    };
    // Three are found: song.kar, case.mid and top.mp3. The missing file and the entry repaired
    // beforehand do not count.
    EXPECT_EQ(GetFilesForOrphans(dir_.path(), orphans, true), 3);
    EXPECT_EQ(orphans[0].filenamepath, dir_.filePath(QStringLiteral("A/x/song.kar")));
    // A comes before b, and in A the name differs only in case.
    EXPECT_EQ(orphans[1].filenamepath, dir_.filePath(QStringLiteral("A/Case.MID")));
    EXPECT_EQ(orphans[2].filenamepath, dir_.filePath(QStringLiteral("top.mp3")));
    EXPECT_FALSE(orphans[3].repaired);
    EXPECT_EQ(orphans[4].filenamepath, QStringLiteral("/kept/done.mp3"));
    // The path being searched is cleared once the search is over.
    EXPECT_EQ(OrphanSearchPath(), QString());

    // Only the first level: A/x is not looked in.
    TOrphansArray firstLevel = {{QString(), QStringLiteral("song.kar"), false}};
    // Sub-folders directly below the path are still searched, and before the path itself, so b's
    // file wins over the song.kar at the top.
    EXPECT_EQ(GetFilesForOrphans(dir_.path(), firstLevel, false), 1);
    EXPECT_EQ(firstLevel[0].filenamepath, dir_.filePath(QStringLiteral("b/song.kar")));

    // An exact name wins over an earlier one that differs in case.
    touch(QStringLiteral("c/CASE.MID"));
    // Two files whose names differ only in case can exist side by side only on a case-sensitive
    // file system.
    touch(QStringLiteral("c/case.mid"));
    TOrphansArray exact = {{QString(), QStringLiteral("case.mid"), false}};
    EXPECT_EQ(GetFilesForOrphans(dir_.filePath(QStringLiteral("c")), exact, true), 1);
    EXPECT_EQ(exact[0].filenamepath, dir_.filePath(QStringLiteral("c/case.mid")));
}

TEST_F(FileSearches, FolderLinksAreNotFollowedAndCancelStops)
{
    touch(QStringLiteral("real/deep/song.kar"));
    // The link leads back to the top folder, so following it would visit the same tree over and
    // over.
    ASSERT_TRUE(QFile::link(dir_.path(), dir_.filePath(QStringLiteral("real/loop"))));
    ASSERT_TRUE(
        QFile::link(dir_.filePath(QStringLiteral("real/deep")), dir_.filePath(QStringLiteral("a-link"))));
    TOrphansArray orphans = {{QString(), QStringLiteral("song.kar"), false}};
    EXPECT_EQ(GetFilesForOrphans(dir_.path(), orphans, true), 1);
    // Not through "a-link", which sorts first.
    EXPECT_EQ(orphans[0].filenamepath, dir_.filePath(QStringLiteral("real/deep/song.kar")));

    QStringList files;
    // The listing obeys the same rule: the song appears once, under its real path, and not again
    // through either link.
    GetFilesFiltered(dir_.path(), QStringLiteral("*.kar"), QString(), files, true);
    EXPECT_EQ(files, QStringList({dir_.filePath(QStringLiteral("real/deep/song.kar"))}));

    // Set before the call, so the search must stop without repairing anything, although a matching
    // file exists.
    std::atomic<bool> cancel{true};
    TOrphansArray none = {{QString(), QStringLiteral("song.kar"), false}};
    EXPECT_EQ(GetFilesForOrphans(dir_.path(), none, true, &cancel), 0);
    EXPECT_FALSE(none[0].repaired);
}

TEST_F(FileSearches, SearchPathIsReadWhileAWorkerSearches)
{
    for (int i = 0; i < 40; ++i)
        touch(QStringLiteral("f%1/g/x.mid").arg(i));
    // No file has this name, so the worker cannot end early and walks all 40 folders.
    TOrphansArray orphans = {{QString(), QStringLiteral("missing.mid"), false}};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        GetFilesForOrphans(dir_.path(), orphans, true);
        done = true;
    });
    int reads = 0;
    while (!done) {
        const QString path = OrphanSearchPath();
        // The path may be empty before the search begins and after it ends; in between it must be
        // a whole path below the test folder, never a half-written one.
        EXPECT_TRUE(path.isEmpty() || path.startsWith(dir_.path()));
        ++reads;
    }
    worker.join();
    EXPECT_GT(reads, 0);
    // The list belongs to the worker while it runs, so it is looked at only after the join.
    EXPECT_FALSE(orphans[0].repaired);
}

TEST(NameComparers, NoCaseOrdinal)
{
    EXPECT_EQ(CompareNamesNoCase(QStringLiteral("abc"), QStringLiteral("ABC")), 0);
    EXPECT_LT(CompareNamesNoCase(QStringLiteral("Apple"), QStringLiteral("banana")), 0);
    EXPECT_GT(CompareNamesNoCase(QStringLiteral("b"), QStringLiteral("A")), 0);
    // Names are compared and folders are not: Alpha in /z comes before beta in /a.
    EXPECT_LT(CompareFoundFiles({QStringLiteral("/z/Alpha.mid"), QStringLiteral("Alpha.mid")},
                                {QStringLiteral("/a/beta.mid"), QStringLiteral("beta.mid")}),
              0);
}

TEST(SongListSearches, LetterWrapsAround)
{
    const QStringList titles = {"Alba", "blu", "Cielo", "Buio", "azzurro"};
    struct Case {
        QChar letter;
        int from;
        int expected;
    };
    // The search starts after the given index and comes round to it last. 'B' from 1 passes
    // "Cielo" and stops at 3, while 'b' from 3 passes 4 and 0 and stops at 1. From -1 the first
    // title is tried first, so 'a' gives 0; from 9, taken as 0, "Alba" comes last and "azzurro" at
    // 4 is found.
    const Case cases[] = {
        {'b', 0, 1},  {'B', 1, 3},  {'b', 3, 1}, // after the last b: the first b
        {'a', 4, 0},  {'a', 9, 4},               // past the end counts as 0
        {'a', -1, 0}, {'z', 2, -1}, {'c', 2, 2}, // the start itself comes last
    };
    for (const Case &c : cases)
        EXPECT_EQ(FindTitleByLetter(c.letter, c.from, titles), c.expected)
            << QString(c.letter).toStdString() << " from " << c.from;
    EXPECT_EQ(FindTitleByLetter('a', 0, {}), -1);
}

TEST(SongListSearches, SongListTitleAndLetter)
{
    // The shown list is global, so it is saved here and put back at the end. Only EXPECT is used
    // in between, since a failed ASSERT would leave before the restore.
    const TListSongs saved = SongListSongs;
    SongListSongs.clear();
    EXPECT_EQ(FindSongByTitle(QStringLiteral("x"), 0), -1);
    EXPECT_EQ(SelectSongByLetter('x', 0), -1);
    for (const char *t : {"Volare", "Nel blu", "Blue moon", "Il mare"}) {
        TVonliraListSong s;
        s.Title = QString::fromUtf8(t);
        SongListSongs << s;
    }
    // The text may stand anywhere in the title and case is ignored, so "Nel blu" matches.
    EXPECT_EQ(FindSongByTitle(QStringLiteral("BLU"), 0), 1);
    EXPECT_EQ(FindSongByTitle(QStringLiteral("blu"), 1), 2);
    EXPECT_EQ(FindSongByTitle(QStringLiteral("blu"), 3), 1);  // wraps from the last song
    EXPECT_EQ(FindSongByTitle(QStringLiteral("mare"), 3), 3); // the starting song itself
    EXPECT_EQ(FindSongByTitle(QStringLiteral("rock"), 0), -1);
    // The search goes through 3, 0 and 1 and returns to its start: "Nel blu" contains a b but does
    // not begin with it.
    EXPECT_EQ(SelectSongByLetter('b', 2), 2); // only "Blue moon" begins with b
    EXPECT_EQ(SelectSongByLetter('i', 0), 3);
    SongListSongs = saved;
}

} // namespace
