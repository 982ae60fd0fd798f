/*
 * Shows terms, search and player panels in one window and acts as the visible side of the
 * OnlineVideos object. Clicks go out to that object and its page; changes come back through the
 * small show, prepare and stop methods and through a timer that polls the page, refreshes the
 * labels and feeds the karaoke monitor. showEvent chooses the panels from the terms and player
 * state and starts the timer, which hiding the window doesn't stop. The panels must be built
 * before LoadLanguages runs, since it writes to widgets in all three.
 */
#include "online/widgets/form_youtube.h"

#include "common/hook_check.h"
#include "common/log.h"
#include "common/options.h"
#include "common/player_state.h"
#include "common/texts.h"
#include "engine/player/player_core.h"
#include "engine/player/player_view.h"
#include "karaoke/monitor/karaoke_monitor_logic.h"
#include "online/widgets/browser_panel.h"
#include "shell/mainwindow/main_window_helpers.h"
#include "shell/mainwindow/window_commands.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

constexpr int kSeekBarHeight = 28;
constexpr int kThumbWidth = 80;
constexpr int kThumbHeight = 60;

QString playCaption()
{
    return LngText("LngYtbPlay", "Play");
}

} // namespace

TFormYoutube::TFormYoutube(OnlineVideos &videos, YtbSearch &search, MainBrowser *browser,
                           FormYoutubeHooks hooks, QWidget *parent)
    : QWidget(parent, Qt::Window), videos_(videos), search_(search), browser_(browser),
      hooks_(std::move(hooks))
{
    setObjectName(QStringLiteral("FormYoutube"));
    setWindowTitle(QStringLiteral("YouTube"));
    resize(720, 560);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    buildTerms();
    buildSearch();
    buildPlayer();
    layout->addWidget(PanelTerms);
    layout->addWidget(PanelSearch, 1);
    layout->addWidget(PanelPlayer, 1);
    // Search and player take turns in the same space. showEvent reads this hidden state to decide
    // that the search panel should come up.
    PanelPlayer->hide();
    timer_.setInterval(YtbPlayerPage::kTimerIntervalMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Qt doesn't support exceptions that leave a slot and pass through its event loop, so a
        // failing tick is logged here and the timer carries on with the next one.
        try {
            TimerEventTimer();
        } catch (const std::exception &e) {
            LogText(QStringLiteral("FormYoutube timer"), QString::fromLocal8Bit(e.what()));
        }
    });
    LoadLanguages();
}

TFormYoutube::~TFormYoutube()
{
    LogLine(QStringLiteral("formyoutube destroy"));
}

void TFormYoutube::buildTerms()
{
    PanelTerms = new QWidget(this);
    PanelTerms->setObjectName(QStringLiteral("PanelTerms"));
    auto *l = new QVBoxLayout(PanelTerms);
    LabelTermsInfo = new QLabel(PanelTerms);
    LabelTermsInfo->setWordWrap(true);
    LabelTermsQuestion = new QLabel(PanelTerms);
    LabelTermsQuestion->setWordWrap(true);
    ButtonAgree = new QPushButton(PanelTerms);
    ButtonAgree->setObjectName(QStringLiteral("ButtonAgree"));
    ButtonDecline = new QPushButton(PanelTerms);
    ButtonDecline->setObjectName(QStringLiteral("ButtonDecline"));
    ButtonTermsLink = new QPushButton(PanelTerms);
    ButtonTermsLink->setFlat(true);
    ButtonTermsLink->setStyleSheet(QStringLiteral("color: #0000ff; text-decoration: underline;"));
    auto *row = new QHBoxLayout;
    row->addWidget(ButtonAgree);
    row->addWidget(ButtonDecline);
    l->addWidget(LabelTermsInfo);
    l->addWidget(LabelTermsQuestion);
    l->addLayout(row);
    l->addWidget(ButtonTermsLink);
    connect(ButtonAgree, &QPushButton::clicked, this, [this] { ButtonAgreeClick(); });
    // Declining records nothing, so the next showEvent asks again as long as termsAccepted() still
    // says no.
    connect(ButtonDecline, &QPushButton::clicked, this, [this] { close(); });
    connect(ButtonTermsLink, &QPushButton::clicked, this, [this] {
        if (hooks_.openUrl)
            hooks_.openUrl(QUrl(QStringLiteral("https://www.youtube.com/t/terms")));
    });
}

