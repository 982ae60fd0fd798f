// The song-list grid's logic: cells and songs in both layouts, navigation,
// the wheel, the look of a cell and the reorder state.

#include "common/options.h"
#include "common/player_state.h"
#include "engine/player/playing_song.h"
#include "shell/mainwindow/song_grid.h"

#include <gtest/gtest.h>

namespace {

// Checks the grid's arithmetic and the drag state without any window. Songs fill the tile layout
// column by column, so a song's index is (first shown column + cell column) x rows + cell row, and
// nearly all the expected numbers follow from that. This helper builds such a grid, setting the
// layout before the build. The cell tests pass in their own file check and set global options,
// which they put back. The drag tests feed mouse steps in order and look at the move that comes
// out.
SongGridModelState tiles(int count, int rows, int cols)
{
    SongGridModelState g;
    g.setLayout(true, rows, cols);
    g.build(count, 0, 0, 0);
    return g;
}

TEST(GridLayout, SevenSongsInFiveRowsMakeTwoTileColumns)
{
    SongGridModelState g = tiles(7, 5, 3);
    // Seven songs in rows of five need two columns. The grid still has the three columns it shows,
    // so its width does not depend on the song count.
    EXPECT_EQ(g.tileColumnCount(), 2);
    EXPECT_EQ(g.gridRowCount(), 5);
    EXPECT_EQ(g.gridColumnCount(), 3);
    // Column 1, row 1 is 1 x 5 + 1 = 6, the last song. The cell below gives 7, equal to the count,
    // which callers must not take for a song.
    EXPECT_EQ(g.songIndexAt({1, 1}), 6);
    EXPECT_EQ(g.songIndexAt({1, 2}), 7); // the end marker's cell
    EXPECT_EQ(g.navigate(SongGridModelState::Key::End, true).consumed, true);
    EXPECT_EQ(g.current(), (GridCell{1, 1}));
    EXPECT_EQ(g.selectedSongIndex(), 6);
    g.navigate(SongGridModelState::Key::Home, true);
    EXPECT_EQ(g.current(), (GridCell{0, 0}));
    EXPECT_EQ(g.selectedSongIndex(), 0);
}

TEST(GridLayout, ListLayoutHasOneRowMoreThanSongs)
{
    SongGridModelState g;
    g.setLayout(false, 5, 3);
    g.build(7, 0, 4, 0);
    // The extra row holds the end marker. End goes to row 6, the last song, and not to the marker
    // in row 7.
    EXPECT_EQ(g.gridRowCount(), 8);
    EXPECT_EQ(g.gridColumnCount(), 1);
    EXPECT_EQ(g.current(), (GridCell{0, 4}));
    g.navigate(SongGridModelState::Key::End, true);
    EXPECT_EQ(g.current().row, 6);
    // The list layout leaves arrows to the grid when it has the focus.
    EXPECT_FALSE(g.navigate(SongGridModelState::Key::Up, true).consumed);
    // The second argument tells whether the grid has the focus. Without it, Down is used up by the
    // call, which asks for the focus to go to the grid.
    const auto r = g.navigate(SongGridModelState::Key::Down, false);
    EXPECT_TRUE(r.consumed);
    EXPECT_TRUE(r.focusGrid);
    EXPECT_FALSE(g.wheel(-120)); // the list scrolls by itself
}

TEST(GridLayout, EndScrollsTheLastColumnIntoView)
{
    SongGridModelState g = tiles(23, 5, 2); // 5 tile columns, 2 shown
    g.navigate(SongGridModelState::Key::End, true);
    // Song 22 is in tile column 4, row 2. With two columns shown, the first can be at most 5 - 2 =
    // 3, which puts the song in shown column 1.
    EXPECT_EQ(g.firstColumn(), 3);
    EXPECT_EQ(g.current(), (GridCell{1, 2}));
    EXPECT_EQ(g.selectedSongIndex(), 22);
}

TEST(GridLayout, ArrowKeysScrollAtTheEdgesOfTheTiles)
{
    SongGridModelState g = tiles(23, 5, 2);
    using K = SongGridModelState::Key;
    // Right inside the shown columns is the grid's own move.
    EXPECT_FALSE(g.navigate(K::Right, true).consumed);
    // Cell {1, 3} is song 8. Right at the edge scrolls by one column and leaves the cell in place,
    // so the same cell now holds song 13.
    g.setCurrent({1, 3});
    EXPECT_TRUE(g.navigate(K::Right, true).consumed);
    EXPECT_EQ(g.firstColumn(), 1);
    EXPECT_EQ(g.selectedSongIndex(), 3 + 2 * 5);
    // Down from the last row goes on at the top of the next column.
    g.setCurrent({1, 4});
    // With column 1 first, cell {1, 4} is song 14. Going on to song 15 means tile column 3, so the
    // view scrolls to 2 and the cell becomes {1, 0}.
    EXPECT_TRUE(g.navigate(K::Down, true).consumed);
    EXPECT_EQ(g.firstColumn(), 2);
    EXPECT_EQ(g.current(), (GridCell{1, 0}));
    EXPECT_EQ(g.selectedSongIndex(), 15);
    // Up from the top goes back to the previous column's last row.
    EXPECT_TRUE(g.navigate(K::Up, true).consumed);
    EXPECT_EQ(g.current(), (GridCell{0, 4}));
    EXPECT_EQ(g.selectedSongIndex(), 14);
    g.setCurrent({0, 0});
    // From song 10 at the top of the first shown column, Up needs tile column 1, which is out of
    // view, so the grid scrolls back as well.
    EXPECT_TRUE(g.navigate(K::Up, true).consumed);
    EXPECT_EQ(g.firstColumn(), 1);
    EXPECT_EQ(g.current(), (GridCell{0, 4}));
    // Left in the first shown column scrolls back and stops at column 0.
    EXPECT_TRUE(g.navigate(K::Left, true).consumed);
    EXPECT_EQ(g.firstColumn(), 0);
    // At column 0 the key is still consumed though nothing moves.
    EXPECT_TRUE(g.navigate(K::Left, true).consumed);
    EXPECT_EQ(g.firstColumn(), 0);
    // No column after the last: Down in the last row is left to the grid.
    g.navigate(K::End, true);
    g.setCurrent({1, 4});
    // With columns 3 and 4 shown there is no sixth column to go on to, so the key is not consumed.
    EXPECT_FALSE(g.navigate(K::Down, true).consumed);
}

TEST(GridLayout, WheelScrollsAndShowsTheRememberedCellWhileVisible)
{
    SongGridModelState g = tiles(23, 5, 2);
    g.setCurrent({1, 2}); // song 7
    // One notch down scrolls one column. Song 7 stays selected, so its cell moves from shown
    // column 1 to 0.
    EXPECT_TRUE(g.wheel(-120));
    EXPECT_EQ(g.firstColumn(), 1);
    EXPECT_EQ(g.current(), (GridCell{0, 2}));
    EXPECT_EQ(g.selectedSongIndex(), 7);
    g.wheel(-120);
    EXPECT_EQ(g.firstColumn(), 2);
    EXPECT_EQ(g.current().row, -1);      // scrolled away: no row selected
    EXPECT_EQ(g.selectedSongIndex(), 7); // the remembered cell still counts
    for (int i = 0; i < 5; ++i)
        g.wheel(-120);
    EXPECT_EQ(g.firstColumn(), 3); // stops at the last columns
    for (int i = 0; i < 5; ++i)
        g.wheel(120);
    EXPECT_EQ(g.firstColumn(), 0);
    // Once its column is back in view the remembered song gets its cell again, so scrolling away
    // and back loses no selection.
    EXPECT_EQ(g.current(), (GridCell{1, 2}));
}

TEST(GridLayout, SearchHitScrollsToBecomeLastOrFirstShownColumn)
{
    SongGridModelState g = tiles(40, 5, 2);
    g.showIndex(31); // column 6
    // Song 31 is column 6, row 1. It lies to the right of the view, so the view scrolls just far
    // enough: columns 5 and 6.
    EXPECT_EQ(g.firstColumn(), 5);
    EXPECT_EQ(g.current(), (GridCell{1, 1}));
    g.showIndex(12); // column 2
    // Song 12 is column 2, row 2, now to the left of the view, so its column becomes the first one
    // shown.
    EXPECT_EQ(g.firstColumn(), 2);
    EXPECT_EQ(g.current(), (GridCell{0, 2}));
}

TEST(GridLayout, PointsPastTheLastTileHaveNoSong)
{
    SongGridModelState g = tiles(7, 5, 3);
    // 100 wide columns, 20 high rows.
    EXPECT_EQ(g.songIndexAtPoint({150, 25}, 20, 100, 0), 6);
    EXPECT_EQ(g.songIndexAtPoint({150, 45}, 20, 100, 0), -1); // the end marker's cell
    EXPECT_EQ(g.songIndexAtPoint({250, 5}, 20, 100, 0), 5);   // limited to the last tile column
    // Limiting the column to 1 does not limit the row: row 3 gives 5 + 3 = 8, past the last song.
    EXPECT_EQ(g.songIndexAtPoint({250, 65}, 20, 100, 0), -1);
    SongGridModelState list;
    list.setLayout(false, 5, 3);
    list.build(7, 0, 0, 0);
    // The last argument is the first visible row in the list layout: y 45 is row 2 of the view,
    // plus 2 is song 4. A point far below the list is held at the last song.
    EXPECT_EQ(list.songIndexAtPoint({10, 45}, 20, 100, 2), 4);
    EXPECT_EQ(list.songIndexAtPoint({10, 500}, 20, 100, 0), 6);
}

// ---- cells

TEST(GridCells, ColoursTextsAndMarks)
{
    SetDefaultOptions();
    ResetPlayerState();
    StageStreams() = SongStreams();
    CreatePlayedSongBits();
    HIGHLIGHT_ORPHANS = false;
    COLORA_ESEGUITE_MODE = 0;
    TListSongs songs(3);
    songs[0].Title = "Volare";
    songs[0].Filename = "/s/volare.mp3";
    songs[0].Mime = TVonliraSongFormatMime::MP3;
    songs[0].Karaoke = true;
    songs[0].ID = 12;
    songs[1].Title = "Clip";
    songs[1].Filename = "abc";
    songs[1].Mime = TVonliraSongFormatMime::YTB;
    songs[2].Title = "Gone";
    songs[2].Filename = "/s/gone.cdg";
    songs[2].Mime = TVonliraSongFormatMime::CDG;
    // Stands in for the check whether a file exists, so that no disk is touched. Here every file
    // counts as missing.
    const auto noFiles = [](const QString &) { return false; };

    SongCellStyle s = SongCellStyleFor(songs, 0, -1, noFiles);
    EXPECT_EQ(s.kind, SongCellStyle::Kind::Song);
    EXPECT_EQ(s.text, "Volare");
    EXPECT_EQ(s.textColour, 0xFFFE6A6Au);
    EXPECT_TRUE(s.karaokeMark);
    EXPECT_FALSE(s.underline);

    // The index equal to the song count is the end marker; anything after it is an empty cell.
    const SongCellStyle end = SongCellStyleFor(songs, 3, -1, noFiles);
    EXPECT_EQ(end.kind, SongCellStyle::Kind::EndMarker);
    EXPECT_EQ(end.text, "<End of songlist>");
    EXPECT_EQ(end.textColour, 0xFF808080u);
    EXPECT_EQ(SongCellStyleFor(songs, 4, -1, noFiles).kind, SongCellStyle::Kind::Empty);

    // Orphans are dimmed only with the option, online videos never.
    HIGHLIGHT_ORPHANS = true;
    // Dimming changes only the alpha byte, from FF to 7F; the colour of the kind stays.
    EXPECT_EQ(SongCellStyleFor(songs, 0, -1, noFiles).textColour, 0x7FFE6A6Au);
    EXPECT_EQ(SongCellStyleFor(songs, 2, -1, noFiles).textColour, 0x7F1ED0FFu);
    EXPECT_EQ(SongCellStyleFor(songs, 1, -1, noFiles).textColour, 0xFF48D1CCu);
    EXPECT_EQ(SongCellStyleFor(songs, 0, -1, [](const QString &) { return true; }).textColour, 0xFFFE6A6Au);
    HIGHLIGHT_ORPHANS = false;

    // Played marks by mode.
    PlayedSongBits->mark(12);
    // Song 0 is marked by its ID 12, not by its place in the list. The mode works as two bits: 1
    // underlines, 2 fills, and 3 does both.
    const struct {
        int mode;
        bool underline, fill;
    } modes[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3, true, true}};
    for (const auto &m : modes) {
        COLORA_ESEGUITE_MODE = m.mode;
        s = SongCellStyleFor(songs, 0, -1, noFiles);
        EXPECT_EQ(s.underline, m.underline) << m.mode;
        EXPECT_EQ(s.playedFill, m.fill) << m.mode;
    }
    COLORA_ESEGUITE_MODE = 1;
    EXPECT_FALSE(SongCellStyleFor(songs, 1, -1, noFiles).underline); // id 0 is never marked

