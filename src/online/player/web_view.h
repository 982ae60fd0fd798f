#pragma once
// What the web-view module gives the online-video player: a web view made
// inside a parent widget, seen as a page host, and the factory that makes
// them. The module (src/online/webview) is a plugin of the program's own, so
// the program links no web engine until the first video asks for a view.
// Nothing here names a web-engine type.
//
// Thread: UI thread.

#include "online/player/page_script_host.h"

#include <QtPlugin>

#include <functional>
#include <memory>

class QWidget;

// One web view. Its widget belongs to the parent it was made in; the view
// only refers to it and is safe to use after the widget is gone.
class WebView : public PageScriptHost {
public:
    // The view's widget; null once its parent deleted it.
    virtual QWidget *widget() const = 0;
    // `done` is called each time the page finished loading after a navigation.
    virtual void setLoadedCallback(std::function<void(bool ok)> done) = 0;
};

class WebViewFactory {
public:
    virtual ~WebViewFactory() = default;
    // A new view inside `parent`, named `objectName`; null when none can be made.
    virtual std::unique_ptr<WebView> makeView(QWidget *parent, const QString &objectName) = 0;
};

#define VonliraWebViewFactory_iid "org.vonlira.gold.WebViewFactory/1"
Q_DECLARE_INTERFACE(WebViewFactory, VonliraWebViewFactory_iid)
