/*
 * Keeps the state behind the song grid without drawing it: the style of a cell, which song a cell
 * or a point stands for, how keys and the wheel move the selection, and how a drag or a pick and
 * release becomes a SongMove. Tiles fill column by column, and firstColumn_ is the tile column at
 * the left edge of the view, so visible columns and tile columns differ by it. A SongMove is just
 * a pair of indexes; RequestSongListMove checks it, may have a question about the sort order
 * asked, and then lets PerformSonglistMove change and save the list.
 */
#include "shell/mainwindow/song_grid.h"

#include "common/hook_check.h"
#include "common/log.h"
#include "common/notifier.h"
#include "common/options.h"
#include "common/paths.h"
#include "common/player_state.h"
#include "common/texts.h"
#include "library/quick_lists.h"
#include "library/songlist_view.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

// Colours are ARGB with the opacity in the top byte, which SongCellStyleFor halves for a missing
// file; a kind without a case is opaque black.
quint32 SongKindColour(TVonliraSongFormatMime mime, bool monochrome)
{
    if (monochrome)
        return 0xFFFFFFFF;
    using M = TVonliraSongFormatMime;
    switch (mime) {
    case M::MID:
    case M::KAR:
        return 0xFFFFFFFF;
    case M::MP3:
    case M::WAVE:
        return 0xFFFE6A6A;
    case M::CDG:
        return 0xFF1ED0FF;
    case M::PDF:
        return 0xFFFFD700;
    case M::TXT:
        return 0xFFDEB887;
    case M::IMG:
        return 0xFFE9967A;
    case M::VID:
        return 0xFF00FF00;
    case M::YTB:
    case M::YTC:
        return 0xFF48D1CC;
    case M::ZIP:
        return 0xFF1EB9FF;
    case M::VMK:
        return 0xFFFF4500;
    default:
        return 0xFF000000;
    }
}

SongCellStyle SongCellStyleFor(const TListSongs &songs, int index, int dropIndex,
                               const std::function<bool(const QString &)> &fileExists)
{
    SongCellStyle style;
    const int count = static_cast<int>(songs.size());
    if (index < 0 || index > count)
        return style;
    if (index == count) {
        style.kind = SongCellStyle::Kind::EndMarker;
        style.text = LngText("LngEndOfSonglist", "<End of songlist>");
        style.textColour = kEndMarkerColour;
        return style;
    }
    const TVonliraListSong &song = songs[index];
    style.kind = SongCellStyle::Kind::Song;
    style.textColour = SongKindColour(song.Mime, SONGLIST_MONOCHROMATIC);
    // A missing file of a file kind (MID to VID) is drawn at half opacity.
    if (HIGHLIGHT_ORPHANS && static_cast<int>(song.Mime) < static_cast<int>(TVonliraSongFormatMime::YTB) &&
        fileExists && !fileExists(NativePath(song.Filename))) {
        // Only the opacity byte changes: 0xFF becomes 0x7F, so 0xFF1ED0FF turns into 0x7F1ED0FF.
        const quint32 alpha = (style.textColour >> 24) >> 1;
        style.textColour = (alpha << 24) | (style.textColour & 0x00FFFFFF);
    }
    // Mode 1 underlines a played song, 2 fills it and 3 does both; an ID outside 1 to 19999999 is
    // not looked up in the bits.
    if (COLORA_ESEGUITE_MODE >= 1 && song.ID >= 1 && song.ID <= 19999999 && PlayedSongBits &&
        PlayedSongBits->isPlayed(song.ID)) {
        style.underline = COLORA_ESEGUITE_MODE == 1 || COLORA_ESEGUITE_MODE == 3;
        style.playedFill = COLORA_ESEGUITE_MODE == 2 || COLORA_ESEGUITE_MODE == 3;
    }
    if (SONGLIST_MONOCHROMATIC && SongCache)
        style.text = song.Title + QLatin1Char('.') + song.Filename.right(3);
    else
        style.text = song.Title;
    style.karaokeMark = song.Karaoke;
    style.dropTarget = dropIndex >= 0 && dropIndex == index;
    return style;
}

// ---- layout and navigation

void SongGridModelState::setLayout(bool tiles, int rows, int cols)
{
    tiles_ = tiles;
    // rows_ is a divisor in the index arithmetic below, so a zero must not get through.
    rows_ = std::max(rows, 1);
    cols_ = std::max(cols, 1);
}

