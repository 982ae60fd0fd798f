#pragma once
// The painted layers of the karaoke editor's timeline, each a function of
// the document's geometry and the visible range, drawn in this order:
// background, time ruler, audio peak envelope, melody notes, then (when
// there are blocks) the grid, the blocks with the multi-selection's
// outlines, the marquee and the chord-snap marker, and last the cursor.
// Only the visible part of the ruler, grid, envelope and notes is drawn.
//
// Thread: UI thread.

#include "karaoke/editor/editor_document.h"
#include "midifile/midi_event.h"

#include <QColor>
#include <QFont>
#include <QRectF>

#include <optional>
#include <vector>

class QPainter;

namespace editorpaint {

// Fixed colours of the timeline (ARGB).
inline constexpr QRgb kLineColors[6] = {0xFF355FA8, 0xFF287A4D, 0xFFAD552A,
                                        0xFF8C3672, 0xFF327D8C, 0xFF7D7D2C};
inline constexpr QRgb kNewLineColor = 0xFF000000;
inline constexpr QRgb kChordColor = 0xFF1A1A4E;
inline constexpr QRgb kSelectedColor = 0xFFFF0000;
inline constexpr QRgb kCursorColor = 0xFFFF3333;
inline constexpr QRgb kRulerBgColor = 0xFF1E1E2E;
inline constexpr QRgb kRulerTextColor = 0xFFAAAAAA;
inline constexpr QRgb kBackgroundColor = 0xFF14141C;
inline constexpr QRgb kGridColor = 0xFF2A2A3A;
inline constexpr QRgb kBlockOutline = 0x44FFFFFF;
inline constexpr QRgb kMultiSelOutline = 0xFF00FFFF;
inline constexpr QRgb kMarqueeFill = 0x332288FF;
inline constexpr QRgb kMarqueeOutline = 0xFF00BFFF;
inline constexpr QRgb kSnapMarker = 0xFF00FF00;
inline constexpr QRgb kWaveColor = 0x22FFFFFF;
inline constexpr QRgb kNoteFill = 0x442FE6C0;
inline constexpr QRgb kNoteOutline = 0x772FE6C0;
inline constexpr QRgb kChordText = 0xFFFFFF00;
inline constexpr QRgb kSyllableText = 0xFFFFFFFF;
inline constexpr QRgb kNewLineText = 0xFFFF0000;

// The fonts of the timeline.
struct Fonts {
    QFont block;
    QFont chord;
    QFont ruler;
};

// What is visible: the viewport's left edge and width in timeline x, and the
// paint box's size.
struct View {
    double left = 0;
    double width = 0;
    double boxWidth = 0;
    double boxHeight = 0;
    double right() const { return left + width; }
};

// Everything a paint needs besides the document.
struct Scene {
    View view;
    const Fonts *fonts = nullptr;
    const std::vector<float> *peaks = nullptr; // audio peak envelope, 0..1 per bucket
    int bucketMs = 30;
    const std::vector<TMidiNoteMark> *notes = nullptr; // the melody channel's notes
    std::optional<QRectF> marquee;
};

void PaintBackground(QPainter &p, const View &view);
void PaintRuler(QPainter &p, const TEditorGeometry &geo, const View &view, const QFont &font);
void PaintWaveform(QPainter &p, const TEditorGeometry &geo, const View &view, const std::vector<float> &peaks,
                   int bucketMs);
void PaintMidiNotes(QPainter &p, const TEditorGeometry &geo, const View &view,
                    const std::vector<TMidiNoteMark> &notes);
void PaintGrid(QPainter &p, const TEditorGeometry &geo, const View &view);
void PaintBlocks(QPainter &p, const TKaraokeEditorDoc &doc, const View &view, const Fonts &fonts);
void PaintMarquee(QPainter &p, const QRectF &rect);
void PaintSnapMarker(QPainter &p, const TKaraokeEditorDoc &doc);
void PaintCursor(QPainter &p, const TKaraokeEditorDoc &doc, const View &view);

// The whole timeline in its order (the document must be measured).
void PaintTimeline(QPainter &p, const TKaraokeEditorDoc &doc, const Scene &scene);

// The fill and text colours of block i as drawn.
QRgb BlockFillColor(const TKaraokeEditorDoc &doc, int i);
QRgb BlockTextColor(const TKaraokeEditorDoc &doc, int i);

} // namespace editorpaint
