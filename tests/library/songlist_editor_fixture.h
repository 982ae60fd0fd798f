#pragma once
// A fresh song database with its forty song lists loaded, for the song-list
// editor's tests, and the SONGLISTS table as text to compare before and after.

#include "library_fixture.h"

#include "library/songlist_view.h"

#include <QSqlRecord>
#include <QStringList>

class SonglistEditorFixture : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        ResetSongListView();
        ASSERT_TRUE(init_database(false));
        LOAD_SONGLISTS(-1);
    }
    void TearDown() override
    {
        ResetSongListView();
        LibraryTest::TearDown();
    }
    // Every SONGLISTS row as text.
    static QStringList table()
    {
        QStringList rows;
        QSqlQuery q(SongDb());
        q.exec(QStringLiteral("SELECT * FROM SONGLISTS ORDER BY ID"));
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << q.value(i).toString();
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }
};
