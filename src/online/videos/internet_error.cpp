#include "online/videos/internet_error.h"

#include "common/texts.h"
#include "online/http/http_backend_module.h"

QString InternetErrorText()
{
    // No transfer can be sent at all: the connection is not what to check.
    const QString missing = NetworkModuleProblem();
    if (!missing.isEmpty())
        return missing;
    return LngText(
        "LngInternetErrorCheckInternet",
        "INTERNET ERROR : Check your internet connection\r\nIf YOUTUBE SEARCH do not work, could be "
        "clogged. Retry later");
}
