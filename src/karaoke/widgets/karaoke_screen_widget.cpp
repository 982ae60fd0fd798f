#include "karaoke/widgets/karaoke_screen_widget.h"

#include "karaoke/screen/karaoke_repaint_area.h"

#include <QColor>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTextLayout>

#include <cmath>
#include <optional>
#include <utility>

namespace {

// Far enough for any stretched row to stay inside the clip.
constexpr double kClipReach = 1.0e6;

} // namespace

void PaintKaraokeTextRuns(QPainter &painter, const std::vector<KaraokeTextRun> &runs,
                          const FontTextMeasure &measure)
{
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    for (const KaraokeTextRun &run : runs) {
        if (run.Text.isEmpty())
            continue;
        QTextLayout layout(run.Text, measure.font(run.FontSize, run.Bold));
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        if (!line.isValid())
            continue;

        // Same layout for both parts, so the sung copy lies exactly over the
        // line; each part is drawn once, so translucent colours don't stack.
        // A right-to-left line is sung from its right end.
        const bool anySung = run.SungChars > 0;
        const bool allSung = run.SungChars >= run.Text.size();
        const bool partlySung = anySung && !allSung;
        const double end = partlySung ? line.cursorToX(run.SungChars) : 0.0;
        QRectF sungSide(QPointF(-kClipReach, -kClipReach), QPointF(end, kClipReach));
        QRectF unsungSide(QPointF(end, -kClipReach), QPointF(kClipReach, kClipReach));
        if (run.Text.isRightToLeft())
            std::swap(sungSide, unsungSide);

        painter.save();
        painter.translate(run.X, run.Y);
        painter.scale(run.ScaleX, 1.0);
        if (qAlpha(run.Color) != 0 && !allSung) {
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

void KaraokeScreenWidget::onScreenChanged()
{
    std::vector<KaraokeTextRun> runs = screen_.TextRuns();
    const std::optional<std::vector<KaraokeBand>> bands =
        screen_.FAnimation.Running() ? std::nullopt : KaraokeRepaintBands(shownRuns_, runs, measure_);
    if (!bands) {
        update();
    } else {
        for (const KaraokeBand &band : *bands) {
            const int top = static_cast<int>(std::floor(band.Top));
            const int bottom = static_cast<int>(std::ceil(band.Bottom));
            update(0, top, width(), bottom - top);
        }
    }
    shownRuns_ = std::move(runs);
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
    screen_.SetParentSize(event->size().width(), event->size().height());
    screen_.Resize();
}

void KaraokeScreenWidget::paintEvent(QPaintEvent *event)
{
    // Only the runs that reach the painted area are laid out and drawn.
    const QRect area = event->rect();
    std::vector<KaraokeTextRun> runs = screen_.TextRuns();
    std::erase_if(runs, [&](const KaraokeTextRun &run) {
        return !KaraokeRunBand(run, measure_).Touches(area.top(), area.bottom() + 1);
    });
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    PaintKaraokeTextRuns(painter, runs, measure_);
}

KaraokeScreenWidget *CreateMainKaraokeScreen(QWidget *parent)
{
    return CreateMainKaraokeScreenOnClock(parent, {});
}

KaraokeScreenWidget *CreateMainKaraokeScreenOnClock(QWidget *parent, KaraokeClock clock)
{
    auto *widget = new KaraokeScreenWidget(parent, std::move(clock));
    KaraokeScreen = &widget->screen();
    ApplyKaraokeScreenOptions(*KaraokeScreen);
    QObject::connect(widget, &QObject::destroyed, [] { KaraokeScreen = nullptr; });
    return widget;
}
