/*
 * Converts the settings of the song lists between memory and a file image of fixed-size records.
 * Each record holds a space-padded Windows-1252 name followed by four 16-bit little-endian flags.
 * Encode and Decode work on plain records and must agree on every offset; Snapshot and Apply link
 * those records to the program's live lists. Apply also writes the song-list rows and saves them.
 */
#include "online/sync/songlists_cfg.h"

#include "common/ansi_codec.h"
#include "common/player_state.h"
#include "library/songlist_records.h"
#include "library/songlist_view.h"

#include <QtEndian>

namespace {

constexpr int kFlagsOffset = kSonglistsCfgNameBytes;

void putFlag(QByteArray &out, int at, bool value)
{
    // True is stored as -1, the bytes FF FF, and false as 00 00. getFlag takes any value other
    // than zero as true.
    qToLittleEndian<qint16>(value ? -1 : 0, out.data() + at);
}

bool getFlag(const QByteArray &in, int at)
{
    return qFromLittleEndian<qint16>(in.constData() + at) != 0;
}

} // namespace

QByteArray EncodeSonglistsCfg(const SonglistCfgRecords &records, int *lossyNames)
{
    // Filled with spaces, so a short name needs no padding of its own.
    QByteArray out(kSonglistsCfgRecords * kSonglistsCfgRecordSize, ' ');
    int lossy = 0;
    for (int k = 0; k < kSonglistsCfgRecords; ++k) {
        const SonglistCfgRecord &r = records[static_cast<size_t>(k)];
        const int base = k * kSonglistsCfgRecordSize;
        bool fits = true;
        // Windows-1252 has one byte per character: 64 characters fill the field.
        const QByteArray name =
            EncodeAnsi(r.name.left(kSonglistsCfgNameBytes), &fits).left(kSonglistsCfgNameBytes);
        if (!fits)
            ++lossy;
        std::copy(name.begin(), name.end(), out.begin() + base);
        putFlag(out, base + kFlagsOffset, r.stopAfter);
        putFlag(out, base + kFlagsOffset + 2, r.melody);
        putFlag(out, base + kFlagsOffset + 4, r.random);
        putFlag(out, base + kFlagsOffset + 6, r.loop);
    }
    if (lossyNames)
        *lossyNames = lossy;
    return out;
}

bool DecodeSonglistsCfg(const QByteArray &bytes, SonglistCfgRecords &records)
{
    // An exact size is the one condition checked, and it keeps the reads below inside the array.
    // On false the caller's records are left unchanged.
    if (bytes.size() != kSonglistsCfgRecords * kSonglistsCfgRecordSize)
        return false;
    SonglistCfgRecords read;
    for (int k = 0; k < kSonglistsCfgRecords; ++k) {
        const int base = k * kSonglistsCfgRecordSize;
        SonglistCfgRecord &r = read[static_cast<size_t>(k)];
        // Trimming removes the padding, and with it any spaces a name had at its ends.
        r.name = DecodeAnsi(bytes.mid(base, kSonglistsCfgNameBytes)).trimmed();
        r.stopAfter = getFlag(bytes, base + kFlagsOffset);
        r.melody = getFlag(bytes, base + kFlagsOffset + 2);
        r.random = getFlag(bytes, base + kFlagsOffset + 4);
        r.loop = getFlag(bytes, base + kFlagsOffset + 6);
    }
    records = read;
    return true;
}

SonglistCfgRecords SnapshotSonglistsCfg()
{
    SonglistCfgRecords records;
    for (int i = 0; i < kSonglistsCfgRecords; ++i) {
        SonglistCfgRecord &r = records[static_cast<size_t>(i)];
        r.name = ListNames.get(i);
        r.stopAfter = ListStopSong.get(i);
        r.melody = ListMelodyOff.get(i);
        r.random = ListRandomNext.get(i);
        r.loop = ListLoop.get(i);
    }
    return records;
}

bool ApplySonglistsCfg(const SonglistCfgRecords &records)
{
    for (int i = 0; i < kSonglistsCfgRecords; ++i) {
        const SonglistCfgRecord &r = records[static_cast<size_t>(i)];
        // The rows are shifted by one against the records: record 0 belongs to SongLists[1].
        TVonliraSonglist &row = SongLists[static_cast<size_t>(i + 1)];
        // The quick record keeps the name it has here; its four flags are still applied.
        if (i != kSonglistsCfgQuickRecord) {
            ListNames.set(i, r.name);
            row.Name = r.name;
        }
        ListStopSong.set(i, r.stopAfter);
        ListMelodyOff.set(i, r.melody);
        ListRandomNext.set(i, r.random);
        ListLoop.set(i, r.loop);
        row.StopAfter = r.stopAfter;
        row.Melody = r.melody;
        row.Random = r.random;
        row.Loop = r.loop;
    }
    // The result is that of the save alone. The lists in memory have changed by then, even when it
    // is false.
    return TVonliraSonglists::SaveAll(SongLists);
}
