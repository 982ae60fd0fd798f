#pragma once
// Field rules shared by the interchange file's writer and reader.

#include <QString>

namespace dbex {

// Removes blanks and control characters at both ends.
QString TrimControls(const QString &text);

// A text field as written: without double quotes, NUL, CR and LF, with "*"
// turned into a blank, trimmed of blanks and control characters.
QString CleanText(const QString &text);

// The integer a text begins with: leading blanks and one sign allowed, digits
// up to the first non-digit, 0 when there are none.
int LeadingInt(const QString &text);

// A SONGS channel column as written: the final comma of the database's form
// (sixteen values, each followed by a comma) removed and every value 255
// ("not set") written as an empty value.
QString WriterChannelList(const QString &column);

// True when a channel-list field holds at most 16 values, each empty or a
// number (one final comma allowed).
bool IsValidChannelList(const QString &field);

} // namespace dbex
