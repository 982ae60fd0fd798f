// libFuzzer target for "songlists.cfg", the song-list names and flags the
// download fetches: the bytes decoded with the program's reader. Lists that
// read write back to a file of the same size that reads as the same lists,
// and a name that Windows-1252 holds survives the trip.

#include "fuzz_support.h"

#include "online/sync/songlists_cfg.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = (fuzz::setUp("songlists_cfg"), true);
    (void)ready;
    const QByteArray input = fuzz::bytes(data, size);
    SonglistCfgRecords records;
    records[0].name = QStringLiteral("untouched");
    if (!DecodeSonglistsCfg(input, records)) {
        fuzz::require(size != size_t(kSonglistsCfgRecords) * kSonglistsCfgRecordSize,
                      "a file of the right size was refused");
        fuzz::require(records[0].name == QStringLiteral("untouched"), "a refused file changed the lists");
        return 0;
    }
    for (const SonglistCfgRecord &r : records)
        fuzz::require(r.name.size() <= kSonglistsCfgNameBytes && r.name == r.name.trimmed(),
                      "a name longer than its field or with blanks around it");

    int lossy = -1;
    const QByteArray written = EncodeSonglistsCfg(records, &lossy);
    fuzz::require(written.size() == kSonglistsCfgRecords * kSonglistsCfgRecordSize,
                  "a written file has another size");
    SonglistCfgRecords again;
    fuzz::require(DecodeSonglistsCfg(written, again), "a written file does not read back");
    for (int k = 0; k < kSonglistsCfgRecords; ++k) {
        const SonglistCfgRecord &a = records[size_t(k)];
        const SonglistCfgRecord &b = again[size_t(k)];
        fuzz::require(a.stopAfter == b.stopAfter && a.melody == b.melody && a.random == b.random &&
                          a.loop == b.loop,
                      "a list's flags do not read back");
    }
    if (lossy == 0)
        fuzz::require(again == records, "lists whose names fit read back as other lists");
    fuzz::require(EncodeSonglistsCfg(again) == written, "a file read and written again changed");
    return 0;
}
