/*
 * Turns changes of the lyrics screen into small repaint requests and draws the text when Qt asks
 * for it. The screen's changed handler compares the new runs with `shownRuns_`, requests the areas
 * that differ and then stores the new runs as the base of the next comparison. Painting happens
 * later and fetches the runs from the screen again, so a request carries areas only, no content.
 * While the screen's animation runs, a timer steps it; a change starts that timer and the step
 * that ends the animation stops it.
 */
#include "karaoke/widgets/karaoke_screen_widget.h"

#include "karaoke/screen/karaoke_repaint_area.h"

#include <QColor>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QResizeEvent>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace {

// Far enough for any stretched row to stay inside the clip.
constexpr double kClipReach = 1.0e6;

// The x at which a run's sung part ends (its left end when nothing is sung).
double SungEndX(const KaraokeTextRun &run, const KaraokeTextMeasure &measure)
{
    // The count is clamped to the text, so a negative one gives the left end and one past the end
    // gives the full width.
    const int sung = std::clamp(run.SungChars, 0, static_cast<int>(run.Text.size()));
    // The scale stretches the width but not the origin: with X 100, ScaleX 1.5 and a sung prefix
    // 40 wide, the end is 160.
    return run.X + run.ScaleX * measure.textWidth(run.Text.left(sung), run.FontSize, run.Bold);
}

// Copies one run, evens out the sung count and compares the whole, so whatever else the run's
// equality covers counts as a difference.
bool SameButSung(const KaraokeTextRun &a, const KaraokeTextRun &b)
{
    KaraokeTextRun same = b;
    same.SungChars = a.SungChars;
    return a == same;
}

} // namespace

void PaintKaraokeTextRuns(QPainter &painter, const std::vector<KaraokeTextRun> &runs,
                          const FontTextMeasure &measure, KaraokeTextLayouts &layouts)
{
    for (const KaraokeTextRun &run : runs) {
        if (run.Text.isEmpty())
            continue;
        const QTextLayout &layout =
            layouts.line(run.Text, run.FontSize, run.Bold, measure.font(run.FontSize, run.Bold));
        // `lineAt(0)` below needs a line to exist, and the split is worked out on one line only.
        if (layout.lineCount() != 1)
            continue;
        const QTextLine line = layout.lineAt(0);

        // Same layout for both parts, so the sung copy lies exactly over the
        // line; each part is drawn once, so translucent colours don't stack.
        // A right-to-left line is sung from its right end.
        const bool anySung = run.SungChars > 0;
        const bool allSung = run.SungChars >= run.Text.size();
        const bool partlySung = anySung && !allSung;
        // Measured in the line's own unscaled coordinates; the painter's transform below moves the
        // clip along with the glyphs. Zero when unused, since neither side is clipped then.
        const double end = partlySung ? line.cursorToX(run.SungChars) : 0.0;
        QRectF sungSide(QPointF(-kClipReach, -kClipReach), QPointF(end, kClipReach));
        QRectF unsungSide(QPointF(end, -kClipReach), QPointF(kClipReach, kClipReach));
        if (run.Text.isRightToLeft())
            std::swap(sungSide, unsungSide);

        painter.save();
        // Translating before scaling keeps X out of the stretch; the height is never scaled.
        painter.translate(run.X, run.Y);
        painter.scale(run.ScaleX, 1.0);
        if (qAlpha(run.Color) != 0 && !allSung) {
            // The inner save drops the unsung clip again. Without it the sung clip would be
            // intersected with the opposite side and leave nothing to draw.
            painter.save();
            if (partlySung)
                painter.setClipRect(unsungSide, Qt::IntersectClip);
            painter.setPen(QColor::fromRgba(run.Color));
            layout.draw(&painter, QPointF(0, 0));
            painter.restore();
        }
        if (anySung && qAlpha(run.SungColor) != 0) {
            if (partlySung)
                painter.setClipRect(sungSide, Qt::IntersectClip);
            painter.setPen(QColor::fromRgba(run.SungColor));
            layout.draw(&painter, QPointF(0, 0));
        }
        painter.restore();
    }
}

// `measure_` is declared before `screen_`, so it is already built when the screen's constructor
// receives it. Keep that order in the class.
KaraokeScreenWidget::KaraokeScreenWidget(QWidget *parent, KaraokeClock clock)
    : QWidget(parent), measure_(QString::fromLatin1(kFontFamily), QFont::SansSerif),
      screen_(measure_, std::move(clock))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    frameTimer_.setInterval(kFrameMs);
    connect(&frameTimer_, &QTimer::timeout, this, &KaraokeScreenWidget::advanceScroll);
    screen_.SetChangedHandler([this] { onScreenChanged(); });
    screen_.SetParentSize(width(), height());
}

