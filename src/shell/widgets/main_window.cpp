#include "shell/widgets/main_window.h"
#include "engine/player/playing_song.h"
#include "shell/widgets/main_window_hosts.h"
#include "shell/widgets/main_window_keys.h"
#include "shell/widgets/main_window_mixer.h"
#include "shell/widgets/main_window_monitor.h"
#include "shell/widgets/main_window_player_view.h"
#include "shell/widgets/main_window_song_lists.h"
#include "shell/widgets/main_window_stage.h"
#include "shell/widgets/main_window_status_bar.h"
#include "shell/widgets/main_window_transport.h"

#include "chords/chord_marks.h"
#include "common/hook_check.h"
#include "common/log.h"
#include "common/options.h"
#include "karaoke/songbook/song_book.h"
#include "karaoke/widgets/karaoke_monitor.h"
#include "karaoke/widgets/song_book_widget.h"
#include "library/songlist_view.h"
#include "shell/languages/languages.h"
#include "shell/mainwindow/window_commands.h"
#include "shell/startup/command_line.h"
#include "shell/startup/single_instance.h"
#include "shell/widgets/karaoke_panel.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QSysInfo>
#include <QVBoxLayout>

TwMainW *wMainW = nullptr;

namespace {

TwMainW::KaraokeScreenFactory &karaokeFactory()
{
    static TwMainW::KaraokeScreenFactory f;
    return f;
}

// Input that may change what the main timer's tick shows, in any of the
// program's windows.
bool wakesTheTick(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

} // namespace

TwMainW::CreationHooks &TwMainW::creationHooks()
{
    static CreationHooks hooks;
    return hooks;
}

void TwMainW::setKaraokeScreenFactory(KaraokeScreenFactory factory)
{
    karaokeFactory() = std::move(factory);
}

bool TwMainW::karaokeScreenFactoryInstalled()
{
    return static_cast<bool>(karaokeFactory());
}

QStringList TwMainW::CreationHooks::missingHooks() const
{
    static_assert(HoldsHooks<CreationHooks>(5), "every hook is in the list below");
    return MissingHooks({VONLIRA_HOOK(setInKaraokeScreenMode), VONLIRA_HOOK(createWebBrowser),
                         VONLIRA_HOOK(buildMenu), VONLIRA_HOOK(connectRemote), VONLIRA_HOOK(closeQuery)});
}

TwMainW::TwMainW(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QString::fromLatin1(kMainWindowTitle));
    resize(1024, 700);
    buildContent();
    FormCreate();
    // The karaoke view takes the keys from the start, as it does once its
    // song list closes; no edit holds the focus before the user enters it.
    if (!focusWidget())
        PanelKaraoke->setFocus();
    wMainW = this;
}

TwMainW::~TwMainW()
{
    TimerEvent.stop();
    TimerTempoGap.stop();
    if (timer_)
        timer_->countdown().cancel();
    if (CurrentSongListHost() == this)
        SetSongListHost(nullptr);
    if (&CurrentPlayerView() == playerView_.get())
        SetPlayerView(nullptr);
    if (wMainW == this)
        wMainW = nullptr;
}

void TwMainW::showSongList(const SongListViewInfo &info)
{
    songLists_->showSongList(info);
}

void TwMainW::closeSongList()
{
    songLists_->closeSongList();
}

void TwMainW::clearSearchBox()
{
    songLists_->clearSearchBox();
}

void TwMainW::showImportBrowser()
{
    // The file browser window plugs in here once it exists.
    const WindowCommands &commands = GlobalWindowCommands();
    if (commands.showImportBrowser)
        commands.showImportBrowser();
    else
        LogLine(QStringLiteral("import browser requested"));
}

void TwMainW::StringGrid1CellDblClick()
{
    transport_->StringGrid1CellDblClick();
}

void TwMainW::ButtonStartPlayClick()
{
    transport_->ButtonStartPlayClick();
}

void TwMainW::ButtonPlayClick()
{
    transport_->ButtonPlayClick();
}

void TwMainW::ButtonStopClick()
{
    transport_->ButtonStopClick();
}

void TwMainW::PlayPause(bool JustPlay)
{
    transport_->PlayPause(JustPlay);
}

void TwMainW::ButtonSaveClick()
{
    transport_->ButtonSaveClick();
}

void TwMainW::RectangleNextClick()
{
    stage_->RectangleNextClick();
}

void TwMainW::Warning(const QString &text)
{
    stage_->Warning(text);
}

