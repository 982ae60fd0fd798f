/*
 * Runs a small HTTP/1.1 server on the loopback address in a thread of its own, and on top of it an
 * imitation of an online file area kept in a local folder. A worker object owns the sockets: it
 * collects a request, has the server record it and look up a reply, then sends the bytes in the
 * way the reply's kind asks. Tests call the server from their own thread, so routes, handlers,
 * requests and counters are shared under a mutex, with a wait condition for tests that wait. The
 * online area registers handlers holding its `this` pointer and therefore has to outlive the
 * requests sent to it.
 */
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
    // The query is cut off before decoding, so an encoded question mark stays in the path:
    // "/a%3Fb?c=1" gives "/a?b".
    const qsizetype q = target.indexOf('?');
    return QUrl::fromPercentEncoding(q < 0 ? target : target.left(q));
}

// The first header of that name wins, whatever its case. A missing header and an empty one both
// give an empty array.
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

// `announced` goes out as the Content-Length whatever the size of `sent`: 10 bytes sent with 100
// announced leave the client 90 short when the connection closes.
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

// `firstPart` counts the bytes sent at once; the rest waits for release(). `announceLength`
// chooses between a Content-Length and chunked encoding, which hides the total from the client.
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

LocalHttpReply LocalHttpReply::endless(int status)
{
    LocalHttpReply r;
    r.kind = Kind::Endless;
    r.status = status;
    r.reason = status < 400 ? "OK" : "Error";
    return r;
}

namespace {
// 16,777,216 bytes, built in memory and sent as one chunk.
constexpr qsizetype kEndlessFirstBytes = 16 * 1024 * 1024;
} // namespace

// ---- the worker on the server's thread -------------------------------------

class LocalHttpServerWorker : public QObject {
public:
    // The owner is not owned here. Its record(), replyFor() and heldStarted() are called on the
    // worker's thread, which is why they lock.
    explicit LocalHttpServerWorker(LocalHttpServer *owner) : owner_(owner) {}

