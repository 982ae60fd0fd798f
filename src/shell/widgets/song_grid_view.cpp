/*
 * Shows the song list as one scrolling column or as a block of tiles, and lets the user walk it,
 * reorder it and start a song. state_ maps cells to song indexes and holds the current cell, and
 * drag_ holds a drag or pick in progress; the model and the delegate read both by reference. Keys
 * and wheel change state_ first, then syncCurrentFromState copies the result to Qt's selection,
 * while currentChanged carries Qt's own changes back. Drag, menu and Ctrl+arrow moves all end in
 * requestMove. After a change of layout or list length, buildGrid has to run again.
 */
#include "shell/widgets/song_grid_view.h"

#include "common/log.h"
#include "common/options.h"
#include "common/texts.h"
#include "library/songlist_view.h"

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

// ---- model

SongGridTableModel::SongGridTableModel(SongGridModelState &state, QObject *parent)
    : QAbstractTableModel(parent), state_(state)
{
}

int SongGridTableModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent gets 0.
    return parent.isValid() ? 0 : state_.gridRowCount();
}

int SongGridTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : state_.gridColumnCount();
}

QVariant SongGridTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    // The index may lie outside the list for a cell without a song. UserRole hands it out
    // unchecked, because the delegate derives the cell's style from it; DisplayRole checks the
    // range before reading a title.
    const int song = state_.songIndexAt(GridCell{index.column(), index.row()});
    if (role == Qt::UserRole)
        return song;
    if (role == Qt::DisplayRole && song >= 0 && song < SongListSongs.size())
        return SongListSongs[song].Title;
    return QVariant();
}

// Nothing changes between begin and end: buildGrid has already rebuilt state_, and this makes the
// view read the new counts. A reset drops Qt's selection, which buildGrid then restores.
void SongGridTableModel::reset()
{
    beginResetModel();
    endResetModel();
}

void SongGridTableModel::refresh()
{
    // An empty grid has no valid corner indexes, so no signal is sent. Use refresh when only cell
    // contents changed; a new row or column count needs reset.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// ---- delegate

SongGridDelegate::SongGridDelegate(const SongGridDrag &drag, QObject *parent)
    : QStyledItemDelegate(parent), drag_(drag)
{
    // Default file check, handed to SongCellStyleFor for each painted cell, so it should stay
    // cheap.
    fileExists = [](const QString &path) { return QFileInfo::exists(path); };
}

void SongGridDelegate::setFont(const QString &family, int pixelSize)
{
    family_ = family;
    pixelSize_ = pixelSize;
}

void SongGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    const int song = index.data(Qt::UserRole).toInt();
    // A drop index of -1 means that no cell is marked as the target.
    const SongCellStyle style =
        SongCellStyleFor(SongListSongs, song, drag_.dragging() ? drag_.dropIndex() : -1, fileExists);
    const QRect r = option.rect;
    // The painter is shared by all cells, so font and pen changes are undone at the end. Layers go
    // from bottom to top: cell fill, played fill, selection, text, drop mark.
    painter->save();
    painter->fillRect(r, QColor::fromRgba(kCellFillColour));
    if (style.playedFill)
        painter->fillRect(r, QColor::fromRgba(kPlayedFillColour));
    if ((option.state & QStyle::State_Selected) && style.kind != SongCellStyle::Kind::Empty) {
        QColor h = option.palette.color(QPalette::Highlight);
        // Partly transparent, so the played fill still shows through a selected cell.
        h.setAlphaF(0.6f);
        painter->fillRect(r, h);
    }
    QFont font(family_.isEmpty() ? option.font.family() : family_);
    font.setPixelSize(pixelSize_);
    font.setUnderline(style.underline);
    painter->setFont(font);
    if (style.kind == SongCellStyle::Kind::EndMarker) {
        painter->setPen(QColor::fromRgba(style.textColour));
        painter->drawText(r, Qt::AlignCenter, style.text);
    } else if (style.kind == SongCellStyle::Kind::Song) {
        // Keeps 24 pixels free at the right for the karaoke mark, otherwise 2. The title is elided
        // to this narrower width and so does not run under the mark.
        QRect textRect = r.adjusted(4, 0, style.karaokeMark ? -24 : -2, 0);
        painter->setPen(QColor::fromRgba(style.textColour));
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          painter->fontMetrics().elidedText(style.text, Qt::ElideRight, textRect.width()));
        if (style.karaokeMark) {
            QFont small = font;
            small.setUnderline(false);
            // Two thirds of the title size, but at least 8: a size of 18 gives 12, while 10 would
            // give 6 and is raised to 8.
            small.setPixelSize(std::max(pixelSize_ * 2 / 3, 8));
            painter->setFont(small);
            painter->setPen(QColor::fromRgba(kKaraokeMarkColour));
            painter->drawText(r.adjusted(0, 0, -2, -1), Qt::AlignRight | Qt::AlignBottom,
                              QStringLiteral("[k]"));
        }
    }
    if (style.dropTarget) {
        painter->fillRect(r, QColor::fromRgba(kDropFillColour));
        painter->setPen(QPen(QColor::fromRgba(kDropFrameColour), 2));
        // Inset by one pixel so that the 2-pixel pen stays inside the cell and leaves no traces on
        // its neighbours.
        painter->drawRect(r.adjusted(1, 1, -1, -1));
    }
    painter->restore();
}

