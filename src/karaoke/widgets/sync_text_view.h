#pragma once
// TSyncTextView: the synchronised-text view on a window. It is not a widget
// itself: it owns a scroll box holding a paint box, and the paint box paints
// the view's TSyncTextLayout. The owner (the karaoke editor's tap panel)
// attaches the scroll box where it wants it with AssignToParent, loads the
// pieces to tap and moves the current piece as the user taps; the view keeps
// the current piece in sight.
//
// The scroll box fills its parent (or joins the parent's layout when it has
// one); the paint box is as wide as the scroll box's viewport and as tall as
// the text, and lets the mouse through so the wheel scrolls. The view's
// background is transparent: the parent shows through.
//
// Thread: UI thread only.

#include "karaoke/synctext/sync_text_layout.h"

#include <QFont>
#include <QPointer>

#include <utility>
#include <vector>

class QPainter;
class QScrollArea;
class QWidget;

// Text measured with the font the view paints in.
class FontMetricsSyncTextMeasure : public SyncTextMeasure {
public:
    explicit FontMetricsSyncTextMeasure(QFont font) : font_(std::move(font)) {}
    const QFont &font() const { return font_; }
    double textWidth(const QString &text) const override;
    double textHeight(const QString &text) const override;

private:
    QFont font_;
};

class TSyncTextView {
public:
    // The family and pixel size the pieces are drawn in; fontconfig picks a
    // monospaced font when the family is missing.
    static constexpr char kFontFamily[] = "Consolas";
    static constexpr int FFontSize = 16;
    // Height of the paint box before the first pieces are laid out.
    static constexpr int kStartPaintHeight = 100;

    TSyncTextView();
    ~TSyncTextView();
    TSyncTextView(const TSyncTextView &) = delete;
    TSyncTextView &operator=(const TSyncTextView &) = delete;

    // Puts the scroll box into `parent` and shows it; null detaches and hides it.
    void AssignToParent(QWidget *parent);
    // Takes the pieces to show; none is current yet.
    void LoadBlocks(const std::vector<TSyncBlock> &blocks);
    // Shows nothing.
    void Clear();
    // Viewport to the top left.
    void ScrollToTop();
    // Makes piece `index` current (every piece before it done), keeps it in sight.
    void SetCurrent(qint32 index);
    // Scrolls so that FScrollAfterLine visual lines stay above the current piece.
    void ScrollToCurrent();
    // Every piece on a line of its own (the editor sets it for chords).
    void SetOnePerLine(bool on);

    TSyncTextLayout &Layout() { return layout_; }
    const QFont &Font() const { return FFont; }
    // Null once the parent it was given has deleted it.
    QScrollArea *ScrollBox() const;
    QWidget *PaintBox() const;

    // Paints the layout (called by the paint box).
    void Paint(QPainter &painter);

private:
    // Lays the pieces out again when needed, sizes the paint box, repaints.
    void Refresh();

    QFont FFont;
    FontMetricsSyncTextMeasure measure_;
    TSyncTextLayout layout_;
    QPointer<QScrollArea> FScrollBox;
    QPointer<QWidget> FPaintBox;
};
