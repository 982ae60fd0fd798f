#pragma once
// Video codes of the online video service as they enter an address: the
// code itself is restricted to letters, digits, "_" and "-"; a start offset
// travels as "?start=" + seconds after it (in ".ytb" files and catalogue
// lines) and is rebuilt here, so nothing else after the "?" reaches a URL.
//
// Thread: any (pure functions).

#include <QString>

// Letters (ASCII), digits, "_" and "-"; not empty.
bool IsValidVideoCode(const QString &code);

// The code of a text that may carry a start suffix: the part before "?".
QString VideoCodeBase(const QString &codeWithSuffix);

struct ParsedVideoCode {
    bool valid = false;     // the code part passed IsValidVideoCode
    QString code;           // without any suffix
    qint64 startOffset = 0; // seconds, 0 when none
    QString suffix;         // "&start=" + startOffset when above 0, else ""
};

// Splits "code?start=30&x=y" into the code and its start offset (the value of
// the "start" item when it is a whole number, else 0). A song start point
// above 0 (milliseconds) replaces the offset with startPointMs / 1000.
ParsedVideoCode ParseVideoCode(const QString &codeWithSuffix, qint64 startPointMs = 0);

// The player page request (relative to the second service): the page name,
// the code and the rebuilt suffix; "" when the code is not valid.
QString PlayerPageRequest(const ParsedVideoCode &parsed);

// The program's own letter substitution of ".ytb" files: letters move by 13
// places within their case and digits by 5, so applying it twice gives the
// text back; every other character stays.
QString YtbCodeSubstitution(const QString &text);
