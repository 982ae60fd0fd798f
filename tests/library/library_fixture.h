/*
 * Brings the global state that the library code shares to a known start before each test and
 * clears it afterwards. SetUp opens no database: a derived fixture or test calls init_database
 * before it uses exec, scalar or importRows. exec and scalar work on the connection SongDb()
 * returns, while importRows goes through a SongCache batch, so the cache takes part. A derived
 * fixture runs this SetUp first and this TearDown last, because its own steps need the folders and
 * the open cache.
 */
#pragma once
// A fresh data folder with its sub-folders for each test, a scripted
// prompter, and helpers that make small song databases.

#include "common/notifier.h"
#include "common/options.h"
#include "common/paths.h"
#include "common/player_state.h"
#include "library/song_cache.h"
#include "library/song_database.h"
#include "test_env.h"

#include <QDir>
#include <QSqlQuery>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "scripted_prompter.h"

class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDefaultOptions();
        ResetPlayerState();
        SetupDataPaths(false);
        // Whatever an aborted run left behind goes before the folders are made anew.
        QDir(DataFolder).removeRecursively();
        ASSERT_TRUE(CreateDataFolders(false));
        testenv::notifier().clear();
        SetPrompter(&prompter);
    }
    void TearDown() override
    {
        // Closed first, so that the folder is not removed under an open database.
        CloseDatabaseAndCache();
        // The prompter is a member of the fixture, so the global pointer must not outlive it.
        SetPrompter(nullptr);
        QDir(DataFolder).removeRecursively();
        QFile::remove(QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                          .filePath(QStringLiteral("settings.config")));
    }

    // Runs one statement on the main connection; fails the test on error.
    static void exec(const QString &sql)
    {
        QSqlQuery q(SongDb());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }
    // A failed statement and an empty result both give an invalid QVariant.
    static QVariant scalar(const QString &sql)
    {
        QSqlQuery q(SongDb());
        if (!q.exec(sql) || !q.next())
            return QVariant();
        return q.value(0);
    }

    // Imports songs {list, title, singer, file} in one batch.
    struct Row {
        int list;
        QString title;
        QString singer = QString();
        QString file = QString();
        QString mime = QStringLiteral("MID");
    };
    static void importRows(const QList<Row> &rows)
    {
        ASSERT_TRUE(SongCache);
        ASSERT_GE(SongCache->StartImport(false), 0);
        for (const Row &r : rows) {
            TVonliraSong s;
            s.SonglistId = r.list;
            s.Title = r.title;
            s.Singer = r.singer;
            // Without a file the name is made from the title: "Old one" becomes "/songs/Old
            // one.mid". No such file is created.
            s.Filename =
                r.file.isEmpty() ? QStringLiteral("/songs/") + r.title + QStringLiteral(".mid") : r.file;
            s.Mime = MimeFromText(r.mime);
            s.TempoNew = 100;
            s.GeneralVolume = 100;
            ASSERT_TRUE(SongCache->ImportSong(s));
        }
        ASSERT_TRUE(SongCache->EndImport(false, false));
    }

    static QStringList titles(const TListSongs &songs)
    {
        QStringList t;
        for (const TVonliraListSong &s : songs)
            t << s.Title;
        return t;
    }

    ScriptedPrompter prompter;
};
