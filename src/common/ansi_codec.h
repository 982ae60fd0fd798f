#pragma once
// "ANSI" texts are Windows-1252 on every machine. Readers take UTF-8 when the
// bytes are valid UTF-8, else Windows-1252; writers that must use
// Windows-1252 report the characters it cannot hold.

#include <QByteArray>
#include <QString>

bool IsValidUtf8(const QByteArray &bytes);

QString DecodeAnsi(const QByteArray &bytes);

// Encodes as Windows-1252. Characters it cannot hold become "?" in the result
// and make *ok false (when ok is given).
QByteArray EncodeAnsi(const QString &text, bool *ok = nullptr);

// True when every character of the text has a Windows-1252 byte.
bool FitsAnsi(const QString &text);

// UTF-8 when valid, else Windows-1252. A UTF-8 byte-order mark is dropped.
QString DecodeUtf8OrAnsi(const QByteArray &bytes);

// A text stored in a format without a byte-order mark (a name in a list, a
// field of a record): UTF-8 when valid, else Windows-1252. A leading U+FEFF
// is part of the text and kept, so every text reads back as written.
QString DecodeStoredText(const QByteArray &bytes);
