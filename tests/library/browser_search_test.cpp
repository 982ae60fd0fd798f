// The file browser's recursive search: what it finds, that it follows no
// folder links and skips the folders it is told to, and that a stopped or
// abandoned search never publishes its results.

#include "library/browser/browser_model.h"
#include "library/file_searches.h"
#include "test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "scripted_prompter.h"

namespace {

// QFile::open does not create folders, so the parent path is made first. ASSERT_TRUE leaves only
// this helper when it fails: the test is marked as failed, but the caller goes on.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

QStringList titles(const BrowserModel &m)
{
    QStringList out;
    for (const TbrowserElement &e : m.rows())
        out << e.title;
    return out;
}

// A walk that waits until the test lets it go, then finds one file.
struct HeldWalk {
    // Guards both flags. The walker and the test sleep on the same condition variable, each with
    // its own predicate, so wake-ups use notify_all and a flag is changed only under the lock.
    std::mutex lock;
    std::condition_variable cv;
    bool released = false;
    bool entered = false;

    BrowserSearch::Walker walker()
    {
        // Captures this, so the tests call joinThreads() before the HeldWalk goes out of scope.
        // The control argument is ignored on purpose: a cancelled walk still returns a file, which
        // is the late result the model has to drop.
        return [this](const QString &folder, const QString &, const QString &, const FileWalkControl &) {
            std::unique_lock<std::mutex> l(lock);
            entered = true;
            cv.notify_all();
            // Waiting gives up the lock, so waitEntered() and release() can take it. If release()
            // came first, the predicate is already true and the walk does not block.
            cv.wait(l, [this] { return released; });
            return QStringList{folder + "/late find.kar"};
        };
    }
    // Makes sure a stop hits a walk in progress and not one that has yet to begin.
    void waitEntered()
    {
        std::unique_lock<std::mutex> l(lock);
        cv.wait(l, [this] { return entered; });
    }
    void release()
    {
        std::lock_guard<std::mutex> l(lock);
        released = true;
        cv.notify_all();
    }
};

class BrowserSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.path();
        ResetBrowserState();
        testenv::notifier().clear();
        // The tree mixes matches with near misses: love.doc has the text but not a wanted type,
        // Other.mid has neither, and "love outside.kar" can be reached from top only through the
        // link made last.
        touch(root + "/top/love song.kar");
        touch(root + "/top/Other.mid");
        touch(root + "/top/a/b/My LOVE.mp3");
        touch(root + "/top/a/love [live].kar");
        touch(root + "/top/a/loveL.kar");
        touch(root + "/top/a/love.doc");
        touch(root + "/outside/love outside.kar");
        touch(root + "/top/skipped/love hidden.kar");
        ASSERT_TRUE(QFile::link(root + "/outside", root + "/top/link"));
    }
    QTemporaryDir dir;
    QString root;
};

} // namespace

TEST_F(BrowserSearchTest, WalkFollowsNoLinksSkipsFoldersAndStopsWhenCancelled)
{
    FileWalkControl control;
    control.skipFolders << root + "/top/skipped";
    QStringList visited;
    control.visiting = [&](const QString &f) { visited << f; };
    QStringList files;
    GetFilesFiltered(root + "/top", "*.kar;*.mp3", "*love", files, true, control);
    // Upper-casing decides the order: in "LOVE SONG" and "LOVE [LIVE]" the S (0x53) comes before
    // the bracket (0x5B), and the space puts both before "LOVEL".
    QStringList names;
    for (const QString &f : files)
        names << QFileInfo(f).fileName();
    // The walk sorts by upper-cased name.
    EXPECT_EQ(names, (QStringList{"love song.kar", "love [live].kar", "loveL.kar", "My LOVE.mp3"}));
    EXPECT_FALSE(visited.contains(root + "/top/link"));
    EXPECT_FALSE(visited.contains(root + "/top/skipped"));
    EXPECT_TRUE(visited.contains(root + "/top/a/b"));

    // "[" and "]" are plain characters.
    GetFilesFiltered(root + "/top", "*.kar", "*[live]", files, true, control);
    // Read as a set of letters, "[live]" would also accept the final L of loveL.kar and give two
    // files. The size of 1 also shows that the four earlier results were replaced, not added to.
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(QFileInfo(files[0]).fileName(), "love [live].kar");

    // A cancel flag already set lists no folder.
    std::atomic<bool> cancel{true};
    // The control keeps only a pointer, so the flag has to outlive the call.
    control.cancel = &cancel;
    visited.clear();
    GetFilesFiltered(root + "/top", "*.kar", "", files, true, control);
    // One name was left from the call before, so an empty list proves that a cancelled walk still
    // clears its output.
    EXPECT_TRUE(files.isEmpty());
    EXPECT_TRUE(visited.isEmpty());
}

