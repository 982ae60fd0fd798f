#pragma once
// The main window's stage: the current and next song boxes and their
// colours, the next-song mode, cue and background-songs buttons, the small
// images over the karaoke panel (full screen, extended panel, loop, melody,
// reopen and close of side files), the text zoom, the full-screen view and
// the warning callout. Presses, double clicks and drops on the karaoke
// panel and the song boxes come here.
// Thread: UI thread.

#include "shell/mainwindow/main_timer.h"

#include <QString>

#include <memory>

class QEvent;
class QDragMoveEvent;
class QDropEvent;
class QLabel;
class QMouseEvent;
class QObject;
class QPushButton;
class QWidget;
class TwMainW;
class WarningCallout;
struct MEDIA_FILE;

class MainWindowStage {
public:
    // Builds the song boxes, the stage's buttons and images and the callout.
    explicit MainWindowStage(TwMainW &window);
    ~MainWindowStage();

    // The next-song box's click (and key End): nothing follows the song.
    void RectangleNextClick();
    // Cycles (fixedType < 0) or sets the transition to the next song.
    void CycleMixTypes(int fixedType);
    // restore false: full-screen karaoke view; true: the normal layout.
    void SetKaraokeFullScreen(bool restore);
    void ShowExtendedPanel(bool visible);
    // The cue button (key J) and whether its panel is shown.
    void ButtonPreClick();
    bool cuePanelShown() const;
    // The 3-second callout below the top bar.
    void Warning(const QString &text);
    // The callout's hiding timer; tests run its steps by hand.
    void setWarningScheduler(TimerScheduler scheduler) { warningScheduler_ = std::move(scheduler); }
    bool warningShown() const;
    QString warningText() const;

    void setNextSongText(const QString &caption);
    void setCurrentSongText(const QString &caption);
    // Colours and kind captions of the current and next song labels by
    // their kinds; SetSongLabelColors shows those of the songs loaded.
    void showSongKinds(const MEDIA_FILE &current, const MEDIA_FILE &next);
    void SetSongLabelColors();
    // The text panel's zoom and the next-song mode's caption.
    void ApplyTextZoom();
    // The stage's part of a tick.
    void applyTick(const TimerViewState &v);

private:
    class StageFilter;
    friend class MainWindowPlayerView;
    friend class MainWindowMenus;
    friend class TwMainW;

    void buildNextBox();
    void buildStageImages();
    bool stageEvent(QObject *watched, QEvent *event);
    // A left click released on one of the stage's parts; true when taken.
    bool stageClick(QObject *watched, QMouseEvent *e);
    // A song dragged over or dropped on the stage or a song box.
    bool stageDragMove(QObject *watched, QDragMoveEvent *e);
    bool stageDrop(QObject *watched, QDropEvent *e);
    bool isNextBoxPart(QObject *watched) const;
    bool isCurrentBoxPart(QObject *watched) const;
    void ButtonModeNextClick();
    void ButtonBackGroundClick();
    void ButtonBackGroundRightClick();
    void RectangleNextDragDrop(const QString &path);
    void PanelKaraokeDragDrop(const QString &path);
    void PanelKaraokeMouseDown(bool rightButton);
    void PanelKaraokeDblClick();
    void toggleKaraokeFullScreen();
    void LabelNextFullScreenDblClick();
    void ImageLoopClick();
    void ImageMelodyClick();
    void ImageReopenClick();
    void ImageCloseTextClick();
    void ImageExtClick();
    void LabelZoomClick(int dir);
    void LabelTimeClick();
    void placeWarning();

    TwMainW &w_;
    // Not a child of the window: it goes with the window's members, before
    // the widgets' own destruction sends its last events. Shared pointers:
    // their deleters are made where the types are complete.
    std::shared_ptr<StageFilter> stageFilter_;
    QLabel *LabelSinger = nullptr;
    QLabel *LabelCurrentMime = nullptr;
    QLabel *LabelNextSinger = nullptr;
    QLabel *LabelNextMime = nullptr;
    QLabel *LabelNextTitle = nullptr;
    QPushButton *ButtonModeNext = nullptr;
    QPushButton *ButtonPre = nullptr;
    QPushButton *ButtonBackGround = nullptr;
    QWidget *stageImages_ = nullptr;
    QLabel *ImageExt = nullptr;
    QLabel *ImageFullscr = nullptr;
    QLabel *ImageMelody = nullptr;
    QLabel *ImageLoop = nullptr;
    QLabel *ImageReopen = nullptr;
    QWidget *textTools_ = nullptr;
    QLabel *ImageCloseText = nullptr;
    QLabel *LabelZoomM = nullptr;
    QLabel *LabelZoomP = nullptr;
    QLabel *LabelZoomText = nullptr;
    QWidget *fullScreenInfo_ = nullptr;
    QLabel *LabelFullScreenName = nullptr;
    QLabel *LabelFullScreenTime = nullptr;
    QLabel *PanelWarning = nullptr;
    bool ExtendedPanelShown = false;
    TimerScheduler warningScheduler_;
    std::shared_ptr<WarningCallout> warning_;
};
