/*
 * Shows the lyrics in a window of their own, above stacked layers for the background, CDG, logo
 * and video. The controller creates the window on the first click and then toggles it. Song data
 * is pushed in by applyTick() and the picture setters, while the window's own timer only serves
 * online video. Showing and hiding set the shared flag KaraokeMonitorVisible, which gates both
 * ticks and video frames. Options are copied into the lyrics screen and the layers each time the
 * window is shown.
 */
#include "karaoke/widgets/karaoke_monitor.h"

#include "common/log.h"
#include "common/options.h"
#include "common/player_state.h"
#include "common/texts.h"
#include "common/widgets/flat_progress_bar.h"
#include "common/widgets/stepped_progress.h"
#include "karaoke/widgets/karaoke_screen_widget.h"

#include <QFileInfo>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace {

constexpr int kMelodyFullValue = 100;

// The song channel plays or is paused: the lyrics have a song to show.
bool SongChannelActive()
{
    return MainChannelState == 1 || MainChannelState == 3;
}

// Mouse events go to what lies beneath, so a double click on a picture still reaches the panel.
void letMouseThrough(QWidget *w)
{
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
}

} // namespace

// ---- MonitorPictureWidget

MonitorPictureWidget::MonitorPictureWidget(QWidget *parent, PicturePlacement placement)
    : QWidget(parent), placement_(placement)
{
    letMouseThrough(this);
}

void MonitorPictureWidget::setImage(const QImage &image)
{
    image_ = image;
    update();
}

void MonitorPictureWidget::setPlacement(PicturePlacement placement)
{
    if (placement_ == placement)
        return;
    placement_ = placement;
    update();
}

void MonitorPictureWidget::setOpacity(double opacity)
{
    // Limited before the comparison: 1.5 on a picture already at 1.0 causes no repaint.
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity_ == opacity)
        return;
    opacity_ = opacity;
    update();
}

// Without an image, opacity or area nothing is drawn, and the layers beneath stay visible. Setting
// a null image is therefore how a picture is cleared.
void MonitorPictureWidget::paintEvent(QPaintEvent *)
{
    if (image_.isNull() || opacity_ <= 0.0)
        return;
    const QRectF target = PlacePicture(placement_, image_.size(), size());
    if (target.isEmpty())
        return;
    QPainter painter(this);
    painter.setOpacity(opacity_);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Tiling covers the whole widget; the target rectangle served only for the test above.
    if (placement_ == PicturePlacement::Tile)
        painter.drawTiledPixmap(rect(), QPixmap::fromImage(image_));
    else
        painter.drawImage(target, image_);
}

// ---- MonitorPanel

MonitorPanel::MonitorPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PanelKaraoke"));
    // Covered by its opaque gradient: the window beneath is not painted.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void MonitorPanel::setStyleIndex(int index)
{
    // An index outside the table is ignored, because styleName() and paintEvent() use the stored
    // one without a check.
    if (index < 0 || index >= kMonitorPanelStyleCount || index == style_)
        return;
    style_ = index;
    update();
}

QString MonitorPanel::styleName() const
{
    return QString::fromLatin1(MonitorPanelStyles()[static_cast<size_t>(style_)].name);
}

void MonitorPanel::paintEvent(QPaintEvent *)
{
    const MonitorPanelStyle &style = MonitorPanelStyles()[static_cast<size_t>(style_)];
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0.0, QColor::fromRgba(style.topColor));
    gradient.setColorAt(1.0, QColor::fromRgba(style.bottomColor));
    painter.fillRect(rect(), gradient);
}

void MonitorPanel::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        emit doubleClicked();
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

// The panel's children are in no layout; the window places them when it receives this signal.
void MonitorPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    emit resized();
}

// ---- TFormKaraokeMonitor

TFormKaraokeMonitor *FormKaraokeMonitor = nullptr;

