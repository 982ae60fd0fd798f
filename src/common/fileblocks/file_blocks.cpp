/*
 * Edits and searches files through their raw bytes, and answers questions about sizes, volumes and
 * folder names. An edit loads the file with ReadWholeSongFile, locates its place (by FindBytes
 * when a marker is involved), builds the new content in memory and hands it to WriteWholeSongFile.
 * FindBytes counts positions from 1, so its results are reduced by one before they index the data.
 * Failures of an edit travel back through an optional status; the marker readers simply leave
 * their result empty.
 */
#include "common/fileblocks/file_blocks.h"

#include "common/ansi_codec.h"
#include "common/atomic_write.h"
#include "common/bounded_read.h"
#include "common/notifier.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

// A null status is accepted, so a caller that needs no reason can pass nullptr.
void SetFileBlockStatus(FileBlockStatus *status, FileBlockStatus value)
{
    if (status)
        *status = value;
}

// Success leaves the status untouched: an edit gets its final Ok from WriteWholeSongFile, and a
// caller that stops after reading must set its own.
bool ReadWholeSongFile(const QString &fileName, QByteArray &data, FileBlockStatus *status)
{
    switch (ReadWholeFileBounded(fileName, kMaxFileBlockBytes, data)) {
    case BoundedRead::Ok:
        return true;
    case BoundedRead::TooLarge:
        SetFileBlockStatus(status, FileBlockStatus::TooLarge);
        return false;
    // The status has no value for a missing file, so both cases end as ReadFailed.
    case BoundedRead::Missing:
    case BoundedRead::Unreadable:
        break;
    }
    SetFileBlockStatus(status, FileBlockStatus::ReadFailed);
    return false;
}

bool WriteWholeSongFile(const QString &fileName, const QByteArray &data, FileBlockStatus *status)
{
    // Checked before the write starts, so an oversized result leaves the old file in place;
    // exactly 1 GiB still passes.
    if (data.size() > kMaxFileBlockBytes) {
        SetFileBlockStatus(status, FileBlockStatus::TooLarge);
        return false;
    }
    if (!WriteFileAtomic(fileName, data)) {
        SetFileBlockStatus(status, FileBlockStatus::WriteFailed);
        return false;
    }
    SetFileBlockStatus(status, FileBlockStatus::Ok);
    return true;
}

namespace {

// Reads `length` bytes from `offset`.
bool readRange(const QString &fileName, qint64 offset, qint64 length, QByteArray &data)
{
    data.clear();
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(offset))
        return false;
    // A read may stop early without an error, so the length is compared too; after such a failure
    // data can hold the partial bytes.
    data = f.read(length);
    return f.error() == QFileDevice::NoError && data.size() == length;
}

// The marker as Windows-1252 bytes (ASCII for every marker the program uses).
QByteArray markerBytes(const QString &marker)
{
    return EncodeAnsi(marker);
}

// Index of the marker in data from `from`, trying its UTF-8 form when its
// Windows-1252 form is absent and differs.
qint64 findMarker(const QByteArray &data, const QString &marker, qint64 from, qint64 &byteLength)
{
    const QByteArray ansi = markerBytes(marker);
    qint64 p = FindBytes(data, ansi, from);
    // The caller skips the marker by the length of the form that matched: "è" takes one byte in
    // Windows-1252 but two in UTF-8.
    byteLength = ansi.size();
    if (p < 0) {
        const QByteArray utf8 = marker.toUtf8();
        if (utf8 != ansi) {
            p = FindBytes(data, utf8, from);
            byteLength = utf8.size();
        }
    }
    // Turns the 1-based result of FindBytes into a 0-based index.
    return p < 0 ? -1 : p - 1;
}

} // namespace

// With data "abcab", pattern "ab" and start 1, the match at index 3 returns 4. Passing a returned
// position back as start resumes one byte after that match began.
qint64 FindBytes(const QByteArray &data, const QByteArray &pattern, qint64 start)
{
    if (pattern.isEmpty())
        return -1;
    if (start < 0)
        start = 0;
    // A pattern longer than the data makes the difference negative, so even start 0 ends here.
    if (start > data.size() - pattern.size())
        return -1;
    // Qt's search skips ahead where a byte-by-byte comparison would not: a
    // song's checks search whole files for markers that are mostly absent.
    const qsizetype p = QByteArrayView(data).indexOf(QByteArrayView(pattern), start);
    return p < 0 ? -1 : p + 1;
}

