#include "engine/player/protected_lyrics_install.h"

#include "engine/player/song_start.h"
#include "karaoke/protected/kvane_lyrics.h"

namespace {

class KvaneLyricsLoader final : public ProtectedLyricsLoader {
public:
    bool loadLyrics(const QString &songFile, LyricModel &model) override
    {
        return LoadKvaneMp3Lyrics(model, songFile);
    }
    bool loadChords(const QString &songFile, LyricModel &) override { return LoadKvaneMp3Chords(songFile); }
    int midiLyricCount(const QString &songFile, LyricModel *model, bool *haveChords) override
    {
        return LoadKvaneKarLyrics(songFile, model, haveChords);
    }
};

KvaneLyricsLoader g_kvaneLoader;

} // namespace

void InstallProtectedLyricsLoader()
{
    SetProtectedLyricsLoader(&g_kvaneLoader);
}