TFormKaraokeMonitor *TwMainW::karaokeMonitor() const
{
    return monitor_ ? monitor_->karaokeMonitor() : nullptr;
}

void TwMainW::ButtonSongListClick()
{
    songLists_->ButtonSongListClick();
}

QWidget *TwMainW::karaokePanel() const
{
    return PanelKaraoke;
}

StartupHooks TwMainW::startupHooks()
{
    StartupHooks hooks = GlobalStartupHooks();
    if (!hooks.createKaraokeScreen && karaokeFactory()) {
        hooks.createKaraokeScreen = [this] {
            karaokeScreen_ = karaokeFactory()(PanelKaraoke);
            if (karaokeScreen_)
                karaokeLayout_->addWidget(karaokeScreen_, 1);
            // Laid out for the song on stage before the first tick draws it.
            if (KaraokeScreen)
                KaraokeScreen->SetLyrics(SongOnStage().lyrics(), mainTimer().lyricCursor());
        };
    }
    if (!hooks.createSongBook) {
        hooks.createSongBook = [this] {
            CreateMainSongBook(monitor_->songBookLayout());
            // A transposition hands the new chord names to the song book.
            SetChordsRefreshHandler(SongBookChordsRefreshHandler());
            monitor_->showSongBookMode();
        };
    }
    // The visual options reach the song book and the monitor too.
    hooks.applyVisualOptions = [this, previous = hooks.applyVisualOptions] {
        if (previous)
            previous();
        APPLY_VISUAL_OPTION(false);
    };
    if (!hooks.showNoSong)
        hooks.showNoSong = [this] { ClearCurrentSong(); };
    if (!hooks.setControlsRef)
        hooks.setControlsRef = [this] { SetControlsRef(); };
    if (!hooks.showOutputDevices)
        hooks.showOutputDevices = [this](const QStringList &outputs) { mixer_->showOutputDevices(outputs); };
    return hooks;
}

void TwMainW::FormCreate()
{
    const CreationHooks &hooks = creationHooks();
    if (EmbeddedMode) {
        const QStringList &args = StartupCommandLine.arguments;
        if (args.size() >= 2) {
            status_->Label9->setText(args.at(0));
            status_->Label10->setText(args.at(1));
            status_->Label9->show();
            status_->Label10->show();
            VlDjAiPort = StartupCommandLine.port;
        }
        setWindowTitle(QString::fromLatin1(kEmbeddedWindowTitle));
        if (hooks.setInKaraokeScreenMode)
            hooks.setInKaraokeScreenMode(*this);
    }
    if (hooks.createWebBrowser)
        hooks.createWebBrowser(*this);
    CurrentSongList = 0;
    hide();

    LoadInterfaceLanguage();
    UiLanguageCode = GetOSLangID().left(2).toUpper();

    DateFormatSettings = TDateFormatSettings();
    DateEpoch = QDate::fromString(QStringLiteral("1970-01-01"), DateFormatSettings.ShortDateFormat);

    LogLine(QStringLiteral("before initialize all"));
    InitializeAll(startupHooks());
    LogLine(QStringLiteral("after initialize all"));

    ConfirmExit = true;

    QString screenText;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        screenText = QString::number(screen->size().width()) + QLatin1Char('x') +
                     QString::number(screen->size().height());
    sysInfo_ = QSysInfo::prettyProductName() + QLatin1Char('\r') + QStringLiteral("Screen =") + screenText;
    OsMajorVersion = QSysInfo::kernelVersion().section(QLatin1Char('.'), 0, 0).toInt();
    LogInt(QStringLiteral("SO_MAINVERSION"), OsMajorVersion);

    if (hooks.buildMenu)
        hooks.buildMenu(*this);
    LogText(QStringLiteral("SysInfo"), sysInfo_);
    songLists_->SetSongListPosition();

    FStartupFileDone = false;
    TimerEvent.start();

    if (EmbeddedMode && hooks.connectRemote) {
        try {
            if (!hooks.connectRemote(*this))
                RemoteConnectFailed = true;
        } catch (const std::exception &e) {
            LogText(QStringLiteral("connectRemote"), QString::fromUtf8(e.what()));
            RemoteConnectFailed = true;
        }
    }
}

void TwMainW::setSingleInstance(SingleInstance *instance)
{
    singleInstance_ = instance;
}

void TwMainW::setVisible(bool visible)
{
    // Sized before the window is mapped: a resize after the window manager
    // placed it can be undone by the placement's own answer.
    if (visible && !fittedToScreen_) {
        fittedToScreen_ = true;
        fitToScreen();
    }
    QMainWindow::setVisible(visible);
}

