// libFuzzer target for the LRC reader: the bytes as the text the
// protected-lyrics loader hands over, and as the song's side file (its
// encoding found from the bytes), each parsed into the lyric model.

#include "fuzz_support.h"

#include "common/player_state.h"
#include "karaoke/lyric_model.h"
#include "karaoke/textformats/lrc_reader.h"

#include <cstddef>
#include <cstdint>

namespace {

void exerciseModel()
{
    BuildSyllableTimes();
    QString sung;
    for (quint32 pos : {0u, 1000u, 60000u, 600000u, 0xFFFFFFFFu}) {
        SungTextAt(pos, sung);
        (void)MelodyProgressTime(pos);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString folder = fuzz::setUp("lrc");
    static const QString song = folder + QStringLiteral("/song.mp3");
    static const QString side = folder + QStringLiteral("/song.lrc");
    const QByteArray input = fuzz::bytes(data, size);

    ResetLyricModel();
    if (ParseTimedLyricLines(QString::fromUtf8(input), false))
        exerciseModel();

    fuzz::writeFile(side, input);
    ResetLyricModel();
    CurrentMedia = MEDIA_FILE();
    CurrentMedia.filename = song;
    CurrentMedia.tipo = mftAudio;
    if (LoadLrcSideFile() == 1)
        exerciseModel();
    return 0;
}