void TFormYoutube::buildSearch()
{
    PanelSearch = new QWidget(this);
    PanelSearch->setObjectName(QStringLiteral("PanelSearch"));
    auto *l = new QVBoxLayout(PanelSearch);
    l->setContentsMargins(0, 0, 0, 0);
    LabelSearchCaption = new QLabel(PanelSearch);
    EditSearch = new QLineEdit(PanelSearch);
    EditSearch->setObjectName(QStringLiteral("EditSearch"));
    ButtonSearch = new QPushButton(PanelSearch);
    ButtonSearch->setObjectName(QStringLiteral("ButtonSearch"));
    ButtonCloseX = new QPushButton(PanelSearch);
    ButtonCloseX->setObjectName(QStringLiteral("ButtonCloseX"));
    ButtonCloseX->setFixedWidth(32);
    auto *row = new QHBoxLayout;
    row->addWidget(EditSearch, 1);
    row->addWidget(ButtonSearch);
    row->addWidget(ButtonCloseX);
    PanelLoading = new QLabel(PanelSearch);
    PanelLoading->setObjectName(QStringLiteral("PanelLoading"));
    PanelLoading->setAlignment(Qt::AlignCenter);
    PanelLoading->hide();
    ListResults = new QListWidget(PanelSearch);
    ListResults->setObjectName(QStringLiteral("ListResults"));
    ListResults->setIconSize(QSize(kThumbWidth, kThumbHeight));
    ListResults->setSpacing(2);
    ListResults->setWordWrap(true);
    l->addWidget(LabelSearchCaption);
    l->addLayout(row);
    l->addWidget(PanelLoading);
    l->addWidget(ListResults, 1);
    // Enter in the edit moves to the search button, which runs the search.
    connect(EditSearch, &QLineEdit::returnPressed, this, [this] {
        ButtonSearch->setFocus();
        runSearch();
    });
    connect(ButtonSearch, &QPushButton::clicked, this, [this] { runSearch(); });
    connect(ButtonCloseX, &QPushButton::clicked, this, [this] { ButtonCloseClick(); });
    connect(ListResults, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { chooseItem(item); });
    ListResults->installEventFilter(this);
}

