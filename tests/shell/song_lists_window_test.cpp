// The song-list controls in the real main window: the lists panel and the
// quick list's panel, the current-list button, the search box's debounced
// filter (Enter runs it, a list change or closing the view drops it), the
// letter panel with its "<--" button and the letter jump, "Add F10", and the
// panel's auto-hide. With VONLIRA_SCREENSHOT set, the window with the demo
// list and the lists panel is saved there as a PNG.

#include "engine_window_world.h"

#include "library/quick_lists.h"
#include "library/songlist_view.h"
#include "shell/mainwindow/song_grid.h"
#include "shell/widgets/fn_panel_widget.h"
#include "shell/widgets/main_window_song_lists.h"
#include "shell/widgets/song_grid_view.h"

#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

class SongListsWindow : public enginewindow::EngineWindowTest {
protected:
    void SetUp() override
    {
        EngineWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const QString folder = testenv::emptyHomeFolder(QStringLiteral("SONGS"));
        for (const char *name : {"Alpha.kar", "Beta.kar", "Bravo.kar", "Charlie.kar"}) {
            QFile f(QDir(folder).filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        ListFolders.set(kDemoList, folder + QLatin1Char('/'));
        F10List.clear();
    }
    void TearDown() override
    {
        GlobalSongLetterFinder() = nullptr;
        F10List.clear();
        EngineWindowTest::TearDown();
    }
    void openDemoList()
    {
        CurrentSongList = kDemoList;
        OPEN_SONGLIST(QString(), false);
        ASSERT_TRUE(window_->songGrid()->isVisible());
        ASSERT_EQ(SongListSongs.size(), 4);
    }
    template <class T> T *child(const char *name) const
    {
        T *w = window_->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    bool shown(const char *name) const
    {
        const QWidget *w = child<QWidget>(name);
        return w && w->isVisible();
    }
    void type(const QString &text)
    {
        QLineEdit *edit = child<QLineEdit>("EditSearch");
        edit->setText(text);
        emit edit->textEdited(text);
    }
};

} // namespace

TEST_F(SongListsWindow, ListNineFromThePanelOpensTheQuickListsPanelTheCurrentListButtonOpensTheList)
{
    F10List = {{QStringLiteral("/songs/a.kar"), 5}};
    F10_CURRENTNAME = QStringLiteral("Party");
    openDemoList();
    window_->songLists().ButtonSongListClick();
    ASSERT_TRUE(window_->songLists().listsPanelShown());
    QPushButton *tenth = child<QPushButton>("SlistSpButton10");
    ASSERT_EQ(tenth->property("Tag").toInt(), kQuickList);
    tenth->click();
    EXPECT_EQ(CurrentSongList, kQuickList);
    EXPECT_TRUE(window_->fnPanelWidget()->isVisible());
    EXPECT_EQ(window_->fnPanel().mode(), 1);
    EXPECT_EQ(LastOpenedSongList, kDemoList);

    child<QPushButton>("ButtonCurrSonglist")->click();
    EXPECT_EQ(LastOpenedSongList, kQuickList);
    EXPECT_TRUE(window_->songGrid()->isVisible());
    EXPECT_TRUE(shown("SongListStatusBarF10"));
    EXPECT_EQ(child<QLineEdit>("EditF10Name")->text(), "Party");
    EXPECT_FALSE(shown("ButtonAddF10"));
    EXPECT_TRUE(shown("ButtonDelF10"));
    EXPECT_FALSE(shown("CheckAllSonglist"));
    EXPECT_FALSE(shown("ButtonDelSong"));

    // The folder list: "Add F10" and the delete button, no quick-list bar.
    child<QPushButton>("ButtonMYSONGS")->click();
    EXPECT_EQ(CurrentSongList, kDemoList);
    EXPECT_TRUE(shown("ButtonAddF10"));
    EXPECT_TRUE(shown("ButtonDelSong"));
    EXPECT_FALSE(shown("SongListStatusBarF10"));
    EXPECT_FALSE(shown("ButtonDelF10"));

    // "Song Lists" with the quick list current opens its panel, whatever
    // page the lists panel shows.
    window_->fnKeys().HideFnPanel();
    child<QRadioButton>("RadioSongList3")->click();
    EXPECT_EQ(child<QPushButton>("SlistSpButton10")->property("Tag").toInt(), 29);
    CurrentSongList = kQuickList;
    window_->songLists().ButtonSongListClick();
    EXPECT_EQ(CurrentSongList, kQuickList);
    EXPECT_TRUE(window_->fnPanelWidget()->isVisible());

    const QByteArray shot = qgetenv("VONLIRA_SCREENSHOT");
    if (!shot.isEmpty()) {
        window_->fnKeys().HideFnPanel();
        CurrentSongList = kDemoList;
        OPEN_SONGLIST(QString(), false);
        window_->songLists().ButtonSongListClick();
        QCoreApplication::processEvents();
        window_->grab().save(QString::fromLocal8Bit(shot));
        // The quick list with its bar, and the letter panel.
        window_->songLists().ImageSongListClick();
        CurrentSongList = kQuickList;
        window_->songLists().ImageSongListClick();
        window_->songLists().ButtonABZExpandClick();
        QCoreApplication::processEvents();
        window_->grab().save(QString::fromLocal8Bit(shot).replace(".png", "-quick.png"));
    }
}

TEST_F(SongListsWindow, TypingFiltersOncePausedEnterRunsItAListChangeDropsIt)
{
    openDemoList();
    type(QStringLiteral("br"));
    EXPECT_TRUE(window_->songLists().searchFilterPending());
    EXPECT_EQ(SongListSongs.size(), 4);
    emit child<QLineEdit>("EditSearch")->returnPressed();
    EXPECT_FALSE(window_->songLists().searchFilterPending());
    ASSERT_EQ(SongListSongs.size(), 1);
    EXPECT_EQ(SongListSongs[0].Title, "Bravo.kar");
    EXPECT_EQ(child<QLabel>("LabelSonglistName")->text(), "Demo Songs - 0 (1 songs)");

    // Closing the view drops a pending filter.
    type(QStringLiteral("a"));
    CLOSE_SONGLIST();
    EXPECT_FALSE(window_->songLists().searchFilterPending());
    EXPECT_EQ(SongListSongs.size(), 1);

    // So does choosing another list (which empties the box).
    F10List = {{QStringLiteral("/songs/a.kar"), 5}};
    openDemoList();
    type(QStringLiteral("alp"));
    window_->songLists().SlistSpButtonClick(kQuickList);
    EXPECT_FALSE(window_->songLists().searchFilterPending());
    EXPECT_TRUE(child<QLineEdit>("EditSearch")->text().isEmpty());

    // The filter itself runs when the pause ends.
    openDemoList();
    type(QStringLiteral("ha"));
    window_->songLists().EditSearchTyping();
    EXPECT_EQ(SongListSongs.size(), 2); // Alpha, Charlie
}

TEST_F(SongListsWindow, TheLetterPanelReplacesTheSearchBarUntilBack)
{
    openDemoList();
    EXPECT_TRUE(shown("SongListSearchBar"));
    child<QPushButton>("ButtonABZExpand")->click();
    EXPECT_TRUE(window_->songLists().lettersPanelOpen());
    EXPECT_TRUE(shown("PanelLecters"));
    EXPECT_FALSE(shown("SongListSearchBar"));
    EXPECT_EQ(child<QPushButton>("LecterSpButton23")->text(), "X");
    EXPECT_EQ(child<QPushButton>("LecterSpButton24")->text(), "W");

    // The next opening shows the letters again.
    CLOSE_SONGLIST();
    openDemoList();
    EXPECT_TRUE(shown("PanelLecters"));

    // A letter jumps to the finder's song, made the top row.
    QList<QPair<QChar, int>> asked;
    GlobalSongLetterFinder() = [&](QChar c, int start) {
        asked.append({c, start});
        return 2;
    };
    window_->songGrid()->selectGridCell(GridCell{0, 0});
    emit child<QPushButton>("LecterSpButton2")->pressed();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].first, QChar('B'));
    EXPECT_EQ(asked[0].second, 0);
    EXPECT_EQ(window_->songGrid()->selectedSongIndex(), 2);

