#pragma once
// Small file and disk routines shared by every subsystem: finding a text or
// byte block between two markers inside a file, removing such blocks,
// cutting a file at a marker, inserting bytes into a file, appending a text
// in front of a trailing ID3v1 tag, UTF-8 checks, and disk and folder helpers.
//
// Markers are found on the file's bytes (as Windows-1252 bytes of the marker
// text); only the block between them is decoded. Routines that change a file
// work on the whole file in memory and write the result to a temporary file
// beside it, renamed over the original: a failure leaves the file exactly as
// it was and returns false. Files over kMaxFileBlockBytes are refused.
//
// Thread: any; no shared state.

#include <QByteArray>
#include <QString>

#include <functional>

// The largest file these routines read whole or rewrite (1 GiB): they edit
// songs in memory, and a long video song is a few hundred MB.
inline constexpr qint64 kMaxFileBlockBytes = qint64(1) << 30;

// Why a file routine did not do its work.
enum class FileBlockStatus {
    Ok,          // done (or nothing to do)
    NotFound,    // the marker, block or position was not there; file unchanged
    ReadFailed,  // the file could not be read
    TooLarge,    // the file is over kMaxFileBlockBytes
    WriteFailed, // the new file could not be written; the old one is intact
    NotAnsi,     // the text holds characters Windows-1252 cannot hold
};

void SetFileBlockStatus(FileBlockStatus *status, FileBlockStatus value);

// The whole song file, refusing files over kMaxFileBlockBytes.
bool ReadWholeSongFile(const QString &fileName, QByteArray &data, FileBlockStatus *status);
// Replaces the song file atomically; the old file stays whole on failure.
bool WriteWholeSongFile(const QString &fileName, const QByteArray &data, FileBlockStatus *status);

// Text between `openMarker` and `closeMarker` in the file, searched in a
// window: the last lastKb KB when lastKb > 0 (the whole of a smaller file),
// else the first firstKb KB when firstKb > 0, else the whole file.
// With a closing marker a block exists when its closing marker starts at
// least minLength characters after the start of the opening marker; the
// result is the block text with its last (closing length - opening length)
// characters removed (the final "|" of the synchronised-text blocks). Without
// a closing marker the result is the window's text from the opening marker on.
// The block's bytes are decoded as UTF-8 when valid, else Windows-1252.
QString ReadTextBetweenMarkers(const QString &fileName, const QString &openMarker, const QString &closeMarker,
                               QString &text, int firstKb, int minLength, int lastKb);

// Exactly the bytes between the opening marker and the first closing marker
// after it (both markers excluded), when their starts lie more than 20 bytes
// apart; without a closing marker, every byte after the opening marker. With
// gateKb > 0 only files larger than gateKb KB are searched.
QByteArray ReadBytesBetweenMarkers(const QString &fileName, const QByteArray &openMarker,
                                   const QByteArray &closeMarker, QByteArray &bytes, int gateKb);

// 1-based position of the first occurrence of pattern at or after the 0-based
// start index; -1 when none (or the pattern is empty).
qint64 FindBytes(const QByteArray &data, const QByteArray &pattern, qint64 start);

// Well-formed UTF-8 by sequence structure: lead bytes and continuation bytes
// only (overlong forms and surrogates are not rejected). An empty range is valid.
bool IsValidUtf8(const QByteArray &bytes, qint64 start, qint64 count);

// The range as UTF-8 when IsValidUtf8, else as Windows-1252.
QString DecodeUtf8OrAnsi(const QByteArray &bytes, qint64 start, qint64 count, QString &text);

// The low byte of every character, decoded as UTF-8.
QString Utf8FromByteString(const QString &text);

// Removes the first start marker, the first end marker after it and
// everything between them. True when a block was removed.
bool RemoveMarkedBlock(const QString &fileName, const QByteArray &startMarker, const QByteArray &endMarker,
                       FileBlockStatus *status = nullptr);
// Runs RemoveMarkedBlock `count` times; the number of blocks removed.
int RemoveMarkedBlocks(const QString &fileName, const QByteArray &startMarker, const QByteArray &endMarker,
                       int count, FileBlockStatus *status = nullptr);

// Cuts the file at the first marker when the tail from it (marker included)
// is between smallestTail and largestTail bytes, inclusive.
bool TruncateFileAtMarker(const QString &fileName, const QByteArray &marker, qint64 largestTail,
                          qint64 smallestTail, FileBlockStatus *status = nullptr);

// Inserts bytes at a position within 0..file size. No bytes: true, untouched.
bool InsertBytesIntoFile(const QString &fileName, const QByteArray &bytes, qint64 position,
                         FileBlockStatus *status = nullptr);

// Inserts bytes at the end of the file or, unless atEnd, in front of a
// trailing 128-byte ID3v1 tag ("TAG" 128 bytes before the end).
bool AppendTextBeforeId3v1(const QString &fileName, const QByteArray &bytes, bool atEnd,
                           FileBlockStatus *status = nullptr);

enum class BlockTextEncoding { Ansi, Utf8 };
// The same for a text. With Ansi, a text that Windows-1252 cannot hold is not
// written: the result is false with status NotAnsi, and the caller may ask
// the user and append it as UTF-8.
bool AppendTextBeforeId3v1(const QString &fileName, const QString &text, bool atEnd,
                           BlockTextEncoding encoding, FileBlockStatus *status = nullptr);

// Size in bytes; -1 when the file does not exist.
qint64 GetFileSizeBytes(const QString &fileName);

// Free bytes available to the user, or the volume's size, in MB (1,048,576
// bytes); -1 on failure or an empty path.
qint64 GetDiskFreeMB(const QString &path);
qint64 GetDiskSizeMB(const QString &path);

// The volume's root path, followed by " (name)" when the volume has a name;
// empty on failure.
QString GetDriveCaption(const QString &fileName);

// Asks for an existing folder through the installed Prompter, starting in
// `folder` when it is not empty. `chosen` runs (possibly later) only when the
// user picks an existing folder. False when no Prompter is installed.
bool SelectFolder(const QString &title, const QString &folder, std::function<void(const QString &)> chosen);

// The name of the folder holding the file ("\" and "/" both separate); with
// withParent and a parent folder, "parent/folder". Empty when none.
QString LastFolderName(const QString &path, bool withParent);
