#pragma once
// The message shown when the online-video service cannot be reached, in the
// interface language; when the network module is missing, the reason it is.
//
// Thread: any (see common/texts.h).

#include <QString>

QString InternetErrorText();