bool IsValidUtf8(const QByteArray &bytes, qint64 start, qint64 count)
{
    if (start < 0 || count < 0 || start + count > bytes.size())
        return false;
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.constData());
    qint64 i = start;
    const qint64 end = start + count;
    while (i < end) {
        const unsigned char c = b[i];
        int follow;
        if (c < 0x80)
            follow = 0;
        else if ((c & 0xE0) == 0xC0)
            follow = 1;
        else if ((c & 0xF0) == 0xE0)
            follow = 2;
        else if ((c & 0xF8) == 0xF0)
            follow = 3;
        else
            return false;
        // The last byte of the sequence, i + follow, must lie inside the range: a lead byte E2
        // followed by just one byte gives 0 + 2 >= 2 and fails, which also keeps the loop below
        // within bounds.
        if (i + follow >= end && follow > 0)
            return false;
        for (int k = 1; k <= follow; ++k)
            if ((b[i + k] & 0xC0) != 0x80)
                return false;
        i += follow + 1;
    }
    return true;
}

QString DecodeUtf8OrAnsi(const QByteArray &bytes, qint64 start, qint64 count, QString &text)
{
    text.clear();
    start = std::clamp<qint64>(start, 0, bytes.size());
    // Count depends on the start already clamped: for 10 bytes, start 8 and count 5 leave 2 bytes.
    // The encoding is then chosen for the range as a whole, so one invalid or cut sequence makes
    // all of it Windows-1252.
    count = std::clamp<qint64>(count, 0, bytes.size() - start);
    const QByteArray range = bytes.mid(start, count);
    if (IsValidUtf8(range, 0, range.size()))
        text = QString::fromUtf8(range);
    else
        text = DecodeAnsi(range);
    return text;
}

// For text whose characters each stand for one byte: U+00C3 U+00A8 become the bytes C3 A8, which
// decode as "è". The high byte of a character is dropped.
QString Utf8FromByteString(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text)
        bytes.append(char(c.unicode() & 0xFF));
    return QString::fromUtf8(bytes);
}

QString ReadTextBetweenMarkers(const QString &fileName, const QString &openMarker, const QString &closeMarker,
                               QString &text, int firstKb, int minLength, int lastKb)
{
    text.clear();
    const QFileInfo info(fileName);
    if (!info.isFile() || openMarker.isEmpty())
        return text;
    const qint64 size = info.size();
    QByteArray window;
    if (lastKb > 0) {
        // A file no larger than the window is searched whole.
        const qint64 tail = std::min<qint64>(size, qint64(lastKb) * 1024);
        // A 5000-byte file with lastKb 4 is read from offset 904 for 4096 bytes; a smaller file
        // gives offset 0.
        if (!readRange(fileName, size - tail, tail, window))
            return text;
    } else if (firstKb > 0) {
        if (!readRange(fileName, 0, std::min<qint64>(size, qint64(firstKb) * 1024), window))
            return text;
    } else if (size > kMaxFileBlockBytes || !readRange(fileName, 0, size, window)) {
        return text;
    }

    qint64 openLength = 0;
    const qint64 p = findMarker(window, openMarker, 0, openLength);
    if (p < 0)
        return text;
    // Counted in bytes of the form found, not in characters of openMarker.
    const qint64 blockStart = p + openLength;

    // Decoding from p instead of blockStart keeps the opening marker in the result.
    if (closeMarker.isEmpty()) {
        // 1-based position of the marker, as the minimum is counted.
        if (window.size() - (p + 1) + openLength >= minLength)
            DecodeUtf8OrAnsi(window, p, window.size() - p, text);
        return text;
    }

    qint64 closeLength = 0;
    // Starting at blockStart keeps a closing marker from matching inside the opening one. The two
    // markers may be found in different encodings.
    const qint64 q = findMarker(window, closeMarker, blockStart, closeLength);
    if (q < 0)
        return text;
    QString block;
    DecodeUtf8OrAnsi(window, blockStart, q - blockStart, block);
    // The distance from the opening marker's start to the closing marker's, in characters.
    if (openMarker.size() + block.size() < minLength)
        return text;
    // With an opening marker of 6 characters and a closing one of 9, the block "abcd" loses 3 and
    // becomes "a". A closing marker that is no longer than the opening one removes nothing.
    const qint64 drop = std::max<qint64>(0, closeMarker.size() - openMarker.size());
    text = block.left(std::max<qint64>(0, block.size() - drop));
    return text;
}

