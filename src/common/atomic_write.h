#pragma once
// Writes a whole file so that a crash or a failure never leaves half of it:
// the bytes go to a temporary file beside the target, which is renamed over
// the target only when every byte was written. The file is synced before the
// rename and its folder after it, so after a power loss the target holds the
// old bytes or the new ones, never nothing.

#include <QByteArray>
#include <QString>

bool WriteFileAtomic(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Flushes the file's bytes to the disk (fsync).
bool SyncFile(const QString &path, QString *error = nullptr);

// Flushes the folder holding `path`, so a rename or a new name in it survives
// a power loss. A file system that cannot sync folders counts as synced.
bool SyncFolderOf(const QString &path, QString *error = nullptr);

// rename(2) of a finished temporary over `to`, durably: the temporary's bytes
// are synced first and the folder after. On failure nothing was renamed.
bool RenameDurably(const QString &from, const QString &to, QString *error = nullptr);
