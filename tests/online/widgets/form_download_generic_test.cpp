// The library download window with its real widgets, offscreen, against the
// local online area: it starts the run when its first timer fires, cannot
// be closed while the library changes, shows the run's texts, closes itself
// when the run has ended, and Abort during the file downloads closes it at
// once while the worker stops before its next file.

#include "../http_test_util.h"
#include "online/http/http_transfers.h"
#include "online/sync/web_sync_text.h"
#include "online/widgets/form_download_generic.h"
#include "test_env.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The download runs take longer than a transfer alone.
bool spin(const std::function<bool()> &done)
{
    return httptest::spinUntil(done, 15000);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class FormDownloadGeneric : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetLoopbackOnly(true);
        ASSERT_TRUE(server.isListening());
        const QString root = testenv::emptyHomeFolder("dl-area");
        area = std::make_unique<LocalOnlineArea>(server, root);
        syncId = WebSyncIdFromCode("424242");
        const QString online = area->accountFolder(syncId);
        writeFile(online + "/_mobile_files_/VonliraGold_DB.dbex",
                  "1|One|S|A|list01\\one.mid|Y|MID|1|100|0|100|||||||\r\n"
                  "1|Two|S|A|list01\\two.mid|Y|MID|1|100|0|100|||||||\r\n");
        writeFile(online + "/_mobile_files_/list01/one.mid", "one");
        writeFile(online + "/_mobile_files_/list01/two.mid", "two");
        writeFile(online + "/list.txt", "list01|one.mid|00\r\nlist01|two.mid|00\r\n");
        base = testenv::emptyHomeFolder("dl-base");
        data = testenv::emptyHomeFolder("dl-data");
        WebConfig config;
        config.setService(server.url());
        run = WebDownloadRun::create(
            {config, syncId, "list.txt", base, data},
            [this](const QString &, const std::function<void(const QString &)> &progress) {
                ++imports;
                // The import's progress shows as the status line.
                progress(QStringLiteral("Import song 1/1"));
                importStatus = run->statusText();
            });
        testenv::notifier().clear();
    }

    LocalHttpServer server;
    std::unique_ptr<LocalOnlineArea> area;
    QString syncId;
    QString base;
    QString data;
    std::shared_ptr<WebDownloadRun> run;
    int imports = 0;
    QString importStatus;
};

} // namespace

TEST_F(FormDownloadGeneric, RunsClosesOnlyWhenDoneAndClosesItself)
{
    TformDownloadGeneric w(nullptr, "web_db_download", base, false, run);
    w.show();
    EXPECT_EQ(w.windowTitle(), "File Download");
    EXPECT_EQ(w.titleText(), "Download File :");
    EXPECT_EQ(w.detailText(), "Download files from server");
    EXPECT_FALSE(w.abortEnabled());
    EXPECT_TRUE(w.timerOperation()->isActive());
    EXPECT_EQ(w.timerOperation()->interval(), 2000);
    EXPECT_EQ(w.timerEvents()->interval(), 500);

    // The first file's download is held, so the run is seen mid-way.
    area->failNext("/_mobile_files_/list01/one.mid", LocalHttpReply::held("one", 1));
    w.TimerOperationTimer();
    EXPECT_TRUE(w.abortEnabled());
    EXPECT_EQ(w.titleText(), "Generating Web file list");
    EXPECT_TRUE(w.timerEvents()->isActive());
    // The library step runs on this thread: the events must flow while waiting.
    ASSERT_TRUE(spin([&] { return server.waitForHeld(1, 0); }));
    EXPECT_EQ(imports, 1); // the library step ran before the files
    EXPECT_EQ(importStatus, "Import song 1/1");
    w.timerEvents()->stop(); // the test copies the texts itself
    w.TimerEventsTimer();
    EXPECT_EQ(w.titleText(), "Download : one.mid");
    EXPECT_EQ(w.detailText(), "Download 1 of 2");
    // Closing is refused while the run goes on.
    w.close();
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.canClose());

    server.release();
    ASSERT_TRUE(spin([&] { return run->finished(); }));
    w.TimerEventsTimer();
    EXPECT_TRUE(w.canClose());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(run->filesDownloaded(), 2);
    EXPECT_TRUE(testenv::notifier().infos.isEmpty());
}

TEST_F(FormDownloadGeneric, AbortDuringFilesClosesAndStopsBeforeTheNextFile)
{
    TformDownloadGeneric w(nullptr, "web_db_download", base, false, run);
    w.show();
    area->failNext("/_mobile_files_/list01/one.mid", LocalHttpReply::held("one", 1));
    w.TimerOperationTimer();
    // The library step runs on this thread: the events must flow while waiting.
    ASSERT_TRUE(spin([&] { return server.waitForHeld(1, 0); }));
    ASSERT_TRUE(spin([&] { return run->phase() == WebDownloadRun::Phase::Syncing; }));
    w.ButtonAbortClick();
    EXPECT_FALSE(w.isVisible());
    server.release();
    ASSERT_TRUE(spin([&] { return run->finished(); }));
    EXPECT_EQ(run->filesDownloaded(), 1);
    EXPECT_TRUE(QFileInfo::exists(base + "/list01/one.mid"));
    EXPECT_FALSE(QFileInfo::exists(base + "/list01/two.mid"));
}

TEST_F(FormDownloadGeneric, EmptyListEndsWithItsMessage)
{
    writeFile(area->accountFolder(syncId) + "/list.txt", "\r\n");
    TformDownloadGeneric w(nullptr, "web_db_download", base, false, run);
    w.show();
    w.TimerOperationTimer();
    ASSERT_TRUE(spin([&] { return run->finished(); }));
    w.TimerEventsTimer();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(imports, 0);
    EXPECT_EQ(testenv::notifier().infos, QStringList({"Abort: Online Syncro is empty"}));
}
