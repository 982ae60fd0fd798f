#pragma once
// Writes a whole file so that a crash or a failure never leaves half of it:
// the bytes go to a temporary file beside the target, which is renamed over
// the target only when every byte was written.

#include <QByteArray>
#include <QString>

bool WriteFileAtomic(const QString &path, const QByteArray &bytes, QString *error = nullptr);