void SongGridModelState::build(int count, int cCol, int cRow, int cColVis)
{
    count_ = std::max(count, 0);
    // Rounded up: 25 songs in 10 rows need (25 + 10 - 1) / 10 = 3 tile columns.
    tileColumns_ = (count_ + rows_ - 1) / rows_;
    if (tiles_) {
        // Puts the view back where it was: tile column 5 shown at visible column 2 means tile
        // column 3 at the left edge.
        firstColumn_ = std::max(cCol - cColVis, 0);
        GridCell cell{cColVis, cRow};
        if (cell.column < 0 || cell.column >= cols_ || cell.row < 0 || cell.row >= rows_)
            cell = GridCell{0, 0};
        setCurrent(cell);
    } else {
        firstColumn_ = 0;
        const int row = (cRow >= 0 && cRow < gridRowCount()) ? cRow : 0;
        setCurrent(GridCell{0, row});
    }
}

int SongGridModelState::gridRowCount() const
{
    return tiles_ ? rows_ : count_ + 1;
}

int SongGridModelState::gridColumnCount() const
{
    return tiles_ ? cols_ : 1;
}

int SongGridModelState::songIndexAt(const GridCell &cell) const
{
    if (cell.row < 0 || cell.column < 0)
        return -1;
    if (!tiles_)
        return cell.column == 0 && cell.row <= count_ ? cell.row : -1;
    if (cell.row >= rows_ || cell.column >= cols_)
        return -1;
    // With 10 rows and firstColumn_ 2, visible column 1 and row 4 give 4 + (1 + 2) * 10 = 34. The
    // result is not held against count_, so a blank tile gives an index past the last song and the
    // caller must check it.
    return cell.row + (cell.column + firstColumn_) * rows_;
}

std::optional<GridCell> SongGridModelState::cellOfIndex(int index) const
{
    if (index < 0)
        return std::nullopt;
    if (!tiles_)
        return GridCell{0, index};
    // The inverse of songIndexAt: index 34 with 10 rows and firstColumn_ 2 is column 34 / 10 - 2 =
    // 1, row 4. An index scrolled out of view has no cell.
    const int column = index / rows_ - firstColumn_;
    if (column < 0 || column >= cols_)
        return std::nullopt;
    return GridCell{column, index % rows_};
}

int SongGridModelState::songIndexAtPoint(QPoint p, int rowHeight, int columnWidth, int topRow) const
{
    if (count_ <= 0 || rowHeight <= 0)
        return -1;
    if (!tiles_)
        return std::clamp(p.y() / rowHeight + topRow, 0, count_ - 1);
    if (columnWidth <= 0 || p.x() < 0 || p.y() < 0)
        return -1;
    const int row = std::min(p.y() / rowHeight, rows_ - 1);
    const int column =
        std::clamp(p.x() / columnWidth + firstColumn_, firstColumn_, std::max(tileColumns_ - 1, 0));
    const int index = row + column * rows_;
    return index < count_ ? index : -1;
}

void SongGridModelState::setCurrent(const GridCell &cell)
{
    current_ = cell;
    selectCell(cell);
}

void SongGridModelState::selectCell(const GridCell &cell)
{
    // Row -1 means no cell, and a wheel scroll must not count as a choice; in both cases the last
    // selection stays remembered.
    if (cell.row == -1 || wheelScrolling_)
        return;
    selRow_ = cell.row;
    // Stored as a tile column, so it keeps naming the same song while firstColumn_ changes;
    // selVisibleCol_ is the place on the screen.
    selCol_ = cell.column + firstColumn_;
    selVisibleCol_ = cell.column;
}

int SongGridModelState::selectedSongIndex() const
{
    if (current_.row < 0) {
        // No selected cell: the remembered one.
        return tiles_ ? selRow_ + selCol_ * rows_ : -1;
    }
    return songIndexAt(current_);
}

SongGridModelState::KeyResult SongGridModelState::navigate(Key key, bool gridHasFocus)
{
    switch (key) {
    case Key::Home:
        return home();
    case Key::End:
        return end();
    case Key::Left:
        return sideways(true);
    case Key::Right:
        return sideways(false);
    case Key::Up:
        return upDown(true, gridHasFocus);
    case Key::Down:
        return upDown(false, gridHasFocus);
    }
    return KeyResult();
}

SongGridModelState::KeyResult SongGridModelState::home()
{
    KeyResult r;
    if (tiles_)
        firstColumn_ = 0;
    setCurrent(GridCell{0, 0});
    r.consumed = true;
    r.repaint = tiles_;
    return r;
}

