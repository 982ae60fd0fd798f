#pragma once
// "songlists.cfg": the names and play flags of song lists 1 to 40 in 40
// fixed records of 72 bytes (2,880 bytes, no header). A record holds the
// name in Windows-1252, padded with blanks to 64 bytes, then StopAfter,
// Melody, Random and Loop as little-endian 16-bit values (-1 true, 0 false).
// The upload writes it, the mobile edition and the download read it.
//
// Thread: encoding and decoding on any thread; the snapshot and the apply
// read and write the player's lists and run on the UI thread.

#include <QByteArray>
#include <QString>

#include <array>

inline constexpr int kSonglistsCfgRecords = 40;
inline constexpr int kSonglistsCfgRecordSize = 72;
inline constexpr int kSonglistsCfgNameBytes = 64;
inline constexpr char kSonglistsCfgName[] = "songlists.cfg";
// Record 9 is song list 10, the quick list of F10: its name is never taken.
inline constexpr int kSonglistsCfgQuickRecord = 9;

struct SonglistCfgRecord {
    QString name;
    bool stopAfter = false;
    bool melody = false;
    bool random = false;
    bool loop = false;
    bool operator==(const SonglistCfgRecord &) const = default;
};
using SonglistCfgRecords = std::array<SonglistCfgRecord, kSonglistsCfgRecords>;

// The file's bytes. A name keeps its first 64 characters; a character
// Windows-1252 cannot hold is written as "?" and counted in *lossyNames.
QByteArray EncodeSonglistsCfg(const SonglistCfgRecords &records, int *lossyNames = nullptr);
// The records of a file of exactly 2,880 bytes: names trimmed, any non-zero
// flag true. False (records untouched) for any other size.
bool DecodeSonglistsCfg(const QByteArray &bytes, SonglistCfgRecords &records);

// The player's names and flags of lists 1 to 40 (UI thread).
SonglistCfgRecords SnapshotSonglistsCfg();
// Puts the records into the player's lists and the song-list records and
// saves those to the database; record 9 keeps its name but takes its flags.
// False when the save failed (UI thread).
bool ApplySonglistsCfg(const SonglistCfgRecords &records);
