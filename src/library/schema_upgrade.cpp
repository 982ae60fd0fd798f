/*
 * Brings a SQLite song database up to date with numbered SQL scripts kept in the program's
 * resources. UpgradeSongDatabase hands the shipped steps to UpgradeDatabase, which reads the
 * stored version, opens one transaction, runs the newer steps through RunSqlScript and stamps the
 * last one. Scripts are cut up by SplitSqlScript first, because Qt's SQLite driver executes one
 * statement per call. Steps must be given in rising order, since the last one run supplies the
 * stamp.
 */
#include "library/schema_upgrade.h"

#include "common/log.h"
#include "common/notifier.h"
#include "common/options.h"
#include "library/song_database.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

// Stands outside the unnamed namespace because Q_INIT_RESOURCE declares a function that must be
// found in the global one.
static void initLibraryResources()
{
    Q_INIT_RESOURCE(library_sql);
}

namespace {

QString readResource(const QString &name)
{
    initLibraryResources();
    QFile f(QStringLiteral(":/library/sql/") + name);
    // A missing resource gives an empty script, which RunSqlScript refuses, so the upgrade fails
    // instead of stamping a step that did nothing.
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

bool tableHasColumn(const QSqlDatabase &db, const QString &table, const QString &column, bool *ok)
{
    QSqlQuery q(db);
    *ok = q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    if (!*ok)
        return false;
    while (q.next())
        if (q.value(1).toString().compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

QList<SchemaStep> SongDatabaseSteps()
{
    QList<SchemaStep> steps;
    for (int v : {20240416, 20240910, 20260630})
        steps.append({v, readResource(QString::number(v) + QStringLiteral(".sql"))});
    return steps;
}

QString SongDatabaseSchema()
{
    return readResource(QStringLiteral("schema.sql"));
}

QStringList SplitSqlScript(const QString &script)
{
    QStringList statements;
    QString current;
    const QStringList lines = script.split('\n');
    for (const QString &line : lines) {
        if (line.trimmed().startsWith(QLatin1String("--")))
            continue;
        current += line;
        current += '\n';
        // Tested at line ends, so a script must end its statements there: "A; B;" on one line
        // stays a single piece. Semicolons inside strings or trigger bodies do not end a
        // statement.
        if (sqlite3_complete(current.toUtf8().constData())) {
            QString s = current.trimmed();
            while (s.endsWith(';'))
                s.chop(1);
            if (!s.trimmed().isEmpty())
                statements << s.trimmed();
            current.clear();
        }
    }
    // A last statement without a semicolon still counts.
    if (!current.trimmed().isEmpty())
        statements << current.trimmed();
    return statements;
}

bool RunSqlScript(const QSqlDatabase &db, const QString &script, QString *error)
{
    static const QRegularExpression addColumn(
        QStringLiteral("^\\s*ALTER\\s+TABLE\\s+(\\w+)\\s+ADD\\s+(?:COLUMN\\s+)?(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    if (script.trimmed().isEmpty()) {
        if (error)
            *error = QStringLiteral("empty script");
        return false;
    }
    const QStringList statements = SplitSqlScript(script);
    for (const QString &s : statements) {
        const QRegularExpressionMatch m = addColumn.match(s);
        if (m.hasMatch()) {
            bool ok = false;
            const bool has = tableHasColumn(db, m.captured(1), m.captured(2), &ok);
            // If the lookup itself failed, the statement runs anyway and its own error is
            // reported.
            if (ok && has)
                continue;
        }
        QSqlQuery q(db);
        // Statements that ran before the failing one stay applied unless the caller rolls back.
        if (!q.exec(s)) {
            if (error)
                *error = q.lastError().text() + QStringLiteral(" [") + s.left(120) + ']';
            return false;
        }
    }
    return true;
}

int SchemaVersion(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        return -1;
    return q.value(0).toInt();
}

bool UpgradeDatabase(const QSqlDatabase &db, const QList<SchemaStep> &steps, QString *error)
{
    const int version = SchemaVersion(db);
    if (LOG_ON)
        ShowInfoMessage(QStringLiteral("CURRENT DB VERSION ") + QString::number(version));
    if (version < 0) {
        if (error)
            *error = QStringLiteral("The schema version cannot be read");
        return false;
    }
    // A copy is needed because transaction() is not const. It names the same connection, so what
    // runs through `db` is inside the transaction.
    QSqlDatabase conn = db;
    if (!conn.transaction()) {
        if (error)
            *error = conn.lastError().text();
        return false;
    }
    int stamp = 0;
    for (const SchemaStep &step : steps) {
        // At version 20240416 the first shipped step is skipped, 20240910 and 20260630 run, and
        // the stamp becomes 20260630.
        if (version >= step.version)
            continue;
        QString err;
        if (!RunSqlScript(db, step.sql, &err)) {
            conn.rollback();
            const QString text = QStringLiteral("Upgrade step %1 failed: %2").arg(step.version).arg(err);
            LogText(QStringLiteral("UpgradeSongDatabase"), text);
            if (LOG_ON)
                ShowInfoMessage(text);
            if (error)
                *error = text;
            return false;
        }
        stamp = step.version;
    }
    if (stamp > 0) {
        // user_version lives in the database file's header and takes part in the transaction, so a
        // failed commit undoes it with the steps.
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PRAGMA user_version = %1").arg(stamp))) {
            if (error)
                *error = q.lastError().text();
            conn.rollback();
            return false;
        }
    }
    if (!conn.commit()) {
        if (error)
            *error = conn.lastError().text();
        conn.rollback();
        return false;
    }
    if (stamp > 0 && LOG_ON)
        ShowInfoMessage(QStringLiteral("Database updated to %1").arg(stamp));
    return true;
}

bool UpgradeSongDatabase()
{
    QString error;
    const bool ok = UpgradeDatabase(SongDb(), SongDatabaseSteps(), &error);
    if (!ok)
        LogText(QStringLiteral("UpgradeSongDatabase"), error);
    return ok;
}
