/*
 * Paints the timeline in layers, from the background up to the cursor; PaintTimeline fixes the
 * order, and a later layer covers an earlier one. Everything is drawn in the coordinates of the
 * whole scrolled box, with times turned into x by the document's geometry. The view gives the
 * visible stretch, which most layers use to skip what lies outside it. The layers share one
 * painter, so each sets the pen it needs, and those that fill shapes clear the brush afterwards.
 */
#include "karaoke/widgets/karaoke_editor_paint.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace editorpaint {

namespace {

QPen pen(QRgb argb, double width)
{
    QPen p(QColor::fromRgba(argb));
    p.setWidthF(width);
    return p;
}

// Tests the horizontal extent only; a block that just touches an edge counts as visible.
bool meetsView(const QRectF &r, const View &view)
{
    return r.right() >= view.left && r.left() <= view.right();
}

} // namespace

void PaintBackground(QPainter &p, const View &view)
{
    p.fillRect(QRectF(0, 0, view.boxWidth, view.boxHeight), QColor::fromRgba(kBackgroundColor));
}

void PaintRuler(QPainter &p, const TEditorGeometry &geo, const View &view, const QFont &font)
{
    const double h = kEditorRulerHeight;
    p.fillRect(QRectF(view.left, 0, view.width, h), QColor::fromRgba(kRulerBgColor));
    const quint32 step = geo.RulerStepMs();
    // A step of zero would divide by zero below and keep the loop from ever advancing.
    if (step == 0)
        return;
    p.setFont(font);
    // Rounds the left edge down to a whole step: at 12300 ms with a step of 5000 the first tick is
    // 10000. Starting just left of the view keeps the part of that tick's label that reaches into
    // it.
    const quint64 first = static_cast<quint64>(geo.XToTime(view.left)) / step * step;
    for (quint64 tick = first;; tick += step) {
        const double x = geo.TimeToX(static_cast<qint64>(tick));
        if (x > view.right())
            break;
        p.setPen(pen(kRulerTextColor, 0.5));
        p.drawLine(QPointF(x, h - 8), QPointF(x, h));
        p.drawText(QRectF(x - 30, 2, 60, h - 10), Qt::AlignCenter | Qt::TextSingleLine,
                   FormatEditorTime(static_cast<quint32>(tick)));
    }
    p.setPen(pen(kGridColor, 1));
    p.drawLine(QPointF(view.left, h), QPointF(view.right(), h));
}

void PaintWaveform(QPainter &p, const TEditorGeometry &geo, const View &view, const std::vector<float> &peaks,
                   int bucketMs)
{
    if (peaks.empty() || bucketMs <= 0)
        return;
    const double centre = view.boxHeight / 2 + 50;
    const qint64 last = static_cast<qint64>(peaks.size()) - 1;
    // Only the visible buckets are drawn, plus one on the right. With 20 ms buckets and a view
    // from 1000 to 3000 ms these are 50 to 151, cut to the last peak there is.
    const qint64 from = std::max<qint64>(0, geo.XToTime(view.left) / bucketMs);
    const qint64 to = std::min<qint64>(last, geo.XToTime(view.right()) / bucketMs + 1);
    // Each line takes 70 percent of its bucket's width, which leaves a gap between bars, but is at
    // least one pixel wide. A 20 ms bucket at zoom 0.1 gives 1.4.
    p.setPen(pen(kWaveColor, std::max(1.0, bucketMs * geo.Zoom() * 0.7)));
    for (qint64 i = from; i <= to; ++i) {
        const double x = std::round(geo.TimeToX(i * bucketMs));
        const double half = static_cast<double>(peaks[static_cast<size_t>(i)]) * 76.5;
        p.drawLine(QPointF(x, centre - half), QPointF(x, centre + half));
    }
}

void PaintMidiNotes(QPainter &p, const TEditorGeometry &geo, const View &view,
                    const std::vector<TMidiNoteMark> &notes)
{
    const double base = view.boxHeight / 2 + 210;
    p.setPen(pen(kNoteOutline, 1));
    p.setBrush(QColor::fromRgba(kNoteFill));
    for (const TMidiNoteMark &note : notes) {
        const double x1 = geo.TimeToX(note.StartMs);
        // The sum is made in 64 bits, so a late start plus a long duration does not wrap.
        const double x2 = geo.TimeToX(static_cast<qint64>(note.StartMs) + note.DurationMs);
        if (x2 < view.left || x1 > view.right())
            continue;
        // Pitches outside 24 to 96 are drawn on the lowest or highest row instead of leaving the
        // band. Each row is 2.5 pixels high: pitch 60 lies between 92.5 and 90 pixels above the
        // base.
        const int pitch = std::clamp<int>(note.Pitch, 24, 96);
        const double top = base - (pitch - 24 + 1) * 2.5;
        const double bottom = base - (pitch - 24) * 2.5;
        // At least two pixels wide, so a very short note stays visible when zoomed out.
        p.drawRect(QRectF(QPointF(x1, top), QPointF(std::max(x1 + 2, x2), bottom)));
    }
    p.setBrush(Qt::NoBrush);
}

