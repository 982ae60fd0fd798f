// The transport's buttons, the seek bar's and held buttons' mouse, and the
// start-point editor.

#include "shell/widgets/main_window_transport.h"
#include "chords/chord_marks.h"
#include "common/log.h"
#include "common/options.h"
#include "common/player_state.h"
#include "common/texts.h"
#include "common/widgets/bar_flow_layout.h"
#include "engine/mixer/midi_mixer.h"
#include "engine/player/playing_song.h"
#include "library/songlist_view.h"
#include "shell/mainwindow/channel_switching.h"
#include "shell/mainwindow/key_map.h"
#include "shell/mainwindow/player_hooks.h"
#include "shell/mainwindow/song_grid.h"
#include "shell/mainwindow/start_point.h"
#include "shell/mainwindow/window_commands.h"
#include "shell/widgets/karaoke_panel.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/main_window_hosts.h"
#include "shell/widgets/main_window_player_view.h"
#include "shell/widgets/main_window_stage.h"
#include "shell/widgets/main_window_status_bar.h"
#include "shell/widgets/song_grid_view.h"

#include <QColor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Without a focus policy, a click leaves the keyboard focus where it was. Otherwise pressing a
// button while the start point is being typed would end that edit and fire its editingFinished.
QPushButton *transportButton(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// These kinds are played, stopped, measured and transposed through the window commands; the other
// playable kinds use the player hooks.
bool onlineVideo(TMediaFileType kind)
{
    return kind == mftYTB || kind == mftYTBS || kind == mftYTBC;
}

// The hook's answer wins over the global state when one is installed. The callers below treat 1 as
// playing, 3 as paused and 0 as stopped.
int channelState()
{
    const MainWindowPlayerHooks &h = GlobalPlayerHooks();
    return h.channelState ? h.channelState() : static_cast<int>(MainChannelState);
}

// The next song's key as the key buttons count it: unset reads as 0.
qint32 nextKey()
{
    return NextMedia.OvTone == 255 ? 0 : NextMedia.OvTone;
}

} // namespace