void TwMainW::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    FormShow();
}

void TwMainW::fitToScreen()
{
    // The button bars wrap onto more rows (BarFlowLayout). The status rows'
    // labels ask for their whole text; on a screen narrower than all of them
    // the window would reach past the screen's edge, so each may shrink to
    // half its width instead, clipping its text.
    for (QBoxLayout *row : {status_->row1, status_->row2}) {
        for (int i = 0; i < row->count(); ++i) {
            QWidget *w = row->itemAt(i)->widget();
            if (w && w->minimumWidth() == 0)
                w->setMinimumWidth(w->minimumSizeHint().width() / 2);
        }
        row->invalidate();
    }
    // Nested rows and the holders' places in the layouts above them keep
    // the sizes they measured; the window has not been laid out by events
    // yet, so they are told here.
    for (QWidget *holder : {PanelTop, status_->StatusBar1, centralWidget()}) {
        holder->layout()->invalidate();
        holder->updateGeometry();
    }
    const QScreen *shown = screen();
    if (!shown)
        return;
    // The width the bars ask for, as far as the screen has room for it.
    const QRect room = shown->availableGeometry();
    const int frame = std::max(0, frameGeometry().width() - width());
    const int wanted = std::max(width(), sizeHint().width());
    resize(std::max(std::min(wanted, room.width() - frame), minimumSizeHint().width()), height());
    if (x() + width() + frame > room.right() + 1)
        move(room.left(), y());
}

void TwMainW::FormShow()
{
    if (!handOverInstalled_) {
        handOverInstalled_ = true;
        if (singleInstance_)
            connect(singleInstance_, &SingleInstance::activationRequested, this, &TwMainW::handOver);
    }
    if (RemoteConnectFailed) {
        // The host cannot drive this window: end without asking, with a failure status.
        ConfirmExit = false;
        QMetaObject::invokeMethod(
            this,
            [this] {
                close();
                QCoreApplication::exit(1);
            },
            Qt::QueuedConnection);
        return;
    }
    // A missing or unusable file is reported by OpenSongFile.
    if (!FStartupFileDone && !StartupCommandLine.fileName.isEmpty()) {
        FStartupFileDone = true;
        OpenSongFile(StartupCommandLine.fileName, GlobalSongOpenHooks());
    }
    // Hand-overs that arrived during start-up run after the start-up file.
    if (singleInstance_ && !singleInstance_->isReady())
        singleInstance_->setReady(true);
}

void TwMainW::keyPressEvent(QKeyEvent *event)
{
    // The window's keys are handled in eventFilter before any widget sees
    // them; what arrives here is not the window's.
    QMainWindow::keyPressEvent(event);
}

bool TwMainW::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (wakesTheTick(type))
        wakeTick();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        auto *w = qobject_cast<QWidget *>(watched);
        if (keys_ && w && (w == this || isAncestorOf(w)))
            return keys_->keyEvent(static_cast<QKeyEvent *>(event));
        return QMainWindow::eventFilter(watched, event);
    }
    // A key whose release goes to another window (a question it opened)
    // is not held any more once this window loses the keyboard.
    if (keys_ && watched == this && type == QEvent::WindowDeactivate)
        keys_->releaseHeldKeys();
    // Events reach the filter while the window builds its parts.
    if (transport_ && transport_->transportMouseEvent(watched, event))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

void TwMainW::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        LogLine(QStringLiteral("activate"));
}

void TwMainW::bringToFront()
{
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void TwMainW::handOver(const QString &path)
{
    bringToFront();
    if (!path.isEmpty())
        OpenSongFile(path, GlobalSongOpenHooks());
}

void TwMainW::closeEvent(QCloseEvent *event)
{
    const CreationHooks &hooks = creationHooks();
    // The close query decides in every mode (the embedded one included).
    if (hooks.closeQuery) {
        if (!hooks.closeQuery(*this)) {
            event->ignore();
            return;
        }
        event->accept();
        return;
    }
    // Settings are saved only over settings that were loaded.
    if (StartupDone) {
        SAVE_OPTIONS();
        if (!EmbeddedMode)
            SAVE_SONGLISTS();
    }
    if (EmbeddedMode && GlobalSongOpenHooks().stopSong)
        GlobalSongOpenHooks().stopSong();
    ConfirmExit = false;
    event->accept();
}
