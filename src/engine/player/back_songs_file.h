#pragma once
// The background-song list and its file "backsong.ini" (binary despite its
// name): a signed 32-bit little-endian count, then one 4,104-byte record per
// entry in play order. A record holds the file's name without folder (2,050
// bytes of zero-terminated UTF-16LE), its full path (the same) and a signed
// 32-bit flag written as 0. Names and paths of at most 1,024 UTF-16 units
// fit; longer ones are refused, never cut. Paths are kept as stored (they
// may be Windows paths) and mapped with NativePath when a song is opened, so
// a list saved again holds what it held.
//
// Thread: any; the functions share no state.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

struct TBackSongs {
    QString filename; // the file's name without folder
    QString filepath; // the full path as stored
    qint32 flag = 0;

    bool operator==(const TBackSongs &) const = default;
};
using TABackSongs = QList<TBackSongs>;

inline constexpr int kBackSongRecordSize = 4104;
inline constexpr int kBackSongTextBytes = 2050;
// The longest name or path a record holds, in UTF-16 units.
inline constexpr int kBackSongMaxChars = 1024;
// The largest list file read (256 MiB): over 65,000 songs, more than four
// months of background music without a repeat.
inline constexpr qint64 kMaxBackSongsFileBytes = 256 * 1024 * 1024;

// The entry for a file: its name and full path, flag 0.
TBackSongs MakeBackSong(const QString &path);
// Whether the path (and so its name) fits a record.
bool BackSongPathFits(const QString &path);

// The file's bytes; false (with `error`) when an entry's name or path is too
// long for its record.
bool EncodeBackSongs(const TABackSongs &list, QByteArray &out, QString *error = nullptr);
// Reads the file's bytes. The count is checked against the size before
// anything is allocated: a negative count or one that promises more records
// than the bytes hold fails (with `error`) and leaves `list` empty. A text
// without its terminator is read up to 1,024 units.
bool DecodeBackSongs(const QByteArray &bytes, TABackSongs &list, QString *error = nullptr);

// Writes the list atomically; the real result (the old file stays whole on
// failure).
bool SaveBackSongs(const QString &file, const TABackSongs &list, QString *error = nullptr);
// Reads the list; false with `error` when the file is missing, unreadable,
// over kMaxBackSongsFileBytes (then not read) or fails the checks. The file
// itself is left alone.
bool LoadBackSongs(const QString &file, TABackSongs &list, QString *error = nullptr);

// Removes entry `index` (later entries move up); an index outside the list
// does nothing.
void DeleteBackSong(TABackSongs &list, int index);
// Shuffles the list: for k from the count down to 2, entries k - 1 and
// pick(k) (a number in 0..k-1) change places. `follow`, when given, is an
// index that moves with its entry.
void ShuffleBackSongs(TABackSongs &list, const std::function<int(int k)> &pick, int *follow = nullptr);
