#pragma once
// Reading a whole file under a size bound. Every reader that loads a file a
// user or a peer hands over says here how large a file of its kind may be, so
// a huge file (or a device or a pipe under a song's name) is refused before
// its bytes take memory. Each caller states its bound beside its reason.
//
// Thread: any; no shared state.

#include <QByteArray>
#include <QString>

// Why ReadWholeFileBounded did not give the file's bytes.
enum class BoundedRead {
    Ok,
    Missing,    // no such file
    Unreadable, // it cannot be opened (a folder, no permission) or a read failed
    TooLarge,   // it holds more than the bound; nothing of it was read
};

// The whole file into `out` when it holds at most maxBytes. The size is
// checked before anything is read, and at most maxBytes + 1 bytes are ever
// read, so a file that grows meanwhile, a pipe or a device is refused too.
// `out` is empty unless the result is Ok; *error gets a reason for the log.
// The file is only read, never changed.
BoundedRead ReadWholeFileBounded(const QString &path, qint64 maxBytes, QByteArray &out,
                                 QString *error = nullptr);
