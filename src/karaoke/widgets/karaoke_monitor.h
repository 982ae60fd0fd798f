#pragma once
// TFormKaraokeMonitor: the second window, for a screen the singers face. It
// repeats the main window's lyrics on its own lyrics screen (its own display
// mode, size and scroll time), and shows the CD+G picture, the logo, the
// background picture, the melody progress bar, the online-video picture and
// the surface the video engine draws videos on. The main window's tick feeds
// it while it is shown (applyTick); it never reads the player by itself,
// except the song channel's state when it is shown.
//
// From the bottom up, the panel holds: the background picture, the CD+G
// picture, the logo, the online-video picture, the video surface, the lyrics
// and the melody bar. Everything above the panel lets the mouse through, so a
// double click anywhere toggles full screen.
//
// The window stays on top and has no parent (a transient window would follow
// the main window). Its place is kept by the window itself: a window that is
// hidden and shown again, or leaves full screen, comes back where the user
// left it, whatever the window manager would choose.
//
// Thread: UI thread only.

#include "karaoke/monitor/karaoke_monitor_logic.h"
#include "karaoke/screen/karaoke_screen.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class KaraokeScreenWidget;
class QLabel;
class QProgressBar;
class SteppedProgress;

// A picture painted over its whole widget with a placement and an opacity.
class MonitorPictureWidget : public QWidget {
public:
    explicit MonitorPictureWidget(QWidget *parent, PicturePlacement placement);

    void setImage(const QImage &image);
    const QImage &image() const { return image_; }
    void setPlacement(PicturePlacement placement);
    PicturePlacement placement() const { return placement_; }
    void setOpacity(double opacity);
    double opacity() const { return opacity_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage image_;
    PicturePlacement placement_;
    double opacity_ = 1.0;
};

// The monitor's panel: paints its style's gradient and reports double
// clicks and resizes.
class MonitorPanel : public QWidget {
    Q_OBJECT
public:
    explicit MonitorPanel(QWidget *parent);
    void setStyleIndex(int index);
    int styleIndex() const { return style_; }
    QString styleName() const;

signals:
    void doubleClicked();
    void resized();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int style_ = 0;
};

// What one tick of the main window gives the monitor (the fields of the
// tick's view state it repeats).
struct KaraokeMonitorTick {
    std::optional<quint32> melodyProgress; // ms to the next syllable; 0 hides the bar
    bool drawLyrics = false;
    bool scrollLyrics = false; // a new line: scroll and stretch first
    // What the lyrics show (set with drawLyrics); they outlive the tick.
    const LyricModel *lyrics = nullptr;
    const LyricCursor *cursor = nullptr;
};

// What the monitor asks of the layers above it; empty ones are skipped.
struct KaraokeMonitorHooks {
    // On every show: the video engine re-initialises its outputs (the
    // monitor's video surface among them).
    std::function<void()> reinitVideoOutputs;
    // The online-video window: whether its video plays, and a request for
    // a new frame, which comes back through setYtbPicture.
    std::function<bool()> onlineVideoPlaying;
    std::function<void()> requestOnlineVideoFrame;
    // What the lyrics show before the first tick draws them (the song on
    // stage's lyrics and the main timer's cursor; both outlive the monitor).
    std::function<const LyricModel *()> lyrics;
    std::function<const LyricCursor *()> cursor;
};

class TFormKaraokeMonitor : public QWidget {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 719;
    static constexpr int kClientHeight = 518;
    static constexpr int kDrawIntervalMs = 40;
    static constexpr int kMelodyBarWidth = 360;
    static constexpr int kMelodyBarHeight = 8;
    static constexpr int kMelodyBarTop = 6;

    // `clock` drives the lyrics' scroll (tests move it by hand).
    explicit TFormKaraokeMonitor(KaraokeMonitorHooks hooks = {}, KaraokeClock clock = {});
    ~TFormKaraokeMonitor() override;

    void setHooks(KaraokeMonitorHooks hooks);

    // Shows the window, the logo and the CD+G picture as given, the melody
    // bar hidden; a window hidden before comes back at its place.
    void Show(bool logoShow, bool cdgShow);
    // 0 hides the bar and stops it; otherwise the bar runs empty over `ms`.
    void setProgressMelody(quint32 ms);
    // Copies the monitor's display options into its lyrics screen and panel.
    void Apply_Visual_Option();