    // "<--" brings the search bar back for good.
    emit child<QPushButton>("LecterSpbutton27")->pressed();
    EXPECT_FALSE(window_->songLists().lettersPanelOpen());
    EXPECT_TRUE(shown("SongListSearchBar"));
    EXPECT_FALSE(shown("PanelLecters"));
    CLOSE_SONGLIST();
    openDemoList();
    EXPECT_FALSE(shown("PanelLecters"));
    EXPECT_TRUE(shown("SongListSearchBar"));
}

TEST_F(SongListsWindow, AddF10TakesTheSelectedSong)
{
    openDemoList();
    window_->songGrid()->selectGridCell(GridCell{0, 1});
    window_->songLists().ButtonAddF10Click();
    ASSERT_EQ(F10List.size(), 1);
    EXPECT_TRUE(F10List[0].filename.endsWith("/Beta.kar"));
}

// The panel waits while the host reads it from the button that opened it;
// once the pointer has been on it and left, it hides itself.
TEST_F(SongListsWindow, TheListsPanelHidesItselfOnceThePointerLeftIt)
{
    window_->songLists().ButtonSongListClick();
    ASSERT_TRUE(window_->songLists().listsPanelShown());
    for (int i = 0; i < 50; ++i)
        window_->TimerEventTimer();
    ASSERT_TRUE(window_->songLists().listsPanelShown());
    QWidget *panel = child<QWidget>("PanelLists");
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), panel->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(panel, &enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(panel, &leave);
    for (int i = 0; i < 30 && window_->songLists().listsPanelShown(); ++i)
        window_->TimerEventTimer();
    EXPECT_FALSE(window_->songLists().listsPanelShown());
}

TEST_F(SongListsWindow, TheTileLayoutPutsTheListWithItsBarsBelowTheStage)
{
    SONGLIST_BOTTOM = true;
    window_->songLists().SetSongListPosition();
    openDemoList();
    QCoreApplication::processEvents();
    const QWidget *view = child<QWidget>("SongListView");
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(view->isAncestorOf(window_->songGrid()));
    EXPECT_GE(view->geometry().top(), window_->karaokePanel()->geometry().bottom());
    EXPECT_TRUE(shown("SongListSearchBar"));
    CLOSE_SONGLIST();
    EXPECT_FALSE(view->isVisible());
    EXPECT_FALSE(window_->songGrid()->isVisible());
}
