#pragma once
// A song database with a folder of song files for the interchange file's
// writer and reader tests.

#include "library/interchange_file.h"
#include "library_fixture.h"

#include <QFile>
#include <QSqlError>
#include <QSqlRecord>

class InterchangeTest : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        ASSERT_TRUE(init_database(false));
        songs = QDir(DataFolder).filePath("library");
        ASSERT_TRUE(QDir().mkpath(songs));
        dbexPath = QDir(DataFolder).filePath(kDbexFileName);
    }
    void TearDown() override
    {
        SetDbExImportProgress(nullptr);
        SetDbExImportDoneHook(nullptr);
        SetDbExImportClock(nullptr);
        LibraryTest::TearDown();
    }

    // A file of a few bytes at `path` (folders made as needed).
    static void touch(const QString &path)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }

    // Sixteen values, each followed by a comma, as SONGS stores them.
    static QString channels(const QString &value) { return QString(value + ',').repeated(16); }

    // Inserts one SONGS row; columns not given take the table's defaults.
    static void insertRow(const QVariantMap &columns)
    {
        QStringList names;
        QStringList marks;
        for (auto it = columns.begin(); it != columns.end(); ++it) {
            names << it.key();
            marks << "?";
        }
        QSqlQuery q(SongDb());
        ASSERT_TRUE(q.prepare(
            QStringLiteral("INSERT INTO SONGS (%1) VALUES (%2)").arg(names.join(", "), marks.join(", "))));
        int i = 0;
        for (auto it = columns.begin(); it != columns.end(); ++it)
            q.bindValue(i++, it.value());
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }

    // The rows of SONGS, one text per row of the given columns, in ID order.
    static QStringList rows(const QString &columns)
    {
        QStringList out;
        QSqlQuery q(SongDb());
        if (!q.exec(QStringLiteral("SELECT %1 FROM SONGS ORDER BY ID").arg(columns)))
            return {"error: " + q.lastError().text()};
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString(); // NULL reads as ""
            out << values.join('|');
        }
        return out;
    }

    static QByteArray readBytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    void writeDbex(const QByteArray &bytes) const
    {
        QFile f(dbexPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    QString songs;    // folder of the song files
    QString dbexPath; // the file the reader takes
};
