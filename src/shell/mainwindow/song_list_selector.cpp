/*
 * Lays out the buttons of the lists panel and the letter panel and carries out what a tap on a
 * list button does. The shared state is the global CurrentSongList: choosing or importing sets it
 * first, and the calls that follow work on that list. FilterShownSongList reads the same global
 * again, refills SongListSongs and then reloads the view model. The debounce class knows nothing
 * of lists; it only decides when its callback runs.
 */
#include "shell/mainwindow/song_list_selector.h"

#include "common/notifier.h"
#include "common/options.h"
#include "common/texts.h"
#include "library/songlist_view.h"

std::array<SongListButtonSpec, kSongListButtonCount> LayoutSonglistButtons(int page, int height, int width,
                                                                           int left, bool haveDatabase)
{
    std::array<SongListButtonSpec, kSongListButtonCount> out;
    // Integer division drops the remainder: width 605 with left 20 gives w = 97, and the last 3
    // pixels on the right stay empty.
    const int w = (width - left) / 6;
    const int h = height / 2;
    for (int i = 0; i < kSongListPageButtons; ++i) {
        SongListButtonSpec &b = out[static_cast<size_t>(i)];
        const int column = i % 5;
        const int row = i / 5;
        b.rect = QRect(left + column * w, row * h, w, h);
        // The tag doubles as the list index, so on page 2 the button i = 7 gets tag 27 and stands
        // in column 2 of the second row.
        b.tag = page * 10 + i;
        b.text = ListNames.get(b.tag);
    }
    SongListButtonSpec &all = out[10];
    all.rect = QRect(left + 5 * w, 0, w, h);
    all.tag = kAllListsButtonTag;
    all.visible = haveDatabase;
    SongListButtonSpec &close = out[11];
    close.rect = QRect(left + 5 * w, h, w, h);
    close.tag = kCloseListsButtonTag;
    close.text = QStringLiteral("x");
    close.visible = haveDatabase;
    return out;
}

SongListButtonStyle SongListButtonStyleFor(int tag, int currentList)
{
    if (tag == currentList)
        return SongListButtonStyle{14, true, true, 0xFFFFFAFA};
    return SongListButtonStyle{12, false, false, 0xFFA9A9A9};
}

bool AcceptsSongListLongTap(int tag)
{
    return tag >= 0 && tag <= 39;
}

void SongListSelector::choose(int tag, SongListChoiceSource source)
{
    if (tag == kCloseListsButtonTag) {
        host_.hideListsPanel();
        return;
    }
    // This must be tested before CurrentSongList is overwritten. Choosing the list that is already
    // current keeps its search text and grid row.
    if (tag != CurrentSongList) {
        host_.clearSearchText();
        host_.resetGridSelection();
    }
    CurrentSongList = tag;
    if (tag == kQuickList && source == SongListChoiceSource::ListButton) {
        // A list button for F10 opens the quick lists' panel; the
        // current-list controls open the quick list itself.
        host_.showQuickListPanel();
    } else {
        OPEN_SONGLIST(host_.searchText().trimmed(), false);
    }
    if (DONT_HIDE_SONGLIST) {
        host_.hideListsPanel();
        host_.repaintGrid();
    }
}

bool SongListSelector::longTap(int tag)
{
    if (!AcceptsSongListLongTap(tag))
        return false;
    // The grid is closed while CurrentSongList still names the list it was showing.
    if (host_.gridVisible())
        CLOSE_SONGLIST();
    CurrentSongList = tag;
    host_.showImportBrowser();
    return true;
}

void SongListSelector::infoClick()
{
    const int list = CurrentSongList;
    if (list == kDemoList) {
        ShowInfoMessage(LngText("LngDemoSongListInfo", "(info) DEMO SONG LIST!"));
    } else if (list == kCatalogueList) {
        ShowInfoMessage(LngText("LngYoutubeSongListInfo", "(info) Youtube SONG LIST!"));
    } else if (list >= 0 && list <= 39) {
        host_.clearSearchText();
        host_.openSongListEditor(list);
    }
}

SongListFilterResult FilterShownSongList(const QString &searchText, bool allListsChecked)
{
    // The switch is lasting: a later call with the box unticked stays on this list, because the
    // previous one is not remembered.
    if (allListsChecked)
        CurrentSongList = kAllLists;
    SongListFilterResult r;
    r.list = CurrentSongList;
    const int n = Read_SongListItems(ListFolders.get(r.list), searchText.trimmed(), false);
    // An empty quick list shows no rows (the reader leaves the old ones).
    if (n < 0)
        SongListSongs.clear();
    // A negative result counts as 0 songs, so the label never shows a negative number.
    r.count = n < 0 ? 0 : n;
    r.label = SongListLabelText(r.list, r.count);
    SongListViewModel()->reload();
    return r;
}

void SongListFilterDebounce::edited()
{
    pending_ = true;
    if (timer_.start)
        timer_.start(kDelayMs);
}

void SongListFilterDebounce::timeout()
{
    // A shot that still arrives after flush or cancel finds nothing pending and is ignored.
    if (!pending_)
        return;
    // Cleared before the callback, so an edit made while it runs is kept as a new pending filter.
    pending_ = false;
    run_();
}

bool SongListFilterDebounce::flush()
{
    if (!pending_)
        return false;
    if (timer_.stop)
        timer_.stop();
    pending_ = false;
    run_();
    return true;
}

void SongListFilterDebounce::cancel()
{
    pending_ = false;
    if (timer_.stop)
        timer_.stop();
}

std::array<LetterButtonSpec, kLetterButtonCount> LayoutLetterButtons(int width, int height)
{
    std::array<LetterButtonSpec, kLetterButtonCount> out;
    const int w = width / 9;
    const int h = height / 3;
    for (int i = 0; i < kLetterButtonCount; ++i) {
        LetterButtonSpec &b = out[static_cast<size_t>(i)];
        if (i == 26) {
            b.text = QStringLiteral("<--");
            b.tag = 1;
        } else {
            char c = static_cast<char>('A' + i);
            if (i == 22)
                c = 'X';
            else if (i == 23)
                c = 'W';
            b.text = QString(QLatin1Char(c));
        }
        // Nine buttons fill a row: with w = h = 100, i = 22 lands at x 400, y 200.
        b.rect = QRect((i % 9) * w, (i / 9) * h, w, h);
    }
    return out;
}
