#pragma once
// The web-view module's entry: the plugin object the program loads at the
// first online video, making QtWebEngine views.
//
// Thread: UI thread.

#include "online/player/web_view.h"

#include <QObject>

class WebEnginePlugin : public QObject, public WebViewFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VonliraWebViewFactory_iid)
    Q_INTERFACES(WebViewFactory)
public:
    // Makes the application's shared OpenGL context when there is none yet,
    // before any web engine object exists: the web engine composes its pages
    // through it (it would make it itself had it been loaded before the
    // application object).
    WebEnginePlugin();

    std::unique_ptr<WebView> makeView(QWidget *parent, const QString &objectName) override;
};
