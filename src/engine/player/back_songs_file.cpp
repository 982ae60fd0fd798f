/*
 * Turns the background-song list into the bytes of its list file and back. Saving encodes the
 * whole list in memory and writes only when every entry fitted; loading reads the file under a
 * size limit, then decodes it. Both directions step through the records after the 4-byte count and
 * must agree on the offsets: name at 0, path at 2,050, flag at 4,100.
 */
#include "engine/player/back_songs_file.h"

#include "common/atomic_write.h"
#include "common/bounded_read.h"

#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <utility>

namespace {

constexpr int kTextUnits = kBackSongTextBytes / 2;

// One zero-terminated UTF-16LE text field of a record.
void putText(char *field, const QString &text)
{
    // The zero fill supplies the terminator. The loop has no bound of its own, so the caller must
    // have checked the length: 1,024 units fill bytes 0 to 2,047 and the last two stay zero.
    std::fill(field, field + kBackSongTextBytes, '\0');
    for (int i = 0; i < text.size(); ++i)
        qToLittleEndian<quint16>(text.at(i).unicode(), field + 2 * i);
}

QString takeText(const char *field)
{
    QString text;
    // Stops one unit short of the field's 1,025, so a text without a terminator cannot run into
    // the next field.
    for (int i = 0; i < kBackSongMaxChars; ++i) {
        const quint16 unit = qFromLittleEndian<quint16>(field + 2 * i);
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    return text;
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

TBackSongs MakeBackSong(const QString &path)
{
    TBackSongs entry;
    entry.filepath = path;
    entry.filename = QFileInfo(path).fileName();
    return entry;
}

bool BackSongPathFits(const QString &path)
{
    return path.size() <= kBackSongMaxChars;
}

bool EncodeBackSongs(const TABackSongs &list, QByteArray &out, QString *error)
{
    QByteArray bytes(4 + static_cast<qsizetype>(list.size()) * kBackSongRecordSize, '\0');
    qToLittleEndian<qint32>(static_cast<qint32>(list.size()), bytes.data());
    char *record = bytes.data() + 4;
    for (const TBackSongs &entry : list) {
        // Must come before putText, which relies on the length. `out` is assigned only after the
        // last entry, so a refusal leaves the caller's bytes as they were.
        if (entry.filename.size() > kBackSongMaxChars || entry.filepath.size() > kBackSongMaxChars) {
            setError(error, QStringLiteral("name too long for the list file: ") + entry.filename.left(80));
            return false;
        }
        putText(record, entry.filename);
        putText(record + kBackSongTextBytes, entry.filepath);
        qToLittleEndian<qint32>(entry.flag, record + 2 * kBackSongTextBytes);
        record += kBackSongRecordSize;
    }
    out = std::move(bytes);
    return true;
}

bool DecodeBackSongs(const QByteArray &bytes, TABackSongs &list, QString *error)
{
    list.clear();
    if (bytes.size() < 4) {
        setError(error, QStringLiteral("the file is shorter than its count"));
        return false;
    }
    const qint32 count = qFromLittleEndian<qint32>(bytes.constData());
    // Whole records only: 8,212 bytes give room 2, so counts 0 to 2 pass and 3 fails. Bytes after
    // the counted records are ignored.
    const qint64 room = (static_cast<qint64>(bytes.size()) - 4) / kBackSongRecordSize;
    if (count < 0 || count > room) {
        setError(
            error,
            QStringLiteral("the count %1 does not match the %2 records the file holds").arg(count).arg(room));
        return false;
    }
    TABackSongs read;
    read.reserve(count);
    const char *record = bytes.constData() + 4;
    for (qint32 i = 0; i < count; ++i) {
        TBackSongs entry;
        entry.filename = takeText(record);
        entry.filepath = takeText(record + kBackSongTextBytes);
        entry.flag = qFromLittleEndian<qint32>(record + 2 * kBackSongTextBytes);
        read.append(std::move(entry));
        record += kBackSongRecordSize;
    }
    static_assert(kTextUnits == kBackSongMaxChars + 1, "a text field holds 1,024 units and a terminator");
    list = std::move(read);
    return true;
}

bool SaveBackSongs(const QString &file, const TABackSongs &list, QString *error)
{
    QByteArray bytes;
    if (!EncodeBackSongs(list, bytes, error))
        return false;
    return WriteFileAtomic(file, bytes, error);
}

bool LoadBackSongs(const QString &file, TABackSongs &list, QString *error)
{
    list.clear();
    QByteArray bytes;
    if (ReadWholeFileBounded(file, kMaxBackSongsFileBytes, bytes, error) != BoundedRead::Ok)
        return false;
    return DecodeBackSongs(bytes, list, error);
}

void DeleteBackSong(TABackSongs &list, int index)
{
    if (index >= 0 && index < list.size())
        list.removeAt(index);
}

void ShuffleBackSongs(TABackSongs &list, const std::function<int(int k)> &pick, int *follow)
{
    for (int k = static_cast<int>(list.size()); k >= 2; --k) {
        // The clamp keeps a pick outside 0..k-1 from indexing past the part still to be shuffled.
        const int j = std::clamp(pick(k), 0, k - 1);
        list.swapItemsAt(k - 1, j);
        if (follow) {
            // With three entries and *follow 0, pick(3) = 0 swaps rows 2 and 0, so *follow becomes
            // 2. An index of -1 matches neither row and stays.
            if (*follow == k - 1)
                *follow = j;
            else if (*follow == j)
                *follow = k - 1;
        }
    }
}