// The window's status bar, top panel and extended panel, with their layouts, must exist before
// this runs, because the buttons are created inside them. The connections use the window as
// context and so end with it, but the lambdas capture this object, which must live as long as the
// buttons can be clicked.
MainWindowTransport::MainWindowTransport(TwMainW &window) : w_(window)
{
    ButtonPlay = new QPushButton(w_.status().StatusBar1);
    ButtonPlay->setObjectName(QStringLiteral("ButtonPlay"));
    setPlayButtonPlaying(false);
    auto *start = new QPushButton(QStringLiteral("START / NEXT"), w_.status().StatusBar1);
    start->setObjectName(QStringLiteral("ButtonStartPlay"));
    auto *stop = new QPushButton(QStringLiteral("STOP"), w_.status().StatusBar1);
    stop->setObjectName(QStringLiteral("ButtonStop"));
    auto *book = new QPushButton(LngText("LngBook", "BOOK"), w_.status().StatusBar1);
    book->setObjectName(QStringLiteral("ButtonBook"));
    QObject::connect(ButtonPlay, &QPushButton::clicked, &w_, [this] { ButtonPlayClick(); });
    QObject::connect(start, &QPushButton::clicked, &w_, [this] { ButtonStartPlayClick(); });
    QObject::connect(stop, &QPushButton::clicked, &w_, [this] { ButtonStopClick(); });
    QObject::connect(book, &QPushButton::clicked, &w_, [this] { ButtonBookClick(); });
    // These four are created directly instead of through transportButton, so they get the same
    // focus rule here.
    for (QPushButton *b : {ButtonPlay, start, stop, book})
        b->setFocusPolicy(Qt::NoFocus);

    // Seeking: 3 s per click, or 3 s per tick while held.
    ButtonRR = transportButton(w_.status().StatusBar1, "ButtonRR", QStringLiteral("<<"));
    auto *rw = transportButton(w_.status().StatusBar1, "ButtonRW", LngText("LngSeekBack3", "-3 s"));
    auto *fw = transportButton(w_.status().StatusBar1, "ButtonFW", LngText("LngSeekForward3", "+3 s"));
    ButtonFF = transportButton(w_.status().StatusBar1, "ButtonFF", QStringLiteral(">>"));
    // Only the single-step buttons are connected to clicked. ButtonRR and ButtonFF are served by
    // transportMouseEvent, which needs the press and the release separately to know how long they
    // are held.
    QObject::connect(rw, &QPushButton::clicked, &w_, [this] { ButtonRWClick(); });
    QObject::connect(fw, &QPushButton::clicked, &w_, [this] { ButtonFWClick(); });
    // The list's order is the order on screen, after the labels and the seek bar that
    // buildFirstRow already put in the row.
    for (QPushButton *b : {ButtonPlay, start, stop, ButtonRR, rw, fw, ButtonFF})
        w_.status().row1->addWidget(b);
    w_.status().row2->addWidget(book);

    // Tempo (held), key and melody in the top bar.
    ButtonTempoMeno = transportButton(w_.PanelTop, "ButtonTempoMeno", QStringLiteral("T -"));
    ButtonTempoPiu = transportButton(w_.PanelTop, "ButtonTempoPiu", QStringLiteral("T +"));
    auto *toneMeno = transportButton(w_.PanelTop, "ButtonToneMeno", QStringLiteral("-"));
    auto *tonePiu = transportButton(w_.PanelTop, "ButtonTonePiu", QStringLiteral("+"));
    ButtonMute = transportButton(w_.PanelTop, "ButtonMute", QString());
    auto *save =
        transportButton(w_.PanelTop, "ButtonSave", LngText("LngSaveSongCtrlS", "Save song [Ctrl + S]"));
    // The two tempo buttons have no connection here either, as transportMouseEvent handles their
    // press and release.
    QObject::connect(toneMeno, &QPushButton::clicked, &w_, [this] { ButtonToneMenoClick(); });
    QObject::connect(tonePiu, &QPushButton::clicked, &w_, [this] { ButtonTonePiuClick(); });
    QObject::connect(ButtonMute, &QPushButton::clicked, &w_, [this] { ButtonMuteClick(); });
    QObject::connect(save, &QPushButton::clicked, &w_, [this] { ButtonSaveClick(); });
    for (QPushButton *b : {ButtonTempoMeno, ButtonTempoPiu, toneMeno, tonePiu, ButtonMute, save})
        w_.panelTopLayout_->addWidget(b);
    // The button was created without a text; this first painting gives it the text, the colour and
    // the property that applyTick compares.
    paintMuteButton();

    // The next song's key and tempo beside their labels.
    auto *nextToneMeno = transportButton(w_.status().StatusBar1, "ButtonNextToneMeno", QStringLiteral("-"));
    auto *nextTonePiu = transportButton(w_.status().StatusBar1, "ButtonNextTonePiu", QStringLiteral("+"));
    ButtonNextTempoMeno = transportButton(w_.status().StatusBar1, "ButtonNextTempoMeno", QStringLiteral("-"));
    ButtonNextTempoPiu = transportButton(w_.status().StatusBar1, "ButtonNextTempoPiu", QStringLiteral("+"));
    QObject::connect(nextToneMeno, &QPushButton::clicked, &w_, [this] { ButtonNextToneMenoClick(); });
    QObject::connect(nextTonePiu, &QPushButton::clicked, &w_, [this] { ButtonNextTonePiuClick(); });
    // indexOf gives -1 for a label that is not in the row; the pair then goes to the front.
    const int toneAt = std::max(w_.status().row2->indexOf(w_.status().LabelToneNext), 0);
    w_.status().row2->insertWidget(toneAt, nextToneMeno);
    // Inserting the minus button moved the label to toneAt + 1, so toneAt + 2 is the place right
    // after it. With the label at 2, minus goes to 2, the label moves to 3 and plus goes to 4.
    w_.status().row2->insertWidget(toneAt + 2, nextTonePiu);
    // This index must be looked up after the key buttons went in, because they pushed the tempo
    // label two places on, for example from 3 to 5.
    const int tempoAt = std::max(w_.status().row2->indexOf(w_.status().LabelTempoNext), 0);
    w_.status().row2->insertWidget(tempoAt, ButtonNextTempoMeno);
    w_.status().row2->insertWidget(tempoAt + 2, ButtonNextTempoPiu);

    // Start point and cue point in the extended panel.
    EditStartPoint = new QLineEdit(QStringLiteral("0"), w_.PanelExtended);
    EditStartPoint->setObjectName(QStringLiteral("EditStartPoint"));
    EditStartPoint->setMaximumWidth(90);
    auto *record = transportButton(w_.PanelExtended, "ButtonRecordStartPoint",
                                   LngText("LngRecordStartPoint", "Record start point realtime"));
    auto *pointRw = transportButton(w_.PanelExtended, "ButtonPointRw", LngText("LngPointBack50", "-50 ms"));
    auto *pointFw =
        transportButton(w_.PanelExtended, "ButtonPointFW", LngText("LngPointForward50", "+ 50 ms"));
    auto *test = transportButton(w_.PanelExtended, "ButtonStartTest",
                                 LngText("LngTestStartPoint", "Test start point"));
    auto *set = transportButton(w_.PanelExtended, "ButtonSet", QStringLiteral("->"));
    auto *cancel = transportButton(w_.PanelExtended, "ButtonCancStart",
                                   LngText("LngDeleteStartPoint", "Delete start point"));
    // Connected to pressed, so the position is taken when the button goes down; with clicked it
    // would be late by the time the button was held.
    QObject::connect(record, &QPushButton::pressed, &w_, [this] { ButtonRecordStartPointClick(); });
    QObject::connect(pointRw, &QPushButton::clicked, &w_, [this] { ButtonPointRwClick(); });
    QObject::connect(pointFw, &QPushButton::clicked, &w_, [this] { ButtonPointFWClick(); });
    // The test also starts on the press, without waiting for the release.
    QObject::connect(test, &QPushButton::pressed, &w_, [this] { ButtonStartTestClick(); });
    QObject::connect(set, &QPushButton::clicked, &w_, [this] { ButtonSetClick(); });
    QObject::connect(cancel, &QPushButton::clicked, &w_, [this] { ButtonCancStartClick(); });
    // editingFinished comes with Return and when the edit loses the focus, so leaving the edit
    // also sets the typed value.
    QObject::connect(EditStartPoint, &QLineEdit::editingFinished, &w_, [this] { ButtonSetClick(); });
    // Only the user's typing emits textEdited. The setText below does not, so correcting the text
    // cannot call this handler again.
    QObject::connect(EditStartPoint, &QLineEdit::textEdited, &w_, [this](const QString &text) {
        const QString shown = startPointRules().typed(text);
        if (shown != text)
            EditStartPoint->setText(shown);
    });
    auto *cueRw =
        transportButton(w_.PanelExtended, "ButtonCueRW", LngText("LngCueRewCtrlR", "Cue Rew [CTRL + R]"));
    auto *cueFw =
        transportButton(w_.PanelExtended, "ButtonCueFW", LngText("LngCueFFwCtrlF", "Cue FFw [CTRL + F]"));
    LabelCueTime = new QLabel(w_.PanelExtended);
    LabelCueTime->setObjectName(QStringLiteral("LabelCueTime"));
    QObject::connect(cueRw, &QPushButton::clicked, &w_, [this] { ButtonCueRWClick(); });
    QObject::connect(cueFw, &QPushButton::clicked, &w_, [this] { ButtonCueFWClick(); });
    for (QWidget *w : std::initializer_list<QWidget *>{EditStartPoint, record, pointRw, pointFw, test, set,
                                                       cancel, cueRw, cueFw, LabelCueTime})
        w_.extendedLayout_->addWidget(w);

    // The start-up's seek mode reaches this window.
    GlobalStartupHooks().setSeekMode = [w = QPointer<TwMainW>(&w_)](int mode) {
        // The hook is global and may be called after the window is gone; the guarded pointer is
        // null by then and the call does nothing.
        if (w)
            w->transport().SetSeekMode(mode != 0);
    };
}

