/*
 * Keeps one bare pointer to the sink that carries lines to the host; a send first checks that a
 * sink is registered and connected, and otherwise drops its line without queueing it.
 */
#include "shell/mainwindow/remote_link.h"

#include "common/ui_thread.h"

QString RemoteClientPrefix;

namespace {

RemoteLineSink *g_sink = nullptr;

} // namespace

void SetRemoteLineSink(RemoteLineSink *sink)
{
    VONLIRA_ASSERT_UI_THREAD();
    g_sink = sink;
}

RemoteLineSink *CurrentRemoteLineSink()
{
    return g_sink;
}

bool RemoteHostConnected()
{
    VONLIRA_ASSERT_UI_THREAD();
    return g_sink && g_sink->isConnected();
}

bool SendRemoteLine(const QString &line)
{
    VONLIRA_ASSERT_UI_THREAD();
    if (!RemoteHostConnected())
        return false;
    g_sink->writeLine(line);
    return true;
}

void SendRemoteFinish()
{
    SendRemoteLine(RemoteClientPrefix + QStringLiteral("|finish"));
}
