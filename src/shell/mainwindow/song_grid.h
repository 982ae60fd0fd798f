#pragma once
// The song-list grid without its widget: which song a cell shows in the list
// and tile layouts, the look of a cell, keyboard and wheel navigation, and
// the reorder state (mouse drag, the popup's Pick/Release, the move buttons)
// down to the move itself in SongListSongs, the song database's order and
// the quick list. The grid widget feeds it events and paints what it says.
//
// Thread: UI thread.

#include "library/song_cache.h"

#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// A cell of the grid as shown: visible column and row.
struct GridCell {
    int column = 0;
    int row = 0;
    bool operator==(const GridCell &) const = default;
};

// How one cell is drawn.
struct SongCellStyle {
    enum class Kind { Empty, Song, EndMarker };
    Kind kind = Kind::Empty;
    QString text;
    quint32 textColour = 0xFFFFFFFF; // ARGB
    bool underline = false;          // played (modes 1 and 3)
    bool playedFill = false;         // played (modes 2 and 3): 0xFF4D1A1A first
    bool karaokeMark = false;        // "[k]" bottom right, text narrowed by 24
    bool dropTarget = false;         // gold fill and frame while dragging
};

inline constexpr quint32 kCellFillColour = 0x59000000; // black at opacity 0.35
inline constexpr quint32 kPlayedFillColour = 0xFF4D1A1A;
inline constexpr quint32 kKaraokeMarkColour = 0xCC32CD32; // 0xFF32CD32 at opacity 0.8
inline constexpr quint32 kEndMarkerColour = 0xFF808080;
inline constexpr quint32 kDropFillColour = 0x66FFD700; // gold at opacity 0.4
inline constexpr quint32 kDropFrameColour = 0xFFFFD700;
inline constexpr int kDragThreshold = 5;

// The text colour of a song's kind (white for every song when monochrome).
quint32 SongKindColour(TVonliraSongFormatMime mime, bool monochrome);

// The style of song `index` of `songs` (index == size: the end marker).
// `orphan` tells whether a song's file is missing; `dropIndex` is the drop
// target while a drag runs (-1 none).
SongCellStyle SongCellStyleFor(const TListSongs &songs, int index, int dropIndex,
                               const std::function<bool(const QString &)> &fileExists);

// Layout, selection and navigation of the grid.
class SongGridModelState {
public:
    // Layout from the options (SONGLIST_BOTTOM, SONGLIST_ROWS, SONGLIST_COLS).
    void setLayout(bool tiles, int rows, int cols);
    bool tiles() const { return tiles_; }
    int rows() const { return rows_; }
    int cols() const { return cols_; }

    // BuildPlaylistGrid: the grid for `count` songs, selecting tile column
    // cCol (absolute) and row cRow, shown as visible column cColVis.
    void build(int count, int cCol, int cRow, int cColVis);
    int songCount() const { return count_; }
    int firstColumn() const { return firstColumn_; }
    void setFirstColumn(int column) { firstColumn_ = column; }
    int tileColumnCount() const { return tileColumns_; }
    // Rows and columns the grid widget shows.
    int gridRowCount() const;
    int gridColumnCount() const;

    // Song index of a visible cell; -1 outside the grid. May equal the count
    // (the end marker) or exceed it (an empty tile).
    int songIndexAt(const GridCell &cell) const;
    // The visible cell of a song index; nullopt when its column is scrolled away.
    std::optional<GridCell> cellOfIndex(int index) const;
    // The song under a point of the grid's viewport: rowHeight and
    // columnWidth as drawn, topRow the list layout's first shown row. -1 when
    // no song lies there (past the last tile, or an empty list).
    int songIndexAtPoint(QPoint p, int rowHeight, int columnWidth, int topRow) const;

    // The current cell (row -1: none).
    GridCell current() const { return current_; }
    void setCurrent(const GridCell &cell);
    // StringGrid1SelectCell: records the selection unless row -1 or while
    // the wheel scrolls.
    void selectCell(const GridCell &cell);
    int selectedSongIndex() const;
    int selRow() const { return selRow_; }
    int selCol() const { return selCol_; }
    int selVisibleCol() const { return selVisibleCol_; }

