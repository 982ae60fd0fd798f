#pragma once
// Stream sockets on plain descriptors, driven by the event loop: a connected
// socket (a local one by path, or TCP to 127.0.0.1) that reads and writes
// without blocking, and a listener on a local socket path. The program's own
// links (the single-instance hand-over, the embedded mode's host) need no
// more, and the start loads no network library for them.
//
// Thread: the thread that made the object (its event loop).

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

class StreamSocket : public QObject {
    Q_OBJECT
public:
    explicit StreamSocket(QObject *parent = nullptr);
    // Closes the connection; queued bytes the socket does not take at once are lost.
    ~StreamSocket() override;

    // Takes over a connected descriptor.
    void adopt(int fd);
    // Connects to the local socket at `path`; false when nothing listens there.
    bool connectToPath(const QString &path);
    // Connects to 127.0.0.1:port, waiting at most `timeoutMs`.
    bool connectToLoopback(quint16 port, int timeoutMs);

    bool isOpen() const { return fd_ >= 0; }
    QString errorString() const { return error_; }

    // Received bytes not read yet. At most `limit` are kept; reading from
    // the connection pauses while they are (0: no limit).
    qint64 bytesAvailable() const { return in_.size(); }
    void setReadLimit(qint64 limit) { readLimit_ = limit; }
    QByteArray read(qint64 maxBytes);
    QByteArray readAll() { return read(in_.size()); }

    // Writes what the connection takes now and the rest as it drains. False
    // when the connection is closed or broken.
    bool write(const QByteArray &bytes);
    // Ends the connection once the queued bytes are written.
    void closeAfterWriting();
    // Ends the connection at once (no disconnected signal).
    void close();

signals:
    void readyRead();
    // The peer closed the connection, it broke, or closeAfterWriting ended it.
    void disconnected();

private:
    bool connectTo(const void *address, unsigned length, int domain, int timeoutMs);
    void onReadable();
    void onWritable();
    bool sendQueued();
    void lose(const QString &why);
    void resumeReading();

    int fd_ = -1;
    QSocketNotifier *readNotifier_ = nullptr;
    QSocketNotifier *writeNotifier_ = nullptr;
    QByteArray in_;
    QByteArray out_;
    qint64 readLimit_ = 0;
    bool closing_ = false;
    QString error_;
};

// Listens on a local socket at a path that only this user may open.
class LocalListener : public QObject {
    Q_OBJECT
public:
    explicit LocalListener(QObject *parent = nullptr);
    // Stops listening and removes the socket file.
    ~LocalListener() override;

    // Replaces whatever is at `path` (call it only while no other listener
    // may be there, e.g. holding a lock).
    bool listen(const QString &path);
    bool isListening() const { return fd_ >= 0; }
    QString errorString() const { return error_; }

    // The next connection waiting, or null; the caller owns it.
    StreamSocket *nextPendingConnection();

signals:
    void newConnection();

private:
    int fd_ = -1;
    QSocketNotifier *notifier_ = nullptr;
    QString path_;
    QString error_;
};
