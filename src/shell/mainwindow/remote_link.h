#pragma once
// The embedded mode's one way of sending lines to the host: the socket
// client registers itself here while it exists, and every sender (the song
// end, the main window's close, the karaoke screen's context menu, the video
// end) goes through these calls, so no line is ever written from another
// thread or interleaved with another. Without a registered client, or while
// its connection is down, nothing is sent.
//
// Thread: UI thread.

#include <QString>

// The song identifier of the host's last accepted "start" line; it prefixes
// every line sent to the host. Empty at start.
extern QString RemoteClientPrefix;

// Where the lines go: the host connection (tests use a recording).
class RemoteLineSink {
public:
    virtual ~RemoteLineSink() = default;
    virtual bool isConnected() const = 0;
    // Writes one whole line; the line feed is added here.
    virtual void writeLine(const QString &line) = 0;
};

// Registers the sink (null: none). The sink unregisters itself before it goes.
void SetRemoteLineSink(RemoteLineSink *sink);
RemoteLineSink *CurrentRemoteLineSink();

// The host connection is up.
bool RemoteHostConnected();
// Sends one line when the connection is up; false when it was dropped.
bool SendRemoteLine(const QString &line);
// Tells the host that its song is over: RemoteClientPrefix + "|finish".
void SendRemoteFinish();
