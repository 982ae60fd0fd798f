#pragma once
// The embedded mode's connection to its host: a TCP client to 127.0.0.1 on
// the host's port. Received bytes become lines (RemoteLineReader) that are
// handed on in arrival order; lines to the host are written whole, each
// flushed at once. The client is the registered RemoteLineSink while it
// exists. When the host closes the connection or it breaks, `lost` runs
// once; there is no reconnection.
//
// Thread: UI thread (the socket lives there; nothing blocks but the connect).

#include "shell/mainwindow/remote_link.h"
#include "shell/mainwindow/remote_protocol.h"

#include <QObject>

#include <functional>

class StreamSocket;

class RemoteClient : public QObject, public RemoteLineSink {
    Q_OBJECT
public:
    struct Handlers {
        std::function<void(const QString &line)> line;
        std::function<void()> lost;
    };

    explicit RemoteClient(Handlers handlers, QObject *parent = nullptr);
    // Closes the connection without running `lost`.
    ~RemoteClient() override;

    // Connects to 127.0.0.1:port, waiting up to timeoutMs. False when the
    // host cannot be reached (nothing is registered then).
    bool connectToHost(quint16 port, int timeoutMs = 5000);

    bool isConnected() const override;
    void writeLine(const QString &line) override;

    int droppedLines() const { return reader_.droppedLines(); }

private:
    void readLines();
    void connectionLost();

    Handlers handlers_;
    StreamSocket *socket_ = nullptr;
    RemoteLineReader reader_;
    bool lostReported_ = false;
};
