#pragma once
// Where an audio song's karaoke text comes from, in the order the song start
// tries them: the CD+G side file, the LRC side file, the program's own
// synchronised-text block, protected lyrics and the ID3v2 synchronised
// lyrics frame (the last two not for WAV songs nor multitrack packages);
// and its chords: the chord block, then protected chords.
//
// Thread: UI thread (the loaders fill the lyric model).

#include "common/player_state.h"

#include <QList>
#include <QString>

#include <functional>

struct AudioLyricSource {
    TKarType kind = ktNoKar;
    const char *logText = "";
    // Not tried for WAV songs and multitrack packages.
    bool compressedOnly = false;
    // True when the source was found (and loaded into the lyric model).
    std::function<bool(const QString &songFile, bool isWav)> load;
};

// The sources in the order they are tried.
QList<AudioLyricSource> AudioLyricSources();

// Tries the sources in order for the song file to play; the kind of the
// first that loads, ktNoKar when none does.
TKarType LoadAudioLyrics(const QString &songFile, bool isWav, bool isPackage);
// The chord block, then (not WAV, not package) protected chords; true when
// the song has chords.
bool LoadAudioChords(const QString &songFile, bool isWav, bool isPackage);
