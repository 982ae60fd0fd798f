/*
 * Carries bytes over non-blocking local and loopback TCP sockets, driven by Qt's event loop.
 * Received bytes gather in in_ until read() takes them; written bytes join out_, go out at once as
 * far as the kernel accepts them, and follow later when the write notifier fires. Every
 * connection, whether made by connectTo or accepted by LocalListener, enters through adopt(), and
 * close() releases it. There is no locking, so an object belongs to one thread, which must run an
 * event loop for the notifiers.
 */
#include "common/stream_socket.h"

#include <QFile>
#include <QPointer>
#include <QSocketNotifier>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The most one recv call asks for, and so the step by which in_ grows.
constexpr qint64 kReadChunk = 64 * 1024;

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The address of a local socket at `native`; false when the path does not fit.
bool localAddress(const QByteArray &native, sockaddr_un &address)
{
    // The zero fill also supplies the terminator after the copied path.
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    // Counts encoded bytes, not characters, and ">=" keeps one byte for the terminator: a 108-byte
    // sun_path takes at most 107.
    if (native.isEmpty() || static_cast<size_t>(native.size()) >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, native.constData(), static_cast<size_t>(native.size()));
    return true;
}

} // namespace

StreamSocket::StreamSocket(QObject *parent) : QObject(parent) {}

StreamSocket::~StreamSocket()
{
    // A last attempt that does not wait: what the kernel does not take now is dropped by close().
    if (fd_ >= 0 && !out_.isEmpty())
        sendQueued();
    close();
}

// Takes ownership of `fd`, which must be non-blocking: onReadable receives until the kernel
// reports that nothing is left, and would hang on a blocking one.
void StreamSocket::adopt(int fd)
{
    close();
    fd_ = fd;
    error_.clear();
    closing_ = false;
    readNotifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(readNotifier_, &QSocketNotifier::activated, this, &StreamSocket::onReadable);
    writeNotifier_ = new QSocketNotifier(fd_, QSocketNotifier::Write, this);
    // A socket is writable most of the time, so an enabled notifier would keep firing with nothing
    // to send. sendQueued enables it while bytes are waiting.
    writeNotifier_->setEnabled(false);
    connect(writeNotifier_, &QSocketNotifier::activated, this, &StreamSocket::onWritable);
}

bool StreamSocket::connectToPath(const QString &path)
{
    sockaddr_un address;
    if (!localAddress(QFile::encodeName(path), address)) {
        error_ = QStringLiteral("the socket path is too long");
        return false;
    }
    return connectTo(&address, sizeof(address), AF_UNIX, 0);
}

bool StreamSocket::connectToLoopback(quint16 port, int timeoutMs)
{
    sockaddr_in address;
    std::memset(&address, 0, sizeof(address));
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (!connectTo(&address, sizeof(address), AF_INET, timeoutMs))
        return false;
    // The host runs on this machine; a connection that ends anywhere else is not its.
    sockaddr_in peer;
    socklen_t length = sizeof(peer);
    if (::getpeername(fd_, reinterpret_cast<sockaddr *>(&peer), &length) != 0 || peer.sin_family != AF_INET ||
        peer.sin_addr.s_addr != htonl(INADDR_LOOPBACK)) {
        close();
        error_ = QStringLiteral("the peer is not 127.0.0.1");
        return false;
    }
    return true;
}

// Ends any present connection first, even if the new attempt then fails. The calling thread can
// block in poll for `timeoutMs`; the object takes the descriptor only after success.
bool StreamSocket::connectTo(const void *address, unsigned length, int domain, int timeoutMs)
{
    close();
    const int fd = ::socket(domain, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error_ = errnoText(errno);
        return false;
    }
    int result = ::connect(fd, static_cast<const sockaddr *>(address), length);
    while (result != 0 && errno == EINTR)
        result = ::connect(fd, static_cast<const sockaddr *>(address), length);
    if (result != 0 && errno == EINPROGRESS) {
        // The socket turns writable when the attempt ends, whether it succeeded or not; SO_ERROR
        // then tells which.
        pollfd waiting{fd, POLLOUT, 0};
        int ready = ::poll(&waiting, 1, timeoutMs);
        while (ready < 0 && errno == EINTR)
            ready = ::poll(&waiting, 1, timeoutMs);
        // Stays in place when poll runs out of time, and is overwritten by the real outcome
        // otherwise.
        int error = ETIMEDOUT;
        socklen_t size = sizeof(error);
        if (ready > 0)
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
        result = error == 0 ? 0 : -1;
        // Handed on through errno so that the failure branch below serves both an immediate and a
        // delayed error.
        errno = error;
    }
    if (result != 0) {
        // Read before ::close, which may change errno.
        error_ = errnoText(errno);
        ::close(fd);
        return false;
    }
    adopt(fd);
    return true;
}

