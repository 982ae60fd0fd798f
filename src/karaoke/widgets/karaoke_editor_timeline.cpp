/*
 * Turns mouse events, timer ticks and marquee arrows into calls of the pointer object, and carries
 * out the result each of them returns in one place, apply(). That step scrolls, measures, repaints
 * and then signals the window. The document and the pointer are held by reference and must outlive
 * the widget. Blocks have to be measured before sizes are read or layers painted, so both
 * refresh() and paintEvent() see to it first.
 */
#include "karaoke/widgets/karaoke_editor_timeline.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

EditorModifiers modifiersOf(const QMouseEvent *e)
{
    return EditorModifiers{(e->modifiers() & Qt::ControlModifier) != 0,
                           (e->modifiers() & Qt::ShiftModifier) != 0};
}

EditorButton buttonOf(const QMouseEvent *e)
{
    switch (e->button()) {
    case Qt::LeftButton:
        return EditorButton::Left;
    case Qt::RightButton:
        return EditorButton::Right;
    default:
        return EditorButton::Other;
    }
}

} // namespace

// The measure is built from the fonts, so the fonts member must stay declared before it.
KaraokeEditorTimeline::KaraokeEditorTimeline(TKaraokeEditorDoc &doc, TEditorPointer &pointer,
                                             QScrollArea *scrollBox, QWidget *parent)
    : QWidget(parent), doc_(doc), pointer_(pointer), scrollBox_(scrollBox), fonts_(MakeEditorFonts(11)),
      measure_(fonts_)
{
    setObjectName(QStringLiteral("PaintBoxTimeline"));
    setFocusPolicy(Qt::NoFocus);
    // Without tracking, moves arrive only while a button is held.
    setMouseTracking(false);
    // Qt no longer clears the widget before painting, so the layers must cover the whole box.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(2000, 180);
}

void KaraokeEditorTimeline::setFonts(const editorpaint::Fonts &fonts)
{
    fonts_.block = fonts.block;
    fonts_.chord = fonts.chord;
    // Block sizes depend on these fonts; without this the refresh would keep the old measurements.
    doc_.Geometry().Invalidate();
    refresh();
}

void KaraokeEditorTimeline::setBackground(std::vector<float> peaks, int bucketMs,
                                          std::vector<TMidiNoteMark> notes)
{
    peaks_ = std::move(peaks);
    bucketMs_ = bucketMs;
    notes_ = std::move(notes);
    update();
}

void KaraokeEditorTimeline::refresh()
{
    doc_.EnsureMeasured(measure_);
    const TEditorGeometry &geo = doc_.Geometry();
    // Rounded up so that no fraction is cut off: 1999.2 gives 2000 pixels.
    const int w = static_cast<int>(std::ceil(geo.TimelineWidth(doc_.EditorLengthMs())));
    const int h = static_cast<int>(std::ceil(geo.TimelineHeight(scrollBox_ ? scrollBox_->height() : 0)));
    if (w != width() || h != height())
        resize(w, h);
    update();
}

// The scroll bar's value serves as the left edge in timeline x. Without a scroll box the whole
// widget counts as visible.
EditorViewport KaraokeEditorTimeline::viewport() const
{
    if (!scrollBox_)
        return EditorViewport{0, static_cast<double>(width())};
    return EditorViewport{static_cast<double>(scrollBox_->horizontalScrollBar()->value()),
                          static_cast<double>(scrollBox_->viewport()->width())};
}

void KaraokeEditorTimeline::setViewportLeft(double left)
{
    if (!scrollBox_)
        return;
    QScrollBar *bar = scrollBox_->horizontalScrollBar();
    // 12.6 becomes 13 and is then kept within the bar's range. The inner maximum keeps the upper
    // bound from falling below 0, which std::clamp does not allow.
    bar->setValue(std::clamp(static_cast<int>(std::lround(left)), 0, std::max(bar->maximum(), 0)));
}

void KaraokeEditorTimeline::followCursor()
{
    const EditorViewport view = viewport();
    const double cursorX = doc_.Geometry().TimeToX(doc_.CurrentPos());
    const double left = TEditorGeometry::FollowCursor(smPage, cursorX, view.Left, view.Width);
    if (left != view.Left)
        setViewportLeft(left);
    // Repaints even without scrolling, since the cursor itself has moved.
    update();
}

void KaraokeEditorTimeline::timerTick()
{
    if (pointer_.Idle())
        return;
    const bool held = leftHeld_ ? leftHeld_() : (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0;
    apply(pointer_.TimerTick(held, viewport()));
}

bool KaraokeEditorTimeline::marqueeArrow(int direction)
{
    EditorPointerResult r;
    if (!pointer_.MarqueeArrow(direction, viewport(), r))
        return false;
    apply(r);
    return true;
}

// The order matters: scrolling and measuring come before the signals, so that receivers find the
// view up to date. Several requests can be set in one result. The global position is used for the
// context menu only, so just presses pass it.
void KaraokeEditorTimeline::apply(const EditorPointerResult &r, const QPoint &globalPos)
{
    if (r.ScrollTo)
        setViewportLeft(r.ViewportLeft);
    if (doc_.Geometry().Measured() == false)
        refresh();
    if (r.Repaint || r.ScrollTo)
        update();
    if (r.StatusChanged || r.Repaint)
        emit stateChanged();
    if (r.Seek)
        emit seekRequested(r.SeekMs);
    if (r.OpenContextMenu)
        emit contextMenuRequested(globalPos);
    if (r.EditText)
        emit editTextRequested();
}

// The scene points into this widget's members and is meant for use at once. An empty vector is
// passed as null.
editorpaint::Scene KaraokeEditorTimeline::scene() const
{
    editorpaint::Scene s;
    const EditorViewport view = viewport();
    s.view =
        editorpaint::View{view.Left, view.Width, static_cast<double>(width()), static_cast<double>(height())};
    s.fonts = &fonts_;
    s.peaks = peaks_.empty() ? nullptr : &peaks_;
    s.bucketMs = bucketMs_;
    s.notes = notes_.empty() ? nullptr : &notes_;
    if (pointer_.MarqueeActive())
        s.marquee = pointer_.MarqueeRect();
    return s;
}

void KaraokeEditorTimeline::paintEvent(QPaintEvent *)
{
    // The geometry may have been invalidated since the last refresh.
    doc_.EnsureMeasured(measure_);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    editorpaint::PaintTimeline(p, doc_, scene());
}

void KaraokeEditorTimeline::mousePressEvent(QMouseEvent *e)
{
    const QPointF at = e->position();
    const int state = channelState_ ? channelState_() : 0;
    apply(pointer_.Press(buttonOf(e), at.x(), at.y(), modifiersOf(e), state, viewport()),
          e->globalPosition().toPoint());
    e->accept();
}

void KaraokeEditorTimeline::mouseMoveEvent(QMouseEvent *e)
{
    const QPointF at = e->position();
    apply(pointer_.Move(at.x(), at.y(), viewport()));
    e->accept();
}

void KaraokeEditorTimeline::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        apply(pointer_.Release(e->position().x()));
    e->accept();
}

// Qt sends this event in place of the second press, so the pointer gets no Press for it, though
// the release still follows.
void KaraokeEditorTimeline::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        apply(pointer_.DoubleClick());
    e->accept();
}
