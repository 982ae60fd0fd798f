#pragma once
// A file named on the command line in an old encoding: its name is not valid
// UTF-8, so the program's text of it (with replacement characters for the
// bytes it could not read) names no file, and the file cannot be opened.
// Thread: any.

#include <QByteArray>
#include <QString>

// The message for `argument` (the bytes the process was given) when its
// name is not valid UTF-8 and something is there under the bytes: it names
// the file and its folder. Empty when the text names the file, or when
// nothing is there (the usual "does not exist" then holds).
QString UndecodableNameProblem(const QByteArray &argument);
