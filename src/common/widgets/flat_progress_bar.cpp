/*
 * Paints a horizontal bar as a track with the filled part over it, both through fillPart, which
 * picks square or rounded corners by radius_.
 */
#include "common/widgets/flat_progress_bar.h"

#include <QPainter>

#include <algorithm>

FlatProgressBar::FlatProgressBar(QWidget *parent) : QProgressBar(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setTextVisible(false);
}

void FlatProgressBar::setCornerRadius(int radius)
{
    radius_ = std::max(0, radius);
    // Qt skips the background behind an opaque widget; rounded corners leave pixels unpainted, so
    // they need it drawn.
    setAttribute(Qt::WA_OpaquePaintEvent, radius_ == 0);
    update();
}

QString FlatProgressBar::text() const
{
    return isTextVisible() ? QProgressBar::text() : QString();
}

void FlatProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (radius_ > 0) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
    }
    const QPalette &pal = palette();
    const QRect track = rect();
    fillPart(painter, track, isEnabled() ? pal.color(QPalette::Base) : pal.color(QPalette::Window));
    // Taken in 64 bits, since the full int range would overflow. An empty range shows the track
    // alone.
    const qint64 span = qint64(maximum()) - minimum();
    if (span <= 0 || track.width() <= 0)
        return;
    const qint64 done = std::clamp<qint64>(qint64(value()) - minimum(), 0, span);
    // Rounds down: value 50 of 0 to 200 on a 300 pixel track fills 75.
    const int filled = static_cast<int>(track.width() * done / span);
    if (filled <= 0)
        return;
    QRect chunk = track;
    // Inversion and right-to-left cancel each other out. Filled from the right, those 75 pixels
    // start at 299 - 75 + 1 = 225.
    if (invertedAppearance() != (layoutDirection() == Qt::RightToLeft))
        chunk.setLeft(track.right() - filled + 1);
    else
        chunk.setWidth(filled);
    fillPart(painter, chunk, pal.color(QPalette::Highlight));
}

void FlatProgressBar::fillPart(QPainter &painter, const QRect &part, const QColor &colour) const
{
    if (radius_ == 0) {
        painter.fillRect(part, colour);
        return;
    }
    // Corners no rounder than the part is wide or high: a short part is a pill.
    const qreal radius = std::min<qreal>({qreal(radius_), part.width() / 2.0, part.height() / 2.0});
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(part), radius, radius);
}