    SONGLIST_MONOCHROMATIC = true;
    EXPECT_EQ(SongCellStyleFor(songs, 0, -1, noFiles).textColour, 0xFFFFFFFFu);
    // The third argument is the index of the drop target; -1 in the other calls means there is
    // none.
    EXPECT_EQ(SongCellStyleFor(songs, 2, 2, noFiles).dropTarget, true);
    SONGLIST_MONOCHROMATIC = false;
    FreePlayedSongBits();
}

TEST(GridCells, KindColours)
{
    using M = TVonliraSongFormatMime;
    const struct {
        M mime;
        quint32 colour;
    } table[] = {{M::MID, 0xFFFFFFFF}, {M::KAR, 0xFFFFFFFF}, {M::MP3, 0xFFFE6A6A}, {M::WAVE, 0xFFFE6A6A},
                 {M::CDG, 0xFF1ED0FF}, {M::PDF, 0xFFFFD700}, {M::TXT, 0xFFDEB887}, {M::IMG, 0xFFE9967A},
                 {M::VID, 0xFF00FF00}, {M::YTB, 0xFF48D1CC}, {M::YTC, 0xFF48D1CC}, {M::ZIP, 0xFF1EB9FF},
                 {M::VMK, 0xFFFF4500}, {M::NONE, 0xFF000000}};
    // Kinds that belong together share a colour, such as MP3 and WAVE. The kind's number is
    // printed to tell which row failed.
    for (const auto &row : table)
        EXPECT_EQ(SongKindColour(row.mime, false), row.colour) << int(row.mime);
}

