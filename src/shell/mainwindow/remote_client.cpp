#include "shell/mainwindow/remote_client.h"

#include "common/log.h"
#include "common/ui_thread.h"

#include <QHostAddress>
#include <QTcpSocket>

RemoteClient::RemoteClient(Handlers handlers, QObject *parent)
    : QObject(parent), handlers_(std::move(handlers)), socket_(new QTcpSocket(this))
{
}

RemoteClient::~RemoteClient()
{
    if (CurrentRemoteLineSink() == this)
        SetRemoteLineSink(nullptr);
    // Leaving: the window is going, nobody is to be told of the loss.
    socket_->disconnect(this);
    if (socket_->state() == QAbstractSocket::ConnectedState) {
        socket_->flush();
        socket_->disconnectFromHost();
    }
    if (socket_->state() != QAbstractSocket::UnconnectedState)
        socket_->abort();
}

bool RemoteClient::connectToHost(quint16 port, int timeoutMs)
{
    VONLIRA_ASSERT_UI_THREAD();
    if (socket_->state() == QAbstractSocket::ConnectedState)
        return true;
    socket_->connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    if (!socket_->waitForConnected(timeoutMs)) {
        LogText(QStringLiteral("Remote connect failed"), socket_->errorString());
        socket_->abort();
        return false;
    }
    // The host runs on this machine; lines from anywhere else are not its.
    if (socket_->peerAddress() != QHostAddress(QHostAddress::LocalHost)) {
        LogText(QStringLiteral("Remote connect refused"), socket_->peerAddress().toString());
        socket_->abort();
        return false;
    }
    connect(socket_, &QTcpSocket::readyRead, this, &RemoteClient::readLines);
    connect(socket_, &QTcpSocket::disconnected, this, &RemoteClient::connectionLost);
    connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        LogText(QStringLiteral("Receive error: "), socket_->errorString());
        if (error == QAbstractSocket::RemoteHostClosedError ||
            socket_->state() == QAbstractSocket::UnconnectedState)
            connectionLost();
    });
    SetRemoteLineSink(this);
    // Bytes that came with the connection.
    if (socket_->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &RemoteClient::readLines, Qt::QueuedConnection);
    return true;
}

bool RemoteClient::isConnected() const
{
    return socket_->state() == QAbstractSocket::ConnectedState;
}

void RemoteClient::writeLine(const QString &line)
{
    VONLIRA_ASSERT_UI_THREAD();
    if (!isConnected())
        return;
    LogText(QStringLiteral("Remote send"), line);
    QByteArray bytes = line.toUtf8();
    bytes.append('\n');
    if (socket_->write(bytes) != bytes.size())
        LogText(QStringLiteral("Remote send failed"), socket_->errorString());
    socket_->flush();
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
