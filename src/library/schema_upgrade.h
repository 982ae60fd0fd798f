#pragma once
// Numbered schema steps and the script runner that applies them. Thread: the
// thread that owns the connection.

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

struct SchemaStep {
    int version = 0;
    QString sql;
};

// The shipped steps 20240416, 20240910 and 20260630 (resources).
QList<SchemaStep> SongDatabaseSteps();

// The schema of a new database (resource).
QString SongDatabaseSchema();

// Splits a script into statements (a trigger body stays whole); comment
// lines are dropped.
QStringList SplitSqlScript(const QString &script);

// Runs every statement of a script. "ALTER TABLE t ADD [COLUMN] c ..." runs
// only when table t lacks column c, so a step can run twice.
bool RunSqlScript(const QSqlDatabase &db, const QString &script, QString *error = nullptr);

// PRAGMA user_version; -1 when it cannot be read.
int SchemaVersion(const QSqlDatabase &db);

// Runs, inside one transaction, every step whose version is above the
// database's. The first failing step rolls everything back and gives false;
// the version is stamped (the last step's) only when every step succeeded.
bool UpgradeDatabase(const QSqlDatabase &db, const QList<SchemaStep> &steps, QString *error = nullptr);

// Brings the main connection to kSongDatabaseVersion.
bool UpgradeSongDatabase();
