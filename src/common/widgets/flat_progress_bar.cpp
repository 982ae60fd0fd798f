#include "common/widgets/flat_progress_bar.h"

#include <QPainter>

#include <algorithm>

FlatProgressBar::FlatProgressBar(QWidget *parent) : QProgressBar(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setTextVisible(false);
}

void FlatProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPalette &pal = palette();
    const QRect track = rect();
    painter.fillRect(track, isEnabled() ? pal.color(QPalette::Base) : pal.color(QPalette::Window));
    const qint64 span = qint64(maximum()) - minimum();
    if (span <= 0 || track.width() <= 0)
        return;
    const qint64 done = std::clamp<qint64>(qint64(value()) - minimum(), 0, span);
    const int filled = static_cast<int>(track.width() * done / span);
    if (filled <= 0)
        return;
    QRect chunk = track;
    if (invertedAppearance() != (layoutDirection() == Qt::RightToLeft))
        chunk.setLeft(track.right() - filled + 1);
    else
        chunk.setWidth(filled);
    painter.fillRect(chunk, pal.color(QPalette::Highlight));
}