void TFormYoutube::buildPlayer()
{
    PanelPlayer = new QWidget(this);
    PanelPlayer->setObjectName(QStringLiteral("PanelPlayer"));
    auto *l = new QVBoxLayout(PanelPlayer);
    l->setContentsMargins(0, 0, 0, 0);
    // Holds just a hidden problem label at first. ensureOwnBrowser adds the web view later, so
    // building the window doesn't create a browser.
    ownBrowserArea_ = new QWidget(PanelPlayer);
    auto *areaLayout = new QVBoxLayout(ownBrowserArea_);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    LabelBrowserProblem = new QLabel(ownBrowserArea_);
    LabelBrowserProblem->setObjectName(QStringLiteral("LabelBrowserProblem"));
    LabelBrowserProblem->setAlignment(Qt::AlignCenter);
    LabelBrowserProblem->setWordWrap(true);
    LabelBrowserProblem->hide();
    areaLayout->addWidget(LabelBrowserProblem);
    l->addWidget(ownBrowserArea_, 1);
    ButtonStopWide = new QPushButton(PanelPlayer);
    ButtonStopWide->hide();
    l->addWidget(ButtonStopWide);

    PanelBottom = new QWidget(PanelPlayer);
    PanelBottom->setObjectName(QStringLiteral("PanelBottom"));
    auto *b = new QVBoxLayout(PanelBottom);
    SeekBar = new QSlider(Qt::Horizontal, PanelBottom);
    SeekBar->setObjectName(QStringLiteral("SeekBar"));
    SeekBar->setRange(0, 100);
    SeekBar->setFixedHeight(kSeekBarHeight);
    // The slider takes ownership of the effect. eventFilter casts it back to this exact type to
    // change the opacity, so another kind of effect here would break that cast.
    auto *opacity = new QGraphicsOpacityEffect(SeekBar);
    opacity->setOpacity(0.5);
    SeekBar->setGraphicsEffect(opacity);
    // The bar starts switched off. Moving the mouse into PanelBottom switches it on, and a poll
    // result can switch it off again.
    setSeekBarOn(false);
    SeekBar->installEventFilter(this);
    PanelBottom->installEventFilter(this);
    auto *captions = new QHBoxLayout;
    LabelCurrent = new QLabel(PanelBottom);
    LabelCurrent->setObjectName(QStringLiteral("LabelCurrent"));
    LabelNext = new QLabel(PanelBottom);
    LabelNext->setObjectName(QStringLiteral("LabelNext"));
    LabelNext->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LabelNext->installEventFilter(this);
    captions->addWidget(LabelCurrent, 1);
    captions->addWidget(LabelNext, 1);
    PanelButtons = new QWidget(PanelBottom);
    auto *row = new QHBoxLayout(PanelButtons);
    row->setContentsMargins(0, 0, 0, 0);
    ButtonSongLists = new QPushButton(PanelButtons);
    ButtonCurrentList = new QPushButton(PanelButtons);
    ButtonPlay = new QPushButton(PanelButtons);
    ButtonPlay->setObjectName(QStringLiteral("ButtonPlay"));
    ButtonSave = new QPushButton(PanelButtons);
    ButtonSave->setObjectName(QStringLiteral("ButtonSave"));
    ButtonStop = new QPushButton(PanelButtons);
    ButtonStop->setObjectName(QStringLiteral("ButtonStop"));
    ButtonStartNext = new QPushButton(PanelButtons);
    ButtonStartNext->setObjectName(QStringLiteral("ButtonStartNext"));
    ButtonStartNext->setEnabled(false);
    LabelTime = new QLabel(QStringLiteral("00:00"), PanelButtons);
    LabelTime->setObjectName(QStringLiteral("LabelTime"));
    LabelDuration = new QLabel(QStringLiteral("00:00"), PanelButtons);
    LabelDuration->setObjectName(QStringLiteral("LabelDuration"));
    // QLabel has no clicked signal, so clicks on the two time labels, as on LabelNext, are picked
    // up in eventFilter.
    LabelTime->installEventFilter(this);
    LabelDuration->installEventFilter(this);
    for (QWidget *w : {static_cast<QWidget *>(ButtonSongLists), static_cast<QWidget *>(ButtonCurrentList),
                       static_cast<QWidget *>(ButtonPlay), static_cast<QWidget *>(ButtonSave),
                       static_cast<QWidget *>(ButtonStop), static_cast<QWidget *>(ButtonStartNext)})
        row->addWidget(w);
    row->addStretch(1);
    row->addWidget(LabelTime);
    row->addWidget(new QLabel(QStringLiteral("/"), PanelButtons));
    row->addWidget(LabelDuration);
    b->addWidget(SeekBar);
    b->addLayout(captions);
    b->addWidget(PanelButtons);
    l->addWidget(PanelBottom);

    connect(ButtonPlay, &QPushButton::clicked, this, [this] { ButtonPlayClick(); });
    connect(ButtonStop, &QPushButton::clicked, this, [this] { ButtonStopClick(); });
    connect(ButtonStopWide, &QPushButton::clicked, this, [this] { ButtonStopClick(); });
    connect(ButtonStartNext, &QPushButton::clicked, this, [this] { ButtonStartNextClick(); });
    connect(ButtonSave, &QPushButton::clicked, this, [this] { videos_.CreateYtbFile(); });
    // Shared by both list buttons; the argument tells the hook whether the current list was asked
    // for. The flag goes up before the window hides and stays up until showEvent clears it.
    auto openLists = [this](bool current) {
        DontYoutubeStop = true;
        hide();
        if (hooks_.openSongLists)
            hooks_.openSongLists(current);
    };
    connect(ButtonSongLists, &QPushButton::clicked, this, [openLists] { openLists(false); });
    connect(ButtonCurrentList, &QPushButton::clicked, this, [openLists] { openLists(true); });
}