    // One tick of the main window (only while KaraokeMonitorVisible).
    void applyTick(const KaraokeMonitorTick &tick);
    // The CD+G picture (300 x 216 shown area), stretched over the panel;
    // setting it shows it, as the main window's picture is shown.
    void setCdgPicture(const QImage &image);
    void setCdgVisible(bool visible);
    void setLogoVisible(bool visible);
    // An empty path or a file that is no picture removes the picture.
    void ShowBackgroundPicture(const QString &fileName, double opacity);
    // The online-video window's latest frame.
    void setYtbPicture(const QImage &image);

    TKaraokeScreen &MonitorKaraokeScreen();
    // The surface the video engine draws the monitor's video on (hidden
    // until it does).
    QWidget *rectangleVideo() const { return RectangleVideo; }
    // The 40 ms draw timer of the online-video picture: it starts as the
    // window shows and runs while an online video is on stage; without one
    // it stops at its next step, and a tick that finds one starts it again.
    QTimer &timerDraw() { return TimerDraw; }

    // Event handlers, public so that tests can run them.
    void PanelKaraokeDblClick();
    void PanelKaraokeResized();
    void TimerDrawTimer();

    // The parts, for the owner's wiring and tests.
    MonitorPanel *panel() const { return PanelKaraoke; }
    QProgressBar *progressMelody() const { return ProgressMelody; }
    SteppedProgress *melodySweep() const { return melodySweep_; }
    MonitorPictureWidget *imageBackground() const { return ImageBackground; }
    MonitorPictureWidget *imageCdg() const { return ImageCDG; }
    MonitorPictureWidget *imageYtb() const { return ImageYtb; }
    QLabel *imageLogo() const { return ImageLogo; }
    KaraokeScreenWidget *lyrics() const { return LayoutLabelKaraoke; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void FormShow();
    void FormHide();
    // Hands the screen the lyrics the hooks name.
    void bindLyrics();
    void restorePlace();
    QRect normalPlace() const;

    KaraokeMonitorHooks hooks_;
    MonitorPlacementMemory placement_;
    MonitorPanel *PanelKaraoke = nullptr;
    MonitorPictureWidget *ImageBackground = nullptr;
    MonitorPictureWidget *ImageCDG = nullptr;
    QLabel *ImageLogo = nullptr;
    MonitorPictureWidget *ImageYtb = nullptr;
    QWidget *RectangleVideo = nullptr;
    KaraokeScreenWidget *LayoutLabelKaraoke = nullptr;
    QProgressBar *ProgressMelody = nullptr;
    SteppedProgress *melodySweep_ = nullptr;
    QTimer TimerDraw;
};

// The monitor window once created (null before and after it exists).
extern TFormKaraokeMonitor *FormKaraokeMonitor;

// The karaoke-monitor button and its shortcut: the first use creates the
// window; each use shows it when hidden and hides it when shown, then gives
// the focus back to the main window.
class KaraokeMonitorController {
public:
    using Factory = std::function<std::unique_ptr<TFormKaraokeMonitor>()>;

    // `activateMainWindow` gives the focus back to the main window; an empty
    // `factory` makes a plain monitor.
    explicit KaraokeMonitorController(std::function<void()> activateMainWindow, Factory factory = {});
    ~KaraokeMonitorController();
    KaraokeMonitorController(const KaraokeMonitorController &) = delete;
    KaraokeMonitorController &operator=(const KaraokeMonitorController &) = delete;

    // The hooks given to the monitor, now or when it is created.
    void setHooks(KaraokeMonitorHooks hooks);

    // `logoShown` and `cdgShown`: the main window's own logo and CD+G
    // picture are shown, so the monitor shows them too.
    void ButtonKarMonClick(bool logoShown, bool cdgShown);

    // The monitor, or null before the first use.
    TFormKaraokeMonitor *monitor() const { return monitor_.get(); }

private:
    std::function<void()> activateMainWindow_;
    Factory factory_;
    KaraokeMonitorHooks hooks_;
    std::unique_ptr<TFormKaraokeMonitor> monitor_;
};
