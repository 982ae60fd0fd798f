#include "online/videos/internet_error.h"

#include "common/texts.h"

QString InternetErrorText()
{
    return LngText(
        "LngInternetErrorCheckInternet",
        "INTERNET ERROR : Check your internet connection\r\nIf YOUTUBE SEARCH do not work, could be "
        "clogged. Retry later");
}