// Runs in the constructor and again on each show, so texts changed while the window was hidden
// appear when it comes back.
void TFormYoutube::LoadLanguages()
{
    LabelTermsInfo->setText(LngText("LngUseYoutubeStreamingMedia",
                                    "The use of your YOUTUBE streaming media is subject to the acceptance of "
                                    "YOUTUBE SERVICE TERMS."));
    LabelTermsQuestion->setText(
        LngText("LngAcceptYoutubeSTerms", "Do you accept YOUTUBE's Terms of Service?"));
    ButtonAgree->setText(LngText("LngIVeReadYoutube", "I 've read YouTube Terms of Service and I agree."));
    ButtonDecline->setText(LngText("LngYtbDecline", "NO / Decline"));
    ButtonTermsLink->setText(LngText("LngReadYoutubeServiceTerms", "READ YOUTUBE SERVICE TERMS"));
    LabelSearchCaption->setText(LngText("LngYtbSearchCaption", "Title / Artist / Keyword"));
    ButtonSearch->setText(LngText("LngSearch", "Search"));
    ButtonCloseX->setText(LngText("LngYtbClose", "X"));
    PanelLoading->setText(LngText("LngYtbLoading", "Connecting and loading results..."));
    ButtonStopWide->setText(LngText("LngYtbStop", "STOP"));
    ButtonSongLists->setText(LngText("LngSongLists", "Song Lists"));
    ButtonCurrentList->setText(LngText("LngCurrentSongList", "List"));
    ButtonPlay->setText(playCaption());
    ButtonSave->setText(LngText("LngAddMySongs", "Add to 'My songs'"));
    ButtonStop->setText(LngText("LngYtbStop", "STOP"));
    ButtonStartNext->setText(LngText("LngYtbStartNext", "START / NEXT"));
    // Filled only when empty, because this method runs again on later shows and would otherwise
    // wipe the caption of a running song.
    if (LabelCurrent->text().isEmpty())
        LabelCurrent->setText(LngText("LngNoSong", "No song"));
    if (LabelNext->text().isEmpty())
        LabelNext->setText(QStringLiteral("STOP"));
}

void TFormYoutube::applyControlsSize()
{
    // Without a scale for the current setting the fonts stay as they are.
    const std::optional<ControlsScale> scale = ControlsScaleFor(CONTROLS_SIZE);
    if (!scale)
        return;
    // Starts from the application font and not from the panel's own, so repeated shows don't add
    // up: with a scale of 1.5, a 10 point font gives 15 each time instead of 22.5 on the second
    // show.
    QFont f = QApplication::font();
    f.setPointSizeF(f.pointSizeF() * scale->scale);
    // The casts give the braced list a single element type; with mixed pointer types it could not
    // be deduced.
    for (QWidget *w : {PanelBottom, static_cast<QWidget *>(ButtonSave),
                       static_cast<QWidget *>(ButtonStopWide), PanelSearch})
        w->setFont(f);
}

// ---- OnlineVideoWindow

PageScriptHost *TFormYoutube::mainBrowser()
{
    if (!browser_)
        return nullptr;
    // Asking for the shared page's host also makes this window's own browser, so the player area
    // is filled, or shows its problem text, before the caller uses the host.
    PageScriptHost *host = browser_->host();
    ensureOwnBrowser();
    return host;
}

// Does its work once: after a success the early return makes further calls free. It is called each
// time the main browser is asked for.
void TFormYoutube::ensureOwnBrowser()
{
    if (ownBrowser_ || !browser_)
        return;
    ownBrowser_ = browser_->makeOwnBrowser(ownBrowserArea_);
    // A browser object without a widget counts as a failure. It is dropped again, so the next call
    // makes a new attempt, and the label explains the empty area if there is a text for it.
    if (ownBrowser_ && ownBrowser_->widget()) {
        LabelBrowserProblem->hide();
        ownBrowserArea_->layout()->addWidget(ownBrowser_->widget());
        return;
    }
    ownBrowser_.reset();
    // Without the web-view module the window says so instead of an empty area.
    const QString problem = browser_->problem();
    LabelBrowserProblem->setText(problem);
    LabelBrowserProblem->setVisible(!problem.isEmpty());
}

