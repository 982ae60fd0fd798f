#pragma once
// Reads a whole text file whatever its encoding: a byte-order mark (UTF-8,
// UTF-16 little- or big-endian) decides; without one the bytes are UTF-8
// when well-formed, else Windows-1252.
//
// Thread: any.

#include <QByteArray>
#include <QString>

// The file's whole text; empty when it does not exist, is empty, cannot be
// read or is larger than 1 GiB.
QString ReadTextFileAutoEncoding(const QString &fileName);

// Valid UTF-8: every sequence decodes (no overlong form, surrogate or code
// past U+10FFFF); no bytes count as valid.
bool IsWellFormedUtf8(const QByteArray &bytes);