    // Has to run on the server's thread, as the QTcpServer made here is a child of the worker and
    // must live in the same thread. Port 0 lets the system choose a free one; a result of 0 means
    // listening failed.
    quint16 listen()
    {
        server_ = new QTcpServer(this);
        if (!server_->listen(QHostAddress::LocalHost, 0))
            return 0;
        connect(server_, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so they are taken until none
            // is left.
            while (QTcpSocket *s = server_->nextPendingConnection())
                accept(s);
        });
        return server_->serverPort();
    }

    // An empty path releases every held reply, another path all those held for it.
    void release(const QString &path)
    {
        // Goes backwards because takeAt() moves the later entries down; the indexes still to visit
        // stay valid.
        for (qsizetype i = held_.size() - 1; i >= 0; --i) {
            if (!path.isEmpty() && held_[i].path != path)
                continue;
            Held h = held_.takeAt(i);
            // The client has gone and its socket was deleted; the entry is already out of the
            // list.
            if (!h.socket)
                continue;
            // With a body of 10 bytes and a first part of 4, the last 6 are sent here.
            const QByteArray rest = h.reply.body.mid(h.reply.firstPart);
            if (h.reply.announceLength || rest.isEmpty())
                h.socket->write(rest);
            else
                h.socket->write(chunk(rest) + "0\r\n\r\n");
            // Unlike abort(), this sends what is still buffered before it closes.
            h.socket->disconnectFromHost();
        }
    }

    // accept() makes the worker the parent of each socket, so findChildren() also reaches the held
    // and endless connections, which would not close by themselves.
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
        // Becomes null when the socket deletes itself after a disconnect, which can happen long
        // before release().
        QPointer<QTcpSocket> socket;
        LocalHttpReply reply;
    };

    // The size line is hexadecimal: 26 bytes are announced as "1a". Empty data would give "0" and
    // a blank line, which is the mark that ends a chunked body.
    static QByteArray chunk(const QByteArray &data)
    {
        return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
    }

    // Serves one request per connection. The buffer and the flag are shared with the lambda, as
    // one request may arrive over several readyRead signals; bytes after the answer are read and
    // ignored.
    void accept(QTcpSocket *socket)
    {
        socket->setParent(this);
        auto buffer = std::make_shared<QByteArray>();
        auto answered = std::make_shared<bool>(false);
        // deleteLater, because the signal comes from inside the socket's own code, where deleting
        // it directly would pull it from under its caller.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer, answered] {
            buffer->append(socket->readAll());
            if (*answered)
                return;
            // The blank line ends the headers; until it arrives, the next readyRead tries again.
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            LocalHttpRequest req;
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            // "GET /a?b=1 HTTP/1.1" gives the method "GET" and the target "/a?b=1". value()
            // returns an empty array for a missing part instead of failing.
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
            // With the headers ending at 100 and a length of 50, the buffer must hold 154 bytes.
            // Nothing was consumed, so the next signal parses the headers afresh.
            if (buffer->size() - (end + 4) < length)
                return; // the body is still coming
            req.body = buffer->mid(end + 4, length);
            *answered = true;
            // Recorded before the answer goes out: a client that has its reply can rely on the
            // request being in requests().
            owner_->record(req);
            // A handler runs on this thread, so one that blocks holds up all other connections
            // too.
            answer(socket, req.path(), owner_->replyFor(req));
        });
    }

    // `lengthLine` is a complete header line with its line end, since only the caller knows how
    // the body is framed. The last line end added here closes the headers.
    QByteArray head(const LocalHttpReply &r, const QByteArray &lengthLine)
    {
        QByteArray h = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + r.reason + "\r\n";
        h += "Connection: close\r\n";
        bool hasType = false;
        for (const auto &x : r.headers) {
            h += x.first + ": " + x.second + "\r\n";
            hasType = hasType || x.first.compare("Content-Type", Qt::CaseInsensitive) == 0;
        }
        // The default applies only when the reply brings no type of its own, so the header is not
        // sent twice.
        if (!hasType)
            h += "Content-Type: text/plain; charset=utf-8\r\n";
        h += lengthLine;
        return h + "\r\n";
    }

    // Fixed, Truncated and Chunked replies reach the disconnect at the end. The other kinds return
    // early: Drop has already aborted, while Endless and Held must keep their connection open.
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
        case K::Endless: {
            // Far more than any bound of a test, then the connection stays
            // open without an end: the reply never finishes by itself.
            socket->write(head(r, "Transfer-Encoding: chunked\r\n") +
                          chunk(QByteArray(kEndlessFirstBytes, 'x')));
            return;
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
            // Pushes the first part out now, so the client can be seen working on half a reply.
            socket->flush();
            // The reply is kept by value with its socket, since release() needs the rest of the
            // body and the framing chosen here.
            held_.append({path, socket, r});
            owner_->heldStarted();
            return;
        }
        }
        socket->disconnectFromHost();
    }

    LocalHttpServer *owner_;
    QTcpServer *server_ = nullptr;
    // Touched only on the worker's thread, by answer() and release(), so it needs no lock.
    QList<Held> held_;
};

// ---- the server --------------------------------------------------------------

LocalHttpServer::LocalHttpServer()
{
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("LocalHttpServer"));
    // Made without a parent, because an object with a parent cannot be moved to another thread.
    worker_ = new LocalHttpServerWorker(this);
    worker_->moveToThread(thread_);
    thread_->start();
    quint16 port = 0;
    // Blocks until listen() has run over there, which makes capturing the local `port` by
    // reference sound. The thread must already be running, or this would wait forever.
    QMetaObject::invokeMethod(
        worker_, [this, &port] { port = worker_->listen(); }, Qt::BlockingQueuedConnection);
    port_ = port;
}

// The sockets belong to the server's thread, so they are aborted and the worker deleted there,
// while its event loop still runs. Only then is the thread stopped, and no call from it can reach
// this object any more.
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
    // "a" and "/a" give the same address, without a double slash.
    QString p = path;
    while (p.startsWith('/'))
        p.remove(0, 1);
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port_) + p);
}