void TFormYoutube::showMainBrowser(bool show)
{
    if (browser_)
        browser_->setShown(show);
}

void TFormYoutube::showForTerms()
{
    show();
    raise();
    activateWindow();
}

void TFormYoutube::showPlayerPanel()
{
    PanelSearch->hide();
    PanelPlayer->show();
}

void TFormYoutube::prepareForVideo(bool saveButtonVisible)
{
    ButtonSave->setVisible(saveButtonVisible);
    hide();
    // This lasts through the next show only if the player panel is up and the terms are accepted;
    // otherwise showEvent brings the search panel back.
    PanelSearch->hide();
}

void TFormYoutube::stopShown(const QUrl &songsPage)
{
    // Only a browser that exists is sent away: a stop never starts the web engine.
    if (QWidget *own = ownBrowser()) {
        // A page that is already open isn't loaded a second time, and without a usable address the
        // browser is only hidden where it stands.
        if (songsPage.isValid() && !songsPage.isEmpty() && ownBrowser_->url() != songsPage)
            ownBrowser_->navigate(songsPage);
        own->hide();
    }
    hide();
    PanelSearch->hide();
}

void TFormYoutube::setPollRunning(bool running)
{
    // Starting a timer that already runs only restarts its interval, so repeated calls don't lead
    // to extra ticks.
    if (running)
        timer_.start();
    else
        timer_.stop();
}

void TFormYoutube::setMainSeekPercent(double percent)
{
    mainSeekPercent_ = percent;
}

void TFormYoutube::playerStateShown(YtbPlayerState state)
{
    // Every state other than Playing, paused included, offers Play.
    ButtonPlay->setText(state == YtbPlayerState::Playing ? LngText("LngYtbPause", "Pause") : playCaption());
}

// ---- the poll

void TFormYoutube::TimerEventTimer()
{
    // The page collects what has changed into one result and the window applies it below. Hover
    // and the remaining-time choice are passed in because this window keeps them.
    const PlayerPageTick t = videos_.page().tick(seekBarHover_, showRemainingTime_);
    // The rest of the tick is skipped once the video has ended, so labels and monitor get nothing
    // from a finished video. YtbEnded decides whether the window hides.
    if (t.videoEnded) {
        if (videos_.YtbEnded())
            hide();
        return;
    }
    if (t.labelsUpdated) {
        LabelTime->setText(t.timeText);
        LabelDuration->setText(t.durationText);
        if (t.mainTimeLabel)
            mainTimeText_ = t.timeText;
        LabelCurrent->setText(CurrentSongCaption.isEmpty() ? LngText("LngNoSong", "No song")
                                                           : CurrentSongCaption);
        LabelNext->setText(NextSongCaption.isEmpty() ? QStringLiteral("STOP") : NextSongCaption);
        // The label text doubles as state: the untranslated word STOP means that no song follows.
        // LoadLanguages, showEvent and LabelNextClick write the same literal, so a change to one
        // of them has to be made in all.
        ButtonStartNext->setEnabled(LabelNext->text() != QLatin1String("STOP"));
    }
    // A tick can only switch the bar off; switching it on is left to the mouse in eventFilter.
    if (t.seekBarDisabled)
        setSeekBarOn(false);
    // This tests whether a value is present, not how large it is: 0 percent is taken over, while a
    // missing value keeps the last one.
    if (t.mainSeekPercent)
        mainSeekPercent_ = *t.mainSeekPercent;
    sendFrameToMonitor();
}

