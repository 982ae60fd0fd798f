// GET into a file: the ".part" file renamed only over a whole, non-HTML,
// successful reply; progress with and without an announced size; the
// progress downloader's percentage.

#include "http_test_util.h"
#include "test_env.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using httptest::HttpTest;
using httptest::onWorker;
using httptest::spinUntil;

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class HttpDownload : public HttpTest {
protected:
    void SetUp() override
    {
        HttpTest::SetUp();
        dir = testenv::emptyHomeFolder(QStringLiteral("downloads"));
        ASSERT_FALSE(dir.isEmpty());
        dest = QDir(dir).filePath(QStringLiteral("ytbcat.ctg"));
    }
    QString dir;
    QString dest;
};

TEST_F(HttpDownload, FailuresLeaveTheDestinationAsItWas)
{
    struct Case {
        const char *path;
        LocalHttpReply reply;
        TransferStatus status;
    };
    const Case cases[] = {
        {"/html", LocalHttpReply::text("<!DOCTYPE html><html>sorry</html>"), TransferStatus::HtmlPage},
        {"/html5", LocalHttpReply::text("<!doctype html><html>sorry</html>"), TransferStatus::HtmlPage},
        {"/status", LocalHttpReply::text("gone", 404), TransferStatus::HttpError},
        {"/error", LocalHttpReply::text("server fault", 503), TransferStatus::HttpError},
        {"/cut", LocalHttpReply::truncated("abc,Title", 500), TransferStatus::Truncated},
        {"/drop", LocalHttpReply::drop(), TransferStatus::NetworkError},
    };
    for (const Case &c : cases) {
        writeFile(dest, "old catalogue");
        server.route(c.path, c.reply);
        DownloadReply r;
        bool legacy = true;
        onWorker([&] {
            r = DownloadUrlToFile(server.url(c.path), dest);
            legacy = DownloadToFile(server.url(c.path), dest);
        });
        EXPECT_FALSE(r.ok()) << c.path;
        if (c.status == TransferStatus::Truncated)
            EXPECT_TRUE(r.status == TransferStatus::Truncated || r.status == TransferStatus::NetworkError)
                << c.path;
        else
            EXPECT_EQ(r.status, c.status) << c.path;
        EXPECT_FALSE(legacy) << c.path;
        EXPECT_EQ(readFile(dest), "old catalogue") << c.path;
        EXPECT_FALSE(QFile::exists(dest + ".part")) << c.path;
    }
}

TEST_F(HttpDownload, WholeReplyReplacesTheDestination)
{
    writeFile(dest, "old catalogue");
    server.route("/list", LocalHttpReply::text("abc,First\r\ndef,Second\r\n"));
    DownloadReply r;
    onWorker([&] { r = DownloadUrlToFile(server.url("list"), dest); });
    ASSERT_TRUE(r.ok()) << r.errorText.toStdString();
    EXPECT_EQ(r.bytes, 23);
    EXPECT_EQ(readFile(dest), "abc,First\r\ndef,Second\r\n");
    EXPECT_FALSE(QFile::exists(dest + ".part"));

    // Missing folders are made.
    const QString deep = QDir(dir).filePath("a/b/c.txt");
    onWorker([&] { r = DownloadUrlToFile(server.url("list"), deep); });
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(QFile::exists(deep));
}

TEST_F(HttpDownload, UnknownSizeIsIndeterminateThenHundred)
{
    // A chunked reply held after its first chunk, so a report arrives
    // while the size is still unknown.
    LocalHttpReply reply = LocalHttpReply::held(QByteArray(4000, 'x'), 1000, false);
    server.route("/chunked", reply);
    QList<TransferProgress> seen;
    bool done = false;
    DownloadReply got;
    QObject context;
    DownloadUrlToFileAsync(
        server.url("chunked"), dest, &context,
        [&](const DownloadReply &r) {
            got = r;
            done = true;
        },
        [&](const TransferProgress &p) { seen << p; });
    ASSERT_TRUE(server.waitForHeld(1));
    ASSERT_TRUE(spinUntil([&] { return !seen.isEmpty(); }));
    EXPECT_TRUE(seen.first().indeterminate());
    EXPECT_EQ(seen.first().bytesDone, 1000);
    server.release();
    ASSERT_TRUE(spinUntil([&] { return done; }));
    ASSERT_TRUE(got.ok()) << got.errorText.toStdString();
    EXPECT_EQ(seen.last().percent, 100);
    for (qsizetype i = 0; i + 1 < seen.size(); ++i)
        EXPECT_EQ(seen[i].percent, -1);
    EXPECT_EQ(readFile(dest).size(), 4000);

    // A whole chunked reply in one go.
    server.route("/chunks", LocalHttpReply::chunked({"abc,One\n", "def,Two\n"}));
    seen.clear();
    onWorker([&] {
        got = DownloadUrlToFile(server.url("chunks"), dest, [&](const TransferProgress &p) { seen << p; });
    });
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(readFile(dest), "abc,One\ndef,Two\n");
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.last().percent, 100);
}

TEST_F(HttpDownload, ProgressDownloaderPercentages)
{
    server.route("/pack", LocalHttpReply::held(QByteArray(1000, 'p'), 250));
    TIdHTTPProgress downloader;
    QList<int> percents;
    downloader.setOnChange([&](const TIdHTTPProgress &d) { percents << d.progress(); });
    QObject context;
    bool finished = false, ok = false;
    downloader.DownloadFileAsync(server.url("pack"), dest, &context, [&](bool result) {
        ok = result;
        finished = true;
    });
    ASSERT_FALSE(percents.isEmpty());
    EXPECT_EQ(percents.first(), 0);
    ASSERT_TRUE(server.waitForHeld(1));
    ASSERT_TRUE(spinUntil([&] { return percents.contains(25); }));
    server.release();
    ASSERT_TRUE(spinUntil([&] { return finished; }));
    EXPECT_TRUE(ok);
    EXPECT_EQ(downloader.progress(), 100);
    EXPECT_EQ(percents.last(), 100);
    EXPECT_EQ(percents.count(100), 1);

    // An HTML page: false, the percentage does not claim the end.
    server.route("/page", LocalHttpReply::text("<!DOCTYPE html>"));
    writeFile(dest, "pack");
    bool result = true;
    onWorker([&] { result = downloader.DownloadFile(server.url("page"), dest); });
    EXPECT_FALSE(result);
    EXPECT_NE(downloader.progress(), 100);
    EXPECT_EQ(downloader.lastResult().status, TransferStatus::HtmlPage);
    EXPECT_EQ(readFile(dest), "pack");
}

TEST_F(HttpDownload, DestinationThatCannotBeWritten)
{
    const QString blocked = QDir(dir).filePath("file-not-folder");
    writeFile(blocked, "x");
    server.route("/list", LocalHttpReply::text("abc,First\n"));
    DownloadReply r;
    onWorker([&] { r = DownloadUrlToFile(server.url("list"), QDir(blocked).filePath("inside.txt")); });
    EXPECT_EQ(r.status, TransferStatus::FileError);
    EXPECT_EQ(server.requestCount(), 0);
}

} // namespace
