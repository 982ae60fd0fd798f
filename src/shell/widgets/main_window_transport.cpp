// The main window's transport: start, play/pause, stop, seeking (buttons,
// held buttons and the seek bar), the song's and the next song's key and
// tempo, melody on/off, the cue point buttons, the song settings and the
// start-point editor.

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
#include "shell/widgets/main_window_stage.h"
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

QPushButton *transportButton(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

bool onlineVideo(TMediaFileType kind)
{
    return kind == mftYTB || kind == mftYTBS || kind == mftYTBC;
}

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

void TwMainW::buildTransportControls()
{
    ButtonPlay = new QPushButton(StatusBar1);
    ButtonPlay->setObjectName(QStringLiteral("ButtonPlay"));
    setPlayButtonPlaying(false);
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
    for (QPushButton *b : {ButtonPlay, start, stop, book})
        b->setFocusPolicy(Qt::NoFocus);

    // Seeking: 3 s per click, or 3 s per tick while held.
    ButtonRR = transportButton(StatusBar1, "ButtonRR", QStringLiteral("<<"));
    auto *rw = transportButton(StatusBar1, "ButtonRW", LngText("LngSeekBack3", "-3 s"));
    auto *fw = transportButton(StatusBar1, "ButtonFW", LngText("LngSeekForward3", "+3 s"));
    ButtonFF = transportButton(StatusBar1, "ButtonFF", QStringLiteral(">>"));
    connect(rw, &QPushButton::clicked, this, &TwMainW::ButtonRWClick);
    connect(fw, &QPushButton::clicked, this, &TwMainW::ButtonFWClick);
    for (QPushButton *b : {ButtonPlay, start, stop, ButtonRR, rw, fw, ButtonFF})
        statusRow1_->addWidget(b);
    statusRow2_->addWidget(book);

    // Tempo (held), key and melody in the top bar.
    ButtonTempoMeno = transportButton(PanelTop, "ButtonTempoMeno", QStringLiteral("T -"));
    ButtonTempoPiu = transportButton(PanelTop, "ButtonTempoPiu", QStringLiteral("T +"));
    auto *toneMeno = transportButton(PanelTop, "ButtonToneMeno", QStringLiteral("-"));
    auto *tonePiu = transportButton(PanelTop, "ButtonTonePiu", QStringLiteral("+"));
    ButtonMute = transportButton(PanelTop, "ButtonMute", QString());
    auto *save = transportButton(PanelTop, "ButtonSave", LngText("LngSaveSongCtrlS", "Save song [Ctrl + S]"));
    connect(toneMeno, &QPushButton::clicked, this, &TwMainW::ButtonToneMenoClick);
    connect(tonePiu, &QPushButton::clicked, this, &TwMainW::ButtonTonePiuClick);
    connect(ButtonMute, &QPushButton::clicked, this, &TwMainW::ButtonMuteClick);
    connect(save, &QPushButton::clicked, this, &TwMainW::ButtonSaveClick);
    for (QPushButton *b : {ButtonTempoMeno, ButtonTempoPiu, toneMeno, tonePiu, ButtonMute, save})
        panelTopLayout_->addWidget(b);
    paintMuteButton();

    // The next song's key and tempo beside their labels.
    auto *nextToneMeno = transportButton(StatusBar1, "ButtonNextToneMeno", QStringLiteral("-"));
    auto *nextTonePiu = transportButton(StatusBar1, "ButtonNextTonePiu", QStringLiteral("+"));
    ButtonNextTempoMeno = transportButton(StatusBar1, "ButtonNextTempoMeno", QStringLiteral("-"));
    ButtonNextTempoPiu = transportButton(StatusBar1, "ButtonNextTempoPiu", QStringLiteral("+"));
    connect(nextToneMeno, &QPushButton::clicked, this, &TwMainW::ButtonNextToneMenoClick);
    connect(nextTonePiu, &QPushButton::clicked, this, &TwMainW::ButtonNextTonePiuClick);
    const int toneAt = std::max(statusRow2_->indexOf(LabelToneNext), 0);
    statusRow2_->insertWidget(toneAt, nextToneMeno);
    statusRow2_->insertWidget(toneAt + 2, nextTonePiu);
    const int tempoAt = std::max(statusRow2_->indexOf(LabelTempoNext), 0);
    statusRow2_->insertWidget(tempoAt, ButtonNextTempoMeno);
    statusRow2_->insertWidget(tempoAt + 2, ButtonNextTempoPiu);

    // Start point and cue point in the extended panel.
    EditStartPoint = new QLineEdit(QStringLiteral("0"), PanelExtended);
    EditStartPoint->setObjectName(QStringLiteral("EditStartPoint"));
    EditStartPoint->setMaximumWidth(90);
    auto *record = transportButton(PanelExtended, "ButtonRecordStartPoint",
                                   LngText("LngRecordStartPoint", "Record start point realtime"));
    auto *pointRw = transportButton(PanelExtended, "ButtonPointRw", LngText("LngPointBack50", "-50 ms"));
    auto *pointFw = transportButton(PanelExtended, "ButtonPointFW", LngText("LngPointForward50", "+ 50 ms"));
    auto *test =
        transportButton(PanelExtended, "ButtonStartTest", LngText("LngTestStartPoint", "Test start point"));
    auto *set = transportButton(PanelExtended, "ButtonSet", QStringLiteral("->"));
    auto *cancel = transportButton(PanelExtended, "ButtonCancStart",
                                   LngText("LngDeleteStartPoint", "Delete start point"));
    connect(record, &QPushButton::pressed, this, &TwMainW::ButtonRecordStartPointClick);
    connect(pointRw, &QPushButton::clicked, this, &TwMainW::ButtonPointRwClick);
    connect(pointFw, &QPushButton::clicked, this, &TwMainW::ButtonPointFWClick);
    connect(test, &QPushButton::pressed, this, &TwMainW::ButtonStartTestClick);
    connect(set, &QPushButton::clicked, this, &TwMainW::ButtonSetClick);
    connect(cancel, &QPushButton::clicked, this, &TwMainW::ButtonCancStartClick);
    connect(EditStartPoint, &QLineEdit::editingFinished, this, &TwMainW::ButtonSetClick);
    connect(EditStartPoint, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QString shown = startPointRules().typed(text);
        if (shown != text)
            EditStartPoint->setText(shown);
    });
    auto *cueRw =
        transportButton(PanelExtended, "ButtonCueRW", LngText("LngCueRewCtrlR", "Cue Rew [CTRL + R]"));
    auto *cueFw =
        transportButton(PanelExtended, "ButtonCueFW", LngText("LngCueFFwCtrlF", "Cue FFw [CTRL + F]"));
    LabelCueTime = new QLabel(PanelExtended);
    LabelCueTime->setObjectName(QStringLiteral("LabelCueTime"));
    connect(cueRw, &QPushButton::clicked, this, &TwMainW::ButtonCueRWClick);
    connect(cueFw, &QPushButton::clicked, this, &TwMainW::ButtonCueFWClick);
    for (QWidget *w : std::initializer_list<QWidget *>{EditStartPoint, record, pointRw, pointFw, test, set,
                                                       cancel, cueRw, cueFw, LabelCueTime})
        extendedLayout_->addWidget(w);

    // The start-up's seek mode reaches this window.
    GlobalStartupHooks().setSeekMode = [w = QPointer<TwMainW>(this)](int mode) {
        if (w)
            w->SetSeekMode(mode != 0);
    };
}

