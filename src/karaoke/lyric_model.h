#pragma once
// The lyric model: the one in-memory form in which every source of karaoke
// text hands the current song's syllables, lines and chords to the displays,
// and the queries the main timer asks with the song position (the line being
// sung, its sung part, the chord sounding, the waiting times of the progress
// bars). Positions are milliseconds of song time.
//
// Text conventions of AudioMarks: a mark without a line feed is a syllable
// appended to the current line as it stands; a mark holding a line feed
// starts a new line, and what remains without its line feeds is the new
// line's first text.
//
// Thread: UI thread only.

#include "chords/audio_mark.h"
#include "chords/bounded_table.h"
#include "chords/chord_marks.h"

#include <QString>

#include <vector>

inline constexpr int kLineTextCount = 10000;
using LineTextTable = BoundedTable<QString, kLineTextCount>;

// The song's syllables and line breaks in time order.
extern std::vector<AUDIO_MARK> AudioMarks;
// Entries of AudioMarks filled by the loader that built it.
extern int AudioMarkCount;
// The text of each display line, without line-break characters. Lines past
// the table are not kept.
extern LineTextTable LineTexts;
// The line being sung; the loaders count lines in it while building.
extern int CurrentLine;
extern QString SungText;
extern int LastDrawnLine;
extern bool LineBreakPending;
// A leading 0, then the start time of each sung syllable.
extern std::vector<quint32> SyllableTimes;
extern int SyllableCursor;
extern int ChordCursor;

inline constexpr int MaxLineChars = 50;
// MIDI lyrics are built into AudioMarks and polled by the main timer.
inline constexpr bool PollMidiLyrics = true;

// Sets CurrentLine to the line sung at that position and gives its sung part.
// A mark at exactly the position is not sung yet.
void SungTextAt(quint32 positionMs, QString &text);
// Index of the chord sounding at that position (0 before the first chord).
int ChordIndexAt(quint32 positionMs);
// Move SyllableCursor / ChordCursor up to the position and give the waiting
// time to show: 0 when the cursor did not move, 1 when the next one is nearer
// than 1 s, further than 120 s or already past, else the waiting time divided
// by TempoFactor.
quint32 MelodyProgressTime(quint32 positionMs);
quint32 ChordProgressTime(quint32 positionMs);
// Rebuilds SyllableTimes from AudioMarks.
void BuildSyllableTimes();
// Empties every mark of AudioMarks, keeping its length.
void ClearAudioMarks();
// Removes "\r\n", then "\r", then "\n" from the first count lines.
void RemoveLineBreaks(LineTextTable &lines, int count);

// Puts the whole model, chords included, back to its start-up state.
void ResetLyricModel();
