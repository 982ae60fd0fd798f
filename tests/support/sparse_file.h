#pragma once
// Files larger than a reader's bound, made at once without using the disk:
// the given bytes, then a hole up to the size.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace testenv {

inline bool writeSparseFile(const QString &path, const QByteArray &head, qint64 size)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(head) == head.size() &&
           f.resize(size);
}

} // namespace testenv
