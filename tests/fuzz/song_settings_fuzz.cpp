// libFuzzer target for the per-song settings file (.vls): the bytes as a
// settings file of the STORE folder, read as the song start reads it (the
// older, shorter form too). The values read write back to a record that
// reads as the same values, in both forms, and a linked extra file resolves
// inside the song's "list99" folder.

#include "fuzz_support.h"

#include "common/paths.h"
#include "library/song_settings.h"

#include <QDir>

#include <cstddef>
#include <cstdint>

namespace {

const QString kSong = QStringLiteral("/data/Karaoke/list03/song.kar");

void checkRoundTrip(const SongSettingsValues &values)
{
    const QByteArray record = FillSongSettingsRecord(values);
    fuzz::require(record.size() == kSongSettingsRecordSize, "a written record has another size");
    SongSettingsValues again;
    QStringList problems;
    SongSettingsFromRecord(record, again, &problems);
    fuzz::require(problems.isEmpty(), "a written record reads with problems");
    fuzz::require(again == values, "a written record reads back as other values");

    // The older form keeps everything but the pan, reverb and chorus.
    SongSettingsValues old;
    SongSettingsFromRecord(ConvertOldSongSettingsRecord(SongSettingsOldRecord(record)), old, &problems);
    fuzz::require(problems.isEmpty(), "a record in the older form reads with problems");
    SongSettingsValues expected = values;
    for (ChannelSettings &c : expected.channels) {
        c.panSet = c.reverbSet = c.chorusSet = false;
        c.pan = ChannelSettings().pan;
        c.reverb = c.chorus = 0;
    }
    fuzz::require(old == expected, "a record in the older form reads back as other values");
}

void checkLinkedFile(const QString &stored)
{
    const QString resolved = ResolveLinkedExtraFile(stored, kSong);
    if (resolved == stored)
        return;
    fuzz::require(QDir::cleanPath(resolved).startsWith(QStringLiteral("/data/Karaoke/list99/")),
                  "a linked extra file resolves outside list99");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = (fuzz::setUp("song_settings"), true);
    (void)ready;
    static const QString file = QDir(StoreFolder).filePath(SongSettingsPlainName(kSong));
    fuzz::writeFile(file, fuzz::bytes(data, size));

    fuzz::require(FindSongSettingsFile(StoreFolder, kSong, 2) == file, "the settings file is not found");
    QByteArray record;
    QString error;
    if (!ReadSongSettingsFile(file, record, &error)) {
        fuzz::require(size < size_t(kSongSettingsOldRecordSize), "a file long enough was refused");
        return 0;
    }
    fuzz::require(record.size() == kSongSettingsRecordSize, "a record was read with another size");
    SongSettingsValues values;
    QStringList problems;
    SongSettingsFromRecord(record, values, &problems);
    fuzz::require(values.extraFile.size() <= kSongSettingsPathUnits, "an extra file longer than its field");
    checkRoundTrip(values);
    checkLinkedFile(values.extraFile);
    // The stored path as a link, whatever it holds.
    checkLinkedFile(QStringLiteral("%linked_file%\\") + values.extraFile);
    return 0;
}
