#pragma once
// A progress bar drawn as two flat rectangles: the track and the filled part.
// The desktop style's bar draws moving stripes with wide pens, runs its own
// animation timer while the bar is neither empty nor full, and repaints what
// lies under it; for the bars that move with the song (seek, beat, bar) that
// was most of the window's work while a song plays. This one paints only its
// own rectangle, opaque, and nothing between value changes.

#include <QProgressBar>

class FlatProgressBar final : public QProgressBar {
public:
    explicit FlatProgressBar(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