TEST_F(BrowserSearchTest, ResultsFollowTheFolderRowsSortedByName)
{
    BrowserModel m;
    m.search().setSkipFolders([this] { return QStringList{root + "/top/skipped"}; });
    m.setPath(root + "/top");
    m.open(BrowserPurposes::ImportSongs);
    // The spy is connected before the search starts. Its wait() runs the event loop and returns
    // false after 10 seconds without the signal.
    QSignalSpy done(&m, &BrowserModel::searchFinished);
    ASSERT_TRUE(m.startSearch("love"));
    EXPECT_TRUE(m.scanning());
    EXPECT_FALSE(m.startSearch("love")); // one search at a time
    ASSERT_TRUE(done.wait(10000));
    // The link and the skipped folder keep their rows; only the walk stays out of them. Here the
    // bracket sorts before "s", unlike in the walk's own upper-cased order.
    EXPECT_EQ(titles(m), (QStringList{"a", "link", "skipped", "love [live].kar", "love song.kar", "loveL.kar",
                                      "My LOVE.mp3"}));
    // Rows 0 to 2 are folders, so row 3 is the first file found.
    EXPECT_EQ(m.currentRow(), 3);
    EXPECT_EQ(m.fileCount(), 4);
    EXPECT_FALSE(m.scanning());
    EXPECT_FALSE(m.searchRunning());
}

TEST_F(BrowserSearchTest, StopNeverPublishesResults)
{
    HeldWalk held;
    BrowserModel m;
    m.search().setWalker(held.walker());
    m.setPath(root + "/top");
    m.open(BrowserPurposes::ImportSongs);
    const QStringList plain = titles(m);
    QSignalSpy done(&m, &BrowserModel::searchFinished);
    QSignalSpy found(&m.search(), &BrowserSearch::found);
    ASSERT_TRUE(m.startSearch("love"));
    held.waitEntered();
    m.stopSearchAndRefresh();
    // The walker is still blocked here, so stopping must not wait for the thread; a join inside
    // the stop would hang this test.
    EXPECT_FALSE(m.searchRunning());
    EXPECT_EQ(titles(m), plain);
    held.release();
    // Joining first means that anything the worker posts is already queued when the events are
    // processed. Without it the zero counts could simply be too early.
    m.search().joinThreads();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(found.count(), 0);
    EXPECT_EQ(done.count(), 0);
    EXPECT_EQ(titles(m), plain);
}

TEST_F(BrowserSearchTest, AnAbandonedSearchPublishesNothing)
{
    HeldWalk held;
    BrowserModel m;
    m.search().setWalker(held.walker());
    m.setPath(root + "/top");
    m.open(BrowserPurposes::ImportSongs);
    QSignalSpy found(&m.search(), &BrowserSearch::found);
    ASSERT_TRUE(m.startSearch("love"));
    held.waitEntered();
    // Navigating away abandons the search; its late result is dropped.
    m.list(root + "/outside");
    held.release();
    m.search().joinThreads();
    QCoreApplication::processEvents();
    EXPECT_EQ(found.count(), 0);
    // This is the plain listing of the new folder. A result that slipped through would add "late
    // find.kar".
    EXPECT_EQ(titles(m), QStringList{"love outside.kar"});

    // Closing the window abandons it as well.
    HeldWalk second;
    // A new HeldWalk is needed because the first stays released and would no longer hold the walk.
    m.search().setWalker(second.walker());
    ASSERT_TRUE(m.startSearch("love"));
    second.waitEntered();
    m.close();
    second.release();
    m.search().joinThreads();
    QCoreApplication::processEvents();
    EXPECT_EQ(found.count(), 0);
    EXPECT_FALSE(m.scanning());
}