void TFormYoutube::sendFrameToMonitor()
{
    // The karaoke monitor shows a picture of the playing video.
    if (!KaraokeMonitorVisible || !CurrentSongIsOnlineVideo() ||
        videos_.page().playerState() != YtbPlayerState::Playing || !browser_ || !browser_->isShown())
        return;
    // Reached only while the monitor is visible and a shown browser plays an online video, so no
    // picture is taken on other ticks. A null picture is not sent on.
    const WindowCommands &cmd = GlobalWindowCommands();
    const QImage picture = browser_->picture();
    if (cmd.showMonitorPicture && !picture.isNull())
        cmd.showMonitorPicture(picture);
}

void TFormYoutube::setSeekBarOn(bool on)
{
    // While off, the bar lets mouse events through to PanelBottom beneath it, so its own hover and
    // drag handling in eventFilter stays quiet.
    SeekBar->setAttribute(Qt::WA_TransparentForMouseEvents, !on);
    SeekBar->setEnabled(on);
    SeekBar->setFixedHeight(kSeekBarHeight);
}

void TFormYoutube::seekBarMouse(int x, bool release)
{
    // A width of at least 1 avoids a division by zero before the bar is laid out. On a bar 400
    // pixels wide, x = 100 gives 25; a drag past the right end to x = 450 gives 112, clamped to
    // 100, and one to x = -8 gives -2, clamped to 0.
    const int width = std::max(SeekBar->width(), 1);
    const int value = std::clamp(x * 100 / width, 0, 100);
    SeekBar->setValue(value);
    // Pressing and dragging move only the handle; the page is asked to seek once, when the button
    // is released.
    if (release)
        videos_.page().Seek_YTBPERC(SeekBar->value());
}

// ---- buttons

void TFormYoutube::ButtonAgreeClick()
{
    PanelTerms->hide();
    PanelSearch->setEnabled(true);
    // Read before acceptTerms so that it tells whether a video was waiting at the moment of the
    // click. The search box takes the focus only when none was.
    const bool pending = videos_.playPending();
    videos_.acceptTerms();
    if (!pending)
        EditSearch->setFocus();
}

void TFormYoutube::ButtonPlayClick()
{
    showMainBrowser(true);
    const YtbPlayerState state = videos_.page().playerState();
    // Pausing and resuming leave the timer alone. From any other state the video is started, and
    // the poll is started with it because setPollRunning may have stopped it.
    if (state == YtbPlayerState::Playing || state == YtbPlayerState::Paused) {
        videos_.page().pauseResumeVideo();
    } else {
        videos_.page().playVideo();
        timer_.start();
    }
}

void TFormYoutube::ButtonStopClick()
{
    // Hidden right away, so the picture disappears on the click and not only after the delay
    // below.
    if (QWidget *own = ownBrowser())
        own->hide();
    videos_.StopYoutube();
    // The page settles before the window changes.
    QTimer::singleShot(200, this, [this] {
        // The media type is read when the delay ends, not at the click. For this type the search
        // panel replaces the player, so the next show begins with a search. With the window as
        // context, the call is dropped if the window is destroyed first.
        if (CurrentMedia.tipo == mftYTBS) {
            LogLine(QStringLiteral("stop mftYTBS"));
            PanelSearch->show();
            PanelPlayer->hide();
        }
        close();
    });
}

void TFormYoutube::ButtonStartNextClick()
{
    videos_.StopYoutube();
    // The next song is started from a timer and not straight after the stop call, so control
    // returns to the event loop in between.
    QTimer::singleShot(250, this, [this] {
        if (hooks_.startNext)
            hooks_.startNext();
    });
}

void TFormYoutube::ButtonCloseClick()
{
    if (QWidget *own = ownBrowser())
        own->hide();
    // Unlike ButtonStopClick, this handler makes no stop call; it hides the web view at once and
    // closes the window shortly after.
    QTimer::singleShot(100, this, [this] { close(); });
}

void TFormYoutube::LabelNextClick()
{
    // Cancels the upcoming song in the three places that show it: the shared caption, the full
    // screen label and this window. Label and button are set directly so the click takes effect
    // without waiting for a tick.
    ShowNextSongCaption(QStringLiteral("STOP"), true);
    CurrentPlayerView().setFullScreenNextLabel(QString());
    LabelNext->setText(QStringLiteral("STOP"));
    ButtonStartNext->setEnabled(false);
}

