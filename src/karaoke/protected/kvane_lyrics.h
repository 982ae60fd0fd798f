#pragma once
// Lyrics and chords of the protected (Kvane) karaoke files, read when a
// song's usual lyric sources are empty.
//
// MP3: timed lines sit in a Lyrics3-style block at the end of the file. An
// unprotected block is read as LRC lines; a protected (scrambled) block needs
// a decoder this program does not have, so it gives no lyrics (logged once
// per file) and the song plays without karaoke text. The protected syllable
// and chord blocks are therefore never used.
//
// MIDI: lyric lines and chord names travel in system-exclusive messages (the
// bytes " $", a kind code in the fifth data byte, the text from the sixth),
// line breaks in the message 00 20 24 00 08 F7, and the syllables as
// controller-31 events of the first channel whose value is the number of
// characters the syllable takes from the current line (127: the rest).
//
// Thread: any; the loaders write only the model they are given.

#include "chords/audio_mark.h"
#include "karaoke/lyric_model.h"

#include <QByteArray>
#include <QString>

#include <vector>

struct MFile2Events;

inline constexpr int kKvaneMaxLines = 1000;
inline constexpr int kKvaneMaxChords = 4096;
inline constexpr int kKvaneMaxMarks = 8192;

// True for the system-exclusive events that carry Kvane lyric lines, chord
// names or line breaks (the editor's MIDI save drops them all).
bool IsKvaneLyricEvent(const MFile2Events &event);

// Moves each line-break mark ("\n") that lies before the next mark to the
// midpoint of the two times (rounded down); a last break stays.
void CentreLineBreakMarks(std::vector<AUDIO_MARK> &marks);

// The bytes of the lyric block of an MP3 file: between the long opening
// marker and "LYRICS200", or between "LYRICSBEGIN" and "LYRICS200" when that
// holds 39 bytes or fewer. Empty when absent.
QByteArray ReadKvaneLyricBlock(const QString &fileName);
// A block is protected when "(" is among the first three bytes of its text.
bool IsProtectedKvaneBlock(const QByteArray &block);

// The timed lines of an MP3 song into the model's AudioMarks and LineTexts.
// True when lines were found (an unprotected block of at least 41 bytes).
bool LoadKvaneMp3Lyrics(LyricModel &model, const QString &fileName);
// Chords come only from a protected block, which cannot be decoded here:
// always false (the protected block is logged).
bool LoadKvaneMp3Chords(const QString &fileName);

// The result of reading a Kvane MIDI file.
struct TKvaneMidiLyrics {
    std::vector<AUDIO_MARK> marks;
    std::vector<AUDIO_MARK> chords;
};
// Reads the file (with a model of its own); false when it cannot be read.
bool ReadKvaneKarLyrics(const QString &fileName, TKvaneMidiLyrics &result);
// The number of marks of the file (0 when it cannot be read). With a model
// the marks and chords become its lyrics (wrapped, breaks centred, syllable
// times built), and haveChords, when given, is set true when chords came.
int LoadKvaneKarLyrics(const QString &fileName, LyricModel *model = nullptr, bool *haveChords = nullptr);
