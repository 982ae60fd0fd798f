#include "local_http_server.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QMutexLocker>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

// ---- values ---------------------------------------------------------------

QString LocalHttpRequest::path() const
{
    const qsizetype q = target.indexOf('?');
    return QUrl::fromPercentEncoding(q < 0 ? target : target.left(q));
}

QByteArray LocalHttpRequest::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return QByteArray();
}

LocalHttpReply LocalHttpReply::text(const QByteArray &body, int status)
{
    LocalHttpReply r;
    r.status = status;
    r.reason = status < 400 ? "OK" : "Error";
    r.body = body;
    return r;
}

LocalHttpReply LocalHttpReply::chunked(const QList<QByteArray> &chunks)
{
    LocalHttpReply r;
    r.kind = Kind::Chunked;
    r.chunks = chunks;
    return r;
}

LocalHttpReply LocalHttpReply::truncated(const QByteArray &sent, qint64 announced)
{
    LocalHttpReply r;
    r.kind = Kind::Truncated;
    r.body = sent;
    r.announced = announced;
    return r;
}

LocalHttpReply LocalHttpReply::drop()
{
    LocalHttpReply r;
    r.kind = Kind::Drop;
    return r;
}

LocalHttpReply LocalHttpReply::held(const QByteArray &body, qint64 firstPart, bool announceLength)
{
    LocalHttpReply r;
    r.kind = Kind::Held;
    r.body = body;
    r.firstPart = firstPart;
    r.announceLength = announceLength;
    return r;
}

LocalHttpReply LocalHttpReply::redirect(const QByteArray &location, int status)
{
    LocalHttpReply r;
    r.status = status;
    r.reason = "Found";
    r.headers.append({"Location", location});
    return r;
}

// ---- the worker on the server's thread -------------------------------------

class LocalHttpServerWorker : public QObject {
public:
    explicit LocalHttpServerWorker(LocalHttpServer *owner) : owner_(owner) {}

    quint16 listen()
    {
        server_ = new QTcpServer(this);
        if (!server_->listen(QHostAddress::LocalHost, 0))
            return 0;
        connect(server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = server_->nextPendingConnection())
                accept(s);
        });
        return server_->serverPort();
    }

    void release(const QString &path)
    {
        for (qsizetype i = held_.size() - 1; i >= 0; --i) {
            if (!path.isEmpty() && held_[i].path != path)
                continue;
            Held h = held_.takeAt(i);
            if (!h.socket)
                continue;
            const QByteArray rest = h.reply.body.mid(h.reply.firstPart);
            if (h.reply.announceLength || rest.isEmpty())
                h.socket->write(rest);
            else
                h.socket->write(chunk(rest) + "0\r\n\r\n");
            h.socket->disconnectFromHost();
        }
    }

    void stop()
    {
        for (QTcpSocket *s : findChildren<QTcpSocket *>())
            s->abort();
        if (server_)
            server_->close();
    }

private:
    struct Held {
        QString path;
        QPointer<QTcpSocket> socket;
        LocalHttpReply reply;
    };

    static QByteArray chunk(const QByteArray &data)
    {
        return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
    }

    void accept(QTcpSocket *socket)
    {
        socket->setParent(this);
        auto buffer = std::make_shared<QByteArray>();
        auto answered = std::make_shared<bool>(false);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer, answered] {
            buffer->append(socket->readAll());
            if (*answered)
                return;
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            LocalHttpRequest req;
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            req.method = first.value(0);
            req.target = first.value(1);
            qint64 length = 0;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines[i].trimmed();
                const qsizetype colon = line.indexOf(':');
                if (colon <= 0)
                    continue;
                const QByteArray name = line.left(colon).trimmed();
                const QByteArray value = line.mid(colon + 1).trimmed();
                req.headers.append({name, value});
                if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                    length = value.toLongLong();
            }
            if (buffer->size() - (end + 4) < length)
                return; // the body is still coming
            req.body = buffer->mid(end + 4, length);
            *answered = true;
            owner_->record(req);
            answer(socket, req.path(), owner_->replyFor(req));
        });
    }

    QByteArray head(const LocalHttpReply &r, const QByteArray &lengthLine)
    {
        QByteArray h = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + r.reason + "\r\n";
        h += "Connection: close\r\n";
        bool hasType = false;
        for (const auto &x : r.headers) {
            h += x.first + ": " + x.second + "\r\n";
            hasType = hasType || x.first.compare("Content-Type", Qt::CaseInsensitive) == 0;
        }
        if (!hasType)
            h += "Content-Type: text/plain; charset=utf-8\r\n";
        h += lengthLine;
        return h + "\r\n";
    }

    void answer(QTcpSocket *socket, const QString &path, const LocalHttpReply &r)
    {
        using K = LocalHttpReply::Kind;
        switch (r.kind) {
        case K::Drop:
            socket->abort();
            return;
        case K::Fixed:
            socket->write(head(r, "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n") + r.body);
            break;
        case K::Truncated:
            socket->write(head(r, "Content-Length: " + QByteArray::number(r.announced) + "\r\n") + r.body);
            break;
        case K::Chunked: {
            QByteArray out = head(r, "Transfer-Encoding: chunked\r\n");
            for (const QByteArray &c : r.chunks)
                out += chunk(c);
            socket->write(out + "0\r\n\r\n");
            break;
        }
        case K::Held: {
            const QByteArray firstPart = r.body.left(r.firstPart);
            if (r.announceLength) {
                socket->write(head(r, "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n") +
                              firstPart);
            } else {
                socket->write(head(r, "Transfer-Encoding: chunked\r\n") +
                              (firstPart.isEmpty() ? QByteArray() : chunk(firstPart)));
            }
            socket->flush();
            held_.append({path, socket, r});
            owner_->heldStarted();
            return;
        }
        }
        socket->disconnectFromHost();
    }

    LocalHttpServer *owner_;
    QTcpServer *server_ = nullptr;
    QList<Held> held_;
};