TFormKaraokeMonitor::TFormKaraokeMonitor(KaraokeMonitorHooks hooks, KaraokeClock clock)
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint), hooks_(std::move(hooks))
{
    setObjectName(QStringLiteral("FormKaraokeMonitor"));
    setWindowTitle(LngText("LngKaraokeMonitor", "Karaoke Monitor"));
    // Closing the monitor hides it; it never ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(kClientWidth, kClientHeight);

    // Only the panel is in the layout. Its children are created from bottom to top, as later
    // siblings are stacked above earlier ones: background, CDG, logo, online video, video
    // rectangle, lyrics, melody bar. Changing the order of creation changes what covers what.
    PanelKaraoke = new MonitorPanel(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PanelKaraoke);

    ImageBackground = new MonitorPictureWidget(PanelKaraoke, PicturePlacement::Fit);
    ImageBackground->setObjectName(QStringLiteral("ImageBackground"));
    ImageCDG = new MonitorPictureWidget(PanelKaraoke, PicturePlacement::Stretch);
    ImageCDG->setObjectName(QStringLiteral("ImageCDG"));
    ImageLogo = new QLabel(QStringLiteral("Vonlira Gold"), PanelKaraoke);
    ImageLogo->setObjectName(QStringLiteral("ImageLogo"));
    ImageLogo->setAlignment(Qt::AlignCenter);
    ImageLogo->setStyleSheet(
        QStringLiteral("color: rgba(255,215,0,150); font-size: 48px; font-weight: bold;"));
    letMouseThrough(ImageLogo);
    ImageYtb = new MonitorPictureWidget(PanelKaraoke, PicturePlacement::Fit);
    ImageYtb->setObjectName(QStringLiteral("ImageYtb"));
    ImageYtb->hide();
    RectangleVideo = new QWidget(PanelKaraoke);
    RectangleVideo->setObjectName(QStringLiteral("RectangleVideo"));
    RectangleVideo->setAutoFillBackground(true);
    QPalette dark = RectangleVideo->palette();
    dark.setColor(QPalette::Window, QColor(0x10, 0x10, 0x10));
    RectangleVideo->setPalette(dark);
    letMouseThrough(RectangleVideo);
    RectangleVideo->hide();

    LayoutLabelKaraoke = new KaraokeScreenWidget(PanelKaraoke, std::move(clock));
    LayoutLabelKaraoke->setObjectName(QStringLiteral("LayoutLabelKaraoke"));

    auto *melody = new FlatProgressBar(PanelKaraoke);
    ProgressMelody = melody;
    ProgressMelody->setObjectName(QStringLiteral("ProgressMelody"));
    ProgressMelody->setRange(0, kMelodyFullValue);
    ProgressMelody->setValue(kMelodyFullValue);
    ProgressMelody->setFixedSize(kMelodyBarWidth, kMelodyBarHeight);
    // Half see-through, in the colours themselves: an opacity effect would
    // draw the bar off screen and then over the lyrics at every step.
    melody->setCornerRadius(kMelodyBarHeight / 2);
    QPalette melodyColours = melody->palette();
    melodyColours.setColor(QPalette::Base, QColor(255, 255, 255, 30));
    melodyColours.setColor(QPalette::Highlight, QColor(255, 215, 0, 128));
    melody->setPalette(melodyColours);
    letMouseThrough(ProgressMelody);
    ProgressMelody->hide();
    melodySweep_ = new SteppedProgress(ProgressMelody, kMelodyFullValue, 0, this);
    // The bar goes away by itself when its sweep ends.
    connect(melodySweep_, &SteppedProgress::finished, ProgressMelody, &QWidget::hide);

    connect(PanelKaraoke, &MonitorPanel::doubleClicked, this, &TFormKaraokeMonitor::PanelKaraokeDblClick);
    connect(PanelKaraoke, &MonitorPanel::resized, this, &TFormKaraokeMonitor::PanelKaraokeResized);

    // Only the interval is set here; FormShow() or a tick with an online video starts the timer.
    TimerDraw.setInterval(kDrawIntervalMs);
    connect(&TimerDraw, &QTimer::timeout, this, &TFormKaraokeMonitor::TimerDrawTimer);

    // Comes after the widgets are built, since it uses the lyrics screen, the panel and the
    // background picture.
    Apply_Visual_Option();
    FormKaraokeMonitor = this;
    bindLyrics();
}