// A path already known gets the new reply in its old place. A trailing '*' is stored as part of
// the name and turns the route into a prefix in replyFor().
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

// Routes come before handlers, and within each list the first match wins: "/a*" added before
// "/a/b" hides it. The handler is copied under the lock but called after it, so it may itself call
// route() or requests() without a deadlock.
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
    // Counts the replies held since the start; release() does not lower it.
    ++heldCount_;
    changed_.wakeAll();
}

// Returns before the rest is sent, as the work is queued to the thread that owns the sockets. An
// empty path is passed on unchanged and means all.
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
    // New requests wake this condition too, so the count is checked again each time. The deadline
    // is set once, so such wake-ups do not lengthen the wait.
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

// Counts from the server's start, not from this call: with two requests already recorded, waiting
// for 2 returns at once.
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

// Binds to a port the system chooses and gives it up again, so connecting to it is refused as long
// as nobody else takes it. 0 when no port could be had.
quint16 LocalHttpServer::closedPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// ---- the online area ------------------------------------------------------------

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>
#include <QUrlQuery>

namespace {

// Empty when the file cannot be opened; an existing file, even one without content, gives 32
// uppercase digits.
QByteArray Md5Hex(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash h(QCryptographicHash::Md5);
    h.addData(&f);
    return h.result().toHex().toUpper();
}

// The content of the multipart part `name` of a request body.
QByteArray MultipartPart(const LocalHttpRequest &request, const QByteArray &name)
{
    const QByteArray type = request.header("Content-Type");
    const qsizetype b = type.indexOf("boundary=");
    if (b < 0)
        return QByteArray();
    QByteArray boundary = type.mid(b + 9);
    // A quoted boundary ends at its second quote; an unquoted one is taken to the end of the
    // header.
    if (boundary.startsWith('"'))
        boundary = boundary.mid(1, boundary.indexOf('"', 1) - 1);
    const QByteArray marker = "--" + boundary;
    qsizetype pos = 0;
    while ((pos = request.body.indexOf(marker, pos)) >= 0) {
        pos += marker.size();
        const qsizetype headEnd = request.body.indexOf("\r\n\r\n", pos);
        if (headEnd < 0)
            break;
        const QByteArray head = request.body.mid(pos, headEnd - pos);
        // Content ends at the line break before the next marker, so it may hold line breaks
        // itself. A part with no marker after it ends the search with an empty result.
        const qsizetype next = request.body.indexOf("\r\n" + marker, headEnd + 4);
        if (next < 0)
            break;
        if (head.contains("name=\"" + name + "\""))
            return request.body.mid(headEnd + 4, next - headEnd - 4);
        // `next` stands on the line break before the marker, so the loop finds that same marker as
        // the start of the following part.
        pos = next;
    }
    return QByteArray();
}

// Base64 carries names with characters a plain header could not. A missing header gives an empty
// string.
QString Base64Header(const LocalHttpRequest &request, const QByteArray &name)
{
    return QString::fromUtf8(QByteArray::fromBase64(request.header(name)));
}

// A relative name below the area that cannot leave it.
bool SafeRelative(const QString &name)
{
    // Two dots are refused anywhere, so "a..b" fails as well. An empty name passes; callers that
    // need one check for it.
    if (name.startsWith('/') || name.contains(QLatin1String("..")) || name.contains('\\'))
        return false;
    return true;
}

} // namespace

LocalOnlineArea::LocalOnlineArea(LocalHttpServer &server, const QString &rootFolder) : root_(rootFolder)
{
    QDir().mkpath(root_);
    // Matched against the path without its query, so all actions of a page reach the same handler.
    server.handle(QStringLiteral("/wu001.php"),
                  [this](const LocalHttpRequest &r) { return answerAccount(r); });
    server.handle(QStringLiteral("/wu020.php"),
                  [this](const LocalHttpRequest &r) { return answerUploadPage(r); });
    server.handle(QStringLiteral("/vlsync/"), [this](const LocalHttpRequest &r) { return answerFile(r); });
}

