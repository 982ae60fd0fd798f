#pragma once
// The F10 quick list: songs the performer collects from any list, kept in
// f10v2.ini after every change and storable under a name as one of at most
// 15 "<name>.f10" files in the STORE folder. Thread: UI thread.
//
// File layout (little-endian): count N (int32), then N times the byte length
// L of the file name (int32), the name (L bytes, Windows-1252, or UTF-8 when
// Windows-1252 cannot hold it or its Windows-1252 bytes would read back as
// other UTF-8 text) and IdOrList (int32). The old f10.ini has no IdOrList
// words. A name is read as UTF-8 when its bytes are valid UTF-8, else as
// Windows-1252; the files have no byte-order mark, so every byte of a name
// is kept.

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>

struct Tf10list {
    QString filename;
    qint32 IdOrList = 0; // database song id; 0 for a file that is no database song
    bool operator==(const Tf10list &) const = default;
};

using Tf10ListArray = QList<Tf10list>;

inline constexpr int kMaxNamedF10Lists = 15;

extern Tf10ListArray F10List;
extern bool F10ListChanged;
extern std::array<QString, kMaxNamedF10Lists> F10ListNames;

// The bytes of a quick-list file for `list`.
QByteArray EncodeF10List(const Tf10ListArray &list, bool oldFormat = false);

// Parses a quick-list file. Counts and lengths are checked against the bytes
// before anything is sized. On damage returns false with the entries read so
// far in `list` followed by empty entries up to the stored count (when the
// count itself fits the file), or no entry at all.
bool DecodeF10List(const QByteArray &bytes, bool oldFormat, Tf10ListArray &list);

// Writes F10List to `Path` (temporary file renamed over it). On failure shows
// "ERROR :Cannot save F10 list"; the old file stays whole.
bool WriteF10ListFile(const QString &Path);

// Replaces F10List with the file's entries and clears F10ListChanged. A
// damaged file is never deleted; F10ListChanged then stays as it was.
bool ReadF10ListFile(const QString &Path, bool OldFormat);

void AddToF10List(const QString &FileName, bool NoSave, qint32 IdOrList);
void RemoveFromF10List(int Index);

// F10ListNames := the first 15 "*.f10" of STORE in ordinal order of their
// paths, without extension; unused slots empty.
void ListF10Files();

// True when `name` can name a file in STORE (no separator, no "..").
bool IsValidF10ListName(const QString &name);

// Saves F10List as "<STORE>/<Name>.f10": asks before overwriting a listed
// name; refuses a new name when 15 lists exist or the name is not valid.
void SalvaNuovaF10(const QString &Name);

// The start-up load: f10v2.ini, else the old f10.ini.
void LoadStartupF10List();
