#pragma once
// The range check applied to a SONGS row edited in the database window
// before it is posted. Pure function; any thread.

#include <QSqlRecord>
#include <QString>

// Checks TRANSPOSE (-12..12), then TEMPO_NEW (50..200), then GENERAL_VOLUME
// (0..100). The first field out of range is set back to its value in
// `before` and its message returned; the other edits stay. Empty when the
// row may be posted.
QString CheckSongRowRange(QSqlRecord &row, const QSqlRecord &before);
