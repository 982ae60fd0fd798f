#pragma once
// Draws the database window's cells: marked rows over a half-transparent
// selection fill, the current cell the default way, every other cell in
// its column's background and text colours. Thread: UI thread.

#include <QStyledItemDelegate>

class TFormDB;

class DbGridDelegate : public QStyledItemDelegate {
public:
    DbGridDelegate(TFormDB *window, QObject *parent);
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    TFormDB *window_;
};
