/*
 * Builds the video window's controls on first show and keeps them in step with the player.
 * setVisible makes the widgets, showEvent starts playback and a 200 ms timer, and each timer step
 * reads the player's shared globals into the labels and the seek bar. The key, next-song and time
 * clicks change state and then run the same step, so the result shows at once. STOP and START go
 * through forceClose to closeEvent, which stops the video; hideEvent ends the timer and brings the
 * main window back.
 */
#include "shell/widgets/form_video.h"

#include "common/hook_check.h"
#include "common/log.h"
#include "common/options.h"
#include "common/player_state.h"
#include "common/texts.h"
#include "engine/player/player_core.h"
#include "engine/player/transport.h"
#include "engine/video/video_engine.h"
#include "shell/mainwindow/video_form_logic.h"
#include "shell/widgets/bar_button.h"
#include "shell/widgets/form_video_surface.h"
#include "shell/widgets/form_video_wiring.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

QLabel *panelLabel(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

} // namespace

// Makes only the bare window: the child pointers stay null until ensureWidgets runs, and the timer
// is set up here but started by showEvent. Qt::Window keeps it a separate window even when it has
// a parent.
TFormVideo::TFormVideo(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FormVideo"));
    setWindowTitle(LngText("LngVideoWindowCaption", "Form2"));
    setStyleSheet(QStringLiteral("TFormVideo, QWidget#FormVideo { background: black; }"
                                 "QLabel { color: white; } QPushButton { color: white; background: #202020; "
                                 "border: 1px solid #505050; padding: 4px 10px; }"));
    setAutoFillBackground(true);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, Qt::black);
    setPalette(dark);
    resize(960, 600);
    EventTimer.setInterval(200);
    connect(&EventTimer, &QTimer::timeout, this, &TFormVideo::EventTimerTimer);
}

TFormVideo::~TFormVideo() = default;

void TFormVideo::setVisible(bool visible)
{
    // The widgets must exist before the base call, because that call delivers showEvent, which
    // uses the panels, buttons and sliders without null checks.
    if (visible)
        ensureWidgets();
    QWidget::setVisible(visible);
}

QWidget *TFormVideo::makeBottomPanel()
{
    PanelBottom = new QWidget(this);
    PanelBottom->setObjectName(QStringLiteral("PanelBottom"));
    auto *bottom = new QHBoxLayout(PanelBottom);
    bottom->setContentsMargins(6, 4, 6, 4);
    LabelCurrent = panelLabel(PanelBottom, "LabelCurrent");
    LabelNext = panelLabel(PanelBottom, "LabelNext");
    // A QLabel has no clicked signal, so this label and LabelTime send their mouse releases
    // through eventFilter.
    LabelNext->installEventFilter(this);
    ButtonStartPlay = barButton(PanelBottom, "ButtonStartPlay", LngText("LngVideoStart", "START"));
    ButtonStop = barButton(PanelBottom, "ButtonStop", LngText("LngVideoStop", "STOP"));
    ButtonPlay = barButton(PanelBottom, "ButtonPlay", LngText("LngVideoPause", "Pause"));
    ButtonSave = barButton(PanelBottom, "ButtonSave", LngText("LngSaveSong", "Save Song"));
    ButtonKeyDown = barButton(PanelBottom, "ButtonKeyDown", QStringLiteral("-"));
    LabelKey = panelLabel(PanelBottom, "LabelKey");
    ButtonKeyUp = barButton(PanelBottom, "ButtonKeyUp", QStringLiteral("+"));
    LabelTime = panelLabel(PanelBottom, "LabelTime");
    LabelTime->installEventFilter(this);
    auto *labels = new QVBoxLayout;
    labels->addWidget(LabelCurrent);
    labels->addWidget(LabelNext);
    bottom->addLayout(labels, 1);
    for (QWidget *w : {static_cast<QWidget *>(ButtonStartPlay), static_cast<QWidget *>(ButtonStop),
                       static_cast<QWidget *>(ButtonPlay), static_cast<QWidget *>(ButtonSave),
                       static_cast<QWidget *>(ButtonKeyDown), static_cast<QWidget *>(LabelKey),
                       static_cast<QWidget *>(ButtonKeyUp), static_cast<QWidget *>(LabelTime)})
        bottom->addWidget(w);
    return PanelBottom;
}

