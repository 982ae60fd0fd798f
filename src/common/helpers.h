#pragma once
// Small routines every subsystem calls: text splitting and cleaning, time
// formatting, a few queries, file and folder deletion, starting a program.

#include <QString>
#include <QStringList>

// Splits `text` at every `delimiter` into `list` (cleared first), the way a
// strict delimited-text parser does: blanks are kept, a field that begins with
// a double quote is a quoted string (a doubled quote inside is one quote), a
// trailing delimiter gives a last empty field, an empty text gives no field.
void SplitString(QChar delimiter, const QString &text, QStringList &list);

// Removes quotes, NUL, CR and LF (and every `extra` when not empty), turns
// "*" into a blank and trims.
void CleanNameText(const QString &text, const QString &extra, QString &result);

// Folds the accented vowels and drops the punctuation of the search keys.
void FoldAccents(const QString &text, bool keepBlanks, QString &result);

// Occurrences of a one-character text; 0 for any other length.
int CountCharInText(const QString &character, const QString &text);

bool IsValidEmail(const QString &text);

// The first whole number of a text: leading blanks and one sign allowed,
// digits read up to the first other character (a number too long for 64 bits
// stops growing). *found is false when no digit follows (the result is then 0).
qint64 LeadingWholeNumber(const QString &text, bool *found = nullptr);

// "mm:ss" with minutes unbounded ("125:00").
QString FormatMinSec(qint64 seconds);

// high when above, low when below or not a number.
float ClampFloat(float value, float low, float high);

// Deletes the files of `folder` matching the wildcard `mask`; no recursion.
void DeleteFilesInFolder(const QString &folder, const QString &mask);

// Deletes TempFolder with its content. Refuses any other folder: only a
// "temp" folder directly inside DataFolder is ever removed.
bool DeleteTempFolder();

// Starts a program detached (no elevation exists here); false when it fails.
bool RunElevated(const QString &program, const QString &parameters, const QString &folder, int showMode);
