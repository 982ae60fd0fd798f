// libFuzzer target for the synchronised-text blocks: the bytes as an audio
// song whose tail holds the lyric and chord blocks, and as the side file of
// a WAV song in the STORE folder; both blocks load into the lyric model.

#include "fuzz_support.h"

#include "chords/chord_marks.h"
#include "common/paths.h"
#include "common/player_state.h"
#include "karaoke/lyric_model.h"
#include "karaoke/textformats/sync_text_blocks.h"

#include <QFile>

#include <cstddef>
#include <cstdint>

namespace {

void loadBlocks(bool isWav)
{
    ResetLyricModel();
    if (LoadSyncTextBlock(isWav) == 1) {
        BuildSyllableTimes();
        QString sung;
        SungTextAt(0, sung);
        SungTextAt(120000, sung);
    }
    if (LoadSyncChordBlock(isWav) == 1) {
        fuzz::require(ChordMarkCount >= 0 && ChordMarkCount <= kChordTableSize,
                      "ChordMarkCount out of range");
        (void)ChordIndexAt(60000);
    }
    // What was loaded writes back as blocks.
    QString text;
    BuildSyncTextBlock(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString folder = fuzz::setUp("sync_text");
    static const QString song = folder + QStringLiteral("/song.mp3");
    static const QString wav = folder + QStringLiteral("/song.wav");
    const QByteArray input = fuzz::bytes(data, size);

    // An audio song: the blocks are searched in its last 256 KB.
    fuzz::writeFile(song, input);
    CurrentMedia = MEDIA_FILE();
    CurrentMedia.filename = song;
    CurrentMedia.tipo = mftAudio;
    loadBlocks(false);

    // A WAV song: the side file in STORE comes first.
    const QString sideFile = SyncTextSideFileName(wav);
    fuzz::writeFile(sideFile, input);
    CurrentMedia.filename = wav;
    loadBlocks(true);
    QFile::remove(sideFile);

    // The field splitting on the text itself.
    const QStringList fields = SplitSyncTextFields(QString::fromUtf8(input));
    for (const QString &f : fields)
        (void)SyncTextTime(f);
    return 0;
}