void TwMainW::applyTickTransport(const TimerViewState &v)
{
    Q_UNUSED(v);
    // The tick repaints the button only when the melody channel was switched
    // since it was last painted (its texts and style cost a string build).
    const bool on = ChannelLevel.get(static_cast<int>(TR4_NUMT)) != 0;
    if (ButtonMute->property("melodyOnPainted") != QVariant(on))
        paintMuteButton();
    // The view reset and the song start set the start point; the edit shows
    // it unless it is being edited.
    if (!EditStartPoint->hasFocus() && EditStartPoint->text() != QString::number(StartPoint))
        showStartPoint();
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
        StopGesture = false;
        return;
    }
    if (GlobalPlayerHooks().nextSongWithFade)
        GlobalPlayerHooks().nextSongWithFade();
}

void TwMainW::ButtonPlayClick()
{
    PlayPause(false);
}

void TwMainW::togglePlayback(bool JustPlay)
{
    const MainWindowPlayerHooks &h = GlobalPlayerHooks();
    const int before = channelState();
    if (JustPlay && (before == 1 || before == 3)) {
        // The song starts again from its start point.
        if (h.restartPlayback)
            h.restartPlayback();
        setPlayButtonPlaying(!StartPaused);
        return;
    }
    if (!h.togglePlayPause)
        return;
    const int state = h.togglePlayPause();
    if (state == 0 || state == 1)
        setPlayButtonPlaying(true);
    else if (state == 3)
        setPlayButtonPlaying(false);
}

