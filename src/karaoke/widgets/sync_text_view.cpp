/*
 * Draws laid-out text pieces in a scroll area and scrolls to the current one. Loading, clearing
 * and changing the line mode go to the layout first and then through Refresh, which sizes the
 * paint box and asks for a repaint; the box's paint event calls back into Paint, which draws the
 * layout's runs. SetCurrent leaves the size alone and just scrolls and repaints. Both widgets are
 * held by QPointer, because a parent may delete them before the view goes.
 */
#include "karaoke/widgets/sync_text_view.h"

#include "common/widgets/measure_text.h"

#include <QColor>
#include <QEvent>
#include <QFontMetricsF>
#include <QLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

namespace {

QFont ViewFont()
{
    QFont font(QString::fromLatin1(TSyncTextView::kFontFamily));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(TSyncTextView::FFontSize);
    return font;
}

// The paint box: as tall as the text, lets every mouse event through.
class SyncTextPaintBox : public QWidget {
public:
    explicit SyncTextPaintBox(TSyncTextView &view) : view_(view)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAutoFillBackground(false);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        view_.Paint(painter);
    }

private:
    TSyncTextView &view_;
};

// The scroll box: fills a parent without a layout, and keeps the paint box
// as wide as its viewport.
class SyncTextScrollBox : public QScrollArea {
public:
    SyncTextScrollBox()
    {
        setFrameShape(QFrame::NoFrame);
        // The scroll area must not size the box itself: Refresh sets its height from the text and
        // fitPaintBox its width from the viewport.
        setWidgetResizable(false);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        viewport()->setAutoFillBackground(false);
    }

    void attachTo(QWidget *parent)
    {
        if (filled_)
            filled_->removeEventFilter(this);
        filled_ = nullptr;
        if (!parent) {
            hide();
            // Without a parent the scroll box belongs to the view again, whose destructor deletes
            // it.
            setParent(nullptr);
            return;
        }
        setParent(parent);
        if (parent->layout()) {
            parent->layout()->addWidget(this);
        } else {
            // With no layout to size the scroll box, the parent's resize events have to be
            // watched.
            filled_ = parent;
            parent->installEventFilter(this);
            setGeometry(parent->rect());
        }
        show();
    }

    void fitPaintBox()
    {
        if (QWidget *box = widget())
            box->resize(viewport()->width(), box->height());
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == filled_ && event->type() == QEvent::Resize)
            setGeometry(filled_->rect());
        // The base filter still has to run: QScrollArea uses it to follow its own widget's size
        // and set the scroll ranges.
        return QScrollArea::eventFilter(watched, event);
    }

    bool viewportEvent(QEvent *event) override
    {
        const bool handled = QScrollArea::viewportEvent(event);
        // A vertical scroll bar that appears narrows the viewport, which arrives here as a resize
        // and narrows the box too.
        if (event->type() == QEvent::Resize)
            fitPaintBox();
        return handled;
    }

private:
    QPointer<QWidget> filled_;
};

} // namespace

double FontMetricsSyncTextMeasure::textWidth(const QString &text) const
{
    return MeasureTextWidth(font_, text);
}

double FontMetricsSyncTextMeasure::textHeight(const QString &text) const
{
    return QFontMetricsF(font_).boundingRect(QRectF(), Qt::AlignLeft | Qt::AlignTop, text).height();
}

// Each member is built from the one before it, so their order in the class matters: font, measure,
// layout.
TSyncTextView::TSyncTextView() : FFont(ViewFont()), measure_(FFont), layout_(measure_)
{
    auto *scroll = new SyncTextScrollBox;
    auto *box = new SyncTextPaintBox(*this);
    box->resize(scroll->viewport()->width(), kStartPaintHeight);
    scroll->setWidget(box);
    FScrollBox = scroll;
    FPaintBox = box;
}

TSyncTextView::~TSyncTextView()
{
    // The paint box goes with its scroll box; a parent may have deleted both.
    delete FScrollBox.data();
}

QScrollArea *TSyncTextView::ScrollBox() const
{
    return FScrollBox.data();
}

QWidget *TSyncTextView::PaintBox() const
{
    return FPaintBox.data();
}

void TSyncTextView::AssignToParent(QWidget *parent)
{
    // The cast holds because the constructor alone sets FScrollBox, and to this type.
    if (FScrollBox)
        static_cast<SyncTextScrollBox *>(FScrollBox.data())->attachTo(parent);
}

void TSyncTextView::LoadBlocks(const std::vector<TSyncBlock> &blocks)
{
    layout_.LoadBlocks(blocks);
    Refresh();
}

void TSyncTextView::Clear()
{
    layout_.Clear();
    Refresh();
}

void TSyncTextView::ScrollToTop()
{
    if (!FScrollBox)
        return;
    FScrollBox->horizontalScrollBar()->setValue(0);
    FScrollBox->verticalScrollBar()->setValue(0);
}

void TSyncTextView::SetCurrent(qint32 index)
{
    layout_.SetCurrent(index);
    ScrollToCurrent();
    if (FPaintBox)
        FPaintBox->update();
}

// Without a target from the layout both bars stay where they are. The target is rounded, 41.6 to
// 42, and setValue cuts it to the bar's range, so near the end of the text the view stops at the
// bottom.
void TSyncTextView::ScrollToCurrent()
{
    const std::optional<double> top = layout_.ScrollTopForCurrent();
    if (!top || !FScrollBox)
        return;
    FScrollBox->horizontalScrollBar()->setValue(0);
    FScrollBox->verticalScrollBar()->setValue(static_cast<int>(std::lround(*top)));
}

void TSyncTextView::SetOnePerLine(bool on)
{
    layout_.SetOnePerLine(on);
    Refresh();
}

void TSyncTextView::Refresh()
{
    if (!FPaintBox)
        return;
    // Measuring needs no paint device: the paint box takes the text's height
    // now, so the scroll range is right before the first paint.
    const int height = static_cast<int>(std::ceil(layout_.ContentHeight()));
    // Rounded up, so a text 100.2 high gets 101 pixels and its last row is not cut.
    FPaintBox->resize(FPaintBox->width(), height);
    FPaintBox->update();
}

void TSyncTextView::Paint(QPainter &painter)
{
    if (FPaintBox)
        painter.fillRect(FPaintBox->rect(), QColor::fromRgba(layout_.FBackgroundColor));
    painter.setFont(FFont);
    for (const SyncTextRun &run : layout_.PaintRuns()) {
        painter.setPen(QColor::fromRgba(run.Color));
        const QRectF box(QPointF(run.Left, run.Top), QPointF(run.Right, run.Bottom));
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, run.Text);
    }
}
