#pragma once
// A song's chord table and the routines that work on chord names
// as text: emptying the table, cleaning the names after a load and deciding
// their notation (letters C D E F G A B or solfège DO RE MI FA SOL LA SI),
// transposing every chord by semitones, and converting one name between the
// two notations for display.
//
// Thread: a track belongs to whoever holds it (a song being built on a
// worker, then the UI thread once the song is on stage); ShownChordIndex and
// the refresh handler are the UI thread's.

#include "chords/audio_mark.h"
#include "chords/bounded_table.h"

#include <QString>

#include <functional>

// The time of an unused chord entry: later than any song.
inline constexpr quint32 kUnusedChordPos = 99999999;
inline constexpr int kChordTableSize = 4097;

using ChordMarkTable = BoundedTable<AUDIO_MARK, kChordTableSize>;

// One song's chords.
struct ChordTrack {
    // Entries 0..ChordMarkCount-1 are in use and sorted by time; every other
    // entry is unused (kUnusedChordPos, empty text).
    ChordMarkTable ChordMarks{AUDIO_MARK{kUnusedChordPos, QString()}};
    int ChordMarkCount = 0;
    // The entries the transposition works on; set by NormalizeChordMarks.
    int ChordCount = 0;
    // -1 letter names, 1 solfège names; any other value leaves the transposition idle.
    int ChordNotationMode = -1;
};

// The chord the main window shows; -1 makes it search again. Whoever changes
// the chords on stage sets it to -1.
extern int ShownChordIndex;

// Empties the table (the counts stay).
void ClearChordMarks(ChordTrack &track);
// Empties the table and puts the counts and the notation back.
void ResetChordTrack(ChordTrack &track);
// Cleans the first count names, sets ChordCount and decides ChordNotationMode.
void NormalizeChordMarks(ChordTrack &track, int count);
// Shifts the first ChordCount chords by that many semitones in the track's
// notation, then hands the table to the song book when it is on the main screen.
void TransposeChordMarks(ChordTrack &track, int semitones);
// Shifts the bass note after "/" of one entry by one semitone (up when
// direction > 0, down when < 0).
void TransposeChordMark(ChordTrack &track, int direction, int index);

QString ChordToSolfege(const QString &name);
QString ChordToLetters(const QString &name);

// True when the text, cleaned as NormalizeChordMarks cleans a name, is one
// chord name: a root the transposition knows (a letter C D E F G A B or a
// solfège syllable DO RE MI FA SOL LA SI, first letter upper case, with an
// optional "b" or "#"), a chord suffix made of qualities and degrees ("m",
// "maj7", "sus4", "dim", "add9", "7(b9)", "6/9" ...) and an optional bass
// note after "/"; "N.C." (no chord) is one too. Words and lines of lyrics are
// not. notation, when given, gets -1 for letter names, 1 for solfège names
// and 0 for "N.C.".
bool IsChordName(const QString &text, int *notation = nullptr);

// Called by TransposeChordMarks while the song book is shown on the main
// screen; the song book installs it.
using ChordsRefreshHandler = std::function<void(const ChordMarkTable &chords, int count)>;
void SetChordsRefreshHandler(ChordsRefreshHandler handler);
