/*
 * Measures a text's advance with fractional font metrics; a null control gives 0.
 */
#include "common/widgets/measure_text.h"

#include <QFontMetricsF>
#include <QWidget>

float MeasureTextWidth(const QFont &font, const QString &text)
{
    return static_cast<float>(QFontMetricsF(font).horizontalAdvance(text));
}

float MeasureTextWidth(const QWidget *control, const QString &text)
{
    return control ? MeasureTextWidth(control->font(), text) : 0.0f;
}