void MainWindowTransport::applyTick(const TimerViewState &v)
{
    // What is shown here comes from the channel level and StartPoint, not from the tick's values.
    Q_UNUSED(v);
    // The tick repaints the button only when the melody channel was switched
    // since it was last painted (its texts and style cost a string build).
    const bool on = ChannelLevel.get(static_cast<int>(TR4_NUMT)) != 0;
    // paintMuteButton stores the state it painted in this property, so a switch made anywhere
    // else, by a key for example, is noticed at the next tick.
    if (ButtonMute->property("melodyOnPainted") != QVariant(on))
        paintMuteButton();
    // The view reset and the song start set the start point; the edit shows
    // it unless it is being edited.
    if (!EditStartPoint->hasFocus() && EditStartPoint->text() != QString::number(StartPoint))
        showStartPoint();
}

void MainWindowTransport::StringGrid1CellDblClick()
{
    // The drag is ended before the index is checked, so a double click past the last song ends it
    // too.
    w_.StringGrid1->endDrag();
    if (w_.StringGrid1->selectedSongIndex() >= SongListSongs.size())
        return;
    // The engine's list start: the selected song is checked before the
    // playing one is stopped.
    StartSelectedSong();
}

void MainWindowTransport::StartSelectedSong()
{
    if (GlobalPlayerHooks().startSelectedSong)
        GlobalPlayerHooks().startSelectedSong();
}

