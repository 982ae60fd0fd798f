#include "engine/player/audio_lyric_sources.h"

#include "common/log.h"
#include "common/paths.h"
#include "engine/player/song_start.h"
#include "karaoke/textformats/lrc_reader.h"
#include "karaoke/textformats/sylt_reader.h"
#include "karaoke/textformats/sync_text_blocks.h"

QList<AudioLyricSource> AudioLyricSources()
{
    QList<AudioLyricSource> sources;
    sources.append({ktCDG, "", false, [](const QString &file, bool) {
                        return !FindFileBeside(file, QStringLiteral(".cdg")).isEmpty();
                    }});
    sources.append({ktLRC, "ktlrc", false, [](const QString &, bool) { return LoadLrcSideFile() == 1; }});
    sources.append({ktVL5Tag, "vl5tag", false,
                    [](const QString &, bool isWav) { return LoadSyncTextBlock(isWav) == 1; }});
    sources.append({krKVANE, "kvane", true, [](const QString &file, bool) {
                        ProtectedLyricsLoader *loader = CurrentProtectedLyricsLoader();
                        return loader && loader->loadLyrics(file);
                    }});
    sources.append({ktID3v2, "id3v2", true, [](const QString &, bool) { return LoadSyltLyrics() == 1; }});
    return sources;
}

TKarType LoadAudioLyrics(const QString &songFile, bool isWav, bool isPackage)
{
    for (const AudioLyricSource &source : AudioLyricSources()) {
        if (source.compressedOnly && (isWav || isPackage))
            continue;
        if (source.load(songFile, isWav)) {
            if (*source.logText)
                LogLine(QString::fromLatin1(source.logText));
            return source.kind;
        }
    }
    return ktNoKar;
}

bool LoadAudioChords(const QString &songFile, bool isWav, bool isPackage)
{
    bool haveChords = LoadSyncChordBlock(isWav) == 1;
    if (!haveChords && !isWav && !isPackage)
        if (ProtectedLyricsLoader *loader = CurrentProtectedLyricsLoader())
            haveChords = loader->loadChords(songFile);
    return haveChords;
}
