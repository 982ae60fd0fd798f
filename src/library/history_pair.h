#pragma once
// Writes the play history's two files (the .txt list and the .csv table) so
// that they always name the same songs, even when the process is killed
// between the two renames. Thread: UI thread (the history's thread).
//
// Both new contents first go, together, into one record "<name>.pending"
// beside them (written atomically); then the .csv and the .txt are replaced
// and the record removed. A kill before the record is whole leaves the old
// pair; a kill after it leaves the record, from which the next start writes
// both files (RepairHistoryPairs), so the pair never differs.

#include <QByteArray>
#include <QString>

#include <functional>

// Writes `txt` to txtPath and `csv` to csvPath (an empty array leaves its file
// alone) through the record. txtPath and csvPath differ only in ".txt"/".csv".
bool WriteHistoryPair(const QString &txtPath, const QByteArray &txt, const QString &csvPath,
                      const QByteArray &csv, QString *error = nullptr);

// Completes every record a killed run left in `folder`: both files are written
// from it, then it is removed. A record that cannot be read whole is kept and
// logged. Returns how many pairs were completed.
int RepairHistoryPairs(const QString &folder);

// Test seam: every file step of the pair (write `bytes` to `path`, or remove
// `path` when bytes is null) goes through `step`; a step returning false
// stops the save as a kill would. Null restores the real steps.
void SetHistoryPairFileStep(std::function<bool(const QString &path, const QByteArray *bytes)> step);