void MainWindowTransport::ButtonStartPlayClick()
{
    // In these modes the button starts the song selected in the list; otherwise it moves on to the
    // next song with a fade.
    if (PLAYNEXT_MODE == 0 || NO_AUTOSTART) {
        StartSelectedSong();
        w_.StopGesture = false;
        return;
    }
    if (GlobalPlayerHooks().nextSongWithFade)
        GlobalPlayerHooks().nextSongWithFade();
}

void MainWindowTransport::ButtonPlayClick()
{
    PlayPause(false);
}

// With JustPlay, a song that is playing or paused starts again. In the other cases the hook
// toggles between play and pause, and the state it returns decides what the button shows.
void MainWindowTransport::togglePlayback(bool JustPlay)
{
    const MainWindowPlayerHooks &h = GlobalPlayerHooks();
    const int before = channelState();
    if (JustPlay && (before == 1 || before == 3)) {
        // The song starts again from its start point.
        if (h.restartPlayback)
            h.restartPlayback();
        // With StartPaused set, the restarted song waits, so the button offers play.
        setPlayButtonPlaying(!StartPaused);
        return;
    }
    if (!h.togglePlayPause)
        return;
    // States 0 and 1 show the pause sign and 3 shows the play sign; another state leaves the
    // button as it was.
    const int state = h.togglePlayPause();
    if (state == 0 || state == 1)
        setPlayButtonPlaying(true);
    else if (state == 3)
        setPlayButtonPlaying(false);
}

// The media kind decides who acts: songs go to togglePlayback, videos are handled here by channel
// state, online videos have their own command and documents are simply opened. JustPlay asks for
// playing from the start point and never pauses.
void MainWindowTransport::PlayPause(bool JustPlay)
{
    const MainWindowPlayerHooks &h = GlobalPlayerHooks();
    const WindowCommands &cmd = GlobalWindowCommands();
    switch (CurrentMedia.tipo) {
    case mftMidi:
    case mftAudio:
    case mftVMK:
        togglePlayback(JustPlay);
        return;
    case mftVideo: {
        const int state = channelState();
        // A playing video pauses only on a plain toggle; with JustPlay it falls through to the
        // seek at the end of this case.
        if (state == 1 && !JustPlay) {
            if (h.pauseVideo)
                h.pauseVideo();
            setPlayButtonPlaying(false);
            return;
        }
        if (state == 3 || state == 0) {
            // A video that is still loaded goes on without being opened again. One that is not
            // loaded is started from its file.
            if (h.videoLoaded && h.videoLoaded()) {
                // StartPaused is cleared and the position set before the video resumes. A plain
                // toggle skips this block and goes on from where the video was paused.
                if (JustPlay) {
                    StartPaused = false;
                    if (h.seekToMs)
                        h.seekToMs(StartPoint);
                    if (h.addCurrentSongToHistory)
                        h.addCurrentSongToHistory();
                }
                if (h.resumeVideo)
                    h.resumeVideo();
            } else if (h.startSong) {
                h.startSong(CurrentMedia.filename);
            }
            if (h.showVideoRectangles)
                h.showVideoRectangles();
            setPlayButtonPlaying(true);
            return;
        }
        // Reached by a playing video with JustPlay, and by states other than 0, 1 and 3. The first
        // goes back to the start point and keeps playing, so the button needs no change.
        if (JustPlay) {
            if (h.seekToMs)
                h.seekToMs(StartPoint);
        } else if (h.startSong) {
            h.startSong(CurrentMedia.filename);
        }
        return;
    }
    case mftYTB:
    case mftYTBS:
    case mftYTBC:
        // JustPlay is not passed on, and the button's sign is not changed here.
        if (cmd.onlineVideoPlay)
            cmd.onlineVideoPlay();
        return;
    // Documents have nothing to pause, so each call opens the file again.
    case mftPdf:
    case mftTxt:
    case mftImg:
        if (h.startSong)
            h.startSong(CurrentMedia.filename);
        return;
    default:
        return;
    }
}