SongGridModelState::KeyResult SongGridModelState::end()
{
    KeyResult r;
    r.consumed = true;
    if (count_ <= 0)
        return r;
    if (tiles_) {
        // With 25 songs, 10 rows and 2 columns the last song is in tile column 2, so from the left
        // end firstColumn_ becomes 2 - 2 + 1 = 1 and the cell is column 1, row 4.
        const int e = (count_ - 1) / rows_;
        if (e >= firstColumn_ + cols_)
            firstColumn_ = e - cols_ + 1;
        setCurrent(GridCell{e - firstColumn_, (count_ - 1) % rows_});
        r.repaint = true;
    } else {
        setCurrent(GridCell{0, count_ - 1});
    }
    return r;
}

SongGridModelState::KeyResult SongGridModelState::sideways(bool left)
{
    KeyResult r;
    // Away from the edge column the key is left unconsumed; only at the edge does the view scroll.
    if (!tiles_ || current_.column != (left ? 0 : cols_ - 1))
        return r;
    const bool canScroll = left ? firstColumn_ > 0 : firstColumn_ + cols_ < tileColumns_;
    if (canScroll) {
        firstColumn_ += left ? -1 : 1;
        // current_ stays the same cell on the screen, but the song under it is now one tile column
        // away, so the remembered selection is taken again after firstColumn_ has changed.
        selectCell(current_);
        r.repaint = true;
    }
    r.consumed = true;
    return r;
}

SongGridModelState::KeyResult SongGridModelState::upDown(bool up, bool gridHasFocus)
{
    KeyResult r;
    // Up from the top row continues at the bottom of the column to the left, scrolling when that
    // column is out of view; at the very first tile the key is consumed without a move.
    if (up && tiles_ && current_.row == 0) {
        if (current_.column == 0) {
            if (firstColumn_ > 0) {
                --firstColumn_;
                setCurrent(GridCell{0, rows_ - 1});
            }
        } else {
            setCurrent(GridCell{current_.column - 1, rows_ - 1});
        }
        r.consumed = true;
        r.repaint = true;
        return r;
    }
    if (!up && tiles_ && current_.row == rows_ - 1 && current_.column + firstColumn_ + 1 < tileColumns_) {
        if (current_.column == cols_ - 1) {
            ++firstColumn_;
            setCurrent(GridCell{current_.column, 0});
        } else {
            setCurrent(GridCell{current_.column + 1, 0});
        }
        r.consumed = true;
        r.repaint = true;
        return r;
    }
    // Elsewhere the grid's own keys move the row; a grid without the focus
    // takes it first.
    if (!gridHasFocus) {
        r.consumed = true;
        r.focusGrid = true;
    }
    return r;
}

bool SongGridModelState::wheel(int delta)
{
    if (!tiles_)
        return false;
    if (delta <= 0) {
        if (firstColumn_ + cols_ < tileColumns_)
            ++firstColumn_;
    } else if (firstColumn_ > 0) {
        --firstColumn_;
    }
    // While this is set, setCurrent changes current_ but selectCell leaves selRow_ and selCol_
    // alone. A selection in tile column 4 is hidden as row -1 once firstColumn_ is 5, and appears
    // again when it is back at 4.
    wheelScrolling_ = true;
    const int column = selCol_ - firstColumn_;
    if (column >= 0 && column < cols_)
        setCurrent(GridCell{column, selRow_});
    else
        setCurrent(GridCell{0, -1});
    wheelScrolling_ = false;
    return true;
}

void SongGridModelState::showIndex(int index)
{
    if (index < 0)
        return;
    if (!tiles_) {
        setCurrent(GridCell{0, index});
        return;
    }
    const int column = index / rows_;
    // Scrolls no further than needed: with 10 rows, 3 columns and firstColumn_ 0, index 57 lies in
    // tile column 5, firstColumn_ becomes 3 and the cell is column 2, row 7.
    if (column >= firstColumn_ + cols_)
        firstColumn_ = column - cols_ + 1;
    else if (column < firstColumn_)
        firstColumn_ = column;
    setCurrent(GridCell{column - firstColumn_, index % rows_});
}

// ---- reorder state

void SongGridDrag::mouseDown(bool leftButton, QPoint point, int index, bool canReorder)
{
    if (!leftButton)
        return;
    if (!canReorder) {
        dragIndex_ = -1;
        return;
    }
    pressPoint_ = point;
    // A picked song stays the one to move; a press meanwhile does not replace it.
    if (!picking_)
        dragIndex_ = index;
    dragging_ = false;
}

