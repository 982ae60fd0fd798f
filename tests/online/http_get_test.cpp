// GET as text: decoding, the typed results and their "-1"/"-2" texts,
// addresses that are refused before anything is sent, cut and dropped
// replies, and the asynchronous form's callback rules.

#include "common/log.h"
#include "common/options.h"
#include "http_test_util.h"
#include "online/web_config.h"

#include <QThread>

#include <gtest/gtest.h>

using httptest::HttpTest;
using httptest::onWorker;
using httptest::spinUntil;

namespace {

// Every test of this program, not only these, refuses hosts other than this
// machine: the guard is on before the first test runs.
[[maybe_unused]] const bool g_loopbackGuard = [] {
    SetLoopbackOnly(true);
    return true;
}();

class HttpGet : public HttpTest {};

TEST_F(HttpGet, DecodesUtf8ElseWindows1252)
{
    server.route("/utf8", LocalHttpReply::text("caf\xc3\xa8 OK"));
    server.route("/ansi", LocalHttpReply::text("caf\xe8 OK"));
    TextReply utf8, ansi, strictUtf8;
    onWorker([&] {
        utf8 = GetUrlText(server.url("utf8"));
        ansi = GetUrlText(server.url("ansi"));
        strictUtf8 = GetURLAsStringUTF8(server.url("utf8"));
    });
    ASSERT_TRUE(utf8.ok()) << utf8.errorText.toStdString();
    EXPECT_EQ(utf8.text, QString::fromUtf8("caf\xc3\xa8 OK"));
    EXPECT_EQ(ansi.text, QString::fromUtf8("caf\xc3\xa8 OK"));
    EXPECT_EQ(strictUtf8.text, QString::fromUtf8("caf\xc3\xa8 OK"));
    EXPECT_EQ(utf8.httpStatus, 200);
}

TEST_F(HttpGet, FailuresAreTypedAndKeepTheirOldTexts)
{
    server.route("/missing", LocalHttpReply::text("no such page", 404));
    server.route("/broken", LocalHttpReply::text("oops", 500));
    const QUrl closed(QStringLiteral("http://127.0.0.1:%1/x").arg(LocalHttpServer::closedPort()));
    TextReply missing, broken, refused;
    QString missingText, brokenText, refusedText, notConfigured;
    onWorker([&] {
        missing = GetUrlText(server.url("missing"));
        broken = GetUrlText(server.url("broken"));
        refused = GetUrlText(closed);
        missingText = GetURLAsString(server.url("missing"));
        brokenText = GetURLAsString(server.url("broken"));
        refusedText = GetURLAsString(closed);
        notConfigured = GetURLAsString(WebConfig().secondServiceUrl("vlversfr.php"));
    });
    EXPECT_EQ(missing.status, TransferStatus::HttpError);
    EXPECT_EQ(missing.httpStatus, 404);
    EXPECT_EQ(broken.status, TransferStatus::HttpError);
    EXPECT_EQ(refused.status, TransferStatus::NetworkError);
    EXPECT_EQ(missingText, "-1");
    EXPECT_EQ(brokenText, "-1");
    EXPECT_EQ(refusedText, "-2");
    EXPECT_EQ(notConfigured, "-2");

    TextReply nc;
    onWorker([&] { nc = GetUrlText(WebConfig().serviceUrl("wu001.php")); });
    EXPECT_EQ(nc.status, TransferStatus::NotConfigured);
    EXPECT_EQ(nc.errorText, ServiceNotConfiguredText());
}

TEST_F(HttpGet, RefusedAddressesSendNothing)
{
    struct Case {
        const char *url;
        TransferStatus status;
    };
    const Case cases[] = {
        {"file:///etc/hostname", TransferStatus::BadAddress},
        {"ftp://127.0.0.1/x", TransferStatus::BadAddress},
        {"data:text/plain,hello", TransferStatus::BadAddress},
        // The tests' guard: nothing may leave this machine.
        {"http://192.0.2.1/x", TransferStatus::BadAddress},
        {"http://example.invalid/x", TransferStatus::BadAddress},
        {"", TransferStatus::NotConfigured},
    };
    for (const Case &c : cases) {
        TextReply r;
        onWorker([&] { r = GetUrlText(QUrl(QString::fromLatin1(c.url))); });
        EXPECT_EQ(r.status, c.status) << c.url;
    }
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(HttpGet, RedirectsOnlyWhereRequestsMayGo)
{
    server.route("/final", LocalHttpReply::text("arrived"));
    server.route("/hop", LocalHttpReply::redirect(server.url("final").toEncoded()));
    server.route("/away", LocalHttpReply::redirect("http://192.0.2.1/steal"));
    server.route("/tofile", LocalHttpReply::redirect("file:///etc/passwd"));
    TextReply hop, away, toFile;
    onWorker([&] {
        hop = GetUrlText(server.url("hop"));
        away = GetUrlText(server.url("away"));
        toFile = GetUrlText(server.url("tofile"));
    });
    EXPECT_TRUE(hop.ok());
    EXPECT_EQ(hop.text, "arrived");
    EXPECT_FALSE(away.ok());
    EXPECT_FALSE(toFile.ok());
    EXPECT_TRUE(toFile.text.isEmpty());
}

TEST_F(HttpGet, CutAndDroppedRepliesFailCleanly)
{
    server.route("/cut", LocalHttpReply::truncated("OK 12", 100));
    server.route("/drop", LocalHttpReply::drop());
    TextReply cut, drop;
    QString dropText;
    onWorker([&] {
        cut = GetUrlText(server.url("cut"));
        drop = GetUrlText(server.url("drop"));
        dropText = GetURLAsString(server.url("drop"));
    });
    EXPECT_FALSE(cut.ok());
    EXPECT_TRUE(cut.status == TransferStatus::Truncated || cut.status == TransferStatus::NetworkError);
    EXPECT_TRUE(cut.text.isEmpty()) << "a cut reply must not pass as a whole one";
    EXPECT_EQ(drop.status, TransferStatus::NetworkError);
    EXPECT_EQ(dropText, "-2");
}

TEST_F(HttpGet, BoundedBytes)
{
    server.route("/small", LocalHttpReply::text(QByteArray(100, 'a')));
    server.route("/big", LocalHttpReply::text(QByteArray(5000, 'a')));
    server.route("/bigchunked", LocalHttpReply::chunked({QByteArray(3000, 'a'), QByteArray(3000, 'b')}));
    BytesReply small, big, bigChunked;
    onWorker([&] {
        small = GetUrlBytes(server.url("small"), 1000);
        big = GetUrlBytes(server.url("big"), 1000);
        bigChunked = GetUrlBytes(server.url("bigchunked"), 1000);
    });
    EXPECT_TRUE(small.ok());
    EXPECT_EQ(small.bytes.size(), 100);
    EXPECT_EQ(big.status, TransferStatus::TooLarge);
    EXPECT_TRUE(big.bytes.isEmpty());
    EXPECT_EQ(bigChunked.status, TransferStatus::TooLarge);
}

QStringList g_logged;
void recordLog(const QString &line)
{
    g_logged << line;
}

TEST_F(HttpGet, LoggedAddressesCarryNoSecret)
{
    EXPECT_EQ(RedactedUrl(QUrl("http://user:secret@127.0.0.1:8/a.php?from=x&pwd=secret&msg=hi")),
              "http://127.0.0.1:8/a.php?from=x&pwd=***&msg=hi");
    server.route("/admin/send_email.php", LocalHttpReply::text("fail", 500));
    QUrl u = server.url("admin/send_email.php?from=a&pwd=hunter2");
    u.setUserName("bob");
    u.setPassword("hunter2");
    const bool wasLogging = LOG_ON;
    LOG_ON = true;
    g_logged.clear();
    SetLogSink(&recordLog);
    TextReply r;
    onWorker([&] { r = GetUrlText(u); });
    SetLogSink(nullptr);
    LOG_ON = wasLogging;
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(g_logged.isEmpty());
    for (const QString &line : g_logged)
        EXPECT_FALSE(line.contains("hunter2")) << line.toStdString();
    EXPECT_FALSE(r.errorText.contains("hunter2"));
}

TEST_F(HttpGet, AsyncCallsBackOnTheCallingThreadOnce)
{
    server.route("/a", LocalHttpReply::text("OK 5"));
    QObject context;
    int calls = 0;
    TextReply got;
    QThread *thread = nullptr;
    bool inside = true;
    const TransferHandle h = GetUrlTextAsync(server.url("a"), &context, [&](const TextReply &r) {
        ++calls;
        got = r;
        thread = QThread::currentThread();
    });
    inside = false;
    EXPECT_TRUE(h.isRunning());
    ASSERT_TRUE(spinUntil([&] { return calls > 0; }));
    EXPECT_FALSE(inside);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(got.text, "OK 5");
    EXPECT_EQ(thread, QThread::currentThread());
    spinUntil([&] { return !h.isRunning(); });
    EXPECT_FALSE(h.isRunning());

    // A refused address also answers later, never inside the call.
    calls = 0;
    GetUrlTextAsync(QUrl("file:///etc/hostname"), &context, [&](const TextReply &r) {
        ++calls;
        got = r;
    });
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(spinUntil([&] { return calls > 0; }));
    EXPECT_EQ(got.status, TransferStatus::BadAddress);
}

TEST_F(HttpGet, AsyncCancelAndEndedContext)
{
    server.route("/slow", LocalHttpReply::held("OK 123456", 3));
    QObject context;
    int calls = 0;
    TextReply got;
    TransferHandle h = GetUrlTextAsync(server.url("slow"), &context, [&](const TextReply &r) {
        ++calls;
        got = r;
    });
    ASSERT_TRUE(server.waitForHeld(1));
    h.cancel();
    ASSERT_TRUE(spinUntil([&] { return calls > 0; }));
    EXPECT_EQ(got.status, TransferStatus::Cancelled);

    // The context ends first: no callback at all.
    auto *owner = new QObject;
    bool called = false;
    const TransferHandle gone =
        GetUrlTextAsync(server.url("slow"), owner, [&](const TextReply &) { called = true; });
    ASSERT_TRUE(server.waitForHeld(2));
    delete owner;
    server.release();
    ASSERT_TRUE(spinUntil([&] { return !gone.isRunning(); }));
    EXPECT_FALSE(called);
}

TEST_F(HttpGet, SlowReplyArrivesWhenReleased)
{
    server.route("/slow", LocalHttpReply::held("OK 123456", 3));
    QObject context;
    TextReply got;
    bool done = false;
    GetUrlTextAsync(server.url("slow"), &context, [&](const TextReply &r) {
        got = r;
        done = true;
    });
    ASSERT_TRUE(server.waitForHeld(1));
    EXPECT_FALSE(done);
    server.release("/slow");
    ASSERT_TRUE(spinUntil([&] { return done; }));
    EXPECT_EQ(got.text, "OK 123456");
}

} // namespace