void MainWindowTransport::ButtonStopClick()
{
    // The countdown is cancelled first and for every kind of media, before anything is stopped.
    w_.timer_->countdown().cancel();
    const WindowCommands &cmd = GlobalWindowCommands();
    // An online video is stopped by its own command, and the player's stop and the reset of the
    // interface still follow.
    if (onlineVideo(CurrentMedia.tipo) && cmd.onlineVideoStop)
        cmd.onlineVideoStop();
    const MainWindowPlayerHooks &h = GlobalPlayerHooks();
    if (h.stopSong)
        h.stopSong();
    if (h.resetInterface)
        h.resetInterface(true);
}

void MainWindowTransport::ButtonBookClick()
{
    // The hook takes the selected row as the next song and returns the text to show for it, so
    // without the hook the shown text stays.
    if (!GlobalPlayerHooks().selectNextSong)
        return;
    w_.stage_->setNextSongText(GlobalPlayerHooks().selectNextSong(w_.StringGrid1->selectedSongIndex()));
}

void MainWindowTransport::ButtonFWClick()
{
    if (GlobalPlayerHooks().seekRelative)
        GlobalPlayerHooks().seekRelative(3);
}

void MainWindowTransport::ButtonRWClick()
{
    if (GlobalPlayerHooks().seekRelative)
        GlobalPlayerHooks().seekRelative(-3);
}

namespace {

// The song's key one semitone up (+1) or down (-1), within -12..12.
void stepSongKey(int step)
{
    // The step is checked before anything changes: at 12 a step up gives 13 and is dropped, so the
    // key stops at the limit.
    const qint32 next = KeyShift + step;
    if (next > 12 || next < -12)
        return;
    // KeyShift is changed inside the cases, so kinds without a key, such as documents, leave it
    // untouched.
    switch (CurrentMedia.tipo) {
    case mftMidi:
    case mftAudio:
    case mftVideo:
    case mftVMK:
        KeyShift = next;
        if (GlobalPlayerHooks().setSongKey)
            GlobalPlayerHooks().setSongKey(KeyShift);
        // The marks already carry the earlier steps, so they move by this step and not by the
        // whole shift: going from 2 to 3 moves them by 1.
        TransposeChordMarks(SongOnStage().editLyrics(), step);
        ShownChordIndex = -1; // the chord list shows the new names at the next tick
        break;
    case mftYTB:
    case mftYTBS:
    case mftYTBC:
        KeyShift = next;
        if (GlobalWindowCommands().onlineVideoSetKey)
            GlobalWindowCommands().onlineVideoSetKey(KeyShift);
        break;
    default:
        break;
    }
}

void stepNextKey(int step)
{
    const TMediaFileType kind = NextMedia.tipo;
    if (kind == mftPdf || kind == mftTxt || kind == mftImg)
        return;
    // Counting from nextKey() makes an unset key step to 1 or -1. From the raw 255 each step would
    // fall outside the range and the buttons would do nothing.
    const qint32 next = nextKey() + step;
    if (next > 12 || next < -12)
        return;
    NextMedia.OvTone = next;
}

} // namespace

void MainWindowTransport::ButtonTonePiuClick()
{
    stepSongKey(1);
    // The labels are refreshed at once instead of waiting for the next tick.
    w_.playerView_->refreshTransportLabels();
}

void MainWindowTransport::ButtonToneMenoClick()
{
    stepSongKey(-1);
    w_.playerView_->refreshTransportLabels();
}

void MainWindowTransport::ButtonNextTonePiuClick()
{
    stepNextKey(1);
    // The label is written here as well, so the new key shows without waiting for the tick.
    SetLabelText(w_.status().LabelToneNext, NextToneLabelText(NextMedia));
}

void MainWindowTransport::ButtonNextToneMenoClick()
{
    stepNextKey(-1);
    SetLabelText(w_.status().LabelToneNext, NextToneLabelText(NextMedia));
}

