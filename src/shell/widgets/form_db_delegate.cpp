/*
 * Paints the cells of the database grid for the TFormDB window it holds, asking that window for
 * the row's mark and the column's colours at each paint. Marked and current cells end in the stock
 * painting; other cells are drawn by hand.
 */
#include "shell/widgets/form_db_delegate.h"

#include "shell/widgets/form_db.h"

#include <QPainter>

DbGridDelegate::DbGridDelegate(TFormDB *window, QObject *parent)
    : QStyledItemDelegate(parent), window_(window)
{
}

void DbGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                           const QModelIndex &index) const
{
    const bool marked = window_->model()->isMarked(index.row());
    // The fill goes down first, so the stock painting below puts its text over it.
    if (marked) {
        QColor fill = option.palette.color(QPalette::Highlight);
        fill.setAlphaF(0.5f);
        painter->fillRect(option.rect, fill);
    }
    const bool current = option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
    const TColumnProp *prop = window_->columnProp(index.column());
    if (marked || current || !prop) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    if (qAlpha(prop->BackColor) != 0)
        painter->fillRect(option.rect, QColor::fromRgba(prop->BackColor));
    QColor fore = QColor::fromRgba(prop->ForeColor);
    // Alpha 0 means no colour of its own: the palette's text colour is used.
    if (qAlpha(prop->ForeColor) == 0)
        fore = option.palette.color(QPalette::Text);
    painter->save();
    painter->setPen(fore);
    painter->setFont(option.font);
    // Three pixels stay free on both sides: a 100-pixel cell elides its text at 94.
    const QString text = index.data().toString();
    painter->drawText(option.rect.adjusted(3, 0, -3, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      option.fontMetrics.elidedText(text, Qt::ElideRight, option.rect.width() - 6));
    painter->restore();
}
