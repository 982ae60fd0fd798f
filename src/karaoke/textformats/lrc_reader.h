#pragma once
// LRC side files: lines that begin with one or more time tags [mm:ss],
// [mm:ss.x], [mm:ss.xx] or [mm:ss.xxx] followed by the text. A line is shown
// at each of its times, in time order, as one display line and a mark (a line
// feed followed by the text). Word stamps <mm:ss.xx> inside a line are not
// shown: they time its syllables, so the sung part moves word by word. An
// [offset:N] tag moves every line N ms earlier. Lines without a valid time
// tag (information tags, seconds of 60 or more) are skipped.
//
// Thread: UI thread (writes the lyric model).

#include <QString>

// The LRC file of a song: its name without the last three characters,
// followed by "lrc", found exactly or case-insensitively. "" when none.
QString FindLrcSideFile(const QString &songFile);

// 1 when the side file of the current song exists and holds at least 41
// characters of timed text, else 0.
int LoadLrcSideFile();

// Parses timed lines into AudioMarks (their marks only, in time order) and
// LineTexts; CurrentLine ends at the number of lines made. With isLrcFile
// `source` is the file name (read with ReadTextFileAutoEncoding), otherwise
// it is the text itself (the protected-lyrics loader hands its decoded
// block). True when a text of at least 41 characters was parsed.
bool ParseTimedLyricLines(const QString &source, bool isLrcFile);

// True when the trimmed text is not empty, has no leading "0" unless it is
// "0", and every character of the untrimmed text is a decimal digit.
bool IsNumeric(const QString &text);
