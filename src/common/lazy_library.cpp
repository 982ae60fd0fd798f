/*
 * Wraps dlopen and dlsym so that a failure comes back as null with a readable reason, which can be
 * logged under a title.
 */
#include "common/lazy_library.h"

#include "common/log.h"

#include <dlfcn.h>

void *OpenLibrary(const QString &name, QString &why)
{
    void *handle = dlopen(name.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    // dlerror describes the latest failure, so it is read straight away.
    if (!handle)
        why = QStringLiteral("%1 cannot be loaded: %2").arg(name, QString::fromLocal8Bit(dlerror()));
    return handle;
}

void *LookUpSymbol(void *handle, const QString &name, const char *symbol, QString &why)
{
    void *found = dlsym(handle, symbol);
    if (!found)
        why = QStringLiteral("%1 has no %2").arg(name, QLatin1String(symbol));
    return found;
}

void LogLibraryMissing(const char *title, const QString &why)
{
    LogText(QLatin1String(title), why);
}