QByteArray StreamSocket::read(qint64 maxBytes)
{
    // A negative `maxBytes` counts as 0 and one beyond the buffer as all of it.
    const qint64 n = qBound<qint64>(0, maxBytes, in_.size());
    QByteArray bytes = in_.left(n);
    in_.remove(0, n);
    // Taking bytes may bring in_ back under the limit, and a paused notifier has to be restarted
    // here.
    resumeReading();
    return bytes;
}

void StreamSocket::resumeReading()
{
    // A limit of zero or less means no limit.
    if (readNotifier_ && !readNotifier_->isEnabled() && (readLimit_ <= 0 || in_.size() < readLimit_))
        readNotifier_->setEnabled(true);
}

void StreamSocket::onReadable()
{
    bool ended = false;
    int error = 0;
    const qint64 before = in_.size();
    while (fd_ >= 0) {
        qint64 room = kReadChunk;
        // With a limit of 100000 and 90000 bytes waiting, at most 10000 more are received.
        if (readLimit_ > 0)
            room = qMin(room, readLimit_ - in_.size());
        if (room <= 0) {
            // The notifier would fire again and again while unread bytes stay in the kernel. Until
            // read() makes room, the end of the connection goes unnoticed too.
            readNotifier_->setEnabled(false);
            break;
        }
        const qsizetype size = in_.size();
        in_.resize(size + room);
        const ssize_t n = ::recv(fd_, in_.data() + size, static_cast<size_t>(room), 0);
        // Trims the buffer to what arrived; a result of -1 restores its former size.
        in_.resize(size + qMax<ssize_t>(n, 0));
        if (n > 0)
            continue;
        // Since `room` is above zero here, a result of 0 means that the peer has finished sending.
        if (n == 0)
            ended = true;
        else if (errno == EINTR)
            continue;
        else if (errno != EAGAIN && errno != EWOULDBLOCK)
            error = errno;
        break;
    }
    // A slot on readyRead may delete this object, so it is checked before lose(). Received bytes
    // are announced ahead of the disconnection.
    QPointer<StreamSocket> self(this);
    if (in_.size() > before)
        emit readyRead();
    if (self && (ended || error))
        lose(error ? errnoText(error) : QStringLiteral("the peer closed the connection"));
}

// True means that the bytes were sent or queued, not that the peer has them.
bool StreamSocket::write(const QByteArray &bytes)
{
    if (fd_ < 0 || closing_)
        return false;
    // Queued before sending, so new bytes cannot overtake older ones still waiting.
    out_ += bytes;
    if (sendQueued())
        return true;
    // Reported from the event loop, never inside the caller's write.
    const QString why = error_;
    close();
    error_ = why;
    QMetaObject::invokeMethod(this, &StreamSocket::disconnected, Qt::QueuedConnection);
    return false;
}

bool StreamSocket::sendQueued()
{
    while (!out_.isEmpty()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error; otherwise SIGPIPE would by
        // default end the process.
        const ssize_t n = ::send(fd_, out_.constData(), static_cast<size_t>(out_.size()), MSG_NOSIGNAL);
        if (n > 0) {
            // send may take just part of the queue, and the loop goes on with the rest.
            out_.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The kernel's buffer is full: the rest stays in out_ for onWritable, and this counts
            // as success.
            writeNotifier_->setEnabled(true);
            return true;
        }
        // A result of 0 sets no errno, so EPIPE is reported in its place.
        error_ = errnoText(n < 0 ? errno : EPIPE);
        return false;
    }
    writeNotifier_->setEnabled(false);
    return true;
}

