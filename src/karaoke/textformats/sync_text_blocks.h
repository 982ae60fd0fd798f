#pragma once
// The program's own synchronised-text format (the "vtx" text): up to three
// tagged blocks of "|"-separated time and text fields, for lyrics, chords
// and song markers. The text is kept at the end of an audio file (as
// Windows-1252, before a trailing ID3v1 tag), in a side file in the STORE
// folder for WAV songs too large to rewrite, and as the member "vmk_syn.vtx"
// of a multitrack package (both as UTF-8 with a byte-order mark).
//
// Thread: any; the loaders write only the model they are given.

#include "chords/audio_mark.h"
#include "chords/chord_marks.h"
#include "karaoke/lyric_model.h"

#include <QString>
#include <QStringList>

#include <vector>

inline constexpr char kSyncTextOpenTag[] = "<VL5SYNCT>";
inline constexpr char kSyncTextCloseTag[] = "/<VL5SYNCT>";
inline constexpr char kSyncChordOpenTag[] = "<VL5CHORD>";
inline constexpr char kSyncChordCloseTag[] = "/<VL5CHORD>";
inline constexpr char kSyncMarkersOpenTag[] = "<VL5LOCAT>";
inline constexpr char kSyncMarkersCloseTag[] = "/<VL5LOCAT>";

// The blocks for the given marks and the first chordCount chords. The lyric
// block is written when marks is not empty, the chord block when chordCount
// > 0; with bothAlways each is written in every case. A "|" inside a text
// becomes "/" so that it cannot shift the fields after it.
QString BuildSyncTextBlocks(const std::vector<AUDIO_MARK> &marks, const ChordMarkTable &chords,
                            int chordCount, bool bothAlways);

// The blocks of a model (AudioMarks, ChordMarks, ChordMarkCount) for an
// audio file or a side file.
void BuildSyncTextBlock(const LyricModel &model, QString &text);

// STORE folder + the song file's name (extension included) + ".vtx".
QString SyncTextSideFileName(const QString &songFile);
// The existing side file of the song, found case-insensitively; "" when none.
QString FindSyncTextSideFile(const QString &songFile);

// Writes a side file or package member: UTF-8 with a byte-order mark,
// through a temporary file renamed over the target.
bool WriteSyncTextFile(const QString &path, const QString &text, QString *error = nullptr);

// The text of one block of the song, from the first place that holds it:
// for WAV songs the STORE side file, then for a multitrack song the member
// "vmk_syn.vtx" of its unpacked folder and then the last 256 KB of its main
// track (playFile), for any other song the last 256 KB of the song file.
// Shorter than 10 characters counts as absent. The text ends before the
// block's final "|".
QString FindSyncTextBlock(const SongTextFiles &song, const QString &openTag, const QString &closeTag);

// The block text as fields: each double quote becomes two apostrophes, then
// the text is split at every "|" (no trimming, empty fields kept).
QStringList SplitSyncTextFields(const QString &blockText);

// A time field: a decimal number of milliseconds; anything else gives 0.
quint32 SyncTextTime(const QString &field);

// Loads the lyric block into the model's AudioMarks and LineTexts. 1 when
// found, else 0.
int LoadSyncTextBlock(LyricModel &model, const SongTextFiles &song);
// Loads the chord block into the track's ChordMarks (ClearChordMarks first
// in every case). 1 when found, else 0.
int LoadSyncChordBlock(ChordTrack &chords, const SongTextFiles &song);

// The line rule of the timed-text loaders: carriage returns become line
// feeds, a line feed anywhere but in front moves to the front (one only); a
// text holding a line feed starts the next line of LineTexts (line += 1);
// the text without line feeds is appended to LineTexts[line].
void AddMarkToLines(LyricModel &model, int &line, QString &text);
