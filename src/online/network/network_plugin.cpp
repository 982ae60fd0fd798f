/*
 * Sends HTTP requests through Qt's network access manager and probes whether a host accepts a TCP
 * connection. send builds a GET or a multipart POST on the calling thread's manager and returns
 * the running reply wrapped in a QtReply, which passes Qt's signals on to the request's callbacks.
 * The caller owns that wrapper, and destroying it silences and cancels the transfer. reachHost
 * instead manages its own socket and timer and reports at most once. Neither waits for the
 * network: results arrive through the calling thread's event loop.
 */
#include "online/network/network_plugin.h"

#include <QCoreApplication>
#include <QHttpMultiPart>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTcpSocket>
#include <QThread>
#include <QThreadStorage>
#include <QTimer>

namespace {

// The thread's own manager (created on first use, freed with the thread; on
// the application's thread it is a child of the application object).
QNetworkAccessManager *threadManager()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        // The QPointer turns null when the application object deletes its child, so the next call
        // makes a new manager instead of returning a dangling pointer.
        static QPointer<QNetworkAccessManager> ui;
        if (!ui)
            ui = new QNetworkAccessManager(app);
        return ui;
    }
    static QThreadStorage<QNetworkAccessManager *> perThread;
    if (!perThread.hasLocalData())
        perThread.setLocalData(new QNetworkAccessManager);
    return perThread.localData();
}

class QtReply : public HttpReply {
public:
    QtReply(QNetworkReply *reply, Events events) : reply_(reply), events_(std::move(events))
    {
        QObject::connect(reply_, &QNetworkReply::redirected, reply_, [this](const QUrl &to) {
            if (events_.redirected)
                events_.redirected(to);
        });
        QObject::connect(reply_, &QNetworkReply::metaDataChanged, reply_, [this] {
            if (events_.headersArrived)
                events_.headersArrived();
        });
        QObject::connect(reply_, &QNetworkReply::readyRead, reply_, [this] {
            if (events_.readyRead)
                events_.readyRead();
        });
        QObject::connect(reply_, &QNetworkReply::uploadProgress, reply_, [this](qint64 sent, qint64 total) {
            if (events_.uploadProgress)
                events_.uploadProgress(sent, total);
        });
        QObject::connect(reply_, &QNetworkReply::finished, reply_, [this] {
            if (events_.finished)
                events_.finished();
        });
    }

    ~QtReply() override
    {
        // The slots capture this but hang on reply_, which lives until deleteLater takes effect.
        // They are cut before the abort because abort emits finished, which would call the owner's
        // callback during destruction.
        reply_->disconnect();
        if (reply_->isRunning())
            reply_->abort();
        // Deletion is deferred because a QNetworkReply must not be deleted inside a slot of its
        // own signals.
        reply_->deleteLater();
    }

    // Under the policy set in send, Qt holds each redirect until this signal is emitted.
    void followRedirect() override { emit reply_->redirectAllowed(); }
    void abort() override { reply_->abort(); }
    QByteArray readAll() override { return reply_->readAll(); }

    int status() const override
    {
        // The attribute is missing until response headers arrive, so 0 means that no HTTP answer
        // exists, for example after a refused connection.
        const QVariant s = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        return s.isValid() ? s.toInt() : 0;
    }

    QString reasonPhrase() const override
    {
        return reply_->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    }

    qint64 contentLength() const override
    {
        // -1 keeps an unannounced length, as in a chunked response, apart from a body of 0 bytes.
        const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
        return length.isValid() ? length.toLongLong() : -1;
    }

    QByteArray rawHeader(const QByteArray &name) const override { return reply_->rawHeader(name); }
    // An HTTP status such as 404 counts as a failure too, since Qt maps it to a network error.
    bool failed() const override { return reply_->error() != QNetworkReply::NoError; }
    QString errorString() const override { return reply_->errorString(); }

private:
    QNetworkReply *reply_;
    Events events_;
};

} // namespace

std::unique_ptr<HttpReply> NetworkPlugin::send(HttpRequest request, HttpReply::Events events)
{
    QNetworkRequest req(request.url);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // The limit applies to time without any bytes moving, not to the whole transfer.
    req.setTransferTimeout(request.timeoutMs);
    for (const auto &header : request.headers)
        req.setRawHeader(header.first, header.second);
    QNetworkAccessManager *manager = threadManager();
    QNetworkReply *reply = nullptr;
    if (request.post) {
        auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        if (request.partBody) {
            // QHttpPart does not own its body device. The device belongs to the multipart and the
            // multipart to the reply, so both last through the upload and are freed with the
            // reply.
            request.partBody->setParent(multi);
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentTypeHeader, request.partContentType);
            part.setHeader(QNetworkRequest::ContentDispositionHeader, request.partDisposition);
            part.setBodyDevice(request.partBody);
            multi->append(part);
        }
        reply = manager->post(req, multi);
        multi->setParent(reply);
    } else {
        reply = manager->get(req);
    }
    return std::make_unique<QtReply>(reply, std::move(events));
}

// If context is destroyed first, the socket and its timer go with it and done is not called.
void NetworkPlugin::reachHost(const QString &host, quint16 port, int timeoutMs, QObject *context,
                              std::function<void(bool reached)> done)
{
    auto *socket = new QTcpSocket(context);
    auto *limit = new QTimer(socket);
    limit->setSingleShot(true);
    auto finish = std::make_shared<std::function<void(bool)>>();
    // The first of connected, error and time-out ends the check.
    *finish = [socket, limit, done, ended = std::make_shared<bool>(false)](bool ok) {
        if (*ended)
            return;
        *ended = true;
        limit->stop();
        // Cutting the socket's signals before the abort keeps the closing from re-entering this
        // function. The timer's signal is not covered by this, so the timer is stopped separately.
        socket->disconnect();
        socket->abort();
        socket->deleteLater();
        // The caller's code runs last, so nothing here touches the socket after it.
        done(ok);
    };
    QObject::connect(socket, &QTcpSocket::connected, socket, [finish] { (*finish)(true); });
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [finish] { (*finish)(false); });
    QObject::connect(limit, &QTimer::timeout, socket, [finish] { (*finish)(false); });
    // Started before the connection attempt, the limit includes the host name lookup.
    limit->start(timeoutMs);
    socket->connectToHost(host, port);
}
