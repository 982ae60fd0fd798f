#pragma once
// Files larger than a reader's bound, made at once without using the disk:
// the given bytes, then a hole up to the size.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

namespace testenv {

// Larger than every bound, as the file that grew the program to 3 GB.
inline constexpr qint64 kHugeFileSize = qint64(3) << 30;

inline bool writeSparseFile(const QString &path, const QByteArray &head, qint64 size)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(head) == head.size() &&
           f.resize(size);
}

// The head of a SoundFont whose RIFF size claims `size` bytes in all.
inline QByteArray soundFontHead(qint64 size)
{
    char bytes[4];
    qToLittleEndian<quint32>(quint32(size - 8), bytes);
    return QByteArray("RIFF") + QByteArray(bytes, 4) + "sfbkLIST";
}

} // namespace testenv
