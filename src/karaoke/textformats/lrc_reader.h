#pragma once
// LRC side files: lines that begin with a time tag [mm:ss.xx], [mm:ss.xxx]
// or [mm:ss] followed by the text. Every timed line becomes one display line
// and one mark (a line feed followed by the text) at its time; fractions of
// a second are not used, and only the first tag of a line counts.
//
// Thread: UI thread (writes the lyric model).

#include <QString>

// The LRC file of a song: its name without the last three characters,
// followed by "lrc", found exactly or case-insensitively. "" when none.
QString FindLrcSideFile(const QString &songFile);

// 1 when the side file of the current song exists and holds at least 41
// characters of timed text, else 0.
int LoadLrcSideFile();

// Parses timed lines into AudioMarks and LineTexts. With isLrcFile `source`
// is the file name (read with ReadTextFileAutoEncoding), otherwise it is the
// text itself (the protected-lyrics loader hands its decoded block). True
// when a text of at least 41 characters was parsed.
bool ParseTimedLyricLines(const QString &source, bool isLrcFile);

// True when the trimmed text is not empty, has no leading "0" unless it is
// "0", and every character of the untrimmed text is a decimal digit.
bool IsNumeric(const QString &text);
