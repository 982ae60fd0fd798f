#pragma once
// A WebView over a QtWebEngine view: scripts run in the view's page and
// their results come back as text. The view belongs to its parent widget;
// this object only refers to it.
//
// Thread: UI thread.

#include "online/player/web_view.h"

#include <QObject>
#include <QPointer>

class QWebEngineView;

class WebEngineView : public QObject, public WebView {
    Q_OBJECT
public:
    // Makes the view inside `parent`.
    WebEngineView(QWidget *parent, const QString &objectName);

    void runScript(const QString &expression, ScriptResult onResult = {}) override;
    void addScriptForAllFrames(const QString &name, const QString &source) override;
    void navigate(const QUrl &url) override;
    QUrl url() const override;
    QWidget *widget() const override;
    void setLoadedCallback(std::function<void(bool ok)> done) override;

private:
    QPointer<QWebEngineView> view_;
    std::function<void(bool)> loaded_;
};
