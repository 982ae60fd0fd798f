#pragma once
// Generated songs for the library benchmarks: made-up titles, singers and
// authors from a fixed seed (the same library every run), spread over the 40
// lists, imported through the song cache the way the program imports.

#include "library/song_cache.h"

#include <QString>

namespace benchlib {

// A made-up word of two to four syllables; advances `seed`.
inline QString Word(quint32 &seed)
{
    static const char *syllables[] = {"ro", "sa", "ma", "li", "ne", "to", "ka", "ve", "do", "ri",
                                      "lu", "na", "mo", "be", "ci", "zé", "pa", "gi", "té", "so"};
    QString w;
    const int n = 2 + static_cast<int>(seed % 3);
    for (int i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        w += QString::fromUtf8(syllables[(seed >> 16) % 20]);
    }
    w[0] = w[0].toUpper();
    return w;
}

// Imports `songs` generated songs into the open song database (one in three
// an MP3, the rest KAR). False when the import fails.
inline bool ImportGeneratedSongs(int songs)
{
    quint32 seed = 12345;
    if (SongCache->StartImport(false) < 0)
        return false;
    for (int i = 0; i < songs; ++i) {
        TVonliraSong s;
        s.SonglistId = 1 + i % 40;
        s.Title = Word(seed) + ' ' + Word(seed);
        s.Singer = Word(seed);
        s.Author = Word(seed);
        s.Filename = QStringLiteral("/music/karaoke/%1/%2.kar").arg(s.Singer, s.Title);
        s.Mime = i % 3 ? TVonliraSongFormatMime::KAR : TVonliraSongFormatMime::MP3;
        s.TempoNew = 100;
        s.GeneralVolume = 100;
        s.MD5 = QStringLiteral("00000000000000000000000000000000");
        if (!SongCache->ImportSong(s))
            return false;
    }
    return SongCache->EndImport(false, true);
}

} // namespace benchlib
