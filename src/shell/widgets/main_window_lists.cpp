// The main window's song lists: the grid's place and size, the list view,
// the search box and the title search.

#include "common/log.h"
#include "common/options.h"
#include "common/player_state.h"
#include "common/texts.h"
#include "library/songlist_view.h"
#include "shell/mainwindow/player_hooks.h"
#include "shell/mainwindow/song_grid.h"
#include "shell/widgets/karaoke_panel.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/main_window_hosts.h"
#include "shell/widgets/song_grid_view.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

void TwMainW::buildSongListControls()
{
    connect(EditSearch, &QLineEdit::returnPressed, this, &TwMainW::RunSearchCommand);
    connect(EditSearch, &QLineEdit::textChanged, this,
            [this](const QString &t) { StringGrid1->setSearchText(t); });
}

void TwMainW::applyTickLists(const TimerViewState &v)
{
    Q_UNUSED(v);
}

// ---- song-list view

void TwMainW::SetSongListPosition()
{
    topLayout_->removeWidget(StringGrid1);
    mainLayout_->removeWidget(StringGrid1);
    if (SONGLIST_BOTTOM) {
        mainLayout_->insertWidget(1, StringGrid1);
        StringGrid1->setMinimumWidth(0);
        StringGrid1->setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        topLayout_->insertWidget(0, StringGrid1);
    }
    ApplySongListSize();
}

void TwMainW::ApplySongListSize()
{
    static const int heights[] = {20, 30, 40, 60, 80};
    static const int fonts[] = {10, 12, 16, 20, 24};
    static const int widths[] = {180, 220, 280, 330, 380};
    if (SONGLIST_SIZE > 4)
        return;
    StringGrid1->setSongListSize(heights[SONGLIST_SIZE], fonts[SONGLIST_SIZE]);
    if (!SONGLIST_BOTTOM)
        StringGrid1->setFixedWidth(widths[SONGLIST_SIZE] + 120);
}

void TwMainW::showSongList(const SongListViewInfo &info)
{
    if (info.listChanged)
        StringGrid1->buildGrid(0, 0, 0);
    else
        StringGrid1->buildGrid(SongGridRemembered.column, SongGridRemembered.row,
                               SongGridRemembered.column - SongGridRemembered.firstColumn);
    StringGrid1->setTilePanelWidth(centralWidget()->width());
    setLabelText(LabelSonglistName, info.label);
    StringGrid1->show();
    StringGrid1->setFocus();
}

void TwMainW::closeSongList()
{
    const SongGridModelState &g = StringGrid1->gridState();
    SongGridRemembered = SongGridSelection{g.selCol(), g.selRow(), g.firstColumn()};
    StringGrid1->hide();
    PanelKaraoke->setFocus();
}

void TwMainW::clearSearchBox()
{
    EditSearch->clear();
}

void TwMainW::showImportBrowser()
{
    // The file browser window plugs in here once it exists.
    LogLine(QStringLiteral("import browser requested"));
}

void TwMainW::RunSearchCommand()
{
    const QString text = EditSearch->text().trimmed();
    if (text.isEmpty())
        return;
    if (text == QLatin1String("metronome")) {
        // The metronome window plugs in here once it exists.
        LogLine(QStringLiteral("metronome requested"));
        return;
    }
    const SongTitleFinder &find = GlobalSongTitleFinder();
    const int index = find ? find(text, StringGrid1->selectedSongIndex()) : -1;
    if (index < 0)
        return;
    StringGrid1->setFocus();
    StringGrid1->gridState().showIndex(index);
    StringGrid1->selectGridCell(StringGrid1->gridState().current());
}

void TwMainW::ButtonAddF10Click() {}

void TwMainW::ButtonDelF10Click() {}

void TwMainW::JumpToLetter(QChar letter)
{
    Q_UNUSED(letter);
}
