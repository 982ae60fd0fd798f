#pragma once
// The current song's chord table and the routines that work on chord names
// as text: emptying the table, cleaning the names after a load and deciding
// their notation (letters C D E F G A B or solfège DO RE MI FA SOL LA SI),
// transposing every chord by semitones, and converting one name between the
// two notations for display.
//
// Thread: UI thread only.

#include "chords/audio_mark.h"
#include "chords/bounded_table.h"

#include <QString>

#include <functional>

// The time of an unused chord entry: later than any song.
inline constexpr quint32 kUnusedChordPos = 99999999;
inline constexpr int kChordTableSize = 4097;

using ChordMarkTable = BoundedTable<AUDIO_MARK, kChordTableSize>;

// Entries 0..ChordMarkCount-1 are in use and sorted by time; every other
// entry is unused (kUnusedChordPos, empty text).
extern ChordMarkTable ChordMarks;
extern int ChordMarkCount;
// The entries the transposition works on; set by NormalizeChordMarks.
extern int ChordCount;
// -1 letter names, 1 solfège names; any other value leaves the transposition idle.
extern int ChordNotationMode;
// The chord the main window shows; -1 makes it search again.
extern int ShownChordIndex;

void ClearChordMarks();
// Cleans the first count names, sets ChordCount and decides ChordNotationMode.
void NormalizeChordMarks(int count);
// Shifts the first ChordCount chords by that many semitones in the current
// notation, then hands the table to the song book when it is on the main screen.
void TransposeChordMarks(int semitones);
// Shifts the bass note after "/" of one entry by one semitone (up when
// direction > 0, down when < 0).
void TransposeChordMark(int direction, int index);

QString ChordToSolfege(const QString &name);
QString ChordToLetters(const QString &name);

// Called by TransposeChordMarks while the song book is shown on the main
// screen; the song book installs it.
using ChordsRefreshHandler = std::function<void(const ChordMarkTable &chords, int count)>;
void SetChordsRefreshHandler(ChordsRefreshHandler handler);
