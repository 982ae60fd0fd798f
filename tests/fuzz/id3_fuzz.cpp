// libFuzzer target for the ID3v2 readers of MP3 songs: the tag walk and its
// frame contents, the synchronised-lyrics frame (SYLT) found in the bytes or
// in a file and loaded into the lyric model, and the second track's general
// object frame (GEOB "WAIMP3"), which is only read from a file.

#include "fuzz_support.h"

#include "chords/audio_mark.h"
#include "karaoke/lyric_model.h"
#include "karaoke/textformats/id3_tag.h"
#include "karaoke/textformats/second_track.h"
#include "karaoke/textformats/sylt_reader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString song = fuzz::setUp("id3") + QStringLiteral("/song.mp3");
    const QByteArray input = fuzz::bytes(data, size);

    (void)Id3TagLength(input, 0);
    const qint64 audio = FindAudioStart(input);
    fuzz::require(audio < input.size(), "FindAudioStart points past the bytes");
    Id3Tag tag;
    std::vector<AUDIO_MARK> entries;
    if (ParseId3Tag(input, tag)) {
        for (const Id3Frame &f : tag.frames) {
            fuzz::require(f.offset >= kId3HeaderSize && f.offset + kId3HeaderSize + f.size <= input.size(),
                          "an ID3 frame runs past the bytes");
            QByteArray content;
            if (Id3FrameContent(input, tag, f, content) && f.id == "SYLT")
                DecodeSyltFrame(input.mid(f.offset, kId3HeaderSize) + content, entries);
        }
    }
    // Inputs that are a bare frame.
    DecodeSyltFrame(input, entries);

    fuzz::writeFile(song, input);
    LyricModel model;
    if (LoadSyltLyrics(model, song) == 1) {
        fuzz::require(model.AudioMarkCount == static_cast<int>(model.AudioMarks.size()),
                      "AudioMarkCount differs from the SYLT entries");
        BuildSyllableTimes(model);
        LyricCursor cursor;
        SungTextAt(model, 0, cursor);
        SungTextAt(model, 60000, cursor);
    }
    QByteArray object;
    Read_Geob_Frame(song, object);
    fuzz::require(object.size() <= input.size(), "the GEOB object is larger than the file");
    return 0;
}