TFormKaraokeMonitor::~TFormKaraokeMonitor()
{
    // A monitor created later may have taken over the global pointer, which then must stay.
    if (FormKaraokeMonitor == this)
        FormKaraokeMonitor = nullptr;
    // A monitor destroyed while shown gets no hide event.
    if (isVisible())
        KaraokeMonitorVisible = false;
}

// Binds again, because the new hooks may bring the lyrics of a song that is already running.
void TFormKaraokeMonitor::setHooks(KaraokeMonitorHooks hooks)
{
    hooks_ = std::move(hooks);
    bindLyrics();
}

// Nothing is bound unless both hooks are set and both return something.
void TFormKaraokeMonitor::bindLyrics()
{
    // A monitor opened mid-song lays its rows out for the line sung now.
    if (hooks_.lyrics && hooks_.cursor)
        if (const LyricModel *model = hooks_.lyrics())
            if (const LyricCursor *cursor = hooks_.cursor())
                MonitorKaraokeScreen().SetLyrics(*model, *cursor);
}

TKaraokeScreen &TFormKaraokeMonitor::MonitorKaraokeScreen()
{
    return LayoutLabelKaraoke->screen();
}

void TFormKaraokeMonitor::Show(bool logoShow, bool cdgShow)
{
    ImageLogo->setVisible(logoShow);
    ImageCDG->setVisible(cdgShow);
    setProgressMelody(0);
    // A monitor the user minimised comes back as a window.
    if (windowState().testFlag(Qt::WindowMinimized))
        setWindowState(windowState() & ~Qt::WindowMinimized);
    // Only a hidden monitor is put back in its remembered place, before it appears; one already on
    // screen stays where the user moved it.
    if (isHidden())
        restorePlace();
    // Always on top: it needs no raise.
    show();
}

void TFormKaraokeMonitor::setProgressMelody(quint32 ms)
{
    melodySweep_->showFor(ms);
}

void TFormKaraokeMonitor::Apply_Visual_Option()
{
    TKaraokeScreen &screen = MonitorKaraokeScreen();
    // Read before the fields are overwritten, or the change of mode could not be noticed below.
    const qint32 previousMode = screen.FModeLines;
    screen.FKaraokeSize = static_cast<qint32>(KARAOKE_SIZE_EXT);
    screen.FKaraokeBold = KAR_BOLD;
    screen.FKaraokeShadow = KAR_SHADOWS;
    screen.FKaraokeCentered = CENTERED_KARAOKE;
    screen.FBackColor = BACKCOLORACTIVE;
    screen.FInactiveColor = BACKCOLORUNACTIVE;
    screen.FForeColor = FORESYNCCOLOR;
    screen.FModeLines = static_cast<qint32>(KARMONITOR_MODE_LINES);
    // A new size or font needs a new layout; a new mode needs its own rows,
    // else the rows of the old mode would stay shown in the new one's places.
    screen.Resize();
    if (screen.FModeLines != previousMode && isVisible() && SongChannelActive())
        screen.StartScreen();

    // An option value without a matching style or placement leaves the present one in force.
    if (const std::optional<int> style = MonitorPanelStyleForBackStyle(BACK_STYLE))
        PanelKaraoke->setStyleIndex(*style);
    if (const std::optional<PicturePlacement> placement = PicturePlacementForOption(PIC_STRETCHMODE))
        ImageBackground->setPlacement(*placement);
    ImageBackground->setOpacity(PictureOpacityForOption(PIC_OPACITY));
}

