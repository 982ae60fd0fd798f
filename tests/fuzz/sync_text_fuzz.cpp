// libFuzzer target for the synchronised-text blocks: the bytes as an audio
// song whose tail holds the lyric and chord blocks, and as the side file of
// a WAV song in the STORE folder; both blocks load into the lyric model.

#include "fuzz_support.h"

#include "chords/chord_marks.h"
#include "common/paths.h"
#include "karaoke/lyric_model.h"
#include "karaoke/textformats/sync_text_blocks.h"

#include <QFile>

#include <cstddef>
#include <cstdint>

namespace {

void loadBlocks(const SongTextFiles &song)
{
    LyricModel model;
    if (LoadSyncTextBlock(model, song) == 1) {
        BuildSyllableTimes(model);
        LyricCursor cursor;
        SungTextAt(model, 0, cursor);
        SungTextAt(model, 120000, cursor);
    }
    if (LoadSyncChordBlock(model, song) == 1) {
        fuzz::require(model.ChordMarkCount >= 0 && model.ChordMarkCount <= kChordTableSize,
                      "ChordMarkCount out of range");
        (void)ChordIndexAt(model, 60000);
    }
    // What was loaded writes back as blocks.
    QString text;
    BuildSyncTextBlock(model, text);
}

// An audio song that plays its own file.
SongTextFiles audioSong(const QString &file, bool isWav)
{
    SongTextFiles song;
    song.songFile = file;
    song.playFile = file;
    song.isWav = isWav;
    return song;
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
    loadBlocks(audioSong(song, false));

    // A WAV song: the side file in STORE comes first.
    const QString sideFile = SyncTextSideFileName(wav);
    fuzz::writeFile(sideFile, input);
    loadBlocks(audioSong(wav, true));
    QFile::remove(sideFile);

    // The field splitting on the text itself.
    const QStringList fields = SplitSyncTextFields(QString::fromUtf8(input));
    for (const QString &f : fields)
        (void)SyncTextTime(f);
    return 0;
}