void MainWindowTransport::ButtonMuteClick()
{
    // The toggle has to come first, because the painting reads the channel's level to choose text
    // and colour.
    ToggleChannelOnOff(static_cast<int>(TR4_NUMT));
    paintMuteButton();
}

void MainWindowTransport::paintMuteButton()
{
    const bool on = ChannelLevel.get(static_cast<int>(TR4_NUMT)) != 0;
    const QString text = on ? LngText("LngMelodyOn", "Melody ON") : LngText("LngMelodyOff", "Melody OFF");
    // name() gives the colour without its alpha: 0xFF00CED1 becomes #00ced1 for on, and 0xFFF08080
    // becomes #f08080 for off.
    const QString style = QStringLiteral("background-color: %1; color: black; font-size: 10pt;")
                              .arg(QColor::fromRgba(on ? 0xFF00CED1 : 0xFFF08080).name());
    if (ButtonMute->text() != text)
        ButtonMute->setText(text);
    // Setting a style sheet makes Qt work out the widget's style again, so it is done only for a
    // real change.
    if (ButtonMute->styleSheet() != style)
        ButtonMute->setStyleSheet(style);
    // applyTick compares against this value; if it were not kept up to date, the button would be
    // painted again on each tick.
    ButtonMute->setProperty("melodyOnPainted", on);
}

void MainWindowTransport::ButtonCueFWClick()
{
    // The command moves the cue point and returns the text for the label, so both cue buttons
    // differ only in the sign of the step.
    if (GlobalWindowCommands().moveCuePoint)
        LabelCueTime->setText(GlobalWindowCommands().moveCuePoint(50));
}

void MainWindowTransport::ButtonCueRWClick()
{
    if (GlobalWindowCommands().moveCuePoint)
        LabelCueTime->setText(GlobalWindowCommands().moveCuePoint(-50));
}

void MainWindowTransport::ButtonSaveClick()
{
    if (GlobalWindowCommands().showSongSettings)
        GlobalWindowCommands().showSongSettings();
}

// ---- seek bar and held buttons

void MainWindowTransport::SetSeekMode(bool on)
{
    w_.status().ProgressSeek->setEnabled(on);
    // Equal maximum and minimum fix the height, at 29 when seeking is on and 14 when it is off.
    // This replaces the limit of 10 that the bar was built with.
    w_.status().ProgressSeek->setMaximumHeight(on ? 29 : 14);
    w_.status().ProgressSeek->setMinimumHeight(on ? 29 : 14);
}

void MainWindowTransport::seekBarMouse(QMouseEvent *event, bool release)
{
    // A bar without width seeks nothing; a release past either end is the
    // end it passed.
    const int width = w_.status().ProgressSeek->width();
    if (width <= 0)
        return;
    // On a bar 400 wide, x = 100 gives 25 %, which the bar shows as 250. At x = 430 the result is
    // held at 100 %.
    const double percent = std::clamp(event->position().x() / width * 100.0, 0.0, 100.0);
    w_.status().ProgressSeek->setValue(static_cast<int>(std::lround(percent * 10.0)));
    // A press only moves the bar; the song is sought once, on the release.
    if (release && GlobalPlayerHooks().seekPercent)
        GlobalPlayerHooks().seekPercent(percent);
}

