// Without the network module the program goes on: every transfer fails with
// the reason naming the module, later (never inside the caller's call), a
// download leaves no file behind, and the online windows' error message says
// the module is missing rather than to check the connection. A program of its own, as the module is
// looked for once per process.

#include "online/http/http_backend_module.h"
#include "online/http/http_transfers.h"
#include "online/videos/internet_error.h"
#include "test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

namespace {

TEST(TransfersWithoutNetworkModule, FailSayingWhichModuleIsMissing)
{
    const QString empty = testenv::emptyHomeFolder(QStringLiteral("no_network"));
    ASSERT_FALSE(empty.isEmpty());
    SetNetworkModuleFolder(empty);
    const QString checkTheConnection = InternetErrorText();
    const QUrl url(QStringLiteral("http://127.0.0.1:9/list.txt"));

    bool called = false;
    TextReply text;
    QObject context;
    GetUrlTextAsync(url, &context, [&](const TextReply &r) {
        called = true;
        text = r;
    });
    EXPECT_FALSE(called);
    for (int i = 0; i < 100 && !called; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(called);
    EXPECT_EQ(text.status, TransferStatus::NetworkError);
    EXPECT_TRUE(text.errorText.contains(NetworkModuleFileName())) << qPrintable(text.errorText);

    const QString destination = QDir(empty).filePath(QStringLiteral("catalogue.ctg"));
    DownloadReply download;
    QThread *worker = QThread::create([&] { download = DownloadUrlToFile(url, destination); });
    worker->start();
    ASSERT_TRUE(worker->wait(10000));
    delete worker;
    EXPECT_EQ(download.status, TransferStatus::NetworkError);
    EXPECT_TRUE(download.errorText.contains(NetworkModuleFileName())) << qPrintable(download.errorText);
    EXPECT_FALSE(QFile::exists(destination));
    EXPECT_FALSE(QFile::exists(destination + QStringLiteral(".part")));
    EXPECT_FALSE(NetworkModuleLoaded());
    EXPECT_EQ(InternetErrorText(), text.errorText);
    EXPECT_NE(InternetErrorText(), checkTheConnection);
}

} // namespace
