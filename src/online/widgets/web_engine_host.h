#pragma once
// A PageScriptHost over a QtWebEngine view: scripts run in the view's page
// and their results come back as text. The view belongs to its parent
// widget; the host only refers to it.
//
// Thread: UI thread.

#include "online/player/page_script_host.h"

#include <QObject>
#include <QPointer>
#include <QWebEngineView>

class WebEngineHost : public QObject, public PageScriptHost {
    Q_OBJECT
public:
    explicit WebEngineHost(QWebEngineView *view, QObject *parent = nullptr);

    void runScript(const QString &expression, ScriptResult onResult = {}) override;
    void addScriptForAllFrames(const QString &name, const QString &source) override;
    void navigate(const QUrl &url) override;
    QUrl url() const override;

    QWebEngineView *view() const { return view_; }

signals:
    // The page finished loading (after a navigation).
    void loaded(bool ok);

private:
    QPointer<QWebEngineView> view_;
};
