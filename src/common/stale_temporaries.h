#pragma once
// Removes the temporary files the program's own writers leave behind when the
// process is killed between writing a temporary and renaming it: a start-up
// job on the UI thread, before anything else writes into the data folders.
//
// A file is removed only when its name has the exact shape one of the writers
// gives its temporaries in that folder and it was last written before this
// process started (so nothing a writer of this run is still filling goes).

#include <QDateTime>
#include <QString>
#include <QStringList>

// The names the program's writers give their temporaries in one folder. Each
// writer's target is named by how its name ends (".ini", ".VLMDB"), compared
// without case because targets are found case-insensitively.
struct TemporaryNameRule {
    QString folder;
    // Atomic saves: the target's name, a dot and six letters.
    QStringList savedTargetEndings;
    // The database's new-file and copy temporaries: the target's name,
    // ".tmp-" and twelve hexadecimal digits.
    QStringList databaseTargetEndings;
};

// True when `fileName` is a temporary the rule's writers make.
bool IsOwnTemporaryName(const TemporaryNameRule &rule, const QString &fileName);

// Removes, in each rule's folder (not its sub-folders), the regular files
// whose name the rule accepts and whose last write is before `processStart`.
// Returns the paths removed; each removal, and each one that failed, is logged.
QStringList SweepStaleTemporaries(const QList<TemporaryNameRule> &rules, const QDateTime &processStart);

// The rules for the data folder as SetupDataPaths set it up (empty folders are
// left out, so the embedded mode sweeps only what it has).
QList<TemporaryNameRule> DataFolderTemporaryRules();

// When this process started (recorded once, as early as static initialisation).
QDateTime ProcessStartTime();
