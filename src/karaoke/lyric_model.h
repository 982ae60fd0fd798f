#pragma once
// The lyric model: the one in-memory form in which every source of karaoke
// text hands a song's syllables, lines and chords to the displays, and the
// queries the main timer asks with the song position (the line being sung,
// its sung part, the chord sounding, the waiting times of the progress bars).
// Positions are milliseconds of song time.
//
// A model is a value: each loader fills the model it is given, the song
// start builds one per song and the song on stage owns the one shown. Where
// the singing is (the line, its sung part, the progress cursors) is a
// LyricCursor, owned by whoever follows the position (the main timer's tick).
//
// Text conventions of AudioMarks: a mark without a line feed is a syllable
// appended to the current line as it stands; a mark holding a line feed
// starts a new line, and what remains without its line feeds is the new
// line's first text.
//
// Thread: a model belongs to whoever holds it: the thread building a song
// fills it, then only the UI thread reads and writes it.

#include "chords/audio_mark.h"
#include "chords/bounded_table.h"
#include "chords/chord_marks.h"

#include <QString>

#include <vector>

inline constexpr int kLineTextCount = 10000;
using LineTextTable = BoundedTable<QString, kLineTextCount>;

struct LyricModel : ChordTrack {
    // The song's syllables and line breaks in time order.
    std::vector<AUDIO_MARK> AudioMarks;
    // Entries of AudioMarks filled by the loader that built it.
    int AudioMarkCount = 0;
    // The text of each display line, without line-break characters. Lines
    // past the table are not kept.
    LineTextTable LineTexts;
    // A leading 0, then the start time of each sung syllable.
    std::vector<quint32> SyllableTimes;
};

// Where the singing is in a model.
struct LyricCursor {
    // The line being sung and its sung part.
    int CurrentLine = 0;
    QString SungText;
    // The line the screens last scrolled to; -1 draws the next line anew.
    int LastDrawnLine = -1;
    int SyllableCursor = 0;
    int ChordCursor = 0;
};

inline constexpr int MaxLineChars = 50;

// The files a song's timed text is read from.
struct SongTextFiles {
    // The song's own file, as the user named it.
    QString songFile;
    // The file its stream plays: the MP3 unpacked from a ZIP, a package's
    // first track; the song file otherwise.
    QString playFile;
    bool isWav = false;
    // A multitrack package, unpacked into packageFolder.
    bool isPackage = false;
    QString packageFolder;
};

// Sets cursor.CurrentLine to the line sung at that position and
// cursor.SungText to its sung part. A mark at exactly the position is not
// sung yet.
void SungTextAt(const LyricModel &model, quint32 positionMs, LyricCursor &cursor);
// Index of the chord sounding at that position (0 before the first chord).
int ChordIndexAt(const ChordTrack &chords, quint32 positionMs);
// Move cursor.SyllableCursor / cursor.ChordCursor up to the position and give
// the waiting time to show: 0 when the cursor did not move, 1 when the next
// one is nearer than 1 s, further than 120 s or already past, else the
// waiting time divided by TempoFactor.
quint32 MelodyProgressTime(const LyricModel &model, quint32 positionMs, LyricCursor &cursor);
quint32 ChordProgressTime(const ChordTrack &chords, quint32 positionMs, LyricCursor &cursor);
// Rebuilds SyllableTimes from AudioMarks.
void BuildSyllableTimes(LyricModel &model);
// Empties every mark of AudioMarks, keeping its length.
void ClearAudioMarks(LyricModel &model);
// Removes "\r\n", then "\r", then "\n" from the first count lines.
void RemoveLineBreaks(LineTextTable &lines, int count);

// Puts the whole model, chords included, back to its empty state.
void ResetLyricModel(LyricModel &model);
