#pragma once
// A progress bar drawn as two flat rectangles: the track and the filled part.
// The desktop style's bar draws moving stripes with wide pens, runs its own
// animation timer while the bar is neither empty nor full, and repaints what
// lies under it; for the bars that move with the song (seek, beat, bar) that
// was most of the window's work while a song plays. This one paints only its
// own rectangle, opaque, and nothing between value changes.
// With rounded corners (a bar laid over the lyrics) it paints over its
// parent instead, so the palette's colours may be see-through; that look
// once took a style sheet, which QProgressBar::setValue then consulted for
// the bar's sizes at every new value.

#include <QProgressBar>

class QPainter;

class FlatProgressBar final : public QProgressBar {
public:
    explicit FlatProgressBar(QWidget *parent = nullptr);

    // Rounds the track's and the filled part's corners by `radius` pixels; 0
    // (the default) paints two opaque rectangles.
    void setCornerRadius(int radius);
    int cornerRadius() const { return radius_; }

    // Empty while the text is hidden. QProgressBar::setValue builds the
    // bar's style option at every new value to see whether the filled part
    // grew, and with it the text, through the locale, shown or not.
    QString text() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void fillPart(QPainter &painter, const QRect &part, const QColor &colour) const;

    int radius_ = 0;
};
