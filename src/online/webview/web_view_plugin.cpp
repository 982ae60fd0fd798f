#include "online/webview/web_view_plugin.h"

#include "online/webview/web_engine_view.h"

std::unique_ptr<WebView> WebEnginePlugin::makeView(QWidget *parent, const QString &objectName)
{
    return std::make_unique<WebEngineView>(parent, objectName);
}