// Returning true consumes the event and false lets the widget handle it as well. The seek bar's
// presses and releases are consumed, while the held buttons pass theirs on, so they still draw
// themselves as pressed.
bool MainWindowTransport::transportMouseEvent(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == w_.status().ProgressSeek) {
        switch (type) {
        case QEvent::MouseButtonPress:
            seekBarMouse(static_cast<QMouseEvent *>(event), false);
            return true;
        case QEvent::MouseButtonRelease:
            seekBarMouse(static_cast<QMouseEvent *>(event), true);
            return true;
        case QEvent::Enter:
            // While this is set, the status bar's tick does not write an online video's position
            // over the place the pointer has chosen.
            w_.controlFlags_.seekBarHover = true;
            w_.StopGesture = true;
            return false;
        case QEvent::Leave:
            w_.controlFlags_.seekBarHover = false;
            w_.StopGesture = false;
            return false;
        default:
            return false;
        }
    }
    if (watched == EditStartPoint && type == QEvent::Wheel) {
        const int delta = static_cast<QWheelEvent *>(event)->angleDelta().y();
        // A purely sideways scroll has no vertical part; it is consumed without a step.
        if (delta == 0)
            return true;
        // Qt reports 120 for one wheel notch, and turning away from the user is positive: 240
        // gives -2, and -120 gives 1.
        int stepsDown = -delta / 120;
        // Fine wheels and touchpads send less than a notch, which the division turns into 0. Such
        // an event still counts as one whole step, so 30 gives -1.
        if (stepsDown == 0)
            stepsDown = delta < 0 ? 1 : -1;
        StartPoint = startPointRules().wheel(StartPoint, stepsDown);
        showStartPoint();
        return true;
    }
    if (watched == EditStartPoint && type == QEvent::FocusIn) {
        // The whole text is selected once the focus change is done.
        QMetaObject::invokeMethod(
            EditStartPoint,
            [e = QPointer<QLineEdit>(EditStartPoint)] {
                if (e)
                    e->selectAll();
            },
            Qt::QueuedConnection);
        return false;
    }

    const bool press = type == QEvent::MouseButtonPress;
    // Leaving the button counts as a release, so a control cannot stay held when the pointer has
    // moved away.
    const bool up = type == QEvent::MouseButtonRelease || type == QEvent::Leave;
    if (!press && !up)
        return false;
    // The event is cast only after press is known to be true, because a Leave event is not a mouse
    // event.
    const bool left = press && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
    if (watched == ButtonFF || watched == ButtonRR) {
        // The held flag serves the repeat on each tick. The press counter, which the tick reads
        // and then clears, keeps a click that begins and ends between two ticks from being lost.
        if (left && watched == ButtonFF)
            PressHeldControl(w_.controlFlags_.seekForwardHeld, w_.controlFlags_.seekForwardPresses);
        else if (left)
            PressHeldControl(w_.controlFlags_.seekBackHeld, w_.controlFlags_.seekBackPresses);
        // Both directions are cleared, whichever of the two buttons was released or left.
        if (up)
            w_.controlFlags_.seekForwardHeld = w_.controlFlags_.seekBackHeld = false;
    } else if (watched == ButtonTempoPiu || watched == ButtonTempoMeno) {
        const bool faster = watched == ButtonTempoPiu;
        // A reference, so clearing held below clears the window's own flag for this direction.
        bool &held = faster ? w_.controlFlags_.tempoUpHeld : w_.controlFlags_.tempoDownHeld;
        // The left button changes the tempo; a press of another mouse button puts the playback
        // speed back to 1.0.
        if (left)
            PressHeldControl(held,
                             faster ? w_.controlFlags_.tempoUpPresses : w_.controlFlags_.tempoDownPresses);
        else if (press && GlobalPlayerHooks().setPlaybackSpeed)
            GlobalPlayerHooks().setPlaybackSpeed(1.0);
        if (up)
            held = false;
    } else if (watched == ButtonNextTempoPiu || watched == ButtonNextTempoMeno) {
        const bool faster = watched == ButtonNextTempoPiu;
        bool &held = faster ? w_.controlFlags_.nextTempoUpHeld : w_.controlFlags_.nextTempoDownHeld;
        // Only MIDI and audio songs take a tempo in advance. The release below is not tied to the
        // kind, so the flag is cleared even if the next song changed while the button was held.
        if (left && (NextMedia.tipo == mftMidi || NextMedia.tipo == mftAudio))
            PressHeldControl(held, faster ? w_.controlFlags_.nextTempoUpPresses
                                          : w_.controlFlags_.nextTempoDownPresses);
        if (up)
            held = false;
    }
    return false;
}

// ---- start point

StartPointRules MainWindowTransport::startPointRules() const
{
    const WindowCommands &cmd = GlobalWindowCommands();
    // An online video's length comes from its player, in seconds with a fraction: 215.5 becomes
    // 215500 ms. Without the command the length is 0.
    if (onlineVideo(CurrentMedia.tipo)) {
        const double length = cmd.onlineVideoLength ? cmd.onlineVideoLength() : 0.0;
        return StartPointRules(static_cast<qint64>(length * 1000.0), true);
    }
    // The cast comes before the multiplication, so the milliseconds are counted in 64 bits from
    // whole seconds: 215 gives 215000.
    return StartPointRules(static_cast<qint64>(SongSeconds) * 1000, false);
}

