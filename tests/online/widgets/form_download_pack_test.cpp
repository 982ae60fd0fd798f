// The sound-pack window: it cannot be closed while the download runs, shows
// the job's status, and closes itself one second (the injected clock) after
// the worker ended.

#include "../http_test_util.h"
#include "online/http/http_transfers.h"
#include "online/widgets/form_download_pack.h"
#include "test_env.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using httptest::spinUntil;

// Both one-shot timers are captured instead of started, so no real time has to pass: the first is
// requested with 15000 ms by the time the window is shown, the second with 1000 ms once the worker
// has ended.
TEST(FormDownloadPack, ClosesOneSecondAfterTheWorkerEnded)
{
    SetLoopbackOnly(true);
    LocalHttpServer server;
    ASSERT_TRUE(server.isListening());
    // The held reply keeps the download running while the refused close is checked. Its body is a
    // web page where a zip is expected, so the run ends as failed and reload stays at 0.
    server.route(QStringLiteral("/pack"), LocalHttpReply::held("<!DOCTYPE html><html>gone</html>", 0));
    const QString folder = testenv::emptyHomeFolder(QStringLiteral("pack-window"));
    QList<QPair<int, std::function<void()>>> timers;
    int reloads = 0;
    SoundPackSetup setup;
    setup.url = server.url(QStringLiteral("pack"));
    setup.zipPath = folder + QStringLiteral("/_myfile.zip");
    setup.banksFolder = folder + QStringLiteral("/banks");
    setup.reload = [&] { ++reloads; };
    setup.startOneShot = [&](int ms, std::function<void()> fire) {
        timers << qMakePair(ms, std::move(fire));
    };

    TformDownload w(setup);
    w.show();
    EXPECT_TRUE(w.abortEnabled());
    EXPECT_EQ(w.statusText(), QStringLiteral("Downloading..."));
    ASSERT_EQ(timers.size(), 1);
    EXPECT_EQ(timers[0].first, 15000);
    w.close();
    EXPECT_TRUE(w.isVisible()); // refused while the download runs

    ASSERT_TRUE(server.waitForHeld(1));
    server.release();
    ASSERT_TRUE(spinUntil([&] { return w.canClose(); }));
    ASSERT_EQ(timers.size(), 2);
    EXPECT_EQ(timers[1].first, 1000);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.abortEnabled());
    EXPECT_TRUE(w.statusText().startsWith(QStringLiteral("Download failed: ")));
    // Calling the stored callback plays the part of the elapsed second; until then the window
    // stays visible although canClose() is already true.
    timers[1].second();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(reloads, 0);
}

} // namespace