bool SongGridDrag::mouseMove(bool leftHeld, QPoint point, int indexUnder)
{
    if (leftHeld && dragIndex_ >= 0) {
        if (!dragging_) {
            if (std::abs(point.x() - pressPoint_.x()) < kDragThreshold &&
                std::abs(point.y() - pressPoint_.y()) < kDragThreshold)
                return false;
            dragging_ = true;
            picking_ = false;
        }
        // Past the last tile there is no target.
        dropIndex_ = indexUnder;
        return true;
    }
    // The button is up while a drag is still noted, as when the release was not delivered here;
    // the state is dropped without a move. A pick does not depend on a held button and stays.
    if (!leftHeld && !picking_ && (dragIndex_ >= 0 || dropIndex_ >= 0 || dragging_)) {
        reset();
        return true;
    }
    return false;
}

std::optional<SongMove> SongGridDrag::mouseUp(bool rightButton)
{
    if (rightButton) {
        if (!picking_)
            reset();
        return std::nullopt;
    }
    std::optional<SongMove> move;
    if (dragging_ && dragIndex_ >= 0 && dropIndex_ >= 0 && dragIndex_ != dropIndex_)
        move = SongMove{dragIndex_, dropIndex_};
    if (!picking_)
        dragIndex_ = -1;
    dropIndex_ = -1;
    dragging_ = false;
    return move;
}

// A pick lasts across clicks until release(), a real drag or reset() ends it; a second pick in
// between is refused.
bool SongGridDrag::pick(int selectedIndex, int count, bool canReorder)
{
    LogLine(QStringLiteral("menuPickClick chiamato"));
    if (picking_ || !canReorder)
        return false;
    dragIndex_ = selectedIndex;
    LogInt(QStringLiteral("GDragIndex dopo pick"), dragIndex_);
    if (dragIndex_ >= 0 && dragIndex_ < count) {
        picking_ = true;
        LogLine(QStringLiteral("GPicking impostato a true"));
        return true;
    }
    return false;
}

std::optional<SongMove> SongGridDrag::release(int selectedIndex, int count)
{
    LogLine(QStringLiteral("menuReleaseClick chiamato"));
    LogInt(QStringLiteral("GDragIndex prima"), dragIndex_);
    LogBool(QStringLiteral("GPicking prima"), picking_);
    std::optional<SongMove> move;
    if (picking_) {
        dropIndex_ = selectedIndex;
        LogInt(QStringLiteral("GDropIndex"), dropIndex_);
        // Both indexes are checked against the count of now, since the list may have become
        // shorter after pick().
        if (dragIndex_ >= 0 && dragIndex_ < count && dropIndex_ >= 0 && dropIndex_ < count &&
            dragIndex_ != dropIndex_)
            move = SongMove{dragIndex_, dropIndex_};
    }
    reset();
    return move;
}

void SongGridDrag::reset()
{
    dragIndex_ = -1;
    dropIndex_ = -1;
    picking_ = false;
    dragging_ = false;
}

bool CanReorderSongList(int list, const QString &searchText)
{
    // With a search text the rows are only part of the list, so their indexes are no places in the
    // stored order; blanks alone are no search.
    return CanDragSortSongList(list) && searchText.trimmed().isEmpty();
}

std::optional<SongMove> MoveUpFor(int index, int count)
{
    if (index >= 1 && index < count)
        return SongMove{index, index - 1};
    return std::nullopt;
}

std::optional<SongMove> MoveDownFor(int index, int count)
{
    if (index >= 0 && index < count - 1)
        return SongMove{index, index + 1};
    return std::nullopt;
}

SongListOrderHooks &GlobalSongListOrderHooks()
{
    static SongListOrderHooks hooks;
    return hooks;
}

namespace {

// The quick list's entries that the shown list holds, in order: the list
// shows only the entries whose file is of a song kind.
QList<int> shownQuickListEntries()
{
    QList<int> places;
    for (int i = 0; i < F10List.size(); ++i)
        if (GetSongFormatMime(NativePath(F10List[i].filename)) != TVonliraSongFormatMime::NONE)
            places << i;
    return places;
}

// Moves within the shown entries and puts them back into the same places. With F10List A, x, B, C
// and x not shown, the places are 0, 2, 3; moving 0 to 2 gives B, C, A and so F10List B, x, C, A.
// Nothing is touched unless count and file names agree with the grid's rows.
bool moveInQuickList(int dragIdx, int dropIdx)
{
    const QList<int> places = shownQuickListEntries();
    if (places.size() != SongListSongs.size()) {
        LogLine(QStringLiteral("quick list changed under the grid: no move"));
        return false;
    }
    Tf10ListArray shown;
    for (int k = 0; k < places.size(); ++k) {
        if (F10List[places[k]].filename != SongListSongs[k].Filename) {
            LogLine(QStringLiteral("quick list changed under the grid: no move"));
            return false;
        }
        shown << F10List[places[k]];
    }
    shown.move(dragIdx, dropIdx);
    // Entries that are not shown keep their places.
    for (int k = 0; k < places.size(); ++k)
        F10List[places[k]] = shown[k];
    const int saved = CurrentSongList;
    CurrentSongList = kQuickList;
    Read_SongListItems(ListFolders.get(kQuickList), QString(), false);
    CurrentSongList = saved;
    SongListViewModel()->reload();
    F10ListChanged = true;
    WriteF10ListFile(F10IniFile);
    return true;
}

} // namespace

