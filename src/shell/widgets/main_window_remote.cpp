/*
 * Runs the window under a remote host: lines from the host become player actions, and the window
 * drops the parts it does not need in that mode. connectRemote creates the client, whose line
 * handler wakes the tick and gives the line to HandleRemoteCommand together with a
 * MainWindowRemotePlayer. That player turns the commands into button clicks, hook calls and
 * changes to shared player state, and info gathers the state for the answers. InstallRemoteControl
 * puts both entry points into the window's creation hooks.
 */
#include "shell/widgets/main_window_remote.h"
#include "shell/widgets/main_window_overlays.h"

#include "chords/chord_marks.h"
#include "common/log.h"
#include "common/options.h"
#include "common/player_state.h"
#include "engine/mixer/midi_mixer.h"
#include "engine/player/playing_song.h"
#include "engine/player/song_start.h"
#include "shell/mainwindow/main_timer.h"
#include "shell/mainwindow/player_hooks.h"
#include "shell/mainwindow/remote_client.h"
#include "shell/mainwindow/remote_link.h"
#include "shell/mainwindow/window_commands.h"
#include "shell/startup/startup.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/main_window_player_view.h"
#include "shell/widgets/main_window_stage.h"
#include "shell/widgets/main_window_status_bar.h"
#include "shell/widgets/main_window_transport.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

#include <memory>

namespace {

bool isOnlineVideo(TMediaFileType kind)
{
    return kind == mftYTB || kind == mftYTBS || kind == mftYTBC;
}

// The File and Tools menus of the menu bar, built after the layout.
void hideFileAndToolsMenus(TwMainW &w)
{
    // The name may belong to a menu or to an action, so both kinds are searched. A name that is
    // not found changes nothing.
    for (const char *name : {"MenuItemFile", "MenuItemTools"}) {
        const QString objectName = QString::fromLatin1(name);
        for (QMenu *menu : w.findChildren<QMenu *>(objectName))
            menu->menuAction()->setVisible(false);
        for (QAction *action : w.findChildren<QAction *>(objectName))
            action->setVisible(false);
    }
}

// A click on the host's switch label runs the main timer again.
class TimerRestartOnClick : public QObject {
public:
    TimerRestartOnClick(QTimer &timer, QObject *parent) : QObject(parent), timer_(timer) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The event is passed on to the base class, so the label still receives the click.
        if (event->type() == QEvent::MouseButtonRelease)
            timer_.start();
        return QObject::eventFilter(watched, event);
    }

private:
    QTimer &timer_;
};

bool connectRemote(TwMainW &w)
{
    // The line handler shares ownership of the player, which keeps it alive after this function
    // returns. The handlers reach the window itself through a guarded pointer.
    auto player = std::make_shared<MainWindowRemotePlayer>(w);
    QPointer<TwMainW> window(&w);
    auto *client = new RemoteClient(
        RemoteClient::Handlers{[player, window](const QString &line) {
                                   LogText(QStringLiteral("Remote line"), line);
                                   if (window)
                                       window->wakeTick();
                                   const RemoteLineResult result = HandleRemoteCommand(
                                       line, *player, [](const QString &out) { SendRemoteLine(out); });
                                   if (result == RemoteLineResult::Invalid)
                                       LogText(QStringLiteral("Remote line refused"), line);
                               },
                               [window] {
                                   // The host is gone: the program ends without a question.
                                   ConfirmExit = false;
                                   if (window)
                                       window->close();
                               }},
        &w);
    client->setObjectName(QStringLiteral("IdTCPClient1"));
    hideFileAndToolsMenus(w);
    // On failure the client is deleted at once rather than staying a child of the window until
    // that closes.
    if (!client->connectToHost(w.VlDjAiPort)) {
        delete client;
        return false;
    }
    return true;
}

} // namespace

