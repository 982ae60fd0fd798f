// libFuzzer target for the LRC reader: the bytes as the text the
// protected-lyrics loader hands over, and as the song's side file (its
// encoding found from the bytes), each parsed into the lyric model.

#include "fuzz_support.h"

#include "karaoke/lyric_model.h"
#include "karaoke/textformats/lrc_reader.h"

#include <cstddef>
#include <cstdint>

namespace {

void exerciseModel(LyricModel &model)
{
    BuildSyllableTimes(model);
    LyricCursor cursor;
    for (quint32 pos : {0u, 1000u, 60000u, 600000u, 0xFFFFFFFFu}) {
        SungTextAt(model, pos, cursor);
        (void)MelodyProgressTime(model, pos, cursor);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString folder = fuzz::setUp("lrc");
    static const QString song = folder + QStringLiteral("/song.mp3");
    static const QString side = folder + QStringLiteral("/song.lrc");
    const QByteArray input = fuzz::bytes(data, size);

    LyricModel handed;
    int lines = -1;
    if (ParseTimedLyricLines(handed, QString::fromUtf8(input), false, &lines)) {
        fuzz::require(lines >= 0, "ParseTimedLyricLines gave a negative line count");
        exerciseModel(handed);
    }

    fuzz::writeFile(side, input);
    LyricModel model;
    if (LoadLrcSideFile(model, song) == 1)
        exerciseModel(model);
    return 0;
}
