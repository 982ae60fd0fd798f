// The main window's keyboard: every key of the window passes through its
// event filter, which asks the key map (key_map.h) what to do and does it.
// A focused edit keeps its characters and editing keys; the start-point
// edit has keys of its own.

#include "common/options.h"
#include "common/player_state.h"
#include "library/songlist_view.h"
#include "shell/mainwindow/channel_switching.h"
#include "shell/mainwindow/key_map.h"
#include "shell/mainwindow/player_hooks.h"
#include "shell/mainwindow/song_grid.h"
#include "shell/mainwindow/start_point.h"
#include "shell/mainwindow/window_commands.h"
#include "shell/widgets/fn_panel_widget.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/main_window_menus.h"
#include "shell/widgets/main_window_song_lists.h"
#include "shell/widgets/main_window_stage.h"
#include "shell/widgets/main_window_transport.h"
#include "shell/widgets/song_grid_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>

#include <algorithm>

void TwMainW::keyPressEvent(QKeyEvent *event)
{
    // The window's keys are handled in eventFilter before any widget sees
    // them; what arrives here is not the window's.
    QMainWindow::keyPressEvent(event);
}

bool TwMainW::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && (w == this || isAncestorOf(w))) {
            auto *key = static_cast<QKeyEvent *>(event);
            // Tab is the search command while it is held in this window.
            if (key->key() == Qt::Key_Tab) {
                if (!key->isAutoRepeat())
                    tabDown_ = type == QEvent::KeyPress;
                return true;
            }
            if (type == QEvent::KeyPress)
                return keyDown(key);
            keyUp(key);
            return EmbeddedMode;
        }
        return QMainWindow::eventFilter(watched, event);
    }
    // A key whose release goes to another window (a question it opened)
    // is not held any more once this window loses the keyboard.
    if (watched == this && type == QEvent::WindowDeactivate)
        releaseHeldKeys();
    // Events reach the filter while the window builds its parts.
    if (transport_ && transport_->transportMouseEvent(watched, event))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

bool TwMainW::IN_EDITCONTROL() const
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus || !(focus == this || isAncestorOf(focus)))
        return false;
    if (auto *line = qobject_cast<QLineEdit *>(focus))
        return !line->isReadOnly() && line->isEnabled();
    if (auto *text = qobject_cast<QPlainTextEdit *>(focus))
        return !text->isReadOnly();
    if (auto *text = qobject_cast<QTextEdit *>(focus))
        return !text->isReadOnly();
    return false;
}

KeyViewContext TwMainW::keyViewContext() const
{
    const WindowCommands &cmd = GlobalWindowCommands();
    KeyViewContext c;
    c.embedded = EmbeddedMode;
    c.gridVisible = StringGrid1->isVisible();
    c.stopKey = STOP_KEY;
    c.inEditControl = IN_EDITCONTROL();
    QWidget *focus = QApplication::focusWidget();
    c.multiLineEdit = c.inEditControl && !qobject_cast<QLineEdit *>(focus);
    c.cuePanelShown = stage_->cuePanelShown();
    const auto *pre = findChild<QPushButton *>(QStringLiteral("ButtonPre"));
    c.cueButtonEnabled = !pre || pre->isEnabled();
    c.markerPanelShown = PanelGridFn->isVisible() && fnPanel_->mode() == 0;
    c.mixerInstrumentMode = cmd.mixerInstrumentMode && cmd.mixerInstrumentMode();
    c.kind = CurrentMedia.tipo;
    c.pdfShown = CurrentMedia.tipo == mftPdf || CurrentMedia.ExtraType == efPdf ||
                 (cmd.pdfWindowOpen && cmd.pdfWindowOpen());
    c.textShown = Memo1->isVisible();
    c.playNextMode = PLAYNEXT_MODE;
    c.currentList = CurrentSongList;
    return c;
}

