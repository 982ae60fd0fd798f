#pragma once
// The network module's entry: the plugin object the program loads at the
// first online transfer, sending requests through Qt's network access
// manager (one per thread) and checking that hosts answer.
//
// Threads: any thread with an event loop; each uses its own manager.

#include "online/http/http_backend.h"

#include <QObject>

class NetworkPlugin : public QObject, public HttpBackend {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VonliraHttpBackend_iid)
    Q_INTERFACES(HttpBackend)
public:
    std::unique_ptr<HttpReply> send(HttpRequest request, HttpReply::Events events) override;
    void reachHost(const QString &host, quint16 port, int timeoutMs, QObject *context,
                   std::function<void(bool reached)> done) override;
};