// All five values change under one lock, so a request answered meanwhile sees either the old
// account or the new one. An empty user makes every login fail.
void LocalOnlineArea::setAccount(const QString &user, const QString &password, const QString &code,
                                 const QByteArray &quotaReply, const QByteArray &limitReply)
{
    QMutexLocker lock(&mutex_);
    user_ = user;
    password_ = password;
    code_ = code;
    quotaReply_ = quotaReply;
    limitReply_ = limitReply;
}

void LocalOnlineArea::setQuotaReply(const QByteArray &reply)
{
    QMutexLocker lock(&mutex_);
    quotaReply_ = reply;
}

void LocalOnlineArea::setLimitReply(const QByteArray &reply)
{
    QMutexLocker lock(&mutex_);
    limitReply_ = reply;
}

// From 0 up, the value replaces the measured size; a negative one goes back to measuring.
void LocalOnlineArea::setUsedMb(qint64 mb)
{
    QMutexLocker lock(&mutex_);
    usedMb_ = mb;
}

// The key is an action, "upload:" with a file name, or a path end starting with '/'. Entries for
// one key are used up in the order they were added.
void LocalOnlineArea::failNext(const QString &key, const LocalHttpReply &reply, int times)
{
    QMutexLocker lock(&mutex_);
    failures_.append({key, {reply, times}});
}

void LocalOnlineArea::setListRewrite(std::function<QByteArray(const QByteArray &)> rewrite)
{
    QMutexLocker lock(&mutex_);
    listRewrite_ = std::move(rewrite);
}

QString LocalOnlineArea::accountFolder(const QString &syncId) const
{
    return root_ + QStringLiteral("/vlsync/") + syncId;
}

QStringList LocalOnlineArea::uploads() const
{
    QMutexLocker lock(&mutex_);
    return uploads_;
}

QStringList LocalOnlineArea::actions() const
{
    QMutexLocker lock(&mutex_);
    return actions_;
}

bool LocalOnlineArea::scripted(const QString &key, LocalHttpReply &reply)
{
    QMutexLocker lock(&mutex_);
    for (qsizetype i = 0; i < failures_.size(); ++i) {
        auto &f = failures_[i];
        if (!(key == f.first || (f.first.startsWith('/') && key.endsWith(f.first))))
            continue;
        reply = f.second.first;
        // With times 2 the count goes to 1 and then 0, which gives two replies before the entry
        // goes. The reply is copied first, as `f` refers into the list.
        if (--f.second.second <= 0)
            failures_.removeAt(i);
        return true;
    }
    return false;
}

qint64 LocalOnlineArea::usedMb(const QString &syncId) const
{
    {
        QMutexLocker lock(&mutex_);
        if (usedMb_ >= 0)
            return usedMb_;
    }
    qint64 bytes = 0;
    QDirIterator it(accountFolder(syncId), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        bytes += QFileInfo(it.next()).size();
    // Rounds up to whole megabytes: 0 bytes give 0, 1 byte gives 1, and 1,048,577 bytes give 2.
    return (bytes + 1024 * 1024 - 1) / (1024 * 1024);
}

LocalHttpReply LocalOnlineArea::answerAccount(const LocalHttpRequest &request)
{
    const QString target = QString::fromUtf8(request.target);
    // Without a '?', indexOf() gives -1 and the whole target is parsed as the query.
    const QUrlQuery query(target.mid(target.indexOf('?') + 1));
    const QString action = query.queryItemValue(QStringLiteral("action"));
    const QString user = query.queryItemValue(QStringLiteral("email"), QUrl::FullyDecoded);
    const QString password = query.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded);
    LocalHttpReply scriptedReply;
    // Asked before the lock below is taken, since scripted() locks the same mutex and would
    // otherwise wait for itself.
    if (scripted(action, scriptedReply))
        return scriptedReply;
    QMutexLocker lock(&mutex_);
    // The check for an empty user keeps a request without an email from matching an account that
    // was never set.
    const bool known = !user_.isEmpty() && user == user_ && password == password_;
    if (action == QLatin1String("get_minutes_tools"))
        return LocalHttpReply::text(known ? "1|30|2030-12-31|" + code_.toUtf8() + " " : "ERR|Wrong login");
    // A wrong login still gets status 200; the refusal is in the text alone.
    if (action == QLatin1String("get_syncro_gb"))
        return LocalHttpReply::text(known ? quotaReply_ : "0|");
    if (action == QLatin1String("get_max_filesize"))
        return LocalHttpReply::text(known ? limitReply_ : "0|");
    return LocalHttpReply::text("unknown action", 404);
}

