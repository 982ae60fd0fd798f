#pragma once
// TFormVideo: a window of its own that shows the current video song through
// the video engine (its picture area is the engine's third frame sink) with
// a bottom panel (current and next song, START, STOP, Play/Pause, Save Song,
// key down/up, time), an extended panel (volume, full screen) and a seek bar
// that is half transparent until the pointer is over it. Shown, it hides the
// main window and plays; hidden, it shows the main window again. While the
// panels are hidden (full screen) a close shows them instead of closing.
// Its widgets are made when it first shows; the engine then takes its
// picture among its outputs.
//
// Thread: UI thread.

#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QSlider;
class VideoSurfaceWidget;

class TFormVideo : public QWidget {
public:
    // What the window asks of the main window.
    struct Hooks {
        std::function<void()> showMainWindow;
        std::function<void()> hideMainWindow;
        // The main window's START / NEXT.
        std::function<void()> pressStart;
        // The next song becomes "STOP".
        std::function<void()> clearNextSong;
        // The song-settings window.
        std::function<void()> showSongSettings;

        // The names of the empty entries.
        QStringList missingHooks() const;
    };

    explicit TFormVideo(QWidget *parent = nullptr);
    ~TFormVideo() override;

    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }
    const Hooks &hooks() const { return hooks_; }
    // Null until the window first shows.
    VideoSurfaceWidget *surface() const { return Rectangle1; }

    void setVisible(bool visible) override;

    void ButtonPlayClick();
    void ButtonStopClick();
    void ButtonStartPlayClick();
    void ButtonKeyDownClick();
    void ButtonKeyUpClick();
    void ButtonFullScreenClick();
    void LabelTimeClick();
    void LabelNextClick();
    // The labels, time, key and seek bar from the player (the EventTimer step).
    void EventTimerTimer();
    bool panelsShown() const;
    // A close that the next closeEvent accepts even with the panels hidden.
    void forceClose();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ensureWidgets();
    // The song labels, the transport and key buttons and the time.
    QWidget *makeBottomPanel();
    void setPanelsShown(bool shown);
    void applyScale();

    Hooks hooks_;
    VideoSurfaceWidget *Rectangle1 = nullptr;
    QWidget *PanelBottom = nullptr;
    QWidget *PanelExtended = nullptr;
    QLabel *LabelCurrent = nullptr;
    QLabel *LabelNext = nullptr;
    QLabel *LabelTime = nullptr;
    QLabel *LabelKey = nullptr;
    QPushButton *ButtonStartPlay = nullptr;
    QPushButton *ButtonStop = nullptr;
    QPushButton *ButtonPlay = nullptr;
    QPushButton *ButtonSave = nullptr;
    QPushButton *ButtonKeyDown = nullptr;
    QPushButton *ButtonKeyUp = nullptr;
    QPushButton *ButtonFullScreen = nullptr;
    QSlider *TrackSongVolume = nullptr;
    QSlider *ProgressSeek = nullptr;
    QTimer EventTimer;
    bool showRemainingTime_ = false;
    bool seekHeld_ = false;
    bool forceClose_ = false;
    int baseButtonHeight_ = 0;
};