// ---- reorder state

TEST(GridDrag, AMoveUnderTheThresholdStartsNothing)
{
    SongGridDrag d;
    d.mouseDown(true, {100, 100}, 2, true);
    EXPECT_EQ(d.dragIndex(), 2);
    // Four pixels on each axis start nothing, though the straight distance is about 5.7 and five
    // pixels down start a drag in the next test. So the combined distance is not what counts.
    EXPECT_FALSE(d.mouseMove(true, {104, 96}, 4));
    EXPECT_FALSE(d.dragging());
    EXPECT_EQ(d.dropIndex(), -1);
    EXPECT_EQ(d.mouseUp(false), std::nullopt);
    EXPECT_EQ(d.dragIndex(), -1);
}

TEST(GridDrag, ADragPastTheThresholdMovesToTheSongUnderThePointer)
{
    SongGridDrag d;
    d.mouseDown(true, {100, 100}, 2, true);
    EXPECT_TRUE(d.mouseMove(true, {100, 105}, 3));
    EXPECT_TRUE(d.dragging());
    // Each move replaces the target, so only the song under the pointer at release matters: 5, not
    // the 3 passed on the way.
    d.mouseMove(true, {100, 140}, 5);
    EXPECT_EQ(d.mouseUp(false), (SongMove{2, 5}));
    EXPECT_FALSE(d.dragging());
    EXPECT_EQ(d.dragIndex(), -1);
}

