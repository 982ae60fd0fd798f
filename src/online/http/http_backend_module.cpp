/*
 * Loads the network plugin on the first request for a backend and hands the same backend to every
 * later caller. One static state holds the folder, the outcome and the reason for a failure, and
 * its mutex is held during the load, so callers that arrive meanwhile wait for the result. The
 * folder has to be set before that first request.
 */
#include "online/http/http_backend_module.h"

#include "common/log.h"
#include "common/texts.h"
#include "online/http/http_backend.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QPluginLoader>

#include <atomic>

namespace {

// The mutex guards every field but `loaded`, which is atomic so that NetworkModuleLoaded() can
// answer without waiting for a load in progress.
struct ModuleState {
    QMutex mutex;
    QString folder;
    bool tried = false;
    HttpBackend *backend = nullptr;
    QPluginLoader *loader = nullptr;
    QString problem;
    std::atomic<bool> loaded{false};
};

ModuleState &state()
{
    static ModuleState s;
    return s;
}

// Called under the lock, once.
void load(ModuleState &s)
{
    const QString folder = s.folder.isEmpty() ? QCoreApplication::applicationDirPath() : s.folder;
    const QString file = QDir(folder).filePath(NetworkModuleFileName());
    if (!QFileInfo(file).isFile()) {
        s.problem = LngText("LngNetworkModuleMissing",
                            "Online services cannot be used: the network module %1 is not installed.")
                        .arg(QDir::toNativeSeparators(file));
        LogText(QStringLiteral("network module absent"), file);
        return;
    }
    // Never unloaded: replies made by the module may live until the program ends.
    s.loader = new QPluginLoader(file);
    QPluginLoader *loader = s.loader;
    // instance() loads the library and returns its root object, or null when that fails. The cast
    // then tells a plugin of another kind from the right one, and each case gets its own reason.
    QObject *instance = loader->instance();
    s.backend = instance ? qobject_cast<HttpBackend *>(instance) : nullptr;
    if (!s.backend) {
        const QString reason = instance ? LngText("LngNetworkModuleWrongKind", "it is not a network module")
                                        : loader->errorString();
        s.problem = LngText("LngNetworkModuleBroken",
                            "Online services cannot be used: the network module %1 could not be loaded (%2).")
                        .arg(QDir::toNativeSeparators(file), reason);
        LogText(QStringLiteral("network module invalid"), reason);
        return;
    }
    // The module's object answers from whichever thread calls it; it belongs
    // with the application's objects.
    if (QCoreApplication::instance())
        instance->moveToThread(QCoreApplication::instance()->thread());
    // Reached only with a usable backend; both failures above return earlier.
    s.loaded = true;
}

} // namespace

QString NetworkModuleFileName()
{
    return QStringLiteral("libvonlira-network.so");
}

void SetNetworkModuleFolder(const QString &folder)
{
    ModuleState &s = state();
    QMutexLocker lock(&s.mutex);
    // Read only by load(), so a folder set after the first attempt has no effect.
    s.folder = folder;
}

HttpBackend *NetworkBackend(QString *problem)
{
    ModuleState &s = state();
    QMutexLocker lock(&s.mutex);
    if (!s.tried) {
        // Set before the attempt and never reset: a failed load is not repeated, and later callers
        // get the same null and the same reason.
        s.tried = true;
        load(s);
    }
    if (problem)
        *problem = s.problem;
    return s.backend;
}

bool NetworkModuleLoaded()
{
    return state().loaded;
}

QString NetworkModuleProblem()
{
    ModuleState &s = state();
    QMutexLocker lock(&s.mutex);
    return s.problem;
}