void TFormVideo::ensureWidgets()
{
    // Rectangle1 doubles as the "already built" mark; without this return a second show would
    // create every control again.
    if (Rectangle1)
        return;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Rectangle1 = new VideoSurfaceWidget(this, false);
    Rectangle1->setObjectName(QStringLiteral("Rectangle1"));
    layout->addWidget(Rectangle1, 1);
    // The picture is a sink of the engine; it only takes frames while shown.
    Rectangle1->setShowHandler([](bool) {});

    ProgressSeek = new QSlider(Qt::Horizontal, this);
    ProgressSeek->setObjectName(QStringLiteral("ProgressSeek"));
    ProgressSeek->setRange(0, 100);
    ProgressSeek->setFocusPolicy(Qt::NoFocus);
    auto *seekOpacity = new QGraphicsOpacityEffect(ProgressSeek);
    seekOpacity->setOpacity(0.5);
    ProgressSeek->setGraphicsEffect(seekOpacity);
    ProgressSeek->installEventFilter(this);
    // While the handle is held the timer leaves the slider alone. The seek happens once, on
    // release: letting go at 25 passes 25.0 to SeekPercentFromVideo, however far the handle was
    // dragged before.
    connect(ProgressSeek, &QSlider::sliderPressed, this, [this] { seekHeld_ = true; });
    connect(ProgressSeek, &QSlider::sliderReleased, this, [this] {
        seekHeld_ = false;
        SeekPercentFromVideo(static_cast<float>(ProgressSeek->value()));
    });
    layout->addWidget(ProgressSeek);

    layout->addWidget(makeBottomPanel());

    PanelExtended = new QWidget(this);
    PanelExtended->setObjectName(QStringLiteral("PanelExtended"));
    auto *extended = new QHBoxLayout(PanelExtended);
    extended->setContentsMargins(6, 2, 6, 4);
    TrackSongVolume = new QSlider(Qt::Horizontal, PanelExtended);
    TrackSongVolume->setObjectName(QStringLiteral("TrackSongVolume"));
    TrackSongVolume->setRange(0, 100);
    TrackSongVolume->setFocusPolicy(Qt::NoFocus);
    ButtonFullScreen =
        barButton(PanelExtended, "ButtonFullScreen", LngText("LngVideoFullScreen", "[Fullscreen]"));
    extended->addWidget(TrackSongVolume, 1);
    extended->addWidget(ButtonFullScreen);
    layout->addWidget(PanelExtended);

    connect(ButtonPlay, &QPushButton::clicked, this, &TFormVideo::ButtonPlayClick);
    connect(ButtonStop, &QPushButton::clicked, this, &TFormVideo::ButtonStopClick);
    connect(ButtonStartPlay, &QPushButton::clicked, this, &TFormVideo::ButtonStartPlayClick);
    connect(ButtonKeyDown, &QPushButton::clicked, this, &TFormVideo::ButtonKeyDownClick);
    connect(ButtonKeyUp, &QPushButton::clicked, this, &TFormVideo::ButtonKeyUpClick);
    connect(ButtonFullScreen, &QPushButton::clicked, this, &TFormVideo::ButtonFullScreenClick);
    connect(ButtonSave, &QPushButton::clicked, this, [this] {
        if (hooks_.showSongSettings)
            hooks_.showSongSettings();
    });
    // valueChanged also fires for setValue from code. On a first show with SongVolume 80 the
    // slider moves from 0 to 80, so this handler runs and passes 80 to SetSongVolume.
    connect(TrackSongVolume, &QSlider::valueChanged, this, [](int value) {
        SongVolume = value;
        SetSongVolume(static_cast<float>(value));
    });

    // Measured once, before applyScale sets any minimum height, so repeated shows scale from the
    // same base instead of from an earlier result.
    baseButtonHeight_ = ButtonPlay->sizeHint().height();
    // The engine takes the new picture among its outputs.
    RefreshVideoOutputs();
}

bool TFormVideo::panelsShown() const
{
    // isHidden reports only an explicit hide, so the answer holds even while the whole window is
    // not on screen. Before the widgets exist it is true, which lets closeEvent go straight to
    // closing.
    return !PanelBottom || !PanelBottom->isHidden();
}

// Needs the widgets built. PanelExtended is left visible on purpose of function: it carries
// ButtonFullScreen, the control that brings the other panels back.
void TFormVideo::setPanelsShown(bool shown)
{
    PanelBottom->setVisible(shown);
    ProgressSeek->setVisible(shown);
    ButtonFullScreen->setText(shown ? LngText("LngVideoFullScreen", "[Fullscreen]")
                                    : LngText("LngVideoLeaveFullScreen", "[ <-- ]"));
}

void TFormVideo::applyScale()
{
    // CONTROLS_SIZE is read on each show, so a changed option takes effect the next time the
    // window opens. A base height of 28 with a height scale of 1.5 gives 42; fractions are cut
    // off.
    const QSizeF scale = VideoPanelScale(CONTROLS_SIZE);
    const int height = static_cast<int>(baseButtonHeight_ * scale.height());
    for (QPushButton *b : {ButtonStartPlay, ButtonStop, ButtonPlay, ButtonSave, ButtonKeyDown, ButtonKeyUp}) {
        b->setMinimumHeight(height);
        b->setMinimumWidth(static_cast<int>(b->sizeHint().width() * scale.width()));
    }
}

