#pragma once
// Where an audio song's karaoke text comes from, in the order the song start
// tries them: the CD+G side file, the LRC side file, the program's own
// synchronised-text block, protected lyrics and the ID3v2 synchronised
// lyrics frame (the last two not for WAV songs nor multitrack packages);
// and its chords: the chord block, then protected chords.
//
// Thread: any; the loaders fill only the model they are given.

#include "common/player_state.h"
#include "karaoke/lyric_model.h"

#include <QList>
#include <QString>

#include <functional>

struct AudioLyricSource {
    TKarType kind = ktNoKar;
    const char *logText = "";
    // Not tried for WAV songs and multitrack packages.
    bool compressedOnly = false;
    // True when the source was found (and loaded into the model).
    std::function<bool(const SongTextFiles &song, LyricModel &model)> load;
};

// The sources in the order they are tried.
QList<AudioLyricSource> AudioLyricSources();

// Tries the sources in order for the song; the kind of the first that loads
// into the model, ktNoKar when none does.
TKarType LoadAudioLyrics(const SongTextFiles &song, LyricModel &model);
// The chord block, then (not WAV, not package) protected chords; true when
// the song has chords.
bool LoadAudioChords(const SongTextFiles &song, LyricModel &model);
