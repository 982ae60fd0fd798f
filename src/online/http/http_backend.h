#pragma once
// What the network module gives the transfer layer: HTTP requests sent and
// their replies read, and a check that a host answers on a port. The module
// (src/online/network) is a plugin of the program's own that links Qt's
// network library, so the program starts without it and loads it at the
// first transfer (http_backend_module.h). The rules of a transfer (bounds,
// redirects, files, outcomes) stay in the program; the module only carries
// the bytes. Nothing here names a Qt network type.
//
// Threads: a reply is made, read and dropped on one thread, which runs an
// event loop; its events come on that thread.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QtPlugin>

#include <functional>
#include <memory>

class QIODevice;
class QObject;

struct HttpRequest {
    QUrl url;
    int timeoutMs = 30000; // longest pause without data
    QList<QPair<QByteArray, QByteArray>> headers;
    // A multipart form POST when `post`; its one file part (none when
    // `partBody` is null) is read from `partBody`, which the reply owns.
    bool post = false;
    QString partContentType;
    QString partDisposition;
    QIODevice *partBody = nullptr;
};

// One reply. Redirects are followed only when followRedirect() is called
// from `redirected`. Dropping the reply aborts it without any further event.
class HttpReply {
public:
    struct Events {
        std::function<void(const QUrl &to)> redirected;
        std::function<void()> headersArrived;
        std::function<void()> readyRead;
        std::function<void(qint64 sent, qint64 total)> uploadProgress;
        // Once, also after abort().
        std::function<void()> finished;
    };

    virtual ~HttpReply() = default;
    virtual void followRedirect() = 0;
    virtual void abort() = 0;
    virtual QByteArray readAll() = 0;
    // 0 while no status arrived.
    virtual int status() const = 0;
    virtual QString reasonPhrase() const = 0;
    // The announced body length, -1 when none.
    virtual qint64 contentLength() const = 0;
    virtual QByteArray rawHeader(const QByteArray &name) const = 0;
    // Whether the transfer failed (connection, time-out, abort), and why.
    virtual bool failed() const = 0;
    virtual QString errorString() const = 0;
};

class HttpBackend {
public:
    virtual ~HttpBackend() = default;
    virtual std::unique_ptr<HttpReply> send(HttpRequest request, HttpReply::Events events) = 0;
    // Connects to `host` on `port` and calls `done` once on this thread: true
    // when the connection was made within `timeoutMs`. Nothing is called once
    // `context` is gone.
    virtual void reachHost(const QString &host, quint16 port, int timeoutMs, QObject *context,
                           std::function<void(bool reached)> done) = 0;
};

#define VonliraHttpBackend_iid "org.vonlira.gold.HttpBackend/1"
Q_DECLARE_INTERFACE(HttpBackend, VonliraHttpBackend_iid)
