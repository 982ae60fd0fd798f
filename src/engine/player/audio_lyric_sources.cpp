#include "engine/player/audio_lyric_sources.h"

#include "common/log.h"
#include "common/paths.h"
#include "engine/player/song_start.h"

QList<AudioLyricSource> AudioLyricSources()
{
    QList<AudioLyricSource> sources;
    sources.append({ktCDG, "", false, [](const QString &file, bool) {
                        return !FindFileBeside(file, QStringLiteral(".cdg")).isEmpty();
                    }});
    sources.append({krKVANE, "kvane", true, [](const QString &file, bool) {
                        ProtectedLyricsLoader *loader = CurrentProtectedLyricsLoader();
                        return loader && loader->loadLyrics(file);
                    }});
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
    bool haveChords = false;
    if (!haveChords && !isWav && !isPackage)
        if (ProtectedLyricsLoader *loader = CurrentProtectedLyricsLoader())
            haveChords = loader->loadChords(songFile);
    return haveChords;
}
