// Side-file look-ups, with and without a folder listing kept for a bulk
// import: the same answers, and a file removed after the listing is never
// returned.

#include "common/paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

void touch(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

} // namespace

TEST(FolderListing, LookUpsGiveTheSameAnswersWithAndWithoutAListing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    touch(dir.filePath(QStringLiteral("Song.CDG")));
    touch(dir.filePath(QStringLiteral("song.lrc")));
    touch(dir.filePath(QStringLiteral("SONG.LRC")));
    // A hidden file is found; a folder is never, even where its name would
    // come first.
    touch(dir.filePath(QStringLiteral(".Hidden.CDG")));
    touch(dir.filePath(QStringLiteral("song.txt")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("SONG.TXT")));
    const QStringList names = {QStringLiteral("Song.CDG"),
                               QStringLiteral("song.cdg"),
                               QStringLiteral("Song.lrc"),
                               QStringLiteral("other.cdg"),
                               QStringLiteral(".hidden.cdg"),
                               QStringLiteral("Song.Txt"),
                               QString()};
    QStringList plain;
    for (const QString &n : names)
        plain << FindFileInFolder(dir.path(), n);
    EXPECT_EQ(plain[0], dir.filePath(QStringLiteral("Song.CDG")));
    EXPECT_EQ(plain[1], dir.filePath(QStringLiteral("Song.CDG")));
    EXPECT_EQ(plain[3], QString());
    EXPECT_EQ(plain[4], dir.filePath(QStringLiteral(".Hidden.CDG")));
    EXPECT_EQ(plain[5], dir.filePath(QStringLiteral("song.txt")));

    const FolderListingScope scope;
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(FindFileInFolder(dir.path(), names[i]), plain[i]) << names[i].toStdString();
}

TEST(FolderListing, AFileRemovedAfterTheListingIsNotFound)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    touch(dir.filePath(QStringLiteral("Song.CDG")));
    const FolderListingScope scope;
    EXPECT_FALSE(FindFileInFolder(dir.path(), QStringLiteral("song.cdg")).isEmpty());
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("Song.CDG"))));
    EXPECT_TRUE(FindFileInFolder(dir.path(), QStringLiteral("song.cdg")).isEmpty());
}

// Threads whose scopes share listings list a folder once between them: a
// file made after the first thread's look-up is missed by the second
// thread's case-insensitive look-up, found by a thread of its own, and
// every thread that looks at once gets the right answer.
TEST(FolderListing, ThreadsWithSharedListingsListAFolderOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    touch(dir.filePath(QStringLiteral("Song.CDG")));
    const std::shared_ptr<SharedFolderListings> shared = FolderListingScope::MakeShared();
    const QString song = dir.filePath(QStringLiteral("Song.CDG"));

    std::vector<QString> found(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < found.size(); ++i)
        threads.emplace_back([&, i] {
            const FolderListingScope scope(shared);
            found[i] = FindFileInFolder(dir.path(), QStringLiteral("song.cdg"));
        });
    for (std::thread &t : threads)
        t.join();
    for (const QString &f : found)
        EXPECT_EQ(f, song);

    touch(dir.filePath(QStringLiteral("Late.CDG")));
    QString late, lateOwn;
    std::thread([&] {
        const FolderListingScope scope(shared);
        late = FindFileInFolder(dir.path(), QStringLiteral("late.cdg"));
    }).join();
    std::thread([&] {
        const FolderListingScope scope;
        lateOwn = FindFileInFolder(dir.path(), QStringLiteral("late.cdg"));
    }).join();
    EXPECT_EQ(late, QString());
    EXPECT_EQ(lateOwn, dir.filePath(QStringLiteral("Late.CDG")));
}