void TFormYoutube::toggleRemainingTime()
{
    showRemainingTime_ = !showRemainingTime_;
    // The flag also goes into each tick, so the poll keeps the chosen form; writing the label here
    // only saves the wait for the next tick.
    LabelTime->setText(videos_.page().timeText(showRemainingTime_));
}

// ---- show and hide

void TFormYoutube::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    applyControlsSize();
    DontYoutubeStop = false;
    // Until the terms are accepted, the search panel is shown below them but disabled;
    // ButtonAgreeClick enables it.
    PanelTerms->setVisible(!videos_.termsAccepted());
    LoadLanguages();
    if (!PanelPlayer->isVisible() || !videos_.termsAccepted())
        PanelSearch->show();
    PanelSearch->setEnabled(videos_.termsAccepted());
    // Cut to 32 characters here, so a caption of 40 loses its last 8; a tick that updates the
    // labels writes the full caption.
    LabelNext->setText(NextSongCaption.left(32).isEmpty() ? QStringLiteral("STOP")
                                                          : NextSongCaption.left(32));
    if (!CurrentSongCaption.isEmpty())
        LabelCurrent->setText(CurrentSongCaption);
    timer_.start();
    ButtonStopWide->hide();
    PanelBottom->show();
}

void TFormYoutube::hideEvent(QHideEvent *event)
{
    // The poll timer is left running, so the end of a video is still noticed while the window is
    // hidden.
    PanelLoading->hide();
    LogLine(QStringLiteral("form hide"));
    QWidget::hideEvent(event);
}

// One filter serves the result list, the seek bar, the bottom panel and the clickable labels.
// Returning true swallows the event; whatever isn't handled goes on to the widget as usual.
bool TFormYoutube::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == ListResults && type == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            chooseItem(ListResults->currentItem());
            return true;
        }
        if (key->key() == Qt::Key_Backspace) {
            EditSearch->setFocus();
            return true;
        }
    } else if (watched == SeekBar) {
        auto *effect = static_cast<QGraphicsOpacityEffect *>(SeekBar->graphicsEffect());
        if (type == QEvent::Enter) {
            seekBarHover_ = true;
            StopGesture = true;
            effect->setOpacity(1.0);
        } else if (type == QEvent::Leave) {
            seekBarHover_ = false;
            StopGesture = false;
            effect->setOpacity(0.5);
        } else if (type == QEvent::MouseButtonPress || type == QEvent::MouseMove ||
                   type == QEvent::MouseButtonRelease) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (type == QEvent::MouseMove)
                videos_.page().keepSeekBarOn();
            seekBarMouse(static_cast<int>(mouse->position().x()), type == QEvent::MouseButtonRelease);
            // Swallowing the mouse events keeps QSlider from applying its own click and drag
            // handling, which would move the handle away from the position computed in
            // seekBarMouse.
            return true;
        }
    } else if (watched == PanelBottom && type == QEvent::Enter) {
        // If the flag is up, this entry only clears it and leaves the bar as it is; the next entry
        // switches the bar on.
        if (StopGesture) {
            StopGesture = false;
        } else {
            setSeekBarOn(true);
            videos_.page().keepSeekBarOn();
        }
    } else if (watched == LabelNext && type == QEvent::MouseButtonRelease) {
        LabelNextClick();
        return true;
    } else if ((watched == LabelTime || watched == LabelDuration) && type == QEvent::MouseButtonRelease) {
        toggleRemainingTime();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QStringList FormYoutubeHooks::missingHooks() const
{
    // Ties the list to the struct at compile time: a fourth hook stops the build until the count
    // is raised, and its entry belongs in the list below in the same step.
    static_assert(HoldsHooks<FormYoutubeHooks>(3), "every entry is in the list below");
    return MissingHooks({VONLIRA_HOOK(startNext), VONLIRA_HOOK(openSongLists), VONLIRA_HOOK(openUrl)});
}