void TwMainW::PlayPause(bool JustPlay)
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
        if (state == 1 && !JustPlay) {
            if (h.pauseVideo)
                h.pauseVideo();
            setPlayButtonPlaying(false);
            return;
        }
        if (state == 3 || state == 0) {
            if (h.videoLoaded && h.videoLoaded()) {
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
        if (cmd.onlineVideoPlay)
            cmd.onlineVideoPlay();
        return;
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

void TwMainW::ButtonStopClick()
{
    timer_->countdown().cancel();
    const WindowCommands &cmd = GlobalWindowCommands();
    if (onlineVideo(CurrentMedia.tipo) && cmd.onlineVideoStop)
        cmd.onlineVideoStop();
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
    stage_->setNextSongText(GlobalPlayerHooks().selectNextSong(StringGrid1->selectedSongIndex()));
}

void TwMainW::ButtonFWClick()
{
    if (GlobalPlayerHooks().seekRelative)
        GlobalPlayerHooks().seekRelative(3);
}

void TwMainW::ButtonRWClick()
{
    if (GlobalPlayerHooks().seekRelative)
        GlobalPlayerHooks().seekRelative(-3);
}

namespace {

// The song's key one semitone up (+1) or down (-1), within -12..12.
void stepSongKey(int step)
{
    const qint32 next = KeyShift + step;
    if (next > 12 || next < -12)
        return;
    switch (CurrentMedia.tipo) {
    case mftMidi:
    case mftAudio:
    case mftVideo:
    case mftVMK:
        KeyShift = next;
        if (GlobalPlayerHooks().setSongKey)
            GlobalPlayerHooks().setSongKey(KeyShift);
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
    const qint32 next = nextKey() + step;
    if (next > 12 || next < -12)
        return;
    NextMedia.OvTone = next;
}

} // namespace

void TwMainW::ButtonTonePiuClick()
{
    stepSongKey(1);
    refreshTransportLabels();
}

void TwMainW::ButtonToneMenoClick()
{
    stepSongKey(-1);
    refreshTransportLabels();
}

void TwMainW::ButtonNextTonePiuClick()
{
    stepNextKey(1);
    setLabelText(LabelToneNext, NextToneLabelText(NextMedia));
}

void TwMainW::ButtonNextToneMenoClick()
{
    stepNextKey(-1);
    setLabelText(LabelToneNext, NextToneLabelText(NextMedia));
}

void TwMainW::ButtonMuteClick()
{
    ToggleChannelOnOff(static_cast<int>(TR4_NUMT));
    paintMuteButton();
}

void TwMainW::paintMuteButton()
{
    const bool on = ChannelLevel.get(static_cast<int>(TR4_NUMT)) != 0;
    const QString text = on ? LngText("LngMelodyOn", "Melody ON") : LngText("LngMelodyOff", "Melody OFF");
    const QString style = QStringLiteral("background-color: %1; color: black; font-size: 10pt;")
                              .arg(QColor::fromRgba(on ? 0xFF00CED1 : 0xFFF08080).name());
    if (ButtonMute->text() != text)
        ButtonMute->setText(text);
    if (ButtonMute->styleSheet() != style)
        ButtonMute->setStyleSheet(style);
    ButtonMute->setProperty("melodyOnPainted", on);
}

void TwMainW::ButtonCueFWClick()
{
    if (GlobalWindowCommands().moveCuePoint)
        LabelCueTime->setText(GlobalWindowCommands().moveCuePoint(50));
}

void TwMainW::ButtonCueRWClick()
{
    if (GlobalWindowCommands().moveCuePoint)
        LabelCueTime->setText(GlobalWindowCommands().moveCuePoint(-50));
}

void TwMainW::ButtonSaveClick()
{
    if (GlobalWindowCommands().showSongSettings)
        GlobalWindowCommands().showSongSettings();
}

// ---- seek bar and held buttons

void TwMainW::SetSeekMode(bool on)
{
    ProgressSeek->setEnabled(on);
    ProgressSeek->setMaximumHeight(on ? 29 : 14);
    ProgressSeek->setMinimumHeight(on ? 29 : 14);
}

void TwMainW::seekBarMouse(QMouseEvent *event, bool release)
{
    // A bar without width seeks nothing; a release past either end is the
    // end it passed.
    const int width = ProgressSeek->width();
    if (width <= 0)
        return;
    const double percent = std::clamp(event->position().x() / width * 100.0, 0.0, 100.0);
    ProgressSeek->setValue(static_cast<int>(std::lround(percent * 10.0)));
    if (release && GlobalPlayerHooks().seekPercent)
        GlobalPlayerHooks().seekPercent(percent);
}

bool TwMainW::transportMouseEvent(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == ProgressSeek) {
        switch (type) {
        case QEvent::MouseButtonPress:
            seekBarMouse(static_cast<QMouseEvent *>(event), false);
            return true;
        case QEvent::MouseButtonRelease:
            seekBarMouse(static_cast<QMouseEvent *>(event), true);
            return true;
        case QEvent::Enter:
            controlFlags_.seekBarHover = true;
            StopGesture = true;
            return false;
        case QEvent::Leave:
            controlFlags_.seekBarHover = false;
            StopGesture = false;
            return false;
        default:
            return false;
        }
    }
    if (watched == EditStartPoint && type == QEvent::Wheel) {
        const int delta = static_cast<QWheelEvent *>(event)->angleDelta().y();
        if (delta == 0)
            return true;
        int stepsDown = -delta / 120;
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
    const bool up = type == QEvent::MouseButtonRelease || type == QEvent::Leave;
    if (!press && !up)
        return false;
    const bool left = press && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
    if (watched == ButtonFF || watched == ButtonRR) {
        if (left && watched == ButtonFF)
            PressHeldControl(controlFlags_.seekForwardHeld, controlFlags_.seekForwardPresses);
        else if (left)
            PressHeldControl(controlFlags_.seekBackHeld, controlFlags_.seekBackPresses);
        if (up)
            controlFlags_.seekForwardHeld = controlFlags_.seekBackHeld = false;
    } else if (watched == ButtonTempoPiu || watched == ButtonTempoMeno) {
        const bool faster = watched == ButtonTempoPiu;
        bool &held = faster ? controlFlags_.tempoUpHeld : controlFlags_.tempoDownHeld;
        if (left)
            PressHeldControl(held, faster ? controlFlags_.tempoUpPresses : controlFlags_.tempoDownPresses);
        else if (press && GlobalPlayerHooks().setPlaybackSpeed)
            GlobalPlayerHooks().setPlaybackSpeed(1.0);
        if (up)
            held = false;
    } else if (watched == ButtonNextTempoPiu || watched == ButtonNextTempoMeno) {
        const bool faster = watched == ButtonNextTempoPiu;
        bool &held = faster ? controlFlags_.nextTempoUpHeld : controlFlags_.nextTempoDownHeld;
        if (left && (NextMedia.tipo == mftMidi || NextMedia.tipo == mftAudio))
            PressHeldControl(held,
                             faster ? controlFlags_.nextTempoUpPresses : controlFlags_.nextTempoDownPresses);
        if (up)
            held = false;
    }
    return false;
}

// ---- start point

StartPointRules TwMainW::startPointRules() const
{
    const WindowCommands &cmd = GlobalWindowCommands();
    if (onlineVideo(CurrentMedia.tipo)) {
        const double length = cmd.onlineVideoLength ? cmd.onlineVideoLength() : 0.0;
        return StartPointRules(static_cast<qint64>(length * 1000.0), true);
    }
    return StartPointRules(static_cast<qint64>(SongSeconds) * 1000, false);
}

void TwMainW::showStartPoint()
{
    EditStartPoint->setText(QString::number(StartPoint));
    EditStartPoint->setCursorPosition(static_cast<int>(EditStartPoint->text().size()));
}

void TwMainW::ButtonRecordStartPointClick()
{
    qint64 ms = PlayPositionMs;
    if (onlineVideo(CurrentMedia.tipo)) {
        const WindowCommands &cmd = GlobalWindowCommands();
        ms = cmd.onlineVideoPosition ? static_cast<qint64>(cmd.onlineVideoPosition() * 1000.0) : 0;
    } else if (GlobalPlayerHooks().positionSeconds && channelState() != 0) {
        ms = static_cast<qint64>(GlobalPlayerHooks().positionSeconds() * 1000.0);
    }
    StartPoint = startPointRules().clamp(ms);
    showStartPoint();
}

void TwMainW::ButtonPointFWClick()
{
    StartPoint = startPointRules().forward(StartPoint);
    showStartPoint();
}

void TwMainW::ButtonPointRwClick()
{
    StartPoint = startPointRules().back(StartPoint);
    showStartPoint();
}

void TwMainW::ButtonStartTestClick()
{
    StartPoint = startPointRules().clamp(StartPointRules::parse(EditStartPoint->text()));
    if (GlobalPlayerHooks().seekToMs)
        GlobalPlayerHooks().seekToMs(StartPoint);
}

void TwMainW::ButtonSetClick()
{
    if (settingStartPoint_)
        return;
    settingStartPoint_ = true;
    StartPoint = startPointRules().clamp(StartPointRules::parse(EditStartPoint->text()));
    // Editing ends: the edit gives up the focus.
    EditStartPoint->setEnabled(false);
    EditStartPoint->setEnabled(true);
    settingStartPoint_ = false;
}

void TwMainW::ButtonCancStartClick()
{
    EditStartPoint->setText(QStringLiteral("0"));
    ButtonSetClick();
}

bool TwMainW::startPointKey(QKeyEvent *event)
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
    case StartPointKey::Restore:
        showStartPoint();
        return true;
    case StartPointKey::Pass:
        return false;
    case StartPointKey::Swallow:
        return true;
    }
    return true;
}
