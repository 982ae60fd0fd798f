#include "online/webview/web_view_plugin.h"

#include "online/webview/web_engine_view.h"

#include <QCoreApplication>
#include <QOpenGLContext>

QT_BEGIN_NAMESPACE
// Exported by QtGui (the web engine sets the same context through them).
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
Q_GUI_EXPORT QOpenGLContext *qt_gl_global_share_context();
QT_END_NAMESPACE

WebEnginePlugin::WebEnginePlugin()
{
    if (qt_gl_global_share_context())
        return;
    // Lives as long as the application: the web engine's contexts share with
    // it. Set even when it cannot be created (no OpenGL on the platform), as
    // the application object sets it: the web engine checks it is valid and
    // draws in software, but it does not survive finding none.
    auto *context = new QOpenGLContext(QCoreApplication::instance());
    context->create();
    qt_gl_set_global_share_context(context);
}

std::unique_ptr<WebView> WebEnginePlugin::makeView(QWidget *parent, const QString &objectName)
{
    return std::make_unique<WebEngineView>(parent, objectName);
}
