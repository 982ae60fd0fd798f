// libFuzzer target for the multitrack package: the bytes as a ".vmk" file,
// its header read straight from the archive, then unpacked into the working
// folder as the song start does, and as a bare header record. A record that
// reads writes back to one that reads as the same header, unless a text had
// to change on the way (Windows-1252 cannot hold it).

#include "fuzz_support.h"

#include "common/paths.h"
#include "engine/multitrack/vmk_header.h"
#include "engine/multitrack/vmk_package.h"
#include "engine/multitrack/zipper.h"

#include <QDir>
#include <QFileInfo>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString package = fuzz::setUp("vmk_package") + QStringLiteral("/song.vmk");
    const QByteArray input = fuzz::bytes(data, size);

    // The record alone.
    VMK_HEADER header;
    if (DecodeVmkHeader(input, header)) {
        (void)VmkHeaderMarkers(header);
        QStringList names;
        for (const QString &n : header.TrackNames)
            names << n;
        (void)SelectVmkTracks(header.MainTrack, names);
        QStringList changed;
        const QByteArray record = EncodeVmkHeader(header, &changed);
        fuzz::require(record.size() == VmkLayout::kSize, "the header record changed size");
        VMK_HEADER again;
        fuzz::require(DecodeVmkHeader(record, again), "a written header record does not read back");
        fuzz::require(!changed.isEmpty() || again == header,
                      "a written header record reads as another header");
    }

    fuzz::writeFile(package, input);
    QStringList members;
    ListZipMembers(package, members);
    VMK_HEADER read;
    ReadVmkHeader(package, read);

    QStringList tracks;
    VMK_HEADER loaded;
    if (LoadVmkPackage(package, VmkWorkFolder(0), loaded, tracks)) {
        fuzz::require(!tracks.isEmpty() && tracks.size() <= kVmkMaxTracks,
                      "a package loads with no track or more than 16");
        for (const QString &t : tracks)
            fuzz::require(QFileInfo(t).absolutePath() == QDir(VmkWorkFolder(0)).absolutePath() &&
                              QFileInfo::exists(t),
                          "a track lies outside the working folder or is missing");
        (void)VmkHeaderMarkers(loaded);
    }
    return 0;
}
