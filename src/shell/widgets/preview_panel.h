#pragma once
// The main window's pre-listening panel PanelPreascolto: play, pause,
// -3 s / +3 s, set the cue point, test it, and the running position of the
// next song heard on the cue output. The engine's pre-listening player
// (engine/player/preview_player.h) does the work; the panel wires its
// buttons to it and reports the cue caption through `showCueCaption` (the
// main window's LabelCueTime, and the panel's own copy).
//
// Thread: UI thread.

#include <QFrame>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;

class PreviewPanel : public QFrame {
    Q_OBJECT
public:
    PreviewPanel(std::function<void(const QString &caption)> showCueCaption, QWidget *parent);

    // Shown with the next song playing from the cue point (a fresh cue
    // when there is none); hidden with its stream freed.
    void open();
    void close();
    bool isOpen() const { return !isHidden(); }

    // The buttons and keys of the panel.
    void ButtonPrePlayClick();
    void ButtonPrePauseClick();
    void ButtonPreRWClick();
    void ButtonPreFWClick();
    void ButtonPreSetClick();
    void ButtonPreTestClick();
    // The cue point +/- stepMs; the caption shown.
    QString moveCue(int stepMs);
    // The main timer's position text.
    void showPreTime(const QString &text);

    QPushButton *ButtonPrePlay = nullptr;
    QPushButton *ButtonPrePause = nullptr;
    QPushButton *ButtonPreRW = nullptr;
    QPushButton *ButtonPreFW = nullptr;
    QPushButton *ButtonPreSet = nullptr;
    QPushButton *ButtonPreTest = nullptr;
    QLabel *LabelPreTime = nullptr;
    QLabel *LabelPanelCue = nullptr;

private:
    void showCaption(const QString &caption);
    // The pause button's image: 0 shows "play", 1 shows "pause".
    void setPauseImage(int image);

    std::function<void(const QString &)> showCueCaption_;
};