// ---- the server --------------------------------------------------------------

LocalHttpServer::LocalHttpServer()
{
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("LocalHttpServer"));
    worker_ = new LocalHttpServerWorker(this);
    worker_->moveToThread(thread_);
    thread_->start();
    quint16 port = 0;
    QMetaObject::invokeMethod(
        worker_, [this, &port] { port = worker_->listen(); }, Qt::BlockingQueuedConnection);
    port_ = port;
}

LocalHttpServer::~LocalHttpServer()
{
    QMetaObject::invokeMethod(
        worker_,
        [this] {
            worker_->stop();
            delete worker_;
        },
        Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
    delete thread_;
}

QUrl LocalHttpServer::url(const QString &path) const
{
    QString p = path;
    while (p.startsWith('/'))
        p.remove(0, 1);
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port_) + p);
}

void LocalHttpServer::route(const QString &path, const LocalHttpReply &reply)
{
    QMutexLocker lock(&mutex_);
    const QString p = path.startsWith('/') ? path : QLatin1Char('/') + path;
    for (auto &r : routes_) {
        if (r.first == p) {
            r.second = reply;
            return;
        }
    }
    routes_.append({p, reply});
}

void LocalHttpServer::handle(const QString &pathPrefix, Handler handler)
{
    QMutexLocker lock(&mutex_);
    handlers_.append(
        {pathPrefix.startsWith('/') ? pathPrefix : QLatin1Char('/') + pathPrefix, std::move(handler)});
}

LocalHttpReply LocalHttpServer::replyFor(const LocalHttpRequest &request)
{
    const QString path = request.path();
    Handler handler;
    {
        QMutexLocker lock(&mutex_);
        for (const auto &r : routes_) {
            const bool prefix = r.first.endsWith('*');
            if (prefix ? path.startsWith(r.first.chopped(1)) : path == r.first)
                return r.second;
        }
        for (const auto &h : handlers_) {
            if (path.startsWith(h.first)) {
                handler = h.second;
                break;
            }
        }
    }
    if (handler)
        return handler(request);
    return LocalHttpReply::text("not found", 404);
}

void LocalHttpServer::record(const LocalHttpRequest &request)
{
    QMutexLocker lock(&mutex_);
    requests_.append(request);
    changed_.wakeAll();
}

void LocalHttpServer::heldStarted()
{
    QMutexLocker lock(&mutex_);
    ++heldCount_;
    changed_.wakeAll();
}

void LocalHttpServer::release(const QString &path)
{
    const QString p = path.isEmpty() || path.startsWith('/') ? path : QLatin1Char('/') + path;
    QMetaObject::invokeMethod(
        worker_, [this, p] { worker_->release(p); }, Qt::QueuedConnection);
}

bool LocalHttpServer::waitForHeld(int count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QMutexLocker lock(&mutex_);
    while (heldCount_ < count) {
        if (!changed_.wait(&mutex_, deadline))
            return heldCount_ >= count;
    }
    return true;
}

QList<LocalHttpRequest> LocalHttpServer::requests() const
{
    QMutexLocker lock(&mutex_);
    return requests_;
}

int LocalHttpServer::requestCount() const
{
    QMutexLocker lock(&mutex_);
    return static_cast<int>(requests_.size());
}

bool LocalHttpServer::waitForRequests(int count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QMutexLocker lock(&mutex_);
    while (requests_.size() < count) {
        if (!changed_.wait(&mutex_, deadline))
            return requests_.size() >= count;
    }
    return true;
}

quint16 LocalHttpServer::closedPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