bool TwMainW::keyDown(QKeyEvent *event)
{
    if (EmbeddedMode)
        return true;
    // Every key re-arms the question before the program ends.
    ConfirmExit = true;
    if (transport_->startPointEdit()->hasFocus())
        return transport_->startPointKey(event);
    const KeyDecision d = MapKeyPress(event->key(), event->text(), event->modifiers(), keyViewContext());
    if (!d.consumed)
        return false;
    // The grid moves its own selection when it has the focus (with its
    // table's moves where the tile rules have none).
    if (d.action >= KeyAction::MoveUp && d.action <= KeyAction::GridDown && StringGrid1->hasFocus())
        return false;
    if (d.setStopKey)
        STOP_KEY = true;
    runKeyAction(d);
    if (d.clearStopKey)
        STOP_KEY = false;
    return true;
}

void TwMainW::keyUp(QKeyEvent *event)
{
    // The releases of a held key's repeats are not its end.
    if (event->isAutoRepeat())
        return;
    releaseHeldKeys();
}

void TwMainW::releaseHeldKeys()
{
    STOP_KEY = false;
    controlFlags_.tempoUpHeld = false;
    controlFlags_.tempoDownHeld = false;
    controlFlags_.nextTempoUpHeld = false;
    controlFlags_.nextTempoDownHeld = false;
}

void TwMainW::openListByKey(int index)
{
    if (StringGrid1->isVisible()) {
        if (index == LastOpenedSongList)
            return;
        CLOSE_SONGLIST();
        EditSearch->clear();
        CurrentSongList = index;
        OPEN_SONGLIST(QString(), false);
        return;
    }
    if (index != LastOpenedSongList)
        EditSearch->clear();
    CurrentSongList = index;
    OPEN_SONGLIST(EditSearch->text(), false);
}

void TwMainW::escapeKey()
{
    const WindowCommands &cmd = GlobalWindowCommands();
    const TMediaFileType kind = CurrentMedia.tipo;
    const bool online = kind == mftYTB || kind == mftYTBS || kind == mftYTBC;
    const MainWindowPlayerHooks &h = GlobalPlayerHooks();
    const int state = h.channelState ? h.channelState() : static_cast<int>(MainChannelState);
    if (online && cmd.onlineVideoActive && cmd.onlineVideoActive()) {
        if (cmd.onlineVideoStop)
            cmd.onlineVideoStop();
    } else if (kind == mftPdf) {
        if (cmd.closePdf)
            cmd.closePdf();
    } else if (state != 0) {
        ButtonStopClick();
    } else if (BackSongsEnabled) {
        if (cmd.stopBackSongs)
            cmd.stopBackSongs();
    } else {
        stage_->SetKaraokeFullScreen(true);
    }
    if (FULLSCREEN_MIXER && cmd.mixerShown && cmd.mixerShown() && cmd.hideMixer)
        cmd.hideMixer();
}

void TwMainW::hardwareBackKey()
{
    const WindowCommands &cmd = GlobalWindowCommands();
    if (cmd.hideWebSearch)
        cmd.hideWebSearch();
    if (cmd.lettersPanelShown && cmd.lettersPanelShown()) {
        if (cmd.hideLettersPanel)
            cmd.hideLettersPanel();
    } else if (StringGrid1->isVisible() || controlFlags_.panelListsVisible) {
        CLOSE_SONGLIST();
    } else if (FULLSCREEN_MIXER && cmd.mixerShown && cmd.mixerShown()) {
        if (cmd.hideMixer)
            cmd.hideMixer();
    } else {
        stage_->SetKaraokeFullScreen(true);
    }
}

void TwMainW::scrollText(int pixels)
{
    QScrollBar *bar = Memo1->verticalScrollBar();
    // The text panel scrolls by lines: the pixels as whole lines, at least one.
    const int line = std::max(Memo1->fontMetrics().lineSpacing(), 1);
    const int lines = std::max(std::abs(pixels) / line, 1);
    bar->setValue(bar->value() + (pixels < 0 ? -lines : lines));
}

