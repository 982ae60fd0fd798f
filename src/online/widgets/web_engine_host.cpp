/*
 * Runs scripts and navigation on a QWebEngineView and passes script results back as text. The view
 * is held by a QPointer, so once it is gone scripts and navigation do nothing, url() is empty and
 * a pending onResult is not called by a new request. The view's loadFinished is passed on as
 * loaded().
 */
#include "online/widgets/web_engine_host.h"

#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

WebEngineHost::WebEngineHost(QWebEngineView *view, QObject *parent) : QObject(parent), view_(view)
{
    if (view_)
        connect(view_, &QWebEngineView::loadFinished, this, &WebEngineHost::loaded);
}

void WebEngineHost::runScript(const QString &expression, ScriptResult onResult)
{
    if (!view_)
        return;
    if (!onResult) {
        view_->page()->runJavaScript(expression);
        return;
    }
    // The result is handed on only while this host lives.
    view_->page()->runJavaScript(expression, [self = QPointer<WebEngineHost>(this),
                                              onResult = std::move(onResult)](const QVariant &result) {
        // An invalid QVariant, as from a script without a value, reaches the caller as an empty
        // string.
        if (self)
            onResult(result.isValid() ? result.toString() : QString());
    });
}

void WebEngineHost::addScriptForAllFrames(const QString &name, const QString &source)
{
    if (!view_)
        return;
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    // Runs before the page's own scripts, so it has to be added before the navigation it is meant
    // for. MainWorld lets it share the page's JavaScript globals, which an isolated world would
    // hide.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    view_->page()->scripts().insert(script);
}

void WebEngineHost::navigate(const QUrl &url)
{
    if (view_)
        view_->load(url);
}

QUrl WebEngineHost::url() const
{
    return view_ ? view_->url() : QUrl();
}
