// Multipart uploads: the custom headers as a structured list, the headers
// the layer adds, refused header values, the file part and the one progress
// sink.

#include "http_test_util.h"
#include "online/web_config.h"
#include "test_env.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using httptest::HttpTest;
using httptest::onWorker;

namespace {

QString b64(const char *utf8)
{
    return QString::fromLatin1(QByteArray(utf8).toBase64());
}

TEST(HttpUploadHeaders, HeaderTable)
{
    struct Case {
        const char *fileSpec;
        const char *headerText;
        HttpHeaders expected;
        QString field;
        QString path;
    };
    const Case cases[] = {
        {"song=/music/a.mp3",
         "version:2|codice:77|folder:My Songs",
         {{"version", "2"},
          {"codice", "77"},
          {"folder", "My Songs"},
          {"upload_file_64", b64("a.mp3")},
          {"folder_64", b64("My Songs")}},
         "song",
         "/music/a.mp3"},
        // An empty folder value adds no folder_64; text after a second ":" is dropped.
        {"song=/m/x=y.kar",
         "folder:|time:12:30",
         {{"folder", ""}, {"time", "12"}, {"upload_file_64", b64("x=y.kar")}},
         "song",
         "/m/x=y.kar"},
        // No file: no part, and upload_file_64 is empty.
        {"", "codice:5", {{"codice", "5"}, {"upload_file_64", ""}}, "", ""},
        // "folder" is matched exactly.
        {"", "Folder:A|", {{"Folder", "A"}, {"upload_file_64", ""}}, "", ""},
        {"song=/m/caff\xc3\xa8.mp3",
         "",
         {{"upload_file_64", b64("caff\xc3\xa8.mp3")}},
         "song",
         QString::fromUtf8("/m/caff\xc3\xa8.mp3")},
    };
    for (const Case &c : cases) {
        const UploadRequest r =
            MakeUploadRequest(QString::fromUtf8(c.fileSpec), QString::fromUtf8(c.headerText), QUrl());
        EXPECT_EQ(r.fieldName, c.field) << c.fileSpec;
        EXPECT_EQ(r.filePath, c.path) << c.fileSpec;
        EXPECT_EQ(UploadHeaders(r), c.expected) << c.headerText;
    }
}

TEST(HttpUploadHeaders, ValidHeaders)
{
    struct Case {
        const char *name;
        const char *value;
        bool valid;
    };
    const Case cases[] = {
        {"folder", "My Songs", true},  {"codice", "", true},       {"x-a", "a\r\nHost: evil", false},
        {"x-a", "line\nbreak", false}, {"x-a", "cr\ronly", false}, {"", "v", false},
        {"bad name", "v", false},      {"bad:name", "v", false},   {"bad\r\nname", "v", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsValidHeader({QString::fromLatin1(c.name), QString::fromLatin1(c.value)}), c.valid)
            << c.name;
}

class HttpUpload : public HttpTest {
protected:
    void SetUp() override
    {
        HttpTest::SetUp();
        dir = testenv::emptyHomeFolder(QStringLiteral("uploads"));
        ASSERT_FALSE(dir.isEmpty());
    }
    QString dir;
};

TEST_F(HttpUpload, SendsTheFilePartAndHeaders)
{
    const QString path = QDir(dir).filePath("song one.mp3");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(50000, 'm'));
    f.close();
    server.route("/wu020.php", LocalHttpReply::text("OK 1"));
    QList<TransferProgress> seen;
    QString reply;
    onWorker([&] {
        reply = UploadFile("song=" + path, "version:3|folder:Rock", server.url("wu020.php?action=upload"),
                           [&](const TransferProgress &p) { seen << p; });
    });
    EXPECT_EQ(reply, "OK 1");
    ASSERT_EQ(server.requestCount(), 1);
    const LocalHttpRequest req = server.requests().first();
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.target, "/wu020.php?action=upload");
    EXPECT_EQ(req.header("version"), "3");
    EXPECT_EQ(req.header("folder"), "Rock");
    EXPECT_EQ(req.header("upload_file_64"), QByteArray("song one.mp3").toBase64());
    EXPECT_EQ(req.header("folder_64"), QByteArray("Rock").toBase64());
    EXPECT_EQ(req.header("Accept"), "application/json, text/plain;q=0.9, text/html;q=0.8");
    EXPECT_TRUE(req.header("Content-Type").startsWith("multipart/form-data; boundary="));
    EXPECT_TRUE(req.body.contains("name=\"song\"; filename=\"song one.mp3\""));
    EXPECT_TRUE(req.body.contains("Content-Type: audio/mpeg"));
    EXPECT_TRUE(req.body.contains(QByteArray(50000, 'm')));
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.last().percent, 100);
    for (qsizetype i = 1; i < seen.size(); ++i)
        EXPECT_GE(seen[i].percent, seen[i - 1].percent);
}

TEST_F(HttpUpload, WithoutFileSendsNoPart)
{
    server.route("/wu020.php", LocalHttpReply::text("OK 0"));
    QString reply;
    onWorker([&] { reply = UploadFile("", "codice:9", server.url("wu020.php?action=used")); });
    EXPECT_EQ(reply, "OK 0");
    ASSERT_EQ(server.requestCount(), 1);
    const LocalHttpRequest req = server.requests().first();
    EXPECT_TRUE(req.header("upload_file_64").isEmpty());
    EXPECT_FALSE(req.body.contains("Content-Disposition"));
}

TEST_F(HttpUpload, FailuresComeBackAsErrorTexts)
{
    server.route("/wu020.php", LocalHttpReply::text("fault", 500));
    QString status, badHeader, missingFile, notConfigured;
    onWorker([&] {
        status = UploadFile("", "codice:9", server.url("wu020.php?action=used"));
        badHeader = UploadFile("", "codice:9\r\nX-Evil: 1", server.url("wu020.php?action=used"));
        missingFile = UploadFile("song=" + QDir(dir).filePath("none.mp3"), "", server.url("wu020.php"));
        notConfigured = UploadFile("", "", QUrl());
    });
    EXPECT_TRUE(status.startsWith("Error: ")) << status.toStdString();
    EXPECT_TRUE(status.contains("500"));
    EXPECT_TRUE(badHeader.startsWith("Error: ")) << badHeader.toStdString();
    EXPECT_TRUE(missingFile.startsWith("Error: ")) << missingFile.toStdString();
    EXPECT_EQ(notConfigured, "Error: " + ServiceNotConfiguredText());
    // Only the first reached the server: refused uploads send nothing.
    EXPECT_EQ(server.requestCount(), 1);

    TextReply typed;
    UploadRequest req;
    req.url = server.url("wu020.php");
    req.headers = {{"folder", "a\nb"}};
    onWorker([&] { typed = UploadFileTyped(req); });
    EXPECT_EQ(typed.status, TransferStatus::BadHeader);
    EXPECT_EQ(server.requestCount(), 1);
}

} // namespace
