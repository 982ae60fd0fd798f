#pragma once
// The karaoke editor's fonts and the text measurement its timeline lays
// blocks out with. The requested families are asked for with a style hint
// (sans for blocks and chords, monospace for the ruler and the tap memo),
// so a machine without them gets a present font of the same kind.
//
// Thread: UI thread.

#include "karaoke/editor/editor_geometry.h"
#include "karaoke/widgets/karaoke_editor_paint.h"

#include <QFont>

// Block and chord fonts at `blockPointSize`; the ruler at 10 points.
editorpaint::Fonts MakeEditorFonts(int blockPointSize);
// The tap memo's font.
QFont MakeEditorMemoFont(int pointSize);

// Widths measured with the fonts the timeline paints in.
class EditorFontMeasure final : public EditorTextMeasure {
public:
    explicit EditorFontMeasure(const editorpaint::Fonts &fonts) : fonts_(fonts) {}
    double blockTextWidth(const QString &text) const override;
    double chordTextWidth(const QString &text) const override;

private:
    const editorpaint::Fonts &fonts_;
};