void MainWindowTransport::showStartPoint()
{
    // setText does not emit textEdited, so showing the value does not run the typing filter.
    EditStartPoint->setText(QString::number(StartPoint));
    EditStartPoint->setCursorPosition(static_cast<int>(EditStartPoint->text().size()));
}

void MainWindowTransport::ButtonRecordStartPointClick()
{
    // The last known position is the fallback for a stopped channel or a missing position hook;
    // the branches below replace it with the player's current one.
    qint64 ms = PlayPositionMs;
    if (onlineVideo(CurrentMedia.tipo)) {
        const WindowCommands &cmd = GlobalWindowCommands();
        // The player gives seconds, so 12.5 becomes 12500 ms; without the command the start point
        // is recorded as 0.
        ms = cmd.onlineVideoPosition ? static_cast<qint64>(cmd.onlineVideoPosition() * 1000.0) : 0;
    } else if (GlobalPlayerHooks().positionSeconds && channelState() != 0) {
        ms = static_cast<qint64>(GlobalPlayerHooks().positionSeconds() * 1000.0);
    }
    // The rules are made afresh for each use, so the limit follows the length of the song that is
    // current now.
    StartPoint = startPointRules().clamp(ms);
    showStartPoint();
}

void MainWindowTransport::ButtonPointFWClick()
{
    StartPoint = startPointRules().forward(StartPoint);
    showStartPoint();
}

void MainWindowTransport::ButtonPointRwClick()
{
    StartPoint = startPointRules().back(StartPoint);
    showStartPoint();
}

void MainWindowTransport::ButtonStartTestClick()
{
    // The text is read from the edit, so a value that is typed but not yet set can be tried. The
    // edit keeps its focus and its text, and typing can go on.
    StartPoint = startPointRules().clamp(StartPointRules::parse(EditStartPoint->text()));
    if (GlobalPlayerHooks().seekToMs)
        GlobalPlayerHooks().seekToMs(StartPoint);
}

void MainWindowTransport::ButtonSetClick()
{
    // endStartPointEdit takes the focus from the edit, which emits editingFinished and calls this
    // method again from inside itself. The flag makes that inner call return at once.
    if (settingStartPoint_)
        return;
    settingStartPoint_ = true;
    StartPoint = startPointRules().clamp(StartPointRules::parse(EditStartPoint->text()));
    // The edit's text is not rewritten here. Once the focus is gone, applyTick replaces it with
    // the clamped value if the two differ.
    endStartPointEdit();
    settingStartPoint_ = false;
}

void MainWindowTransport::ButtonCancStartClick()
{
    // Setting the text alone would not change StartPoint; going through ButtonSetClick stores the
    // 0 and ends the edit as well.
    EditStartPoint->setText(QStringLiteral("0"));
    ButtonSetClick();
}

// Returns true when the key was used up here and false when the edit should get it, so keys that
// act as commands do not end up in the text.
bool MainWindowTransport::startPointKey(QKeyEvent *event)
{
    switch (StartPointEditKey(event->key(), event->text())) {
    case StartPointKey::Record:
        ButtonRecordStartPointClick();
        return true;
    case StartPointKey::Forward:
        ButtonPointFWClick();
        return true;
    case StartPointKey::Back:
        ButtonPointRwClick();
        return true;
    case StartPointKey::Test:
        ButtonStartTestClick();
        return true;
    case StartPointKey::Set:
        ButtonSetClick();
        return true;
    // Puts the stored start point back over what was typed; StartPoint itself does not change and
    // the edit keeps the focus.
    case StartPointKey::Restore:
        showStartPoint();
        return true;
    case StartPointKey::Pass:
        return false;
    // The key is consumed without any effect, so it reaches neither the edit nor the window.
    case StartPointKey::Swallow:
        return true;
    }
    return true;
}

void MainWindowTransport::endStartPointEdit()
{
    if (!EditStartPoint)
        return;
    // Disabling a widget takes its focus away, and enabling it again at once leaves it ready for
    // the next edit. Callers must expect editingFinished to fire in between.
    EditStartPoint->setEnabled(false);
    EditStartPoint->setEnabled(true);
}

void MainWindowTransport::setPlayButtonPlaying(bool playing)
{
    // The button shows what a click will do: the pause sign while playing and the play sign
    // otherwise.
    ButtonPlay->setText(playing ? QStringLiteral("||") : QStringLiteral(">"));
}