void TwMainW::SetInKaraokeScreenMode()
{
    status_->StatusBar1->hide();
    PanelTop->hide();
    PanelExtended->hide();
    stage_->ImageExt->hide();
    hideFileAndToolsMenus(*this);
    // The text is cleared instead of hiding the label, because resetView may show the label again;
    // without text it then displays nothing.
    overlays_->ImageLogo->clear();
    setWindowTitle(QString::fromLatin1(kEmbeddedWindowTitle));
    status_->Label9->installEventFilter(new TimerRestartOnClick(TimerEvent, status_->Label9));
}

void MainWindowRemotePlayer::stopButton()
{
    w_.ButtonStopClick();
}

bool MainWindowRemotePlayer::songFilePlayable(const QString &path)
{
    const SongFileVerdict verdict = InspectSongFile(path);
    if (!verdict.ok())
        LogText(QStringLiteral("Remote start refused"), SongFileProblemText(path, verdict));
    return verdict.ok();
}

// Without an installed hook the request has no effect.
void MainWindowRemotePlayer::startSong(const QString &path)
{
    if (GlobalPlayerHooks().startSong)
        GlobalPlayerHooks().startSong(path);
}

void MainWindowRemotePlayer::playPause(bool justPlay)
{
    w_.PlayPause(justPlay);
}

void MainWindowRemotePlayer::seekRelative(int seconds)
{
    // Only the sign counts: 5 and 30 both press the forward button once, 0 counts as forward, and
    // -5 presses rewind once.
    if (seconds >= 0)
        w_.transport().ButtonFWClick();
    else
        w_.transport().ButtonRWClick();
}

void MainWindowRemotePlayer::toggleMelody()
{
    w_.transport().ButtonMuteClick();
}

int MainWindowRemotePlayer::keyShift() const
{
    return KeyShift;
}

// Stores the value alone; setSongKey is the call that hands a key to the player.
void MainWindowRemotePlayer::setKeyShift(int key)
{
    KeyShift = key;
}

void MainWindowRemotePlayer::setSongKey(int key)
{
    // Online videos take the key through a window command, other songs through the player hook. A
    // missing hook is passed over, and the labels are refreshed either way.
    if (isOnlineVideo(CurrentMedia.tipo)) {
        if (GlobalWindowCommands().onlineVideoSetKey)
            GlobalWindowCommands().onlineVideoSetKey(key);
    } else if (GlobalPlayerHooks().setSongKey) {
        GlobalPlayerHooks().setSongKey(key);
    }
    w_.playerView().refreshTransportLabels();
}

void MainWindowRemotePlayer::transposeChords(int semitones)
{
    TransposeChordMarks(SongOnStage().editLyrics(), semitones);
    ShownChordIndex = -1; // the chord list shows the new names at the next tick
}

RemoteInfo MainWindowRemotePlayer::info() const
{
    RemoteInfo i;
    i.positionSec = PlayPositionSec;
    i.songSeconds = SongSeconds;
    i.keyShift = KeyShift;
    // The channel as it is now: the timer's copy may be a tick old.
    i.channelState = GlobalPlayerHooks().channelState ? GlobalPlayerHooks().channelState() : MainChannelState;
    // The melody counts as off when the level of its channel, TR4_NUMT, is exactly 0.
    i.melodyOff = ChannelLevel.get(static_cast<int>(TR4_NUMT)) == 0;
    i.secondTrack = Mp3PlusLoaded.load();
    return i;
}

void MainWindowRemotePlayer::closeWindow()
{
    // After the line's handling: the close may end the program.
    QPointer<TwMainW> window(&w_);
    // The queued call runs from the event loop, once the current handler has returned. Qt drops it
    // if the window is destroyed before then.
    QMetaObject::invokeMethod(
        &w_,
        [window] {
            if (window)
                window->close();
        },
        Qt::QueuedConnection);
}

// Stores the hooks without running them, so it must be called before a window reaches the point
// where it uses them.
void InstallRemoteControl()
{
    TwMainW::CreationHooks &hooks = TwMainW::creationHooks();
    hooks.setInKaraokeScreenMode = [](TwMainW &w) { w.SetInKaraokeScreenMode(); };
    hooks.connectRemote = connectRemote;
}