// Does nothing while the monitor is hidden. Otherwise it moves the melody bar and draws the
// lyrics, which need the draw flag, the model and the cursor together.
void TFormKaraokeMonitor::applyTick(const KaraokeMonitorTick &tick)
{
    if (!KaraokeMonitorVisible || !isVisible())
        return;
    // The timer stops itself when no online video is on stage, so a tick has to wake it once there
    // is one.
    if (!TimerDraw.isActive() && CurrentSongIsOnlineVideo())
        TimerDraw.start();
    // The running sweep is stepped first, so a sweep started by this same tick is not advanced at
    // once.
    melodySweep_->tick();
    if (tick.melodyProgress)
        setProgressMelody(*tick.melodyProgress);
    if (tick.drawLyrics && tick.lyrics && tick.cursor) {
        TKaraokeScreen &screen = MonitorKaraokeScreen();
        if (tick.scrollLyrics) {
            // Milliseconds to seconds: 500 gives 0.5. The division by 1000.0 keeps the fraction,
            // and the rows are scrolled before the lyrics are drawn.
            screen.ScrollLines(KARMONITOR_SCROLL_TIME / 1000.0);
            screen.StretchLabels(static_cast<int>(KARMONITOR_MODE_LINES));
        }
        screen.DrawKaraoke(*tick.lyrics, *tick.cursor);
    }
}

// A new picture also makes the layer visible, unlike the online video's picture, whose visibility
// TimerDrawTimer() decides.
void TFormKaraokeMonitor::setCdgPicture(const QImage &image)
{
    ImageCDG->setImage(image);
    ImageCDG->show();
}

void TFormKaraokeMonitor::setCdgVisible(bool visible)
{
    ImageCDG->setVisible(visible);
}

void TFormKaraokeMonitor::setLogoVisible(bool visible)
{
    ImageLogo->setVisible(visible);
}

// An empty name, a missing file or a failed load clears the background and leaves the opacity
// unchanged. Only a picture that was loaded brings its own opacity.
void TFormKaraokeMonitor::ShowBackgroundPicture(const QString &fileName, double opacity)
{
    QImage picture;
    if (!fileName.isEmpty() && QFileInfo(fileName).isFile() && picture.load(fileName))
        ImageBackground->setOpacity(opacity);
    else
        picture = QImage();
    ImageBackground->setImage(picture);
}

void TFormKaraokeMonitor::setYtbPicture(const QImage &image)
{
    ImageYtb->setImage(image);
}

void TFormKaraokeMonitor::PanelKaraokeDblClick()
{
    if (isFullScreen()) {
        showNormal();
        restorePlace();
    } else {
        // The place is recorded before the switch; afterwards position and size would be those of
        // the full screen.
        placement_.enteringFullScreen(normalPlace());
        // Full screen on the screen the window is on now.
        if (QWindow *handle = windowHandle(); handle && screen())
            handle->setScreen(screen());
        showFullScreen();
    }
    LogInt(QStringLiteral("windowstate"), static_cast<qint32>(windowState().toInt()));
}

void TFormKaraokeMonitor::PanelKaraokeResized()
{
    const QSize panel = PanelKaraoke->size();
    for (QWidget *fill :
         {static_cast<QWidget *>(ImageBackground), static_cast<QWidget *>(ImageCDG),
          static_cast<QWidget *>(ImageYtb), RectangleVideo, static_cast<QWidget *>(LayoutLabelKaraoke)})
        fill->setGeometry(0, 0, panel.width(), panel.height());
    // The logo is centred at its natural size: 300 pixels in a panel of 800 start at x 250. A logo
    // larger than the panel is cut down to it and starts at 0.
    const QSize logo = ImageLogo->sizeHint().boundedTo(panel);
    ImageLogo->setGeometry((panel.width() - logo.width()) / 2, (panel.height() - logo.height()) / 2,
                           logo.width(), logo.height());
    ProgressMelody->move(MelodyBarX(panel.width(), ProgressMelody->width()), kMelodyBarTop);
    // The lyrics widget lays its screen out again on its own resize.
}

