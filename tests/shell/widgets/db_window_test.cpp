// The database window on its real widgets: closing with a refused edit,
// the status line with a filter and marks, the font keys, the interchange
// import of a missing file.

#include "common/notifier.h"
#include "common/options.h"
#include "common/paths.h"
#include "common/player_state.h"
#include "library/db_window_hooks.h"
#include "library/interchange_file.h"
#include "library/settings_config.h"
#include "library/song_cache.h"
#include "library/song_database.h"
#include "shell/widgets/form_db.h"
#include "test_env.h"

#include "../../library/library_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "scripted_prompter.h"

namespace {

// Each test starts with ten songs imported through SongCache and a database window built over a
// plain widget that stands for the main window. The window is made after the import, so the songs
// are there when it first reads the catalogue.
class DbWindow : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        prompter.nextAnswer = true;
        ASSERT_TRUE(init_database(true));
        // An import is opened, fed song by song and closed; a negative result from StartImport
        // ends the set-up.
        ASSERT_GE(SongCache->StartImport(false), 0);
        for (int i = 1; i <= 10; ++i) {
            TVonliraSong s;
            // Odd numbers go to list 2 and even ones to list 1, five songs each.
            s.SonglistId = 1 + i % 2;
            // The number is padded to two digits, "Song 01" to "Song 10", which the filter test
            // relies on.
            s.Title = QStringLiteral("Song %1").arg(i, 2, 10, QLatin1Char('0'));
            s.Filename = QStringLiteral("/songs/%1.mid").arg(i);
            s.Mime = TVonliraSongFormatMime::MID;
            s.TempoNew = 100;
            s.GeneralVolume = 100;
            ASSERT_TRUE(SongCache->ImportSong(s));
        }
        ASSERT_TRUE(SongCache->EndImport(false, false));
        main = std::make_unique<QWidget>();
        window = std::make_unique<TFormDB>(main.get());
    }
    void TearDown() override
    {
        // The window was built with a pointer to main, so it is destroyed first; both go before
        // the library is taken down.
        window.reset();
        main.reset();
        LibraryTest::TearDown();
    }

    std::unique_ptr<QWidget> main;
    std::unique_ptr<TFormDB> window;
};

