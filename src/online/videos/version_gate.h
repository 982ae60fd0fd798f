#pragma once
// The minimum-version gate of the online videos: the second service's
// version page carries the lowest program version allowed to play videos,
// five characters from its 46th on; this program passes when its own version
// is at least that one, compared part by part (major, then minor, then
// build), so a minor or build that grows a digit still compares right.
//
// Thread: any (pure functions).

#include "online/http/http_types.h"

#include <QString>

#include <compare>
#include <optional>

// As a version ("1.2.10"): major as two digits + minor + build as two digits,
// read as one number (1210). Otherwise: the digits of the text in order, read
// as one number. *ok is false for a text without digits (or a version that
// is not one); the result is then 0.
qint64 ExtractNumberFromString(const QString &text, bool asVersion, bool *ok = nullptr);

// The five characters of the version page that hold the minimum version.
QString VersionPageField(const QString &pageText);

struct VersionParts {
    qint64 major = 0;
    qint64 minor = 0;
    qint64 build = 0;
    auto operator<=>(const VersionParts &) const = default;
};

// "1.2.10" as {1, 2, 10}; nothing for a text that is not three numbers.
std::optional<VersionParts> ParseVersion(const QString &version);
// The minimum version the page's field names. Its digits, in order, are the
// number the service writes (major as two digits + minor + build as two
// digits: "01210" is 1.2.10; fewer than five digits are read as if padded
// with leading zeros); a field written with dots ("1.2.9") is read part by
// part. Nothing for a field without digits.
std::optional<VersionParts> MinimumVersionFromField(const QString &field);

enum class VersionVerdict {
    Passed, // this version may play videos
    TooOld, // the user should update
    Failed, // the page could not be read (or holds no number)
};

// The verdict for the version page's reply and this program's version text.
VersionVerdict CheckVersionReply(const TextReply &reply, const QString &programVersion);
