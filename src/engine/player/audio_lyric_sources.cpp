/*
 * Keeps the karaoke sources of an audio song as an ordered table and takes the first one that
 * loads. LoadAudioLyrics builds the table, passes the caller's model to one loader after another
 * and returns the kind of the source that accepted. Order is priority here: a row moved up wins
 * over those below it when a song carries several. Chords are looked up separately.
 */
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
    // The loader only checks that a .cdg file lies beside the played file; the model stays
    // untouched.
    sources.append({ktCDG, "", false, [](const SongTextFiles &song, LyricModel &) {
                        return !FindFileBeside(song.playFile, QStringLiteral(".cdg")).isEmpty();
                    }});
    sources.append({ktLRC, "ktlrc", false, [](const SongTextFiles &song, LyricModel &model) {
                        return LoadLrcSideFile(model, song.songFile) == 1;
                    }});
    sources.append({ktVL5Tag, "vl5tag", false, [](const SongTextFiles &song, LyricModel &model) {
                        return LoadSyncTextBlock(model, song) == 1;
                    }});
    // Without a registered loader this row reports false and the search goes on to ID3v2.
    sources.append({krKVANE, "kvane", true, [](const SongTextFiles &song, LyricModel &model) {
                        ProtectedLyricsLoader *loader = CurrentProtectedLyricsLoader();
                        return loader && loader->loadLyrics(song.playFile, model);
                    }});
    sources.append({ktID3v2, "id3v2", true, [](const SongTextFiles &song, LyricModel &model) {
                        return LoadSyltLyrics(model, song.songFile) == 1;
                    }});
    return sources;
}

TKarType LoadAudioLyrics(const SongTextFiles &song, LyricModel &model)
{
    for (const AudioLyricSource &source : AudioLyricSources()) {
        if (source.compressedOnly && (song.isWav || song.isPackage))
            continue;
        if (source.load(song, model)) {
            // An empty text, as in the CD+G row, logs nothing; the pointer itself must not be
            // null.
            if (*source.logText)
                LogLine(QString::fromLatin1(source.logText));
            return source.kind;
        }
    }
    return ktNoKar;
}

bool LoadAudioChords(const SongTextFiles &song, LyricModel &model)
{
    bool haveChords = LoadSyncChordBlock(model, song) == 1;
    // Protected chords are asked for only when the chord block gave none.
    if (!haveChords && !song.isWav && !song.isPackage)
        if (ProtectedLyricsLoader *loader = CurrentProtectedLyricsLoader())
            haveChords = loader->loadChords(song.playFile, model);
    return haveChords;
}