TEST_F(DbWindow, ClosingWithARefusedEditCancelsItAndCloses)
{
    // Showing the window this way hides the main one and sets DbWindowOpen; closing must undo
    // both.
    window->showOverMain();
    EXPECT_TRUE(DbWindowOpen);
    EXPECT_FALSE(main->isVisible());
    DbSongsModel *m = window->model();
    // The model takes 20 as a pending edit without complaint; the refusal comes when closing tries
    // to store it. The close still succeeds and drops the edit.
    ASSERT_TRUE(m->setData(m->index(0, DbSongsModel::ColTranspose), 20));
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(DbWindowOpen);
    EXPECT_FALSE(m->hasPendingEdit());
    QSqlQuery q(SongDb());
    // ABS makes a negative value count too, so a maximum of 0 proves that no song's transpose was
    // changed.
    ASSERT_TRUE(q.exec("SELECT MAX(ABS(TRANSPOSE)) FROM SONGS") && q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
}

TEST_F(DbWindow, StatusFollowsFilterAndMarks)
{
    window->show();
    // The text matches "Song 01" to "Song 09" but not "Song 10", hence 9 of 10.
    QTest::keyClicks(window->titleEdit(), "Song 0");
    EXPECT_TRUE(window->statusText().endsWith("Songs: Total 10, Filtered 9"))
        << window->statusText().toStdString();
    window->clickRow(4, Qt::ControlModifier); // Ctrl+click starts the selection mode
    // Shift extends the marks from row 4 back to row 1, which makes four rows.
    window->clickRow(1, Qt::ShiftModifier);
    EXPECT_TRUE(window->selectionMode());
    EXPECT_TRUE(window->statusText().endsWith(", Selected 4")) << window->statusText().toStdString();
    // A separator row of the kind choice cannot be chosen.
    auto *kinds = window->typeCombo();
    EXPECT_FALSE(kinds->model()->flags(kinds->model()->index(1, 0)).testFlag(Qt::ItemIsEnabled));
}

TEST_F(DbWindow, FontKeysStoreTheSizeAndStopAtEight)
{
    window->show();
    // Ten presses are enough to run into the lower end. The single plus that follows gives 9, so
    // the presses beyond 8 were not counted up.
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(window->grid(), Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(window->gridFontSize(), 8);
    QTest::keyClick(window->grid(), Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(window->gridFontSize(), 9);
    // The size is stored as text under its key when it changes, while the window is still open.
    EXPECT_EQ(ReadSettingsString("global", "grid_font", ""), "9");
}

TEST_F(DbWindow, InterchangeImportOfAMissingFileKeepsEverySong)
{
    // The file is removed in case one is there. The import must notice this before it touches the
    // catalogue, or the ten songs would be lost.
    QFile::remove(QDir(DataFolder).filePath(QString::fromLatin1(kDbexFileName)));
    window->ImportDbEx(DataFolder);
    EXPECT_EQ(CountSongs(), 10);
    EXPECT_EQ(window->model()->rowCount(), 10);
}

// The interchange import on the open window: the busy panel shows while it
// reads, its label follows the lines and whoever else listens hears the
// same; Cancel on the panel stops it and keeps the old catalogue.
TEST_F(DbWindow, InterchangeImportShowsItsProgressAndCancelStopsIt)
{
    QByteArray file;
    for (int i = 1; i <= 6; ++i)
        file += QStringLiteral("3|Imported %1|Singer|Author|list03\\s%1.mid|Y|MID|120|90|0|80|||||||\r\n")
                    .arg(i)
                    .toLatin1();
    QFile dbex(QDir(DataFolder).filePath(QString::fromLatin1(kDbexFileName)));
    ASSERT_TRUE(dbex.open(QIODevice::WriteOnly));
    dbex.write(file);
    dbex.close();
    // Every line is a progress step on this clock.
    qint64 clock = 0;
    // Each reading moves the time on by 100. The lambda refers to the local counter, so the clock
    // is taken out again at the end of the test.
    SetDbExImportClock([&] { return clock += 100; });
    window->show();
    auto *panel = window->findChild<QWidget *>(QStringLiteral("BusyPanel"));
    auto *label = window->findChild<QLabel *>(QStringLiteral("LabelBusy"));
    auto *cancel = window->findChild<QPushButton *>(QStringLiteral("ButtonBusyCancel"));
    ASSERT_TRUE(panel && label && cancel);

    // The cancelled run comes first because it must leave the ten songs; the full run then
    // replaces them with six. With 0 the click never happens, as heard holds at least one text
    // when it is compared.
    for (const int cancelAt : {3, 0}) {
        SCOPED_TRACE(cancelAt ? "cancelled" : "to the end");
        QStringList heard;
        QStringList shown;
        bool busyThroughout = true;
        window->ImportDbEx(DataFolder, [&](const QString &text) {
            heard << text;
            // The label is read while the listener is being told, so equal lists below mean that
            // the label was set first.
            shown << label->text();
            busyThroughout = busyThroughout && panel->isVisible() && cancel->isVisible();
            if (heard.size() == cancelAt)
                QTest::mouseClick(cancel, Qt::LeftButton);
        });
        EXPECT_EQ(shown, heard);
        EXPECT_TRUE(busyThroughout);
        EXPECT_FALSE(panel->isVisible()) << "the panel goes when the import ends";
        if (cancelAt) {
            // The click falls in the third message, "Import song 2/6", and no fourth one follows.
            EXPECT_EQ(heard, QStringList({"Init Import", "Import song 1/6", "Import song 2/6"}));
            EXPECT_EQ(CountSongs(), 10);
        } else {
            // One opening message and six lines make seven.
            ASSERT_EQ(heard.size(), 7);
            EXPECT_EQ(heard.first(), "Init Import");
            EXPECT_EQ(heard.last(), "Import song 6/6");
            EXPECT_EQ(CountSongs(), 6);
            EXPECT_EQ(window->model()->rowCount(), 6);
        }
    }
    SetDbExImportClock(nullptr);
}

} // namespace
