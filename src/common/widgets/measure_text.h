#pragma once
// Width of a text drawn in a control's font (size, style and family).

#include <QString>

class QWidget;
class QFont;

float MeasureTextWidth(const QWidget *control, const QString &text);
float MeasureTextWidth(const QFont &font, const QString &text);
