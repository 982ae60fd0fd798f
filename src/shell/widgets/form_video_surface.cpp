/*
 * Copies each frame into its own RGB32 image and paints that later, so the caller's buffer is
 * needed only during takeFrame. takeFrame and clearFrame change the image and request a repaint;
 * paintEvent draws it over black. wantsFrames is false while the widget is hidden or has no area.
 */
#include "shell/widgets/form_video_surface.h"

#include "common/options.h"

#include <QEvent>
#include <QPainter>

#include <cstring>

VideoSurfaceWidget::VideoSurfaceWidget(QWidget *parent, bool fillParent) : QWidget(parent)
{
    setObjectName(QStringLiteral("VideoSurface"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Clicks go to the panel below, as they do without a video.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (fillParent && parent) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
        lower();
    }
}

VideoSurfaceWidget::~VideoSurfaceWidget()
{
    // The engine holds plain pointers to its sinks, so this one must be removed before it is gone.
    FFEngineRemoveFrameSink(this);
}

bool VideoSurfaceWidget::wantsFrames() const
{
    return isVisible() && width() > 0 && height() > 0;
}

void VideoSurfaceWidget::takeFrame(const uchar *bits, int width, int height, int stride)
{
    // Four bytes a pixel: a width of 640 needs a stride of at least 2560. Negative strides are
    // refused too.
    if (!bits || width <= 0 || height <= 0 || stride < width * 4)
        return;
    if (picture_.size() != QSize(width, height) || picture_.format() != QImage::Format_RGB32)
        picture_ = QImage(width, height, QImage::Format_RGB32);
    if (picture_.isNull())
        return;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    // Rows are copied singly because the source may be padded: at width 638 and stride 2560, 2552
    // bytes are copied and 8 skipped.
    for (int y = 0; y < height; ++y)
        std::memcpy(picture_.scanLine(y), bits + static_cast<qsizetype>(y) * stride, rowBytes);
    ++framesTaken_;
    update();
}

void VideoSurfaceWidget::clearFrame()
{
    if (!picture_.isNull())
        picture_.fill(Qt::black);
    update();
}

void VideoSurfaceWidget::showOutput(bool shown)
{
    if (showHandler_) {
        showHandler_(shown);
        return;
    }
    setVisible(shown);
}

QRect VideoSurfaceWidget::pictureRect(QSize picture, QRect area, bool keepRatio)
{
    if (!keepRatio || picture.isEmpty() || area.isEmpty())
        return area;
    // A 1920x1080 picture in an 800x600 area becomes 800x450, placed 75 pixels down.
    const QSize fitted = picture.scaled(area.size(), Qt::KeepAspectRatio);
    return QRect(area.x() + (area.width() - fitted.width()) / 2,
                 area.y() + (area.height() - fitted.height()) / 2, fitted.width(), fitted.height());
}

void VideoSurfaceWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (picture_.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(pictureRect(picture_.size(), rect(), VIDEO_KEEP_RATIO), picture_);
}

bool VideoSurfaceWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}
