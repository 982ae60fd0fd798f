#include "engine/player/protected_lyrics_install.h"

#include "engine/player/song_start.h"
#include "karaoke/protected/kvane_lyrics.h"

namespace {

class KvaneLyricsLoader final : public ProtectedLyricsLoader {
public:
    bool loadLyrics(const QString &songFile) override { return LoadKvaneMp3Lyrics(songFile); }
    bool loadChords(const QString &songFile) override { return LoadKvaneMp3Chords(songFile); }
    int midiLyricCount(const QString &songFile, bool build) override
    {
        return LoadKvaneKarLyrics(songFile, build);
    }
};

KvaneLyricsLoader g_kvaneLoader;

} // namespace

void InstallProtectedLyricsLoader()
{
    SetProtectedLyricsLoader(&g_kvaneLoader);
}