// ---- view

SongGridView::SongGridView(QWidget *parent) : QTableView(parent)
{
    setObjectName(QStringLiteral("StringGrid1"));
    model_ = new SongGridTableModel(state_, this);
    delegate_ = new SongGridDelegate(drag_, this);
    setModel(model_);
    setItemDelegate(delegate_);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setShowGrid(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Moves arrive with no button held too; mouseMoveEvent passes the button state on to drag_.
    setMouseTracking(true);
    // Tab leaves the grid instead of stepping through its cells.
    setTabKeyNavigation(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleSheet(QStringLiteral("QTableView { background-color: #181818; border: none; }"));
    delegate_->setFont(font().family(), 12);
    verticalHeader()->setDefaultSectionSize(20);
}

bool SongGridView::canReorder() const
{
    return CanReorderSongList(CurrentSongList, searchText_);
}

void SongGridView::setSongListSize(int rowHeight, int fontSize)
{
    verticalHeader()->setDefaultSectionSize(rowHeight);
    delegate_->setFont(delegate_ ? font().family() : QString(), fontSize);
    viewport()->update();
}

// Takes effect at the next buildGrid in tile mode; 0 or less there means the viewport's width.
void SongGridView::setTilePanelWidth(int width)
{
    tilePanelWidth_ = width;
}

void SongGridView::buildGrid(int cCol, int cRow, int cColVis)
{
    // The layout goes in before build, and the model is reset before any column width is set,
    // since the header must know the new columns first.
    state_.setLayout(SONGLIST_BOTTOM, SONGLIST_ROWS, SONGLIST_COLS);
    state_.build(static_cast<int>(SongListSongs.size()), cCol, cRow, cColVis);
    model_->reset();
    if (state_.tiles()) {
        const int width = tilePanelWidth_ > 0 ? tilePanelWidth_ : viewport()->width();
        // Equal integer shares, at least 20 pixels each: 610 pixels over 3 columns gives 203 each.
        for (int c = 0; c < state_.cols(); ++c)
            setColumnWidth(c, std::max(width / state_.cols(), 20));
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Fixes the height to the tile rows, with 2 spare pixels per row: 5 rows of 20 give 110.
        setFixedHeight((verticalHeader()->defaultSectionSize() + 2) * state_.rows());
    } else {
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // setFixedHeight in tile mode sets both minimum and maximum, so both are released here;
        // otherwise the column would keep the tiles' height.
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        setColumnWidth(0, std::max(viewport()->width() - 3, 20));
        horizontalHeader()->setStretchLastSection(true);
    }
    syncCurrentFromState();
}

void SongGridView::selectGridCell(const GridCell &cell)
{
    state_.setCurrent(cell);
    syncCurrentFromState();
}

void SongGridView::syncCurrentFromState()
{
    // setCurrentIndex calls currentChanged, which would write the cell back into state_. The flag
    // stops that for the length of this method.
    syncing_ = true;
    const GridCell c = state_.current();
    // A negative row means there is no current cell.
    if (c.row < 0) {
        clearSelection();
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
    } else {
        const QModelIndex idx = model_->index(c.row, c.column);
        selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect);
        scrollTo(idx);
    }
    syncing_ = false;
    viewport()->update();
}

void SongGridView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // The base call keeps Qt's own painting and scrolling. Only changes that start in the view,
    // such as a click, reach state_; an invalid index leaves the last cell there.
    QTableView::currentChanged(current, previous);
    if (!syncing_ && current.isValid())
        state_.setCurrent(GridCell{current.column(), current.row()});
}