void TwMainW::pageText(bool down)
{
    Memo1->verticalScrollBar()->triggerAction(down ? QAbstractSlider::SliderPageStepAdd
                                                   : QAbstractSlider::SliderPageStepSub);
}

void TwMainW::SimMarkersClick(int n)
{
    ShowFnPanel(0, true);
    fnPanel_->click(n);
}

namespace {

void call(const std::function<void()> &f)
{
    if (f)
        f();
}

} // namespace

void TwMainW::runKeyAction(const KeyDecision &d)
{
    const WindowCommands &cmd = GlobalWindowCommands();
    const MainWindowPlayerHooks &h = GlobalPlayerHooks();
    switch (d.action) {
    case KeyAction::None:
    case KeyAction::Pass:
        return;
    case KeyAction::StartSelected:
        if (StringGrid1->isVisible())
            StringGrid1->endDrag();
        transport_->StartSelectedSong();
        return;
    case KeyAction::OpenList:
        openListByKey(d.arg);
        return;
    case KeyAction::OpenCurrentList:
        openListByKey(CurrentSongList);
        return;
    case KeyAction::OpenListAndFocusSearch:
        openListByKey(CurrentSongList);
        EditSearch->setFocus();
        return;
    case KeyAction::CueSetPointAndClose:
        return call(cmd.cueSetPointAndClose);
    case KeyAction::CueClose:
        return call(cmd.cueClose);
    case KeyAction::EscapeStop:
        return escapeKey();
    case KeyAction::ClearNext:
        return stage_->RectangleNextClick();
    case KeyAction::NextTempoUpHeld:
        PressHeldControl(controlFlags_.nextTempoUpHeld, controlFlags_.nextTempoUpPresses);
        return;
    case KeyAction::NextTempoDownHeld:
        PressHeldControl(controlFlags_.nextTempoDownHeld, controlFlags_.nextTempoDownPresses);
        return;
    case KeyAction::TempoUpHeld:
        PressHeldControl(controlFlags_.tempoUpHeld, controlFlags_.tempoUpPresses);
        return;
    case KeyAction::TempoDownHeld:
        PressHeldControl(controlFlags_.tempoDownHeld, controlFlags_.tempoDownPresses);
        return;
    case KeyAction::PdfPrevPage:
        return call(cmd.pdfPrevPage);
    case KeyAction::PdfNextPage:
        return call(cmd.pdfNextPage);
    case KeyAction::TextScroll:
        return scrollText(d.arg);
    case KeyAction::TextPageUp:
        return pageText(false);
    case KeyAction::TextPageDown:
        return pageText(true);
    case KeyAction::KaraokeMonitor:
        return call(cmd.toggleKaraokeMonitor);
    case KeyAction::MarkerPanelToggle:
        if (PanelGridFn->isVisible() && fnPanel_->mode() == 0)
            HideFnPanel();
        else
            ShowFnPanel(0, true);
        return;
    case KeyAction::QuickSave:
        return call(cmd.quickSave);
    case KeyAction::CuePointForward:
        return transport_->ButtonCueFWClick();
    case KeyAction::CuePointBack:
        return transport_->ButtonCueRWClick();
    case KeyAction::Database:
        // The menu item's own key: the same wait panel while the window opens.
        if (MainWindowMenus *menus = MainWindowMenus::of(*this))
            return menus->DBClick();
        return call(cmd.showDatabase);
    case KeyAction::Metronome:
        return call(cmd.showMetronome);
    case KeyAction::NextKeyUp:
        return transport_->ButtonNextTonePiuClick();
    case KeyAction::NextKeyDown:
        return transport_->ButtonNextToneMenoClick();
    case KeyAction::PlayPause:
        return PlayPause(false);
    case KeyAction::JustPlay:
        return PlayPause(true);
    case KeyAction::HardwareBack:
        return hardwareBackKey();
    case KeyAction::CuePause:
        return call(cmd.cuePause);
    case KeyAction::CueForward:
        return call(cmd.cueForward);
    case KeyAction::CueRewind:
        return call(cmd.cueRewind);
    case KeyAction::CueTest:
        return call(cmd.cueTest);
    case KeyAction::CuePlay:
        return call(cmd.cuePlay);
    case KeyAction::SeekForward:
        return transport_->ButtonFWClick();
    case KeyAction::SeekBack:
        return transport_->ButtonRWClick();
    case KeyAction::Marker:
        return SimMarkersClick(d.arg);
    case KeyAction::Channel:
        return ToggleChannelOnOff(d.arg - 1);
    case KeyAction::OpenMarkerPanel:
        return ShowFnPanel(0, true);
    case KeyAction::MelodyToggle:
        return transport_->ButtonMuteClick();
    case KeyAction::SecondTrackToggle:
        return call(cmd.toggleSecondTrackVolume);
    case KeyAction::BassAndDrums:
        return BassAndDrumsOnly();
    case KeyAction::DrumsSolo:
        return DrumsSolo();
    case KeyAction::AllChannelsOn:
        return AllChannelsOn();
    case KeyAction::Mixer:
        return call(cmd.toggleMixer);
    case KeyAction::MixerInstruments:
        return call(cmd.toggleMixerInstruments);
    case KeyAction::KeyDown:
        return transport_->ButtonToneMenoClick();
    case KeyAction::KeyUp:
        return transport_->ButtonTonePiuClick();
    case KeyAction::MixNextFade:
        stage_->CycleMixTypes(1);
        return call(h.nextSongWithFade);
    case KeyAction::MixNext2Fade:
        if (PLAYNEXT_MODE < 2 || PLAYNEXT_MODE > 4)
            stage_->CycleMixTypes(2);
        return call(h.nextSongWithFade);
    case KeyAction::TempoReset:
        if (h.setPlaybackSpeed)
            h.setPlaybackSpeed(1.0);
        return;
    case KeyAction::CycleMix:
        return stage_->CycleMixTypes(-1);
    case KeyAction::FullScreenToggle:
        return stage_->SetKaraokeFullScreen(karaokeFullScreen());
    case KeyAction::CueButton:
        if (stage_->cuePanelShown())
            return call(cmd.cueSetPoint);
        return stage_->ButtonPreClick();
    case KeyAction::FocusGrid:
        StringGrid1->setFocus();
        return;
    case KeyAction::CloseList:
        return CLOSE_SONGLIST();
    case KeyAction::FocusSearch:
        EditSearch->setFocus();
        return;
    case KeyAction::AddToQuickList:
        return songLists_->ButtonAddF10Click();
    case KeyAction::DeleteFromQuickList:
        return songLists_->ButtonDelF10Click();
    case KeyAction::MoveUp:
        return StringGrid1->moveSelectedUp();
    case KeyAction::MoveDown:
        return StringGrid1->moveSelectedDown();
    case KeyAction::GridHome:
        StringGrid1->navigationKey(SongGridModelState::Key::Home);
        return;
    case KeyAction::GridEnd:
        StringGrid1->navigationKey(SongGridModelState::Key::End);
        return;
    case KeyAction::GridLeft:
        StringGrid1->navigationKey(SongGridModelState::Key::Left);
        return;
    case KeyAction::GridRight:
        StringGrid1->navigationKey(SongGridModelState::Key::Right);
        return;
    case KeyAction::GridUp:
        StringGrid1->navigationKey(SongGridModelState::Key::Up);
        return;
    case KeyAction::GridDown:
        StringGrid1->navigationKey(SongGridModelState::Key::Down);
        return;
    case KeyAction::Book:
        return transport_->ButtonBookClick();
    case KeyAction::JumpToLetter:
        return songLists_->JumpToLetter(d.letter);
    }
}
