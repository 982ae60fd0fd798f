#pragma once
// SongBookWidget: a song book on a window. It owns a TSongBook whose viewport
// is the widget's area, paints the boxes of the visible lines with QPainter
// (the book's background first), runs the book's scroll animation on a
// 40 ms timer while the book asks for it, and passes mouse presses and
// double clicks to the book. An unclickable book lets the mouse through to
// what lies beneath. Any number of widgets may exist; only the main window's
// is published as SongBookView (CreateMainSongBook).
//
// Thread: UI thread only.

#include "karaoke/songbook/song_book.h"
#include "karaoke/widgets/font_text_measure.h"

#include <QFont>
#include <QTimer>
#include <QWidget>

class SongBookWidget : public QWidget {
    Q_OBJECT
public:
    // `clock` drives the scroll animation (tests move it by hand).
    explicit SongBookWidget(QWidget *parent = nullptr, KaraokeClock clock = {});

    TSongBook &book() { return book_; }
    const TSongBook &book() const { return book_; }
    const FontTextMeasure &measure() const { return measure_; }
    // Runs while the book scrolls; each timeout is one advanceScroll.
    const QTimer &scrollTimer() const { return scrollTimer_; }
    // One step of the scroll animation at the clock's time.
    void advanceScroll();

signals:
    // The time of the syllable pressed or double-clicked (clickable books only).
    void syllableClicked(quint32 pos);
    void syllableDoubleClicked(quint32 pos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void onBookChanged();

    FontTextMeasure measure_;
    TSongBook book_;
    QTimer scrollTimer_;
};

// The main window's song book: a widget filling `parent` (added to its layout,
// or given one), scrolling mode 1, the song-book options applied, published
// as SongBookView until the widget goes.
SongBookWidget *CreateMainSongBook(QWidget *parent, KaraokeClock clock = {});