TEST(GridDrag, NoTargetOnItselfOrPastTheLastTileOrWhenTheListIsLocked)
{
    SongGridDrag d;
    d.mouseDown(true, {0, 0}, 2, true);
    d.mouseMove(true, {0, 10}, 2);
    EXPECT_EQ(d.mouseUp(false), std::nullopt);

    d.mouseDown(true, {0, 0}, 2, true);
    d.mouseMove(true, {0, 10}, 5);
    // Leaving the tiles clears the earlier target 5, so a release out there cannot move the song
    // to the last one passed.
    d.mouseMove(true, {300, 10}, -1); // past the last tile
    EXPECT_EQ(d.dropIndex(), -1);
    EXPECT_EQ(d.mouseUp(false), std::nullopt);

    d.mouseDown(true, {0, 0}, 2, false);
    // When reordering is not allowed the press is not remembered, so even a move of 50 pixels
    // starts nothing.
    EXPECT_EQ(d.dragIndex(), -1);
    EXPECT_FALSE(d.mouseMove(true, {0, 50}, 4));
    EXPECT_EQ(d.mouseUp(false), std::nullopt);

    // A right click ends a drag.
    d.mouseDown(true, {0, 0}, 1, true);
    d.mouseMove(true, {0, 10}, 3);
    // Song 3 was a valid target, yet the right button drops the move and ends the drag.
    EXPECT_EQ(d.mouseUp(true), std::nullopt);
    EXPECT_FALSE(d.dragging());
}

