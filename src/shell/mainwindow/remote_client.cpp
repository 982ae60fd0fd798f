#include "shell/mainwindow/remote_client.h"

#include "common/log.h"
#include "common/stream_socket.h"
#include "common/ui_thread.h"

RemoteClient::RemoteClient(Handlers handlers, QObject *parent)
    : QObject(parent), handlers_(std::move(handlers)), socket_(new StreamSocket(this))
{
}

RemoteClient::~RemoteClient()
{
    if (CurrentRemoteLineSink() == this)
        SetRemoteLineSink(nullptr);
    // Leaving: the window is going, nobody is to be told of the loss. What
    // the connection takes at once of the last lines still goes (the
    // socket writes it as it closes).
    socket_->disconnect(this);
}

bool RemoteClient::connectToHost(quint16 port, int timeoutMs)
{
    VONLIRA_ASSERT_UI_THREAD();
    if (socket_->isOpen())
        return true;
    // Only 127.0.0.1 is accepted as the peer: the host runs on this machine.
    if (!socket_->connectToLoopback(port, timeoutMs)) {
        LogText(QStringLiteral("Remote connect failed"), socket_->errorString());
        return false;
    }
    connect(socket_, &StreamSocket::readyRead, this, &RemoteClient::readLines);
    connect(socket_, &StreamSocket::disconnected, this, [this] {
        if (!socket_->errorString().isEmpty())
            LogText(QStringLiteral("Receive error: "), socket_->errorString());
        connectionLost();
    });
    SetRemoteLineSink(this);
    return true;
}

bool RemoteClient::isConnected() const
{
    return socket_->isOpen();
}

void RemoteClient::writeLine(const QString &line)
{
    VONLIRA_ASSERT_UI_THREAD();
    if (!isConnected())
        return;
    LogText(QStringLiteral("Remote send"), line);
    QByteArray bytes = line.toUtf8();
    bytes.append('\n');
    if (!socket_->write(bytes))
        LogText(QStringLiteral("Remote send failed"), socket_->errorString());
}

void RemoteClient::readLines()
{
    VONLIRA_ASSERT_UI_THREAD();
    const QStringList lines = reader_.feed(socket_->readAll());
    for (const QString &line : lines) {
        if (lostReported_)
            return;
        if (handlers_.line)
            handlers_.line(line);
    }
}

void RemoteClient::connectionLost()
{
    if (lostReported_)
        return;
    lostReported_ = true;
    LogLine(QStringLiteral("Remote host disconnected"));
    if (handlers_.lost)
        handlers_.lost();
}
