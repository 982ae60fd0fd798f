/*
 * Builds the font for a family, size and weight and measures text widths and row heights with it.
 * Both measurements look in a cache first and fill it on a miss, from const methods, hence the
 * mutable hashes.
 */
#include "karaoke/widgets/font_text_measure.h"

#include "common/widgets/measure_text.h"

#include <QFontMetricsF>

#include <algorithm>
#include <utility>

FontTextMeasure::FontTextMeasure(QString family, QFont::StyleHint fallback)
    : family_(std::move(family)), fallback_(fallback)
{
}

QFont FontTextMeasure::font(int pixelSize, bool bold) const
{
    QFont f(family_);
    f.setStyleHint(fallback_);
    f.setPixelSize(std::max(1, pixelSize));
    f.setBold(bold);
    return f;
}

double FontTextMeasure::textWidth(const QString &text, int pixelSize, bool bold) const
{
    WidthKey key{text, pixelSize, bold};
    if (const auto it = widths_.constFind(key); it != widths_.constEnd())
        return *it;
    // The whole cache goes at once when it is full; dropped widths are simply measured again.
    if (widths_.size() >= kMaxCachedWidths)
        widths_.clear(); // another song's words
    const double width = MeasureTextWidth(font(pixelSize, bold), text);
    widths_.insert(std::move(key), width);
    return width;
}

double FontTextMeasure::rowHeight(int pixelSize, bool bold) const
{
    // Size and weight share one integer: 20 regular gives 40, 20 bold gives 41. Sizes below 1 are
    // clamped as in font().
    const int key = std::max(1, pixelSize) * 2 + (bold ? 1 : 0);
    if (const auto it = rowHeights_.constFind(key); it != rowHeights_.constEnd())
        return *it;
    const double height = QFontMetricsF(font(pixelSize, bold)).height();
    rowHeights_.insert(key, height);
    return height;
}
