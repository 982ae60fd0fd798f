#pragma once
// LRC side files: lines that begin with one or more time tags [mm:ss],
// [mm:ss.x], [mm:ss.xx] or [mm:ss.xxx] followed by the text. A line is shown
// at each of its times, in time order, as one display line and a mark (a line
// feed followed by the text). Word stamps <mm:ss.xx> inside a line are not
// shown: they time its syllables, so the sung part moves word by word. An
// [offset:N] tag moves every line N ms earlier. Lines without a valid time
// tag (information tags, seconds of 60 or more) are skipped.
//
// Thread: any; the loaders write only the model they are given.

#include "karaoke/lyric_model.h"

#include <QString>

// The LRC file of a song: its name without the last three characters,
// followed by "lrc", found exactly or case-insensitively. "" when none.
QString FindLrcSideFile(const QString &songFile);

// 1 when the side file of the song exists and holds at least 41 characters
// of timed text (loaded into the model), else 0.
int LoadLrcSideFile(LyricModel &model, const QString &songFile);

// Parses timed lines into the model's AudioMarks (their marks only, in time
// order) and LineTexts; lineCount, when given, gets the number of lines made.
// With isLrcFile `source` is the file name (read with
// ReadTextFileAutoEncoding), otherwise it is the text itself (the
// protected-lyrics loader hands its decoded block). True when a text of at
// least 41 characters was parsed.
bool ParseTimedLyricLines(LyricModel &model, const QString &source, bool isLrcFile, int *lineCount = nullptr);

// True when the trimmed text is not empty, has no leading "0" unless it is
// "0", and every character of the untrimmed text is a decimal digit.
bool IsNumeric(const QString &text);