void TFormVideo::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    LogLine(QStringLiteral("Video show 1"));
    applyScale();
    setPanelsShown(!AUTO_FULLSCREEN);
    if (hooks_.hideMainWindow)
        hooks_.hideMainWindow();
    EventTimer.start();
    Video_Play();
    // Picks up volume changes made elsewhere while this window was hidden.
    TrackSongVolume->setValue(SongVolume);
    ButtonPlay->setText(LngText("LngVideoPause", "Pause"));
    // Fills the labels now; the timer's first step would come only after 200 ms.
    EventTimerTimer();
}

void TFormVideo::hideEvent(QHideEvent *event)
{
    EventTimer.stop();
    if (hooks_.showMainWindow)
        hooks_.showMainWindow();
    QWidget::hideEvent(event);
}

void TFormVideo::closeEvent(QCloseEvent *event)
{
    // With the panels hidden, the first close only brings them back and the second one closes.
    // forceClose_ skips that stage and is cleared below, so it serves a single close.
    if (!panelsShown() && !forceClose_) {
        setPanelsShown(true);
        event->ignore();
        return;
    }
    forceClose_ = false;
    StopVideo();
    // The button is null if the window is closed before it was ever shown.
    if (ButtonPlay)
        ButtonPlay->setText(LngText("LngVideoPlay", "Play"));
    ResetInterface(false);
    event->accept();
}

void TFormVideo::forceClose()
{
    // The flag must be set before close(), which delivers closeEvent before it returns.
    forceClose_ = true;
    close();
}

void TFormVideo::ButtonPlayClick()
{
    // Refreshes VideoState first, so the choice rests on the present state. Only 1 (playing)
    // pauses; every other value, paused or stopped, goes to Video_Play.
    UpdateVideoState();
    if (VideoState == 1) {
        PauseVideo();
        ButtonPlay->setText(LngText("LngVideoPlay", "Play"));
    } else {
        Video_Play();
        ButtonPlay->setText(LngText("LngVideoPause", "Pause"));
    }
}

void TFormVideo::ButtonStopClick()
{
    forceClose();
}

void TFormVideo::ButtonStartPlayClick()
{
    // Closing comes first: the video is stopped and the main window is shown again before its
    // START runs.
    forceClose();
    if (hooks_.pressStart)
        hooks_.pressStart();
}

void TFormVideo::ButtonKeyDownClick()
{
    // KeyShift is shared with the rest of the player, so the step starts from the current key,
    // wherever it was last set. SetSongKey then applies it to the song.
    KeyShift = VideoKeyStep(KeyShift, -1);
    SetSongKey(KeyShift);
    EventTimerTimer();
}

void TFormVideo::ButtonKeyUpClick()
{
    KeyShift = VideoKeyStep(KeyShift, 1);
    SetSongKey(KeyShift);
    EventTimerTimer();
}

void TFormVideo::ButtonFullScreenClick()
{
    setPanelsShown(!panelsShown());
}

void TFormVideo::LabelTimeClick()
{
    showRemainingTime_ = !showRemainingTime_;
    EventTimerTimer();
}

void TFormVideo::LabelNextClick()
{
    if (hooks_.clearNextSong)
        hooks_.clearNextSong();
    EventTimerTimer();
}

void TFormVideo::EventTimerTimer()
{
    // Drops the folder and only the last extension: "Artist - Song.v2.mp4" shows as "Artist -
    // Song.v2".
    LabelCurrent->setText(QFileInfo(CurrentMedia.filename).completeBaseName());
    LabelNext->setText(NextSongCaption);
    LabelKey->setText(LngText("LngVideoKey", "Key ") + QString::number(KeyShift));
    const double position = ActivePositionSeconds();
    LabelTime->setText(VideoTimeText(position, SongSeconds, showRemainingTime_));
    // Skipped while the handle is held or the pointer is over the bar, otherwise a step would pull
    // the handle away just as the user reaches for it. setValue does not emit sliderReleased, so
    // this update never causes a seek.
    if (!seekHeld_ && !ProgressSeek->underMouse())
        ProgressSeek->setValue(VideoSeekBarPercent(position, SongSeconds));
}

bool TFormVideo::eventFilter(QObject *watched, QEvent *event)
{
    // The bar is opaque under the pointer and returns to 0.5 when it leaves. The effect is fetched
    // from the slider, which owns it.
    if (watched == ProgressSeek && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(ProgressSeek->graphicsEffect()))
            effect->setOpacity(event->type() == QEvent::Enter ? 1.0 : 0.5);
    } else if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == LabelTime)
            LabelTimeClick();
        else if (watched == LabelNext)
            LabelNextClick();
    }
    // The filter only observes; the base result lets the widgets still receive these events.
    return QWidget::eventFilter(watched, event);
}

QStringList TFormVideo::Hooks::missingHooks() const
{
    // The count and the list below go together: a new hook needs both changed.
    static_assert(HoldsHooks<TFormVideo::Hooks>(5), "every entry is in the list below");
    return MissingHooks({VONLIRA_HOOK(showMainWindow), VONLIRA_HOOK(hideMainWindow), VONLIRA_HOOK(pressStart),
                         VONLIRA_HOOK(clearNextSong), VONLIRA_HOOK(showSongSettings)});
}