QByteArray ReadBytesBetweenMarkers(const QString &fileName, const QByteArray &openMarker,
                                   const QByteArray &closeMarker, QByteArray &bytes, int gateKb)
{
    bytes.clear();
    if (openMarker.isEmpty())
        return bytes;
    QByteArray data;
    if (!ReadWholeSongFile(fileName, data, nullptr))
        return bytes;
    // The gate is exclusive: with gateKb 1, a file of 1024 bytes gives nothing and one of 1025 is
    // searched.
    if (gateKb > 0 && data.size() <= qint64(gateKb) * 1024)
        return bytes;
    const qint64 s = FindBytes(data, openMarker, 0);
    if (s < 0)
        return bytes;
    const qint64 blockStart = s - 1 + openMarker.size();
    if (closeMarker.isEmpty()) {
        bytes = data.mid(blockStart);
        return bytes;
    }
    // The search starts one byte into the opening marker, so a match can overlap it; the test on
    // blockStart below rejects that. With a 6-byte opening marker at offset 100 and the closing
    // one at 130, s is 101, e is 131, and the 24 bytes from offset 106 are returned.
    const qint64 e = FindBytes(data, closeMarker, s);
    if (e > s && e - s > 20 && e - 1 >= blockStart)
        bytes = data.mid(blockStart, e - 1 - blockStart);
    return bytes;
}

bool RemoveMarkedBlock(const QString &fileName, const QByteArray &startMarker, const QByteArray &endMarker,
                       FileBlockStatus *status)
{
    QByteArray data;
    if (!ReadWholeSongFile(fileName, data, status))
        return false;
    const qint64 s = FindBytes(data, startMarker, 0);
    // Starting past the first byte of the start marker lets identical start and end markers pair
    // up as two separate occurrences.
    const qint64 e = s < 0 ? -1 : FindBytes(data, endMarker, s);
    if (s < 0 || e < 0) {
        SetFileBlockStatus(status, FileBlockStatus::NotFound);
        return false;
    }
    // The later of the two ends wins, so an end marker found inside the start marker leaves no
    // remnant: for "[AB]" at offset 10 and "B" at 12, the tail starts at 14, not 13.
    const qint64 tailStart = std::max(e - 1 + endMarker.size(), s - 1 + startMarker.size());
    const QByteArray out = data.left(s - 1) + data.mid(tailStart);
    return WriteWholeSongFile(fileName, out, status);
}

int RemoveMarkedBlocks(const QString &fileName, const QByteArray &startMarker, const QByteArray &endMarker,
                       int count, FileBlockStatus *status)
{
    int removed = 0;
    FileBlockStatus last = FileBlockStatus::Ok;
    // Each pass loads and rewrites the file, searching from its beginning again. Asking for 3 when
    // there are 2 blocks returns 2 with status Ok, since NotFound is not kept; the last other
    // failure is reported even if a later pass succeeds.
    for (int i = 0; i < count; ++i) {
        FileBlockStatus st = FileBlockStatus::Ok;
        if (RemoveMarkedBlock(fileName, startMarker, endMarker, &st))
            ++removed;
        else if (st != FileBlockStatus::NotFound)
            last = st;
    }
    SetFileBlockStatus(status, last);
    return removed;
}

bool TruncateFileAtMarker(const QString &fileName, const QByteArray &marker, qint64 largestTail,
                          qint64 smallestTail, FileBlockStatus *status)
{
    QByteArray data;
    if (!ReadWholeSongFile(fileName, data, status))
        return false;
    const qint64 p = FindBytes(data, marker, 0);
    if (p < 0) {
        SetFileBlockStatus(status, FileBlockStatus::NotFound);
        return false;
    }
    // In a 1000-byte file with the marker at offset 900, p is 901 and the tail is 100. Just the
    // first match is measured: if its tail is out of range, the file stays as it is.
    const qint64 tail = data.size() - (p - 1);
    if (tail < smallestTail || tail > largestTail) {
        SetFileBlockStatus(status, FileBlockStatus::NotFound);
        return false;
    }
    return WriteWholeSongFile(fileName, data.left(p - 1), status);
}

bool InsertBytesIntoFile(const QString &fileName, const QByteArray &bytes, qint64 position,
                         FileBlockStatus *status)
{
    // Set first because the return for empty bytes reaches no other routine that would set it.
    SetFileBlockStatus(status, FileBlockStatus::Ok);
    if (bytes.isEmpty())
        return true;
    QByteArray data;
    if (!ReadWholeSongFile(fileName, data, status))
        return false;
    if (position < 0 || position > data.size()) {
        SetFileBlockStatus(status, FileBlockStatus::NotFound);
        return false;
    }
    // Tested before the insertion, so memory does not grow for a result the write would refuse. A
    // position equal to the file size appends.
    if (data.size() + bytes.size() > kMaxFileBlockBytes) {
        SetFileBlockStatus(status, FileBlockStatus::TooLarge);
        return false;
    }
    data.insert(position, bytes);
    return WriteWholeSongFile(fileName, data, status);
}

