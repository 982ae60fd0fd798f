// libFuzzer target for the MIDI lyric builder: the bytes are read as a MIDI
// file, its lyric and text marks become the lyric model, and the model
// answers the main timer's questions over the whole song.

#include "fuzz_support.h"

#include "karaoke/lyric_model.h"
#include "karaoke/midi_lyric_builder.h"
#include "midifile/midi_file.h"
#include "midifile/midi_marks.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = (fuzz::setUp("midi_lyrics"), true);
    (void)ready;
    TMidiFile2 file;
    if (!file.ReadFromData(fuzz::bytes(data, size), QStringLiteral("fuzz.kar")))
        return 0;
    const TMidiMarks marks(file);
    LyricModel model;
    const TKarType kind = BuildMidiLyrics(model, marks);
    fuzz::require(kind == ktNoKar || kind == ktLyrics || kind == ktText,
                  "BuildMidiLyrics gave an unknown kind");
    fuzz::require(model.AudioMarkCount >= 0 &&
                      static_cast<size_t>(model.AudioMarkCount) <= model.AudioMarks.size(),
                  "AudioMarkCount is outside AudioMarks");
    BuildSyllableTimes(model);
    // A few positions across the song, as the main timer asks them.
    const quint32 end = file.duration() + 1000;
    LyricCursor cursor;
    for (quint32 step = 0; step <= 8; ++step) {
        const quint32 pos = static_cast<quint32>(quint64(end) * step / 8);
        SungTextAt(model, pos, cursor);
        (void)ChordIndexAt(model, pos);
        (void)MelodyProgressTime(model, pos, cursor);
        (void)ChordProgressTime(model, pos, cursor);
    }
    return 0;
}