TEST(GridDrag, PickThenRelease)
{
    SongGridDrag d;
    // With four songs the valid indexes are 0 to 3.
    EXPECT_FALSE(d.pick(4, 4, true)); // no song there
    EXPECT_FALSE(d.picking());
    EXPECT_FALSE(d.pick(1, 4, false)); // locked list
    EXPECT_TRUE(d.pick(1, 4, true));
    EXPECT_TRUE(d.picking());
    // A click elsewhere keeps the picked song.
    d.mouseDown(true, {0, 0}, 3, true);
    d.mouseUp(false);
    EXPECT_EQ(d.dragIndex(), 1);
    // Release ends the picking whether or not a move results, so a second release finds nothing to
    // place.
    EXPECT_EQ(d.release(3, 4), (SongMove{1, 3}));
    EXPECT_FALSE(d.picking());
    EXPECT_EQ(d.release(3, 4), std::nullopt); // not picking any more
    d.pick(2, 4, true);
    EXPECT_EQ(d.release(2, 4), std::nullopt); // on itself
    EXPECT_FALSE(d.picking());
}

TEST(GridDrag, MoveButtonsStopAtTheEnds)
{
    EXPECT_EQ(MoveUpFor(0, 3), std::nullopt);
    EXPECT_EQ(MoveUpFor(2, 3), (SongMove{2, 1}));
    EXPECT_EQ(MoveDownFor(2, 3), std::nullopt);
    EXPECT_EQ(MoveDownFor(0, 3), (SongMove{0, 1}));
    // An index of -1, no song selected, gives no move either.
    EXPECT_EQ(MoveDownFor(-1, 3), std::nullopt);
}

TEST(GridDrag, OnlyUnfilteredListsZeroTo39MayBeReordered)
{
    SetDefaultOptions();
    EXPECT_TRUE(CanReorderSongList(0, ""));
    // List 39 is the last one allowed, and a filter made of blanks counts as no filter.
    EXPECT_TRUE(CanReorderSongList(39, "  "));
    EXPECT_FALSE(CanReorderSongList(39, "abba"));
    EXPECT_FALSE(CanReorderSongList(-1, ""));
    EXPECT_FALSE(CanReorderSongList(42, ""));
    DISABLE_SONGLIST_DRAGSORT = true;
    EXPECT_FALSE(CanReorderSongList(3, ""));
    SetDefaultOptions();
}

} // namespace
