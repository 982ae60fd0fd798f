#pragma once
// The minimum-version gate of the online videos: the second service's
// version page carries the lowest program version allowed to play videos,
// five characters from its 46th on; this program passes when its own version
// number is at least that.
//
// Thread: any (pure functions).

#include "online/http/http_types.h"

#include <QString>

// As a version ("1.2.10"): major as two digits + minor + build as two digits,
// read as one number (1210). Otherwise: the digits of the text in order, read
// as one number. *ok is false for a text without digits (or a version that
// is not one); the result is then 0.
qint64 ExtractNumberFromString(const QString &text, bool asVersion, bool *ok = nullptr);

// The five characters of the version page that hold the minimum version.
QString VersionPageField(const QString &pageText);

enum class VersionVerdict {
    Passed, // this version may play videos
    TooOld, // the user should update
    Failed, // the page could not be read (or holds no number)
};

// The verdict for the version page's reply and this program's version text.
VersionVerdict CheckVersionReply(const TextReply &reply, const QString &programVersion);
