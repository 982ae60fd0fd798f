// Every kind of reply has a bound: a server that never stops sending (or
// announces more than the program takes) ends in TooLarge, or for an error
// page in HttpError once its start is read, and leaves no file behind.

#include "http_test_util.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>

#include <gtest/gtest.h>

using httptest::HttpTest;
using httptest::onWorker;

namespace {

class HttpBounds : public HttpTest {
protected:
    void SetUp() override
    {
        HttpTest::SetUp();
        server.route("/endless", LocalHttpReply::endless());
        server.route("/endless-error", LocalHttpReply::endless(500));
        dir = testenv::emptyHomeFolder(QStringLiteral("bounded"));
        ASSERT_FALSE(dir.isEmpty());
    }
    QStringList leftInFolder() const { return QDir(dir).entryList(QDir::Files | QDir::Hidden); }
    QString dir;
};

} // namespace

TEST_F(HttpBounds, EndlessRepliesStopAtTheirBound)
{
    struct Case {
        const char *what;
        std::function<TransferResult(const QUrl &)> call;
        TransferStatus expected;
    };
    const QString dest = QDir(dir).filePath(QStringLiteral("song.kar"));
    const Case cases[] = {
        {"text", [](const QUrl &u) { return TransferResult(GetUrlText(u)); }, TransferStatus::TooLarge},
        {"text UTF-8", [](const QUrl &u) { return TransferResult(GetURLAsStringUTF8(u)); },
         TransferStatus::TooLarge},
        {"a long list's text", [](const QUrl &u) { return TransferResult(GetUrlText(u, 8 << 20)); },
         TransferStatus::TooLarge},
        {"upload reply",
         [](const QUrl &u) {
             return TransferResult(UploadFileTyped(MakeUploadRequest(QString(), QString(), u)));
         },
         TransferStatus::TooLarge},
        {"download of an expected size",
         [dest](const QUrl &u) { return TransferResult(DownloadUrlToFile(u, dest, {}, 1 << 20)); },
         TransferStatus::TooLarge},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TransferResult r;
        onWorker([&] { r = c.call(server.url("endless")); });
        EXPECT_EQ(r.status, c.expected) << r.errorText.toStdString();
        EXPECT_TRUE(leftInFolder().isEmpty()) << leftInFolder().join(' ').toStdString();
    }
}

TEST_F(HttpBounds, AnEndlessErrorPageEndsAsTheHttpError)
{
    TextReply text;
    DownloadReply file;
    const QString dest = QDir(dir).filePath(QStringLiteral("song.kar"));
    onWorker([&] {
        text = GetUrlText(server.url("endless-error"));
        file = DownloadUrlToFile(server.url("endless-error"), dest);
    });
    for (const TransferResult &r : {TransferResult(text), TransferResult(file)}) {
        EXPECT_EQ(r.status, TransferStatus::HttpError);
        EXPECT_EQ(r.httpStatus, 500);
    }
    EXPECT_TRUE(leftInFolder().isEmpty());
}

TEST_F(HttpBounds, ADownloadWithoutASizeIsBoundByTheFreeDiskSpace)
{
    const qint64 free = QStorageInfo(dir).bytesAvailable();
    ASSERT_GT(free, 0);
    // More than the disk holds is refused on the announcement, before a byte
    // is written; a reply that fits is taken.
    server.route("/huge", LocalHttpReply::truncated("abc", free + 1));
    server.route("/fits", LocalHttpReply::text("whole song"));
    const QString dest = QDir(dir).filePath(QStringLiteral("song.kar"));
    DownloadReply huge;
    DownloadReply fits;
    onWorker([&] {
        huge = DownloadUrlToFile(server.url("huge"), dest);
        fits = DownloadUrlToFile(server.url("fits"), dest);
    });
    EXPECT_EQ(huge.status, TransferStatus::TooLarge) << huge.errorText.toStdString();
    EXPECT_EQ(huge.bytes, 0);
    EXPECT_TRUE(fits.ok()) << fits.errorText.toStdString();
    EXPECT_EQ(leftInFolder(), QStringList{QStringLiteral("song.kar")});
}
