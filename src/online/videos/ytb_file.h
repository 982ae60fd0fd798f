#pragma once
// The video song file ".ytb": five lines in Windows-1252 with CR LF ends —
// the video code (with its optional "?start=N") through YtbCodeSubstitution,
// the file's own name, two empty lines and "-". A reader takes line 1 of a
// file of 1 to 3 or 5 to 9 lines; any other count gives no code.
//
// Thread: UI thread for the functions that show a message; the rest any.

#include <QString>

// Blanks and the characters a file name cannot hold (tab, LF, CR, blank,
// '"', "*", "/", ":", "<", ">", "?", "\", "|") become one blank per run; the
// result is trimmed. An empty result gives "" and the error text.
QString SafeFileName(const QString &name, QString *error = nullptr);

// The number of lines of a text file (a last line break adds none); 0 when
// the file cannot be read.
int CountFileLines(const QString &path);

// Writes the file atomically. Line 1 must be plain ASCII (the code is checked
// before); a title with characters Windows-1252 cannot hold gets "?" for
// them. Shows "Saved :" + title, or "Save error: " + the reason, and
// returns whether the file was written.
bool WriteYtbFile(const QString &path, const QString &code, const QString &title, const QString &line3,
                  const QString &line4, const QString &line5, QString *error = nullptr);

// Line 1 of a ".ytb" file as stored (still substituted); "" when the file
// cannot be read or has a line count that holds no code.
QString ReadYtbCode(const QString &path);
// The video code of a ".ytb" file (substitution undone, blanks trimmed).
QString VideoCodeOfYtbFile(const QString &path);

// The save button: the caption made safe + ".YTB" in `folder`, with the playing
// code. The folder must exist and be writable; any failure shows
// "Save error: " + the reason. Returns the path written, or "".
QString CreateYtbFile(const QString &caption, const QString &code, const QString &folder);
// The same into the demo list's folder "SONGS" beside the program.
QString CreateYtbFile(const QString &caption, const QString &code);
