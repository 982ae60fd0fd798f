// libFuzzer target for the CD+G zip songs: the bytes as a zip whose MP3 and
// CD+G members are extracted into the temp folder under fixed names.

#include "fuzz_support.h"

#include "common/player_state.h"
#include "karaoke/textformats/cdg_zip.h"

#include <QFile>
#include <QFileInfo>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString zip = fuzz::setUp("cdg_zip") + QStringLiteral("/song.zip");
    fuzz::writeFile(zip, fuzz::bytes(data, size));
    const int slot = static_cast<int>(size & 1);
    QString error;
    const int found = checkCdgZipFile(zip, slot, &error);
    const QString mp3 = CdgZipMp3Target(slot);
    const QString cdg = CdgZipCdgTarget(slot);
    fuzz::require(found >= -1 && found <= 2, "checkCdgZipFile gave an unknown result");
    fuzz::require(found < 1 || QFileInfo::exists(mp3), "the MP3 member was reported but not extracted");
    fuzz::require(found < 2 || QFileInfo::exists(cdg), "the CD+G member was reported but not extracted");
    fuzz::require(found != -1 || !error.isEmpty(), "a failure without a reason");
    QFile::remove(mp3);
    QFile::remove(cdg);
    return 0;
}
