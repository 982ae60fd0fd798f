// The main window's transport: start, play/pause, stop, the song's key and
// tempo buttons, the start point, and the keyboard map of the song-list and
// karaoke views.

#include "common/log.h"
#include "common/options.h"
#include "common/player_state.h"
#include "common/texts.h"
#include "library/songlist_view.h"
#include "shell/mainwindow/player_hooks.h"
#include "shell/mainwindow/song_grid.h"
#include "shell/widgets/karaoke_panel.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/main_window_hosts.h"
#include "shell/widgets/song_grid_view.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

void TwMainW::buildTransportControls()
{
    ButtonPlay = new QPushButton(StatusBar1);
    ButtonPlay->setObjectName(QStringLiteral("ButtonPlay"));
    setPlayButtonImage(0);
    auto *start = new QPushButton(QStringLiteral("START / NEXT"), StatusBar1);
    start->setObjectName(QStringLiteral("ButtonStartPlay"));
    auto *stop = new QPushButton(QStringLiteral("STOP"), StatusBar1);
    stop->setObjectName(QStringLiteral("ButtonStop"));
    auto *book = new QPushButton(LngText("LngBook", "BOOK"), StatusBar1);
    book->setObjectName(QStringLiteral("ButtonBook"));
    connect(ButtonPlay, &QPushButton::clicked, this, &TwMainW::ButtonPlayClick);
    connect(start, &QPushButton::clicked, this, &TwMainW::ButtonStartPlayClick);
    connect(stop, &QPushButton::clicked, this, &TwMainW::ButtonStopClick);
    connect(book, &QPushButton::clicked, this, &TwMainW::ButtonBookClick);
    statusRow1_->addWidget(ButtonPlay);
    statusRow1_->addWidget(start);
    statusRow1_->addWidget(stop);
    statusRow2_->addWidget(book);
}

void TwMainW::applyTickTransport(const TimerViewState &v)
{
    Q_UNUSED(v);
}

void TwMainW::StringGrid1CellDblClick()
{
    StringGrid1->endDrag();
    if (StringGrid1->selectedSongIndex() >= SongListSongs.size())
        return;
    // The engine's list start: the selected song is checked before the
    // playing one is stopped.
    StartSelectedSong();
}

void TwMainW::StartSelectedSong()
{
    if (GlobalPlayerHooks().startSelectedSong)
        GlobalPlayerHooks().startSelectedSong();
}

void TwMainW::ButtonStartPlayClick()
{
    if (PLAYNEXT_MODE == 0 || NO_AUTOSTART) {
        StartSelectedSong();
        return;
    }
    if (GlobalPlayerHooks().nextSongWithFade)
        GlobalPlayerHooks().nextSongWithFade();
}

void TwMainW::ButtonPlayClick()
{
    // Videos, online videos and documents get their own play handling with
    // their players; the kinds below play on the song streams.
    const TMediaFileType kind = CurrentMedia.tipo;
    if (kind != mftMidi && kind != mftAudio && kind != mftVMK)
        return;
    if (!GlobalPlayerHooks().togglePlayPause)
        return;
    const int state = GlobalPlayerHooks().togglePlayPause();
    if (state == 0 || state == 1)
        setPlayButtonImage(1);
    else if (state == 3)
        setPlayButtonImage(0);
}

void TwMainW::ButtonStopClick()
{
    timer_->countdown().cancel();
    const MainWindowPlayerHooks &h = GlobalPlayerHooks();
    if (h.stopSong)
        h.stopSong();
    if (h.resetInterface)
        h.resetInterface(true);
}

void TwMainW::ButtonBookClick()
{
    if (!GlobalPlayerHooks().selectNextSong)
        return;
    setNextSongText(GlobalPlayerHooks().selectNextSong(StringGrid1->selectedSongIndex()));
}

void TwMainW::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (StringGrid1->isVisible()) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            StringGrid1->endDrag();
            StartSelectedSong();
            return;
        case Qt::Key_Space:
            if (mods == Qt::NoModifier) {
                ButtonBookClick();
                return;
            }
            break;
        case Qt::Key_Escape:
            CLOSE_SONGLIST();
            return;
        default:
            break;
        }
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        StartSelectedSong();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

bool TwMainW::eventFilter(QObject *watched, QEvent *event)
{
    // Tab is the search command while it is held in this window.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Tab) {
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && (w == this || isAncestorOf(w))) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (!key->isAutoRepeat())
                tabDown_ = event->type() == QEvent::KeyPress;
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TwMainW::PlayPause(bool JustPlay)
{
    Q_UNUSED(JustPlay);
    ButtonPlayClick();
}

void TwMainW::SetSeekMode(bool on)
{
    Q_UNUSED(on);
}