bool AppendTextBeforeId3v1(const QString &fileName, const QByteArray &bytes, bool atEnd,
                           FileBlockStatus *status)
{
    const qint64 size = QFileInfo(fileName).size();
    qint64 position = size;
    // For 5000 bytes the tag would start at 4872. If these three bytes cannot be read or differ,
    // the position stays at the end of the file.
    if (!atEnd && size >= 128) {
        QByteArray tag;
        if (readRange(fileName, size - 128, 3, tag) && tag == "TAG")
            position = size - 128;
    }
    return InsertBytesIntoFile(fileName, bytes, position, status);
}

bool AppendTextBeforeId3v1(const QString &fileName, const QString &text, bool atEnd,
                           BlockTextEncoding encoding, FileBlockStatus *status)
{
    QByteArray bytes;
    if (encoding == BlockTextEncoding::Utf8) {
        bytes = text.toUtf8();
    } else {
        // The encoding is settled before the file is touched, so a refused text can be offered
        // again as UTF-8.
        bool fits = false;
        bytes = EncodeAnsi(text, &fits);
        if (!fits) {
            SetFileBlockStatus(status, FileBlockStatus::NotAnsi);
            return false;
        }
    }
    return AppendTextBeforeId3v1(fileName, bytes, atEnd, status);
}

qint64 GetFileSizeBytes(const QString &fileName)
{
    const QFileInfo fi(fileName);
    // Tells an empty file (0) from a missing one (-1), as QFileInfo gives size 0 for both.
    return fi.exists() ? fi.size() : -1;
}

qint64 GetDiskFreeMB(const QString &path)
{
    if (path.isEmpty())
        return -1;
    const QStorageInfo info(path);
    if (!info.isValid() || !info.isReady())
        return -1;
    // Rounds down, so less than 1 MB free gives 0, distinct from the -1 of a failure.
    return info.bytesAvailable() / 1048576;
}

qint64 GetDiskSizeMB(const QString &path)
{
    if (path.isEmpty())
        return -1;
    const QStorageInfo info(path);
    if (!info.isValid() || !info.isReady())
        return -1;
    return info.bytesTotal() / 1048576;
}

QString GetDriveCaption(const QString &fileName)
{
    if (fileName.isEmpty())
        return QString();
    const QStorageInfo info(fileName);
    if (!info.isValid())
        return QString();
    const QString name = info.name();
    return name.isEmpty() ? info.rootPath() : info.rootPath() + " (" + name + ")";
}

bool SelectFolder(const QString &title, const QString &folder, std::function<void(const QString &)> chosen)
{
    Prompter *prompter = CurrentPrompter();
    if (!prompter)
        return false;
    // The callback owns `chosen`, since the answer may come after this function has returned. True
    // therefore means that the question was handed over, not that a folder was picked.
    prompter->pickFolder(title, folder, [chosen = std::move(chosen)](const QString &picked) {
        if (!picked.isEmpty() && QFileInfo(picked).isDir() && chosen)
            chosen(picked);
    });
    return true;
}

QString LastFolderName(const QString &path, bool withParent)
{
    auto lastSeparator = [](const QString &s) {
        return std::max(s.lastIndexOf(QLatin1Char('\\')), s.lastIndexOf(QLatin1Char('/')));
    };
    // For "/music/rock/song.mp3" with the parent wanted, the folder path is "/music/rock", the
    // name "rock" and the parent path "/music", giving "music/rock".
    const qsizetype fileSep = lastSeparator(path);
    if (fileSep <= 0)
        return QString();
    const QString folderPath = path.left(fileSep);
    const qsizetype folderSep = lastSeparator(folderPath);
    if (folderSep < 0)
        return QString();
    const QString name = folderPath.mid(folderSep + 1);
    if (!withParent || folderSep == 0)
        return name;
    const QString parentPath = folderPath.left(folderSep);
    const qsizetype parentSep = lastSeparator(parentPath);
    // A drive is not shown as a parent: "C:\rock\song.mp3" leaves "C:" without a separator, so the
    // result is "rock".
    if (parentSep < 0)
        return name;
    return parentPath.mid(parentSep + 1) + "/" + name;
}
