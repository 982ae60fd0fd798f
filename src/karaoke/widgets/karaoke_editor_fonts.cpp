/*
 * Builds the editor's fonts through one helper and measures text with the same fonts the timeline
 * paints in, so a block's width fits its text.
 */
#include "karaoke/widgets/karaoke_editor_fonts.h"

#include <QFontMetricsF>

namespace {

QFont hinted(const QString &family, QFont::StyleHint hint, int pointSize, bool bold)
{
    QFont font(family);
    font.setStyleHint(hint);
    if (hint == QFont::Monospace)
        font.setFixedPitch(true);
    // QFont accepts only point sizes above zero, so zero or a negative size becomes 10.
    font.setPointSize(pointSize > 0 ? pointSize : 10);
    font.setBold(bold);
    return font;
}

} // namespace

editorpaint::Fonts MakeEditorFonts(int blockPointSize)
{
    const QString sans = QStringLiteral("Segoe UI");
    return editorpaint::Fonts{hinted(sans, QFont::SansSerif, blockPointSize, false),
                              hinted(sans, QFont::SansSerif, blockPointSize, true),
                              hinted(QStringLiteral("Consolas"), QFont::Monospace, 10, false)};
}

QFont MakeEditorMemoFont(int pointSize)
{
    return hinted(QStringLiteral("Consolas"), QFont::Monospace, pointSize, false);
}

double EditorFontMeasure::blockTextWidth(const QString &text) const
{
    return QFontMetricsF(fonts_.block).horizontalAdvance(text);
}

// Chords are painted in bold, so the block font's width would not fit them.
double EditorFontMeasure::chordTextWidth(const QString &text) const
{
    return QFontMetricsF(fonts_.chord).horizontalAdvance(text);
}