int SongGridView::songIndexAt(QPoint viewportPoint) const
{
    // The column scrolls, so its first visible row goes along as the offset for a viewport point.
    // rowAt gives -1 on an empty grid, which becomes 0. Tiles do not scroll and pass 0.
    const int top = state_.tiles() ? 0 : std::max(rowAt(0), 0);
    const int colWidth = state_.tiles() ? columnWidth(0) : viewport()->width();
    return state_.songIndexAtPoint(viewportPoint, verticalHeader()->defaultSectionSize(), colWidth, top);
}

// Lets state_ decide on the key and returns whether it was used. Focus may be taken even when the
// key is not consumed. The cells are refreshed before the selection is synced, so the new current
// cell is shown over current contents.
bool SongGridView::navigationKey(SongGridModelState::Key key)
{
    const SongGridModelState::KeyResult r = state_.navigate(key, hasFocus());
    if (r.focusGrid)
        setFocus();
    if (r.consumed) {
        if (r.repaint)
            model_->refresh();
        syncCurrentFromState();
    }
    return r.consumed;
}

void SongGridView::keyPressEvent(QKeyEvent *event)
{
    // Keypad arrows carry an extra modifier, which would make the exact comparison with Ctrl fail.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::ControlModifier && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        if (event->key() == Qt::Key_Up)
            moveSelectedUp();
        else
            moveSelectedDown();
        // Ctrl+Up and Ctrl+Down end here even when no move is possible, so they do not also shift
        // the current cell.
        return;
    }
    SongGridModelState::Key key;
    switch (event->key()) {
    case Qt::Key_Home:
        key = SongGridModelState::Key::Home;
        break;
    case Qt::Key_End:
        key = SongGridModelState::Key::End;
        break;
    case Qt::Key_Left:
        key = SongGridModelState::Key::Left;
        break;
    case Qt::Key_Right:
        key = SongGridModelState::Key::Right;
        break;
    case Qt::Key_Up:
        key = SongGridModelState::Key::Up;
        break;
    case Qt::Key_Down:
        key = SongGridModelState::Key::Down;
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        QTableView::keyPressEvent(event);
        return;
    default:
        // Every other key belongs to the window's key map.
        event->ignore();
        return;
    }
    // A key that state_ declines falls back to Qt's own cell navigation.
    if (!navigationKey(key))
        QTableView::keyPressEvent(event);
}

void SongGridView::mousePressEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    // drag_ learns the song under the pointer before the base call changes the current cell.
    // Whether the list may be reordered is decided here, at the press.
    drag_.mouseDown(event->button() == Qt::LeftButton, p, songIndexAt(p), canReorder());
    hideDragLabel();
    QTableView::mousePressEvent(event);
}

void SongGridView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    const bool left = event->buttons() & Qt::LeftButton;
    const bool wasDragging = drag_.dragging();
    if (drag_.mouseMove(left, p, songIndexAt(p)))
        viewport()->update();
    if (drag_.dragging()) {
        // The cursor is set once, on the step from not dragging to dragging.
        if (!wasDragging)
            setCursor(Qt::DragMoveCursor);
        showDragLabel(p);
        // The base class is left out during a drag, so the selection does not follow the pointer.
        return;
    }
    // The drag ended during this move, so its cursor and label go before normal handling resumes.
    if (wasDragging) {
        unsetCursor();
        hideDragLabel();
    }
    QTableView::mouseMoveEvent(event);
}

void SongGridView::mouseReleaseEvent(QMouseEvent *event)
{
    const std::optional<SongMove> move = drag_.mouseUp(event->button() == Qt::RightButton);
    hideDragLabel();
    unsetCursor();
    viewport()->update();
    QTableView::mouseReleaseEvent(event);
    // Asked for last, after the drag's traces are gone and the base class has finished with the
    // release.
    if (move)
        requestMove(*move);
}

void SongGridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableView::mouseDoubleClickEvent(event);
    LogLine(QStringLiteral("On cell doubleclick"));
    // Ends any drag before the signal, so that a slot which changes the list does not meet a drag
    // still in progress. The base call above can itself replay a press, so this has to follow it.
    endDrag();
    emit songActivated();
}

void SongGridView::endDrag()
{
    drag_.reset();
    unsetCursor();
    hideDragLabel();
    viewport()->update();
}

