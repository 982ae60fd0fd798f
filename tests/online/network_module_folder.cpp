// The online test programs send their transfers through the network module
// the program loads; they do not sit beside it, so they name its folder
// before any test runs.
#include "online/http/http_backend_module.h"

namespace {

const bool kNamed = [] {
    SetNetworkModuleFolder(QStringLiteral(VONLIRA_NETWORK_DIR));
    return true;
}();

} // namespace