// Uses the same step and rounding as PaintRuler, so the lines stand exactly under the ruler's
// ticks. They start below the chord lane and run through the syllable lanes.
void PaintGrid(QPainter &p, const TEditorGeometry &geo, const View &view)
{
    const quint32 step = geo.RulerStepMs();
    if (step == 0)
        return;
    const double top = kEditorRulerHeight + kEditorChordLaneH;
    const double bottom = top + geo.LaneCount() * kEditorLaneHeight;
    p.setPen(pen(kGridColor, 0.5));
    const quint64 first = static_cast<quint64>(geo.XToTime(view.left)) / step * step;
    for (quint64 tick = first;; tick += step) {
        const double x = geo.TimeToX(static_cast<qint64>(tick));
        if (x > view.right())
            break;
        p.drawLine(QPointF(x, top), QPointF(x, bottom));
    }
}

// The selected colour wins over the block's kind. Other syllables take a colour by line group,
// repeating after six: group 7 gets the same colour as group 1, and a negative group counts as 0.
QRgb BlockFillColor(const TKaraokeEditorDoc &doc, int i)
{
    const TSylBlock *b = doc.Block(i);
    if (!b)
        return kBackgroundColor;
    if (i == doc.SelectedIdx())
        return kSelectedColor;
    switch (b->Kind) {
    case bkChord:
        return kChordColor;
    case bkNewLine:
        return kNewLineColor;
    case bkSyllable:
        break;
    }
    const int group = b->LineGroup < 0 ? 0 : b->LineGroup;
    return kLineColors[group % 6];
}

QRgb BlockTextColor(const TKaraokeEditorDoc &doc, int i)
{
    const TSylBlock *b = doc.Block(i);
    if (!b)
        return kSyllableText;
    switch (b->Kind) {
    case bkChord:
        return kChordText;
    case bkNewLine:
        // A selected line break is filled with the selection colour, so its text changes to the
        // syllable colour along with it.
        return i == doc.SelectedIdx() ? kSyllableText : kNewLineText;
    case bkSyllable:
        break;
    }
    return kSyllableText;
}

void PaintBlocks(QPainter &p, const TKaraokeEditorDoc &doc, const View &view, const Fonts &fonts)
{
    const TEditorBlocks &blocks = doc.Blocks();
    QFont blockBold = fonts.block;
    blockBold.setBold(true);
    for (int i = 0; i < static_cast<int>(blocks.size()); ++i) {
        const TSylBlock &b = blocks[static_cast<size_t>(i)];
        const QRectF r = TEditorGeometry::BlockRect(b);
        if (!meetsView(r, view))
            continue;
        p.setPen(pen(kBlockOutline, 0.5));
        p.setBrush(QColor::fromRgba(BlockFillColor(doc, i)));
        p.drawRoundedRect(r, 3, 3);
        const bool selected = i == doc.SelectedIdx();
        p.setFont(b.Kind == bkChord ? fonts.chord : (selected ? blockBold : fonts.block));
        p.setPen(QColor::fromRgba(BlockTextColor(doc, i)));
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, b.Text);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(kMultiSelOutline, 2));
    // A second pass, after all blocks are filled, so no neighbour covers an outline. It is one
    // pixel larger on each side than the block.
    for (int i : doc.Selection()) {
        const TSylBlock *b = doc.Block(i);
        if (!b)
            continue;
        const QRectF r = TEditorGeometry::BlockRect(*b).adjusted(-1, -1, 1, 1);
        if (meetsView(r, view))
            p.drawRoundedRect(r, 3, 3);
    }
}

void PaintMarquee(QPainter &p, const QRectF &rect)
{
    p.setPen(pen(kMarqueeOutline, 1));
    p.setBrush(QColor::fromRgba(kMarqueeFill));
    // A marquee dragged left or up has a negative width or height; normalising swaps its corners.
    p.drawRect(rect.normalized());
    p.setBrush(Qt::NoBrush);
}

void PaintSnapMarker(QPainter &p, const TKaraokeEditorDoc &doc)
{
    // Without a snap target the lookup gives no block and no marker is drawn.
    const TSylBlock *target = doc.Block(doc.SnapTargetIdx());
    if (!target)
        return;
    const double top = TEditorGeometry::BlockTop(*target);
    p.setPen(pen(kSnapMarker, 3));
    p.drawLine(QPointF(target->X, top), QPointF(target->X, top + kEditorLaneHeight - 3));
}

void PaintCursor(QPainter &p, const TKaraokeEditorDoc &doc, const View &view)
{
    const double x = doc.Geometry().TimeToX(doc.CurrentPos());
    if (x < view.left || x > view.right())
        return;
    p.setPen(pen(kCursorColor, 2));
    p.drawLine(QPointF(x, 0), QPointF(x, view.boxHeight));
}

void PaintTimeline(QPainter &p, const TKaraokeEditorDoc &doc, const Scene &scene)
{
    const View &view = scene.view;
    PaintBackground(p, view);
    if (scene.fonts)
        PaintRuler(p, doc.Geometry(), view, scene.fonts->ruler);
    if (scene.peaks)
        PaintWaveform(p, doc.Geometry(), view, *scene.peaks, scene.bucketMs);
    if (scene.notes)
        PaintMidiNotes(p, doc.Geometry(), view, *scene.notes);
    // An empty document shows no grid, marquee or snap marker, but keeps the ruler, the song's
    // background and the cursor.
    if (doc.BlockCount() > 0) {
        PaintGrid(p, doc.Geometry(), view);
        if (scene.fonts)
            PaintBlocks(p, doc, view, *scene.fonts);
        if (scene.marquee)
            PaintMarquee(p, *scene.marquee);
        PaintSnapMarker(p, doc);
    }
    PaintCursor(p, doc, view);
}

} // namespace editorpaint
