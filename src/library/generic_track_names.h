#pragma once
// Texts that MIDI files carry as a track or sequence name but that are no
// song title (instrument names, tool markers, "UNTITLED"), and the cleaning
// of titles taken from files.
//
// Thread: InitGenericTrackNames once at start-up on the UI thread; the rest
// any thread afterwards.

#include <QString>
#include <QStringList>

// The table, as filled by InitGenericTrackNames (empty before).
const QStringList &GenericTrackNames();
// Fills the table (34 entries); calling it again changes nothing.
void InitGenericTrackNames();

// True when the text has fewer than 2 characters, holds more than one "@",
// more than one "?" or more than one character of code 4, or equals a
// generic track name when both are compared upper-cased without spaces.
bool IsGenericTrackName(const QString &text);

// The text without the characters " * ( ) / \ and '.
QString RemoveFileNameSigns(const QString &text);