LocalHttpReply LocalOnlineArea::answerUploadPage(const LocalHttpRequest &request)
{
    const QString target = QString::fromUtf8(request.target);
    const QUrlQuery query(target.mid(target.indexOf('?') + 1));
    const QString action = query.queryItemValue(QStringLiteral("action"));
    {
        // Noted before scripted failures are looked up, so actions() also lists the calls that
        // were made to fail.
        QMutexLocker lock(&mutex_);
        actions_ << action;
    }
    LocalHttpReply scriptedReply;
    // The key with the file name is tried first, which lets a test fail one file; the plain
    // "upload" key below hits whichever upload comes next.
    if (action == QLatin1String("upload") &&
        scripted(QStringLiteral("upload:") + Base64Header(request, "upload_file_64"), scriptedReply))
        return scriptedReply;
    if (scripted(action, scriptedReply))
        return scriptedReply;
    const QString syncId = QString::fromUtf8(request.header("id"));
    if (syncId.isEmpty() || !SafeRelative(syncId))
        return LocalHttpReply::text("ERR no id");
    const QString area = accountFolder(syncId);
    QDir().mkpath(area);
    const QString mobile = area + QStringLiteral("/_mobile_files_");

    if (action == QLatin1String("empty")) {
        // The root level goes; the song folders stay for the comparison,
        // and clean_mobile removes what the new list no longer holds.
        for (const QFileInfo &f : QDir(area).entryInfoList(QDir::Files))
            QFile::remove(f.absoluteFilePath());
        // Measured after the removal, so it reports what is left, unless setUsedMb() fixed the
        // figure.
        return LocalHttpReply::text("OK :" + QByteArray::number(usedMb(syncId)));
    }
    if (action == QLatin1String("used"))
        return LocalHttpReply::text("OK :" + QByteArray::number(usedMb(syncId)));
    if (action == QLatin1String("upload")) {
        QString folder = Base64Header(request, "folder_64");
        // The encoded header goes first; the plain one is used only when that is missing or empty.
        if (folder.isEmpty())
            folder = QString::fromUtf8(request.header("folder"));
        const QString name = Base64Header(request, "upload_file_64");
        if (name.isEmpty() || name.contains('/') || !SafeRelative(folder))
            return LocalHttpReply::text("ERR bad name");
        const QString dir = area + '/' + folder;
        QDir().mkpath(dir);
        QFile out(dir + '/' + name);
        // An older file of that name is overwritten. A request without a "song" part writes no
        // bytes, which counts as success and leaves an empty file.
        if (!out.open(QIODevice::WriteOnly) || out.write(MultipartPart(request, "song")) < 0)
            return LocalHttpReply::text("ERR write");
        // Closed before usedMb() measures the folder, as bytes still buffered would be missing
        // from the size.
        out.close();
        {
            QMutexLocker lock(&mutex_);
            uploads_ << folder + '/' + name;
        }
        return LocalHttpReply::text("OK :" + QByteArray::number(usedMb(syncId)));
    }
    if (action == QLatin1String("clean_mobile") || action == QLatin1String("list")) {
        // The list arrives in a single-byte encoding, where the byte E9 is "é", while the lines
        // built from it are UTF-8.
        QStringDecoder ansi("windows-1252");
        const QString input = ansi.decode(MultipartPart(request, "song"));
        QByteArray out;
        QSet<QString> kept;
        for (const QString &line : input.split(QStringLiteral("\r\n"))) {
            const QStringList f = line.split('|');
            if (f.size() < 2)
                continue;
            // Only the file name of the first field is used: "x/a.mp3|_mobile_files_/Rock" looks
            // up "_mobile_files_/Rock/a.mp3" in the area. If that is not stored, the digest field
            // stays empty.
            const QString name = QFileInfo(f.at(0)).fileName();
            kept.insert(f.at(1) + '/' + name);
            out +=
                (f.at(0) + '|' + f.at(1) + '|').toUtf8() + Md5Hex(area + '/' + f.at(1) + '/' + name) + "\r\n";
        }
        if (action == QLatin1String("clean_mobile")) {
            QDirIterator it(mobile, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                const QString rel = path.mid(area.size() + 1);
                // "_mobile_files_/list.txt" has one slash and stays whatever the list says;
                // "_mobile_files_/Rock/a.mp3" has two and goes when not listed.
                if (rel.count('/') >= 2 && !kept.contains(rel))
                    QFile::remove(path);
            }
            return LocalHttpReply::text("OK :0");
        }
        std::function<QByteArray(const QByteArray &)> rewrite;
        int n = 0;
        {
            // Copied here and called after the lock, so the test's function may use the area's own
            // methods.
            QMutexLocker lock(&mutex_);
            rewrite = listRewrite_;
            // Gives each list a name of its own, cmp_1.txt and then cmp_2.txt, so a later one does
            // not overwrite an earlier one.
            n = ++listCounter_;
        }
        if (rewrite)
            out = rewrite(out);
        const QString listName = QStringLiteral("cmp_%1.txt").arg(n);
        QFile f(area + '/' + listName);
        if (!f.open(QIODevice::WriteOnly))
            return LocalHttpReply::text("ERR list");
        f.write(out);
        // Only the name is returned; the client fetches the content through answerFile(). `f` is
        // closed on leaving this block, before the reply is sent.
        return LocalHttpReply::text("OK :" + listName.toUtf8());
    }
    if (action == QLatin1String("list_golddesk")) {
        QByteArray out;
        QStringList files;
        QDirIterator it(mobile, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        // The iterator promises no order; sorting gives the same list on each run.
        std::sort(files.begin(), files.end());
        for (const QString &path : files) {
            const QString rel = path.mid(mobile.size() + 1);
            // Cut at the last slash: "Rock/Live/a.mp3" becomes the folder "Rock/Live" and the file
            // "a.mp3".
            const qsizetype cut = rel.lastIndexOf('/');
            if (cut < 0)
                continue; // the interchange and song-list files are fetched by name
            out += (rel.left(cut) + '|' + rel.mid(cut + 1) + '|').toUtf8() + Md5Hex(path) + "\r\n";
        }
        QFile f(area + QStringLiteral("/gd_list.txt"));
        if (!f.open(QIODevice::WriteOnly))
            return LocalHttpReply::text("ERR list");
        f.write(out);
        return LocalHttpReply::text("OK :gd_list.txt");
    }
    return LocalHttpReply::text("ERR unknown action");
}

LocalHttpReply LocalOnlineArea::answerFile(const LocalHttpRequest &request)
{
    const QString path = request.path();
    LocalHttpReply scriptedReply;
    // The key is the whole decoded path, so failNext("/a.mp3") fits that file in whichever folder
    // it is asked for.
    if (scripted(path, scriptedReply))
        return scriptedReply;
    const QString rel = path.mid(QStringLiteral("/vlsync/").size());
    // The path is already decoded, so dots sent as %2e are caught as well.
    if (rel.contains(QLatin1String("..")))
        return LocalHttpReply::text("refused", 403);
    // Names listed with "\" arrive as %5C; the stored files use "/".
    QFile f(root_ + QStringLiteral("/vlsync/") + QString(rel).replace('\\', '/'));
    if (!f.open(QIODevice::ReadOnly))
        return LocalHttpReply::text("not found", 404);
    LocalHttpReply r = LocalHttpReply::text(f.readAll());
    // Having its own type keeps head() from adding the text/plain default to file content.
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/octet-stream")));
    return r;
}