void SongGridView::wheelEvent(QWheelEvent *event)
{
    // When state_ does not use the wheel, Qt scrolls as usual. Otherwise the cells are redrawn and
    // the event ends here.
    if (!state_.wheel(event->angleDelta().y())) {
        QTableView::wheelEvent(event);
        return;
    }
    model_->refresh();
    syncCurrentFromState();
    event->accept();
}

void SongGridView::contextMenuEvent(QContextMenuEvent *event)
{
    const int selected = selectedSongIndex();
    const int count = static_cast<int>(SongListSongs.size());
    const QString selTitle = selected >= 0 && selected < count ? SongListSongs[selected].Title : QString();
    QMenu menu(this);
    QAction *pick = menu.addAction(LngText("LngPick", "Pick") + QStringLiteral(": ") + selTitle);
    QString releaseText = LngText("LngRelease", "Release");
    // While a song is picked, the entry names it, as in "Release: Title"; the range check covers a
    // list that has become shorter since.
    if (drag_.picking() && drag_.dragIndex() >= 0 && drag_.dragIndex() < count)
        releaseText += QStringLiteral(": ") + SongListSongs[drag_.dragIndex()].Title;
    QAction *release = menu.addAction(releaseText);
    pick->setEnabled(!drag_.picking());
    release->setEnabled(drag_.picking());
    QAction *chosen = menu.exec(event->globalPos());
    // A dismissed menu returns null and matches neither entry. Both handlers read the selection
    // again after the menu has closed.
    if (chosen == pick)
        pickSelected();
    else if (chosen == release)
        releaseOnSelected();
}

void SongGridView::pickSelected()
{
    if (drag_.pick(selectedSongIndex(), static_cast<int>(SongListSongs.size()), canReorder()))
        viewport()->update();
}

void SongGridView::releaseOnSelected()
{
    // The selected cell is the destination here, while the song picked earlier is the source. An
    // empty result asks for no move.
    const std::optional<SongMove> move =
        drag_.release(selectedSongIndex(), static_cast<int>(SongListSongs.size()));
    viewport()->update();
    if (move)
        requestMove(*move);
}

void SongGridView::moveSelectedUp()
{
    // Lists other than kQuickList also need SongCache before they can be moved in. MoveUpFor may
    // still return nothing, and then no request goes out.
    if (!canReorder() || (CurrentSongList != kQuickList && !SongCache))
        return;
    if (const auto move = MoveUpFor(selectedSongIndex(), static_cast<int>(SongListSongs.size())))
        requestMove(*move);
}

void SongGridView::moveSelectedDown()
{
    if (!canReorder() || (CurrentSongList != kQuickList && !SongCache))
        return;
    if (const auto move = MoveDownFor(selectedSongIndex(), static_cast<int>(SongListSongs.size())))
        requestMove(*move);
}

// Common end of all reorders. The answer comes through a callback, so nothing after the request
// may assume that the song has moved.
void SongGridView::requestMove(const SongMove &move)
{
    // The view may be destroyed before the answer comes, so the callback holds a guarded pointer.
    // It copies `move`, since the caller's reference may be gone by then.
    QPointer<SongGridView> self(this);
    RequestSongListMove(CurrentSongList, move, [self, move](bool moved) {
        if (!self)
            return;
        // A refused move also ends the drag or pick; only a granted one refreshes the cells and
        // makes the song's new place current.
        self->drag_.reset();
        if (moved) {
            self->model_->refresh();
            self->state_.showIndex(move.to);
            self->syncCurrentFromState();
        }
        self->viewport()->update();
    });
}

void SongGridView::showDragLabel(QPoint viewportPoint)
{
    if (!drag_.showsDragLabel() || drag_.dragIndex() >= SongListSongs.size())
        return;
    // Built on first use as a child of the viewport, so it shares the coordinates of the mouse
    // events.
    if (!dragLabel_) {
        dragLabel_ = new QLabel(viewport());
        // Without this the label could catch the mouse itself and interrupt the moves that guide
        // it.
        dragLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
        dragLabel_->setFixedSize(200, 20);
        dragLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        dragLabel_->setStyleSheet(QStringLiteral("background-color: rgba(0,0,0,204); color: white;"));
    }
    dragLabel_->setText(SongListSongs[drag_.dragIndex()].Title);
    dragLabel_->move(viewportPoint + QPoint(16, 10));
    dragLabel_->show();
    dragLabel_->raise();
}

void SongGridView::hideDragLabel()
{
    // There is no label until the first drag shows one, yet every press calls this.
    if (dragLabel_)
        dragLabel_->hide();
}
