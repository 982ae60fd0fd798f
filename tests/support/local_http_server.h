#pragma once
// A small HTTP/1.1 server for tests, on 127.0.0.1 and a free port, running
// on its own thread so that blocking transfers on the test thread and
// asynchronous ones on the test's event loop both reach it. Each request is
// answered by the route whose path matches (the path without the query; a
// route ending in "*" matches a prefix), else by 404. Every request is
// recorded (method, target, headers, body). Connections close after each
// reply.
//
// Reply kinds: a fixed body (with Content-Length), a chunked body, a body cut
// short (more announced than sent), a dropped connection (closed before any
// reply), a held reply: the head and the first part go out at once, the
// rest only when the test calls release() (no timers, no sleeping), and an
// endless reply (16 MiB of "x" in a chunked body that never ends: the
// connection stays open until the client leaves). A handler
// function can answer a prefix of paths (later suites add an online area).
//
// Thread: construct, configure and read from the test thread; the server's
// thread only answers.

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWaitCondition>

#include <functional>
#include <memory>

class QThread;
class LocalHttpServerWorker;

struct LocalHttpRequest {
    QByteArray method;
    QByteArray target; // path and query as sent
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QString path() const;                            // target without the query, percent-decoded
    QByteArray header(const QByteArray &name) const; // case-insensitive; first match
};

struct LocalHttpReply {
    enum class Kind { Fixed, Chunked, Truncated, Drop, Held, Endless };
    Kind kind = Kind::Fixed;
    int status = 200;
    QByteArray reason = "OK";
    QList<QPair<QByteArray, QByteArray>> headers; // extra headers
    QByteArray body;
    QList<QByteArray> chunks;   // Chunked: each sent as one chunk
    qint64 announced = -1;      // Truncated: the Content-Length claimed
    qint64 firstPart = 0;       // Held: bytes of the body sent before release()
    bool announceLength = true; // Held: send Content-Length (else close ends the body)

    static LocalHttpReply text(const QByteArray &body, int status = 200);
    static LocalHttpReply chunked(const QList<QByteArray> &chunks);
    static LocalHttpReply truncated(const QByteArray &sent, qint64 announced);
    static LocalHttpReply drop();
    static LocalHttpReply held(const QByteArray &body, qint64 firstPart, bool announceLength = true);
    static LocalHttpReply redirect(const QByteArray &location, int status = 302);
    static LocalHttpReply endless(int status = 200);
};

class LocalHttpServer {
public:
    using Handler = std::function<LocalHttpReply(const LocalHttpRequest &)>;

    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer &) = delete;
    LocalHttpServer &operator=(const LocalHttpServer &) = delete;

    bool isListening() const { return port_ != 0; }
    quint16 port() const { return port_; }
    // "http://127.0.0.1:<port>/" + path.
    QUrl url(const QString &path = QString()) const;

    void route(const QString &path, const LocalHttpReply &reply);
    void handle(const QString &pathPrefix, Handler handler);

    // Sends the rest of every held reply of `path` (all held replies when empty).
    void release(const QString &path = QString());
    // Waits (bounded) until `count` held replies have sent their first part.
    bool waitForHeld(int count, int timeoutMs = 10000);

    QList<LocalHttpRequest> requests() const;
    int requestCount() const;
    // Waits (bounded) until `count` requests were received.
    bool waitForRequests(int count, int timeoutMs = 10000);

    // A port on 127.0.0.1 where nothing listens (bound, then closed).
    static quint16 closedPort();

private:
    friend class LocalHttpServerWorker;
    LocalHttpReply replyFor(const LocalHttpRequest &request);
    void record(const LocalHttpRequest &request);
    void heldStarted();

    mutable QMutex mutex_;
    QWaitCondition changed_;
    QList<QPair<QString, LocalHttpReply>> routes_;
    QList<QPair<QString, Handler>> handlers_;
    QList<LocalHttpRequest> requests_;
    int heldCount_ = 0;
    QThread *thread_ = nullptr;
    LocalHttpServerWorker *worker_ = nullptr;
    quint16 port_ = 0;
};

// An online area kept on disk below `rootFolder`, answering the account,
// upload and download requests of the library sync on a LocalHttpServer:
// "wu001.php" (login, quota, file-size limit), "wu020.php" (empty, used,
// clean_mobile, list, list_golddesk and multipart uploads) and "/vlsync/"
// (the stored files). What the sync uploads is written under
// rootFolder/vlsync/<id>/<folder>/<name> and served back from there, so an
// upload followed by a download is a real round trip.
//
// Scripted failures: failNext(key, reply, times) answers the next `times`
// requests whose action (for wu020.php: "upload", "list", "empty", ...;
// "upload:<file name>" for the upload of one file) or
// path suffix (for "/vlsync/...") equals `key` with `reply` instead (an
// error status, "timed out", a truncated body, a dropped connection, a held
// reply the test releases).
//
// Thread: configure from the test thread; the handlers run on the server's.
class LocalOnlineArea {
public:
    LocalOnlineArea(LocalHttpServer &server, const QString &rootFolder);

    // The account that logs in; the replies of the quota and limit
    // requests ("<GB>|<codice>", sent as they are).
    void setAccount(const QString &user, const QString &password, const QString &code,
                    const QByteArray &quotaReply = "2|abc", const QByteArray &limitReply = "10|abc");
    void setQuotaReply(const QByteArray &reply);
    void setLimitReply(const QByteArray &reply);
    // The used megabytes the upload replies report (-1: what is stored).
    void setUsedMb(qint64 mb);
    void failNext(const QString &key, const LocalHttpReply &reply, int times = 1);
    // Applied to the comparison list the "list" action prepares.
    void setListRewrite(std::function<QByteArray(const QByteArray &)> rewrite);

    QString root() const { return root_; }
    // rootFolder/vlsync/<id>
    QString accountFolder(const QString &syncId) const;
    // Every file name received by an upload, in order ("<folder>/<name>").
    QStringList uploads() const;
    // The actions received by wu020.php, in order.
    QStringList actions() const;

private:
    LocalHttpReply answerAccount(const LocalHttpRequest &request);
    LocalHttpReply answerUploadPage(const LocalHttpRequest &request);
    LocalHttpReply answerFile(const LocalHttpRequest &request);
    bool scripted(const QString &key, LocalHttpReply &reply);
    qint64 usedMb(const QString &syncId) const;

    mutable QMutex mutex_;
    QString root_;
    QString user_;
    QString password_;
    QString code_;
    QByteArray quotaReply_;
    QByteArray limitReply_;
    qint64 usedMb_ = -1;
    QList<QPair<QString, QPair<LocalHttpReply, int>>> failures_;
    std::function<QByteArray(const QByteArray &)> listRewrite_;
    QStringList uploads_;
    QStringList actions_;
    int listCounter_ = 0;
};
