/*
 * Paints a vertical gradient with an optional picture over it and keeps a list of child widgets at
 * named places on top. The setters change the style, placement, opacity or picture and ask for a
 * repaint, and paintEvent reads that state afresh. Overlay geometry is worked out in one place,
 * placeOverlays, from the panel's size and the overlays' size hints.
 */
#include "shell/widgets/karaoke_panel.h"

#include "common/options.h"

#include <QEvent>
#include <QLinearGradient>
#include <QFileInfo>
#include <QPainter>

KaraokePanel::KaraokePanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PanelKaraoke"));
    setAutoFillBackground(false);
    // Its paint covers it with an opaque gradient, so a change of the lyrics
    // or a bar above it paints from the panel up, not the window and the
    // central widget beneath it as well.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void KaraokePanel::setBackgroundPicture(const QString &fileName, double opacity)
{
    // The tests run in order, so load is tried only on an existing regular file. If one fails, the
    // earlier picture is dropped too.
    if (!fileName.isEmpty() && QFileInfo(fileName).isFile() && background_.load(fileName))
        opacity_ = opacity;
    else
        background_ = QPixmap();
    update();
}

void KaraokePanel::applyLookOptions()
{
    if (const std::optional<int> style = MonitorPanelStyleForBackStyle(BACK_STYLE))
        style_ = *style;
    if (const std::optional<PicturePlacement> placement = PicturePlacementForOption(PIC_STRETCHMODE))
        placement_ = *placement;
    // This overwrites an opacity given to setBackgroundPicture, so whichever of the two methods
    // runs last decides.
    opacity_ = PictureOpacityForOption(PIC_OPACITY);
    update();
}

void KaraokePanel::addOverlay(QWidget *overlay, Place place)
{
    // Qt hides a widget when its parent changes, so the caller has to show the overlay afterwards.
    // The list keeps a plain pointer and has no removal, so the overlay must stay alive as long as
    // the panel places it.
    overlay->setParent(this);
    overlays_.append({overlay, place});
    placeOverlays();
}

void KaraokePanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const MonitorPanelStyle &style = MonitorPanelStyles()[static_cast<size_t>(style_)];
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0.0, QColor::fromRgba(style.topColor));
    gradient.setColorAt(1.0, QColor::fromRgba(style.bottomColor));
    // The gradient covers the full rectangle before any early return, as WA_OpaquePaintEvent
    // requires.
    p.fillRect(rect(), gradient);
    if (background_.isNull() || opacity_ <= 0.0)
        return;
    p.setOpacity(opacity_);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Tiling repeats the picture over the whole panel and needs no target rectangle, while the
    // other placements get theirs from PlacePicture.
    if (placement_ == PicturePlacement::Tile) {
        p.drawTiledPixmap(rect(), background_);
        return;
    }
    const QRectF target = PlacePicture(placement_, background_.size(), size());
    if (!target.isEmpty())
        p.drawPixmap(target, background_, QRectF(background_.rect()));
}

void KaraokePanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

bool KaraokePanel::event(QEvent *event)
{
    const bool done = QWidget::event(event);
    // A shown, hidden or resized overlay asks its parent for a new layout.
    if (event->type() == QEvent::LayoutRequest)
        placeOverlays();
    return done;
}

void KaraokePanel::placeOverlays()
{
    constexpr int kMargin = 8;
    for (const auto &[w, place] : overlays_) {
        // A hint larger than the panel is cut to its size. With an 800 by 600 panel and a 200 by
        // 100 hint, Centre gives 300, 250 and BottomRight gives 592, 492.
        const QSize hint = w->sizeHint().boundedTo(size());
        switch (place) {
        case Place::Fill:
            w->setGeometry(rect());
            break;
        case Place::Centre:
            w->setGeometry((width() - hint.width()) / 2, (height() - hint.height()) / 2, hint.width(),
                           hint.height());
            break;
        case Place::Bottom:
            w->setGeometry((width() - hint.width()) / 2, height() - hint.height() - 8, hint.width(),
                           hint.height());
            break;
        case Place::Top:
            w->setGeometry(0, 0, width(), hint.height());
            break;
        case Place::TopLeft:
            w->setGeometry(kMargin, kMargin, hint.width(), hint.height());
            break;
        case Place::TopRight:
            w->setGeometry(width() - hint.width() - kMargin, kMargin, hint.width(), hint.height());
            break;
        case Place::BottomLeft:
            w->setGeometry(kMargin, height() - hint.height() - kMargin, hint.width(), hint.height());
            break;
        case Place::BottomRight:
            w->setGeometry(width() - hint.width() - kMargin, height() - hint.height() - kMargin, hint.width(),
                           hint.height());
            break;
        }
        // Raising in list order puts later overlays above earlier ones, and all of them above the
        // panel's other children.
        w->raise();
    }
}
