// The online sync options window: the disk line (a drive whose size cannot
// be read is 100 per cent used), "Default" then "Close" storing the
// imported-songs folder in the options file, and a used-space answer that
// arrives after the window closed and is dropped.

#include "../http_test_util.h"
#include "common/options.h"
#include "common/paths.h"
#include "common/worker_stop_list.h"
#include "online/widgets/form_web_syncro_options.h"
#include "test_env.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

using httptest::spinUntil;

TEST(WebSyncroOptions, DiskInfoTable)
{
    const struct {
        qint64 freeMb, totalMb;
        int used;
        const char *text;
    } cases[] = {
        {250, 1000, 75, "/ (data) available 250 MB of 1000 MB"},
        {1000, 1000, 0, "/ (data) available 1000 MB of 1000 MB"},
        {333, 1000, 67, "/ (data) available 333 MB of 1000 MB"}, // the free share is truncated
        {-1, -1, 100, "/ (data) available 0 MB of 0 MB"},        // size unreadable
        {10, 0, 100, "/ (data) available 10 MB of 0 MB"},
    };
    for (const auto &c : cases) {
        const LocalDiskInfo info = MakeLocalDiskInfo(QStringLiteral("/ (data)"), c.freeMb, c.totalMb);
        EXPECT_EQ(info.usedPercent, c.used) << c.freeMb << "/" << c.totalMb;
        EXPECT_EQ(info.text, QString::fromLatin1(c.text));
    }
    // A folder that does not exist has no drive to read.
    EXPECT_EQ(GetLocalDiskInfo(QString()).usedPercent, 100);
}

class WebSyncroOptionsWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString docs = testenv::emptyHomeFolder(QStringLiteral("sync-options-docs"));
        SetupDataPaths(false, docs);
        ASSERT_TRUE(CreateDataFolders(false));
        WSYNCROPATH = docs;
    }
    void TearDown() override
    {
        WSYNCROPATH.clear();
        ResetDataPaths();
    }
};

TEST_F(WebSyncroOptionsWindow, DefaultThenCloseStoresTheImportedSongsFolder)
{
    TFormWebSyncroOptions::Hooks hooks;
    hooks.fetchUsedSpace = [] { return WebUsedSpace{120, 1024, 11, QStringLiteral("321")}; };
    TFormWebSyncroOptions w(WebConfig(), hooks);
    EXPECT_EQ(w.usedText(), QStringLiteral("Loading..."));
    ASSERT_TRUE(spinUntil([&] { return w.usedText() != QStringLiteral("Loading..."); }));
    EXPECT_EQ(w.usedText(), QStringLiteral("120 MB of 1024 MB"));
    EXPECT_EQ(w.usedBarValue(), 11);
    EXPECT_TRUE(w.driveText().contains(QStringLiteral(" available ")));

    w.ButtonResetClick();
    EXPECT_EQ(WSYNCROPATH, ImportedSongsFolder);
    EXPECT_EQ(w.pathText(), ImportedSongsFolder);
    w.ButtonCloseClick();
    QFile saved(OptionsFile);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    QByteArray bytes = saved.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    EXPECT_EQ(QJsonDocument::fromJson(bytes).object().value(QStringLiteral("WSYNCROPATH")).toString(),
              ImportedSongsFolder);
}

// A question held until the test opens it.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    bool asked = false;
    WebUsedSpace wait()
    {
        std::unique_lock lock(m);
        asked = true;
        cv.notify_all();
        cv.wait(lock, [&] { return open; });
        return WebUsedSpace{1, 2, 50, QString()};
    }
    bool waitAsked()
    {
        std::unique_lock lock(m);
        return cv.wait_for(lock, std::chrono::seconds(10), [&] { return asked; });
    }
    void release()
    {
        {
            std::lock_guard lock(m);
            open = true;
        }
        cv.notify_all();
    }
};

TEST(WebUsedSpaceFetch, AnswerAppliedOnlyWhileAlive)
{
    for (const bool closeFirst : {false, true}) {
        auto gate = std::make_shared<Gate>();
        AliveFlag alive = std::make_shared<bool>(true);
        int applied = 0;
        FetchWebUsedSpace(
            alive, [&](const WebUsedSpace &s) { applied += s.percent == 50; },
            [gate] { return gate->wait(); });
        ASSERT_TRUE(gate->waitAsked());
        // The worker is registered so that the program's end can wait for it.
        EXPECT_EQ(GlobalWorkerStopList().count(), 1);
        if (closeFirst)
            *alive = false;
        gate->release();
        ASSERT_TRUE(spinUntil([] { return GlobalWorkerStopList().count() == 0; }));
        spinUntil([&] { return applied > 0; }, closeFirst ? 50 : 10000);
        EXPECT_EQ(applied, closeFirst ? 0 : 1) << closeFirst;
    }
}

TEST_F(WebSyncroOptionsWindow, WindowClosedBeforeTheAnswer)
{
    auto gate = std::make_shared<Gate>();
    TFormWebSyncroOptions::Hooks hooks;
    hooks.fetchUsedSpace = [gate] { return gate->wait(); };
    auto *w = new TFormWebSyncroOptions(WebConfig(), hooks);
    ASSERT_TRUE(gate->waitAsked());
    delete w;
    // The hand-over finds the window gone (the sanitizer build sees any
    // touch of it).
    gate->release();
    ASSERT_TRUE(spinUntil([] { return GlobalWorkerStopList().count() == 0; }));
    spinUntil([] { return false; }, 50);
}

} // namespace
