#include "online/player/web_view_module.h"

#include "common/log.h"
#include "common/texts.h"
#include "online/player/web_view.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

WebViewModule::WebViewModule(QString folder) : folder_(std::move(folder)) {}

// The loader is left alive and never unloaded: views made by the module may
// live until the program ends, and the web engine does not survive an unload.
WebViewModule::~WebViewModule() = default;

QString WebViewModule::fileName()
{
    return QStringLiteral("libvonlira-webview.so");
}

QString WebViewModule::programFolder()
{
    return QCoreApplication::applicationDirPath();
}

QString WebViewModule::path() const
{
    return QDir(folder_).filePath(fileName());
}

WebViewFactory *WebViewModule::factory()
{
    if (state_ != State::NotLoaded)
        return factory_;
    const QString file = path();
    if (!QFileInfo(file).isFile()) {
        state_ = State::Absent;
        problem_ = LngText("LngWebViewModuleMissing",
                           "Online videos cannot be shown: the web view module %1 is not installed.")
                       .arg(QDir::toNativeSeparators(file));
        LogText(QStringLiteral("web view module absent"), file);
        return nullptr;
    }
    // The web engine, loaded after the application object exists, makes no
    // shared OpenGL context of its own when this is set; the module makes it.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Parented to the application, so it lives as long as the views it makes.
    loader_ = new QPluginLoader(file, QCoreApplication::instance());
    QObject *instance = loader_->instance();
    factory_ = instance ? qobject_cast<WebViewFactory *>(instance) : nullptr;
    if (!factory_) {
        state_ = State::Invalid;
        const QString reason = instance ? LngText("LngWebViewModuleWrongKind", "it is not a web view module")
                                        : loader_->errorString();
        problem_ = LngText("LngWebViewModuleBroken", "Online videos cannot be shown: the web view module %1 "
                                                     "could not be loaded (%2).")
                       .arg(QDir::toNativeSeparators(file), reason);
        LogText(QStringLiteral("web view module invalid"), reason);
        return nullptr;
    }
    state_ = State::Loaded;
    return factory_;
}