    enum class Key { Home, End, Left, Right, Up, Down };
    struct KeyResult {
        bool consumed = false;
        bool focusGrid = false; // the grid takes the focus
        bool repaint = false;
    };
    // A navigation key; an unconsumed key is left to the grid's own moves.
    KeyResult navigate(Key key, bool gridHasFocus);
    // Wheel in the tile layout (delta <= 0 is a downward step). True when
    // consumed (always in the tile layout).
    bool wheel(int delta);
    // Search hit: shows song `index` (scrolling the tiles to it).
    void showIndex(int index);

private:
    KeyResult home();
    KeyResult end();
    // Left and Right at the edge of the tiles scroll their columns.
    KeyResult sideways(bool left);
    // Up and Down at the edge of a tile column go on in the next one.
    KeyResult upDown(bool up, bool gridHasFocus);

    bool tiles_ = false;
    int rows_ = 5;
    int cols_ = 3;
    int count_ = 0;
    int firstColumn_ = 0;
    int tileColumns_ = 0;
    GridCell current_{0, -1};
    int selRow_ = 0;
    int selCol_ = 0;
    int selVisibleCol_ = 0;
    bool wheelScrolling_ = false;
};

// A move the user asked for: song `from` to place `to`.
struct SongMove {
    int from = -1;
    int to = -1;
    bool operator==(const SongMove &) const = default;
};

// The reorder state: idle -> pressed -> dragging -> dropped; or picked ->
// released.
class SongGridDrag {
public:
    // Left-button press on song `index` (-1 none). canReorder: the list may
    // be reordered now (list 0..39, option, no search filter).
    void mouseDown(bool leftButton, QPoint point, int index, bool canReorder);
    // Pointer move; `indexUnder` is the song under it (-1 none). True when
    // the grid must repaint.
    bool mouseMove(bool leftHeld, QPoint point, int indexUnder);
    // Button release; the move to make, if any.
    std::optional<SongMove> mouseUp(bool rightButton);
    // Popup "Pick" / "Release" with the selected song index.
    bool pick(int selectedIndex, int count, bool canReorder);
    std::optional<SongMove> release(int selectedIndex, int count);
    // Double click, Enter or an answered question: back to idle.
    void reset();

    int dragIndex() const { return dragIndex_; }
    int dropIndex() const { return dropIndex_; }
    bool picking() const { return picking_; }
    bool dragging() const { return dragging_; }
    // The floating label shows the picked song (after a press on a song).
    bool showsDragLabel() const { return dragging_ && dragIndex_ >= 0; }

private:
    int dragIndex_ = -1;
    int dropIndex_ = -1;
    bool picking_ = false;
    bool dragging_ = false;
    QPoint pressPoint_;
};

// Whether the shown list may be reordered: list 0..39, reordering allowed by
// the options, and no search filter (a filtered order would be saved).
bool CanReorderSongList(int list, const QString &searchText);

// The move buttons: the move for the selected song index, if it applies.
std::optional<SongMove> MoveUpFor(int index, int count);
std::optional<SongMove> MoveDownFor(int index, int count);

// Whether moving in `list` first needs the custom order (the song-list
// editor's rule) and how to switch the list to it. Installed by the
// song-list editor; unset, every list counts as custom-ordered already.
struct SongListOrderHooks {
    std::function<bool(int list)> needsCustomOrder;
    std::function<void(int list)> setCustomOrder;

    // The names of the empty entries.
    QStringList missingHooks() const;
};
SongListOrderHooks &GlobalSongListOrderHooks();

// Moves a song of the open list (PerformSonglistMove without the grid): in
// SongListSongs; for the quick list in F10List (every entry kept, shown or
// not) and its file f10v2.ini; for a database list in the stored order.
// False when nothing was moved.
bool PerformSonglistMove(int list, int dragIdx, int dropIdx);

// Asks the custom-order question when the list needs it, then calls
// `move` (on Yes, or at once); `answered` runs when the question was
// answered either way (the caller clears its drag state there).
void MoveWithCustomOrderQuestion(int list, std::function<void()> move, std::function<void()> answered);

// A move of the shown list with the question first; `done` runs once the
// move was made or refused (moved false). The move is made only when the
// list still shows the same songs at both places.
void RequestSongListMove(int list, SongMove move, std::function<void(bool moved)> done);

// FindSongByTitle of the file searches: the index of the next song of the
// shown list whose title matches `text`, searching after `start`; -1 when
// none. Installed by the search module; unset, nothing is found.
using SongTitleFinder = std::function<int(const QString &text, int start)>;
SongTitleFinder &GlobalSongTitleFinder();

// SelectSongByLetter of the file searches: the index into SongListSongs of
// the next song after `start` whose title begins with `letter` (wrapping),
// -1 when none. Installed by the search module; unset, nothing is found.
using SongLetterFinder = std::function<int(QChar letter, int start)>;
SongLetterFinder &GlobalSongLetterFinder();