void StreamSocket::onWritable()
{
    if (!sendQueued()) {
        lose(error_);
        return;
    }
    // The last queued byte is out after closeAfterWriting, so the connection ends with an empty
    // error text.
    if (closing_ && out_.isEmpty())
        lose(QString());
}

void StreamSocket::closeAfterWriting()
{
    if (fd_ < 0 || closing_)
        return;
    // From here write() refuses new bytes; with some still queued, onWritable does the closing.
    closing_ = true;
    if (!out_.isEmpty())
        return;
    close();
    QMetaObject::invokeMethod(this, &StreamSocket::disconnected, Qt::QueuedConnection);
}

void StreamSocket::lose(const QString &why)
{
    // Makes a second call harmless when a slot has already closed the connection, so the loss is
    // not signalled twice.
    if (fd_ < 0)
        return;
    close();
    error_ = why;
    // Comes last because a slot may delete this object.
    emit disconnected();
}

// May be called at any time, also without a connection, and emits nothing. The notifiers go before
// the descriptor, which they must not outlive. in_ is kept, so bytes already received can still be
// read.
void StreamSocket::close()
{
    delete readNotifier_;
    readNotifier_ = nullptr;
    delete writeNotifier_;
    writeNotifier_ = nullptr;
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    out_.clear();
}

LocalListener::LocalListener(QObject *parent) : QObject(parent) {}

LocalListener::~LocalListener()
{
    // Without a successful listen() the path is not this object's to remove.
    if (fd_ < 0)
        return;
    delete notifier_;
    ::close(fd_);
    ::unlink(QFile::encodeName(path_).constData());
}

bool LocalListener::listen(const QString &path)
{
    if (fd_ >= 0)
        return false;
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address;
    if (!localAddress(native, address)) {
        error_ = QStringLiteral("the socket path is too long");
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error_ = errnoText(errno);
        return false;
    }
    // Made in a private folder beside the path, opened to its owner alone and
    // then moved into place: nobody else can connect in between, and a socket
    // left by an ended instance is replaced in one step.
    QByteArray folder = native + ".XXXXXX";
    sockaddr_un inside;
    // mkdtemp replaces the X's in place and creates the folder with access for its owner alone.
    const bool staged = ::mkdtemp(folder.data()) != nullptr;
    const QByteArray stagedPath = folder + "/s";
    // The staged name is nine bytes longer than the path, ".XXXXXX" plus "/s". When it does not
    // fit, or the folder could not be made, the socket is bound at the final path directly.
    const bool fits = staged && localAddress(stagedPath, inside);
    const sockaddr_un &target = fits ? inside : address;
    // bind fails on an existing file, and this way has no rename to replace it.
    if (!fits)
        ::unlink(native.constData());
    // The mode is set before listen, because a socket that is bound but not yet listening refuses
    // connections.
    bool ok = ::bind(fd, reinterpret_cast<const sockaddr *>(&target), sizeof(target)) == 0 &&
              ::chmod(target.sun_path, S_IRUSR | S_IWUSR) == 0 && ::listen(fd, SOMAXCONN) == 0;
    if (ok && fits)
        ok = ::rename(stagedPath.constData(), native.constData()) == 0;
    // Saved before the clean-up calls, which may overwrite errno.
    const int error = errno;
    if (fits && !ok)
        ::unlink(stagedPath.constData());
    // rmdir needs an empty folder; by now the socket has been moved out or unlinked.
    if (staged)
        ::rmdir(folder.constData());
    if (!ok) {
        error_ = errnoText(error);
        ::close(fd);
        return false;
    }
    fd_ = fd;
    path_ = path;
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &LocalListener::newConnection);
    return true;
}

// Returns null when no connection is waiting. The new socket has no parent, so the caller owns it.
StreamSocket *LocalListener::nextPendingConnection()
{
    if (fd_ < 0)
        return nullptr;
    // The flags are given again because an accepted socket does not inherit them on Linux, and
    // adopt() needs a non-blocking one.
    int fd = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    while (fd < 0 && errno == EINTR)
        fd = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0)
        return nullptr;
    auto *socket = new StreamSocket;
    socket->adopt(fd);
    return socket;
}