// Decides at each timeout whether the online video layer is shown and whether another frame is
// requested. Whether the video plays is asked only when one is on stage and the hook is set.
void TFormKaraokeMonitor::TimerDrawTimer()
{
    const bool online = CurrentSongIsOnlineVideo();
    const bool playing = online && hooks_.onlineVideoPlaying && hooks_.onlineVideoPlaying();
    const OnlineVideoPictureStep step =
        OnlineVideoPictureStepFor(KaraokeMonitorVisible, isVisible(), online, playing);
    // An empty value means no change of visibility.
    if (step.shown)
        ImageYtb->setVisible(*step.shown);
    if (step.requestFrame && hooks_.requestOnlineVideoFrame)
        hooks_.requestOnlineVideoFrame();
    // With no online video there is nothing to fetch: the timer rests until
    // a tick finds one on stage.
    if (!online)
        TimerDraw.stop();
}

// Position with frame and size without it, the same measures that move() and resize() take. A
// place saved here and restored below therefore does not drift by the width of the frame.
QRect TFormKaraokeMonitor::normalPlace() const
{
    return QRect(pos(), size());
}

void TFormKaraokeMonitor::restorePlace()
{
    if (isFullScreen())
        return;
    if (const std::optional<QRect> place = placement_.placeToRestore()) {
        resize(place->size());
        move(place->topLeft());
    }
}

void TFormKaraokeMonitor::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when the user minimises or
    // restores the window. They are left out, so a minimised monitor still counts as shown.
    if (!event->spontaneous())
        FormShow();
}

void TFormKaraokeMonitor::hideEvent(QHideEvent *event)
{
    if (!event->spontaneous())
        FormHide();
    QWidget::hideEvent(event);
}

// The flag is raised first. Options are applied before the rows are stretched and laid out, so
// that the layout uses the current size, font and number of lines.
void TFormKaraokeMonitor::FormShow()
{
    KaraokeMonitorVisible = true;
    if (hooks_.reinitVideoOutputs)
        hooks_.reinitVideoOutputs();
    Apply_Visual_Option();
    TKaraokeScreen &screen = MonitorKaraokeScreen();
    screen.StretchLabels(static_cast<int>(KARMONITOR_MODE_LINES));
    screen.Resize();
    // With no song the rows stay hidden until the song start shows them.
    if (SongChannelActive())
        screen.StartScreen();
    // Started in any case; without an online video the first timeout stops it again.
    TimerDraw.start();
}

void TFormKaraokeMonitor::FormHide()
{
    // The full-screen state goes along with the place, because in full screen the position and
    // size are not those of the normal window.
    placement_.hiding(normalPlace(), isFullScreen());
    KaraokeMonitorVisible = false;
    TimerDraw.stop();
    // With the timer stopped nothing would update this layer, so it is hidden until a timeout
    // shows it again.
    ImageYtb->hide();
}

// ---- KaraokeMonitorController

KaraokeMonitorController::KaraokeMonitorController(std::function<void()> activateMainWindow, Factory factory)
    : activateMainWindow_(std::move(activateMainWindow)), factory_(std::move(factory))
{
}

KaraokeMonitorController::~KaraokeMonitorController() = default;

// The hooks are kept as well as passed on, so those set before the first click reach the monitor
// created later.
void KaraokeMonitorController::setHooks(KaraokeMonitorHooks hooks)
{
    hooks_ = std::move(hooks);
    if (monitor_)
        monitor_->setHooks(hooks_);
}

// The window is created once and afterwards only shown or hidden, so its remembered place and
// settings last between clicks. If the factory returns nothing, the click ends there and the next
// one tries again.
void KaraokeMonitorController::ButtonKarMonClick(bool logoShown, bool cdgShown)
{
    if (!monitor_) {
        monitor_ = factory_ ? factory_() : std::make_unique<TFormKaraokeMonitor>();
        if (!monitor_)
            return;
        monitor_->setHooks(hooks_);
    }
    if (monitor_->isVisible())
        monitor_->hide();
    else
        monitor_->Show(logoShown, cdgShown);
    // Runs after hiding as well as showing, since a newly shown window can take the activation
    // from the main window.
    if (activateMainWindow_)
        activateMainWindow_();
}
