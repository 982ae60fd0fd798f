#pragma once
// Finds and loads the network module (the plugin that carries Qt's network
// library) at the first transfer, once for the whole program. When it is
// absent or cannot be loaded no transfer is sent: each fails with the reason
// in the user's language, and the program goes on without online services.
//
// Threads: any; the first caller loads the module while the others wait.

#include <QString>

class HttpBackend;

// The module's file name, looked for in the program's own folder.
QString NetworkModuleFileName();
// Looks for the module in `folder` instead (test programs, which do not sit
// beside it); only before the first transfer.
void SetNetworkModuleFolder(const QString &folder);

// The loaded module, or null with `problem` set to why there is none.
HttpBackend *NetworkBackend(QString *problem = nullptr);
// Whether a transfer has loaded the module yet.
bool NetworkModuleLoaded();
// Why transfers fail for want of the module: empty while it loaded or was
// not looked for yet (asking never loads it).
QString NetworkModuleProblem();
