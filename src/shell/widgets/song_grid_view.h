#pragma once
// The song-list grid StringGrid1: a table view over the shown songs in the
// list or tile layout, drawn cell by cell by its delegate, with the keys,
// wheel, drag-and-drop reorder and the Pick/Release popup of the grid. The
// rules live in SongGridModelState and SongGridDrag; this view only feeds
// them events and paints what they say.
//
// Thread: UI thread.

#include "shell/mainwindow/song_grid.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>

class QLabel;
class QMenu;

// Rows and columns of the grid; each cell's song index in Qt::UserRole.
class SongGridTableModel : public QAbstractTableModel {
public:
    explicit SongGridTableModel(SongGridModelState &state, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    void reset();
    void refresh();

private:
    SongGridModelState &state_;
};

class SongGridDelegate : public QStyledItemDelegate {
public:
    SongGridDelegate(const SongGridDrag &drag, QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    void setFont(const QString &family, int pixelSize);
    // Whether a song's file exists (orphan dimming); tests may replace it.
    std::function<bool(const QString &)> fileExists;

private:
    const SongGridDrag &drag_;
    QString family_;
    int pixelSize_ = 12;
};

class SongGridView : public QTableView {
    Q_OBJECT
public:
    explicit SongGridView(QWidget *parent = nullptr);

    SongGridModelState &gridState() { return state_; }
    const SongGridDrag &drag() const { return drag_; }
    SongGridDelegate *cellDelegate() const { return delegate_; }

    // BuildPlaylistGrid: rebuilds rows and columns for the shown songs.
    void buildGrid(int cCol, int cRow, int cColVis);
    // Row height and text size (ApplySongListSize).
    void setSongListSize(int rowHeight, int fontSize);
    // Width of the panel the tiles share (PanelBackGround).
    void setTilePanelWidth(int width);
    // The shown list's search text: reordering waits for an empty filter.
    void setSearchText(const QString &text) { searchText_ = text; }
    // Selects a cell and scrolls it into view.
    void selectGridCell(const GridCell &cell);
    int selectedSongIndex() const { return state_.selectedSongIndex(); }
    bool canReorder() const;

    // A navigation key of the song-list view; true when consumed.
    bool navigationKey(SongGridModelState::Key key);
    // The move buttons and Ctrl+Up / Ctrl+Down.
    void moveSelectedUp();
    void moveSelectedDown();
    // Popup actions.
    void pickSelected();
    void releaseOnSelected();
    // Ends any drag or pick (double click, Enter).
    void endDrag();

signals:
    // Double click on a song: the window starts it.
    void songActivated();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    int songIndexAt(QPoint viewportPoint) const;
    void requestMove(const SongMove &move);
    void syncCurrentFromState();
    void showDragLabel(QPoint viewportPoint);
    void hideDragLabel();

    SongGridModelState state_;
    SongGridDrag drag_;
    SongGridTableModel *model_;
    SongGridDelegate *delegate_;
    QLabel *dragLabel_ = nullptr;
    QString searchText_;
    int tilePanelWidth_ = 0;
    bool syncing_ = false;
};
