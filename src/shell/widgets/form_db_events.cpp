// TFormDB: the grid's keys and clicks, and its pop-up menu.
#include "shell/widgets/form_db.h"

#include "common/texts.h"
#include "library/song_format.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTableView>

// Mouse presses reach the grid's viewport while keys reach the grid itself, so the two are matched
// against different objects. Returning true ends the event here; whatever falls through gets its
// normal handling.
bool TFormDB::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == grid_->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto *me = static_cast<QMouseEvent *>(event);
        const QModelIndex index = grid_->indexAt(me->position().toPoint());
        if (me->button() == Qt::LeftButton && index.isValid() &&
            (selecting_ || (me->modifiers() & Qt::ControlModifier))) {
            // The press is consumed below, so the grid will not move the current cell by itself;
            // it is set here before clickRow() gets the row.
            grid_->setCurrentIndex(index);
            clickRow(index.row(), me->modifiers());
            return true;
        }
    }
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        // Without the keypad flag, the keypad's minus, plus and Enter match the same cases as the
        // main keys.
        const Qt::KeyboardModifiers mods = ke->modifiers() & ~Qt::KeypadModifier;
        const QModelIndex current = grid_->currentIndex();
        if (mods == Qt::ControlModifier) {
            switch (ke->key()) {
            case Qt::Key_Minus:
                changeFontSize(-1);
                return true;
            case Qt::Key_Plus:
            // The modifiers must be exactly Ctrl, so Key_Equal serves keyboards where plus needs
            // Shift.
            case Qt::Key_Equal:
                changeFontSize(1);
                return true;
            case Qt::Key_Delete:
                openDelete();
                return true;
            default:
                break;
            }
        }
        if (mods == (Qt::ControlModifier | Qt::AltModifier) && ke->key() == Qt::Key_P) {
            close();
            return true;
        }
        if (mods == Qt::NoModifier) {
            switch (ke->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                editCell(current, true);
                return true;
            case Qt::Key_E:
                // E is consumed even on a read-only column, so it does not start the view's own
                // type-to-find.
                if (current.isValid() && DbSongsModel::columnInfo(current.column()).editable)
                    grid_->edit(current);
                return true;
            case Qt::Key_F3:
                toggleFilterPanel();
                return true;
            case Qt::Key_Delete:
                // Delete is consumed in every column but asks about media only in ColMedia1.
                // Without a current cell the column is -1.
                if (current.column() == DbSongsModel::ColMedia1)
                    QueryDeleteMedia(current.row());
                return true;
            case Qt::Key_Left:
                // At the first and last column the arrow is consumed; in between, break leaves the
                // move to the grid.
                if (current.column() == 0)
                    return true;
                break;
            case Qt::Key_Right:
                if (current.column() == DbSongsModel::ColumnCount - 1)
                    return true;
                break;
            default:
                break;
            }
        }
    }
    // F3 also works from the other widgets this filter watches; the grid's own F3 was handled
    // above.
    if (event->type() == QEvent::KeyPress && watched != grid_) {
        auto *ke = static_cast<QKeyEvent *>(event);
        if (ke->key() == Qt::Key_F3 && ke->modifiers() == Qt::NoModifier) {
            toggleFilterPanel();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// pos is in viewport coordinates, as indexAt() and mapToGlobal() below both expect.
void TFormDB::showPopup(const QPoint &pos)
{
    const QModelIndex index = grid_->indexAt(pos);
    // A click on empty space keeps the current cell, and the menu then acts on that one.
    if (index.isValid())
        grid_->setCurrentIndex(index);
    const int row = grid_->currentIndex().row();
    // The row test comes first in effect: with no current cell, mediaColumn is false and the model
    // is not asked for row -1.
    const bool mediaColumn = grid_->currentIndex().column() == DbSongsModel::ColMedia1 && row >= 0;
    const bool mediaKind =
        mediaColumn && MimeTakesMedia(model_->value(row, QStringLiteral("MIME")).toString());
    QMenu menu(this);
    QAction *insert = menu.addAction(LngText("LngDbInsertMedia", "Insert Media"));
    QAction *remove = menu.addAction(LngText("LngDbRemoveMedia", "Remove Media"));
    QAction *move = menu.addAction(selecting_ ? LngText("LngDbCopyMoveSonglist", "Copy/Move Songlist")
                                              : LngText("LngDbMoveSonglist", "Move Songlist"));
    insert->setEnabled(mediaKind);
    remove->setEnabled(mediaKind);
    move->setEnabled(selecting_ || grid_->currentIndex().column() == DbSongsModel::ColSonglist);
    // exec() returns null when the menu is dismissed, which matches none of the actions. A
    // disabled action cannot be chosen, so InsertMedia() and QueryDeleteMedia() get a valid row.
    QAction *chosen = menu.exec(grid_->viewport()->mapToGlobal(pos));
    if (chosen == insert)
        InsertMedia(row);
    else if (chosen == remove)
        QueryDeleteMedia(row);
    else if (chosen == move) {
        if (selecting_)
            openCopyMove();
        else
            editCell(grid_->currentIndex(), true);
    }
}