bool PerformSonglistMove(int list, int dragIdx, int dropIdx)
{
    const int n = static_cast<int>(SongListSongs.size());
    if (dragIdx < 0 || dropIdx < 0 || dragIdx >= n || dropIdx >= n || dragIdx == dropIdx)
        return false;
    if (list == kQuickList)
        return moveInQuickList(dragIdx, dropIdx);
    // The song is taken out and inserted at the target: A, B, C, D with 0 to 2 becomes B, C, A, D.
    // A failed save is only logged; the shown order stays changed and the result is still true.
    SongListSongs.move(dragIdx, dropIdx);
    SongListViewModel()->reload();
    if (!SaveSonglistMoveOrder(list, dragIdx, dropIdx))
        LogInt(QStringLiteral("SaveSonglistMoveOrder failed for list"), list);
    return true;
}

// Calls answered once the matter is settled, whether or not move ran. The quick list is moved
// without a question. Without a prompter nobody can agree, so move is left out but answered still
// runs.
void MoveWithCustomOrderQuestion(int list, std::function<void()> move, std::function<void()> answered)
{
    const SongListOrderHooks &hooks = GlobalSongListOrderHooks();
    if (list == kQuickList || !hooks.needsCustomOrder || !hooks.needsCustomOrder(list)) {
        move();
        answered();
        return;
    }
    Prompter *prompter = CurrentPrompter();
    if (!prompter) {
        answered();
        return;
    }
    prompter->askYesNo(LngText("LngWantEnableCustomOrder",
                               "Do you want to enable custom order for this list? "
                               "This will replace the current sort order."),
                       [list, move = std::move(move), answered = std::move(answered)](bool yes) {
                           // The hooks are fetched anew, as the answer may come after this
                           // function has returned.
                           if (yes) {
                               if (GlobalSongListOrderHooks().setCustomOrder)
                                   GlobalSongListOrderHooks().setCustomOrder(list);
                               move();
                           }
                           answered();
                       });
}

void RequestSongListMove(int list, SongMove move, std::function<void(bool moved)> done)
{
    if (move.from < 0 || move.to < 0 || move.from >= SongListSongs.size() || move.to >= SongListSongs.size())
        return done(false);
    // The list may change while the question waits: the move is made only
    // on the same songs of the same list.
    const TVonliraListSong from = SongListSongs[move.from];
    const TVonliraListSong to = SongListSongs[move.to];
    // Shared by both callbacks: it stays false when the answer is No or the move is refused, and
    // done is given this value.
    auto moved = std::make_shared<bool>(false);
    MoveWithCustomOrderQuestion(
        list,
        [list, move, from, to, moved] {
            const bool same = CurrentSongList == list && move.from < SongListSongs.size() &&
                              move.to < SongListSongs.size() && SongListSongs[move.from].ID == from.ID &&
                              SongListSongs[move.from].Filename == from.Filename &&
                              SongListSongs[move.to].ID == to.ID &&
                              SongListSongs[move.to].Filename == to.Filename;
            *moved = same && PerformSonglistMove(list, move.from, move.to);
        },
        [moved, done = std::move(done)] { done(*moved); });
}

SongTitleFinder &GlobalSongTitleFinder()
{
    static SongTitleFinder finder;
    return finder;
}

SongLetterFinder &GlobalSongLetterFinder()
{
    static SongLetterFinder finder;
    return finder;
}

QStringList SongListOrderHooks::missingHooks() const
{
    // A new hook must be added to the list below and the number raised with it.
    static_assert(HoldsHooks<SongListOrderHooks>(2), "every entry is in the list below");
    return MissingHooks({VONLIRA_HOOK(needsCustomOrder), VONLIRA_HOOK(setCustomOrder)});
}