std::optional<QRect> KaraokeSungStepRect(const KaraokeTextRun &before, const KaraokeTextRun &after,
                                         const KaraokeTextMeasure &measure)
{
    // An unchanged count gives none too, so callers skip equal runs first.
    if (before.SungChars == after.SungChars || !SameButSung(before, after) || after.Text.isRightToLeft())
        return std::nullopt;
    // The sung copy is clipped at the shaped line's cursor, which may differ
    // from the measured prefix by a kerning pair; glyphs such as an italic f
    // reach beyond their advance. Half the pixel size covers both.
    const double reach = after.FontSize / 2.0 + 1.0;
    const double was = SungEndX(before, measure);
    const double is = SungEndX(after, measure);
    // The sung part may also move back, so the two ends are ordered here. With ends 160 and 200
    // and a font size of 40, the reach is 21 and the strip runs from 139 to 221.
    const double left = std::min(was, is);
    const double right = std::max(was, is);
    const KaraokeBand band = KaraokeRunBand(after, measure);
    // Rounded outwards on every side, so pixels the strip covers only in part are repainted as
    // well.
    const int x0 = static_cast<int>(std::floor(left - reach));
    const int x1 = static_cast<int>(std::ceil(right + reach));
    const int y0 = static_cast<int>(std::floor(band.Top));
    const int y1 = static_cast<int>(std::ceil(band.Bottom));
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

// Tries the cases in order: running scroll, sung strips, then row bands. Two empty lists count as
// sung-only with no strips, so nothing is requested.
bool KaraokeScreenWidget::updateChangedParts(const std::vector<KaraokeTextRun> &runs)
{
    // A scroll moves every row: where their text was and where it is now.
    if (screen_.FAnimation.Running()) {
        QRegion area;
        for (const QRect &rect : KaraokeScrollRepaintRects(shownRuns_, runs, measure_))
            area += rect;
        update(area);
        return true;
    }
    // Syllables sung: only their strips.
    if (runs.size() == shownRuns_.size()) {
        // Strips are collected first and requested only once every changed run has proved to be
        // sung-only; one other change drops them all in favour of the bands.
        std::vector<QRect> strips;
        bool onlySung = true;
        for (size_t i = 0; i < runs.size() && onlySung; ++i) {
            if (runs[i] == shownRuns_[i])
                continue;
            const std::optional<QRect> strip = KaraokeSungStepRect(shownRuns_[i], runs[i], measure_);
            onlySung = strip.has_value();
            if (strip)
                strips.push_back(*strip);
        }
        if (onlySung) {
            for (const QRect &strip : strips)
                update(strip);
            return true;
        }
    }
    const std::optional<std::vector<KaraokeBand>> bands = KaraokeRepaintBands(shownRuns_, runs, measure_);
    if (!bands)
        return false;
    for (const KaraokeBand &band : *bands) {
        const int top = static_cast<int>(std::floor(band.Top));
        const int bottom = static_cast<int>(std::ceil(band.Bottom));
        update(0, top, width(), bottom - top);
    }
    return true;
}

void KaraokeScreenWidget::onScreenChanged()
{
    std::vector<KaraokeTextRun> runs = screen_.TextRuns();
    if (!updateChangedParts(runs))
        update();
    // Must follow the comparison above, which needs the previous runs.
    shownRuns_ = std::move(runs);
    // Starting an active QTimer restarts its interval, so frequent changes could keep postponing
    // the next scroll step.
    if (screen_.FAnimation.Running() && !frameTimer_.isActive())
        frameTimer_.start();
}

void KaraokeScreenWidget::advanceScroll()
{
    if (!screen_.AdvanceAnimation())
        frameTimer_.stop();
}

void KaraokeScreenWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The new size has to be in place before `Resize`, which is given none itself.
    screen_.SetParentSize(event->size().width(), event->size().height());
    screen_.Resize();
}

void KaraokeScreenWidget::paintEvent(QPaintEvent *event)
{
    // Only the runs that reach the painted area are laid out and drawn.
    const QRect area = event->rect();
    std::vector<KaraokeTextRun> runs = screen_.TextRuns();
    std::erase_if(runs, [&](const KaraokeTextRun &run) {
        // `QRect::bottom()` is the last row inside, hence the 1: a top of 10 and a height of 50
        // give 59, and the area ends at 60. Only the vertical extent is tested.
        return !KaraokeRunBand(run, measure_).Touches(area.top(), area.bottom() + 1);
    });
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    PaintKaraokeTextRuns(painter, runs, measure_, layouts_);
}

KaraokeScreenWidget *CreateMainKaraokeScreen(QWidget *parent)
{
    return CreateMainKaraokeScreenOnClock(parent, {});
}

KaraokeScreenWidget *CreateMainKaraokeScreenOnClock(QWidget *parent, KaraokeClock clock)
{
    auto *widget = new KaraokeScreenWidget(parent, std::move(clock));
    // The pointer refers to a member of the widget and owns nothing. It is set before the options
    // are applied through it.
    KaraokeScreen = &widget->screen();
    ApplyKaraokeScreenOptions(*KaraokeScreen);
    QObject::connect(widget, &QObject::destroyed, [] { KaraokeScreen = nullptr; });
    return widget;
}
