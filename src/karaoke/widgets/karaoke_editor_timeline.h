#pragma once
// The karaoke editor's timeline: the paint box inside the editor's scroll
// box. It paints the document's layers (karaoke_editor_paint.h), measures
// blocks with the window's fonts, and turns mouse presses, moves, releases
// and double clicks into calls of the editor's pointer; what the pointer
// asks for (scroll, seek, context menu, edit box) it does itself or
// signals to the window. It never takes the keyboard focus.
//
// Thread: UI thread.

#include "karaoke/editor/editor_pointer.h"
#include "karaoke/widgets/karaoke_editor_fonts.h"
#include "karaoke/widgets/karaoke_editor_paint.h"

#include <QWidget>

#include <functional>
#include <vector>

class QScrollArea;

class KaraokeEditorTimeline : public QWidget {
    Q_OBJECT
public:
    KaraokeEditorTimeline(TKaraokeEditorDoc &doc, TEditorPointer &pointer, QScrollArea *scrollBox,
                          QWidget *parent = nullptr);

    // Block and chord fonts (the ruler's stays); blocks are measured again.
    void setFonts(const editorpaint::Fonts &fonts);
    const editorpaint::Fonts &fonts() const { return fonts_; }
    const EditorTextMeasure &measure() const { return measure_; }

    // The background of the loaded song: peaks (audio) or notes (MIDI).
    void setBackground(std::vector<float> peaks, int bucketMs, std::vector<TMidiNoteMark> notes);
    const std::vector<float> &peaks() const { return peaks_; }
    const std::vector<TMidiNoteMark> &notes() const { return notes_; }

    // The player channel's state (3 paused) for right presses; and whether
    // the left button is still held (the system's button state unless set).
    void setChannelState(std::function<int()> state) { channelState_ = std::move(state); }
    void setLeftButtonHeld(std::function<bool()> held) { leftHeld_ = std::move(held); }

    // Measures when needed, sizes the paint box for the editable length and
    // the lanes in use, and repaints.
    void refresh();
    // The visible part and moving it.
    EditorViewport viewport() const;
    void setViewportLeft(double left);
    // The cursor moved: the viewport follows it (page mode) and repaints.
    void followCursor();

    // The editor's 100 ms timer: a drag or marquee whose button was released
    // outside ends; one near an edge keeps moving.
    void timerTick();
    // Left / Right while a marquee is drawn; false when none is.
    bool marqueeArrow(int direction);
    // Applies what the pointer asked for.
    void apply(const EditorPointerResult &r, const QPoint &globalPos = QPoint());

    // The scene as painted now (tests paint it into an image).
    editorpaint::Scene scene() const;

signals:
    void seekRequested(quint32 ms);
    void contextMenuRequested(const QPoint &globalPos);
    void editTextRequested();
    // Selection, cursor or blocks changed: status line and preview.
    void stateChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    TKaraokeEditorDoc &doc_;
    TEditorPointer &pointer_;
    QScrollArea *scrollBox_;
    editorpaint::Fonts fonts_;
    EditorFontMeasure measure_;
    std::vector<float> peaks_;
    int bucketMs_ = 30;
    std::vector<TMidiNoteMark> notes_;
    std::function<int()> channelState_;
    std::function<bool()> leftHeld_;
};
