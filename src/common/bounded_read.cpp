#include "common/bounded_read.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// What one read asks for past the announced size (a pipe or a device
// announces none, and a file may grow).
constexpr qint64 kChunkBytes = 16 * 1024;

BoundedRead refuse(BoundedRead why, const QString &text, QByteArray &out, QString *error)
{
    out.clear();
    out.squeeze();
    if (error)
        *error = text;
    return why;
}

QString tooLargeText(qint64 maxBytes)
{
    return QStringLiteral("the file is larger than %1 bytes").arg(maxBytes);
}

} // namespace

BoundedRead ReadWholeFileBounded(const QString &path, qint64 maxBytes, QByteArray &out, QString *error)
{
    out.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        const bool exists = QFileInfo::exists(path);
        return refuse(exists ? BoundedRead::Unreadable : BoundedRead::Missing, f.errorString(), out, error);
    }
    // A pipe or a device has no size to look at: only the read below bounds it.
    const qint64 announced = f.isSequential() ? 0 : f.size();
    if (announced > maxBytes)
        return refuse(BoundedRead::TooLarge, tooLargeText(maxBytes), out, error);
    // One byte past the bound tells a file that holds more than it announced.
    const qint64 limit = maxBytes + 1;
    out.reserve(qsizetype(std::min(limit, announced + 1)));
    for (;;) {
        const qint64 at = out.size();
        if (at >= limit)
            break;
        qint64 got = 0;
        if (at < announced) {
            // Straight into the bytes reserved for the announced size.
            const qint64 want = std::min(limit, announced) - at;
            out.resize(qsizetype(at + want));
            got = f.read(out.data() + at, want);
            out.resize(qsizetype(at + std::max<qint64>(got, 0)));
        } else {
            char chunk[kChunkBytes];
            got = f.read(chunk, std::min(limit - at, kChunkBytes));
            if (got > 0)
                out.append(chunk, qsizetype(got));
        }
        if (got < 0)
            return refuse(BoundedRead::Unreadable, f.errorString(), out, error);
        if (got == 0)
            break;
    }
    if (out.size() > maxBytes)
        return refuse(BoundedRead::TooLarge, tooLargeText(maxBytes), out, error);
    return BoundedRead::Ok;
}
