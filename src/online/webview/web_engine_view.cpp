/*
 * Adapts a QtWebEngine view to the program's own web view interface. The parent widget may destroy
 * the view before this object, so the calls that use it test the guarded pointer first and then do
 * nothing or return an empty value. Script results and load events come back later through
 * callbacks.
 */
#include "online/webview/web_engine_view.h"

#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

WebEngineView::WebEngineView(QWidget *parent, const QString &objectName) : view_(new QWebEngineView(parent))
{
    view_->setObjectName(objectName);
    // loaded_ is looked up at each load, so the callback can be set or replaced after
    // construction.
    connect(view_, &QWebEngineView::loadFinished, this, [this](bool ok) {
        if (loaded_)
            loaded_(ok);
    });
}

void WebEngineView::runScript(const QString &expression, ScriptResult onResult)
{
    // With the view gone, onResult is not called at all; a caller must not wait for it.
    if (!view_)
        return;
    if (!onResult) {
        view_->page()->runJavaScript(expression);
        return;
    }
    // The result is handed on only while this view lives.
    view_->page()->runJavaScript(expression, [self = QPointer<WebEngineView>(this),
                                              onResult = std::move(onResult)](const QVariant &result) {
        if (self)
            onResult(result.isValid() ? result.toString() : QString());
    });
}

void WebEngineView::addScriptForAllFrames(const QString &name, const QString &source)
{
    if (!view_)
        return;
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    // The script runs before the page's own scripts, in the same JavaScript world, so both see the
    // same objects. It takes effect for documents created after this call, so add it before
    // navigate().
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    view_->page()->scripts().insert(script);
}

void WebEngineView::navigate(const QUrl &url)
{
    if (view_)
        view_->load(url);
}

QUrl WebEngineView::url() const
{
    return view_ ? view_->url() : QUrl();
}

QWidget *WebEngineView::widget() const
{
    return view_;
}

void WebEngineView::setLoadedCallback(std::function<void(bool ok)> done)
{
    loaded_ = std::move(done);
}
