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

// The actions that are one entry of the window-command table.
using WindowCommand = std::function<void()> WindowCommands::*;
constexpr std::pair<KeyAction, WindowCommand> kCommandKeys[] = {
    {KeyAction::CueSetPointAndClose, &WindowCommands::cueSetPointAndClose},
    {KeyAction::CueClose, &WindowCommands::cueClose},
    {KeyAction::PdfPrevPage, &WindowCommands::pdfPrevPage},
    {KeyAction::PdfNextPage, &WindowCommands::pdfNextPage},
    {KeyAction::KaraokeMonitor, &WindowCommands::toggleKaraokeMonitor},
    {KeyAction::QuickSave, &WindowCommands::quickSave},
    {KeyAction::Metronome, &WindowCommands::showMetronome},
    {KeyAction::CuePause, &WindowCommands::cuePause},
    {KeyAction::CueForward, &WindowCommands::cueForward},
    {KeyAction::CueRewind, &WindowCommands::cueRewind},
    {KeyAction::CueTest, &WindowCommands::cueTest},
    {KeyAction::CuePlay, &WindowCommands::cuePlay},
    {KeyAction::SecondTrackToggle, &WindowCommands::toggleSecondTrackVolume},
    {KeyAction::Mixer, &WindowCommands::toggleMixer},
    {KeyAction::MixerInstruments, &WindowCommands::toggleMixerInstruments},
};

// The song-list grid's movement keys.
constexpr std::pair<KeyAction, SongGridModelState::Key> kGridKeys[] = {
    {KeyAction::GridHome, SongGridModelState::Key::Home},
    {KeyAction::GridEnd, SongGridModelState::Key::End},
    {KeyAction::GridLeft, SongGridModelState::Key::Left},
    {KeyAction::GridRight, SongGridModelState::Key::Right},
    {KeyAction::GridUp, SongGridModelState::Key::Up},
    {KeyAction::GridDown, SongGridModelState::Key::Down},
};

// The channel switches of the mixer's keys.
constexpr std::pair<KeyAction, void (*)()> kChannelKeys[] = {
    {KeyAction::BassAndDrums, &BassAndDrumsOnly},
    {KeyAction::DrumsSolo, &DrumsSolo},
    {KeyAction::AllChannelsOn, &AllChannelsOn},
};

template <typename Value, size_t N>
const Value *lookUp(const std::pair<KeyAction, Value> (&table)[N], KeyAction action)
{
    for (const auto &[key, value] : table)
        if (key == action)
            return &value;
    return nullptr;
}

// The next song with the mode's fade, the mode first set as the key says.
void mixNextWithFade(MainWindowStage &stage, bool secondMode)
{
    if (!secondMode)
        stage.CycleMixTypes(1);
    else if (PLAYNEXT_MODE < 2 || PLAYNEXT_MODE > 4)
        stage.CycleMixTypes(2);
    call(GlobalPlayerHooks().nextSongWithFade);
}

} // namespace

// The actions of the window and its parts, each with what it does.
struct KeyActionHandler {
    KeyAction action;
    void (*run)(TwMainW &w, const KeyDecision &d);
};

const KeyActionHandler TwMainW::kKeyActionHandlers[] = {
    {KeyAction::StartSelected,
     [](TwMainW &w, const KeyDecision &) {
         if (w.StringGrid1->isVisible())
             w.StringGrid1->endDrag();
         w.transport_->StartSelectedSong();
     }},
    {KeyAction::OpenList, [](TwMainW &w, const KeyDecision &k) { w.openListByKey(k.arg); }},
    {KeyAction::OpenCurrentList, [](TwMainW &w, const KeyDecision &) { w.openListByKey(CurrentSongList); }},
    {KeyAction::OpenListAndFocusSearch,
     [](TwMainW &w, const KeyDecision &) {
         w.openListByKey(CurrentSongList);
         w.EditSearch->setFocus();
     }},
    {KeyAction::EscapeStop, [](TwMainW &w, const KeyDecision &) { w.escapeKey(); }},
    {KeyAction::ClearNext, [](TwMainW &w, const KeyDecision &) { w.stage_->RectangleNextClick(); }},
    {KeyAction::NextTempoUpHeld,
     [](TwMainW &w, const KeyDecision &) {
         PressHeldControl(w.controlFlags_.nextTempoUpHeld, w.controlFlags_.nextTempoUpPresses);
     }},
    {KeyAction::NextTempoDownHeld,
     [](TwMainW &w, const KeyDecision &) {
         PressHeldControl(w.controlFlags_.nextTempoDownHeld, w.controlFlags_.nextTempoDownPresses);
     }},
    {KeyAction::TempoUpHeld,
     [](TwMainW &w, const KeyDecision &) {
         PressHeldControl(w.controlFlags_.tempoUpHeld, w.controlFlags_.tempoUpPresses);
     }},
    {KeyAction::TempoDownHeld,
     [](TwMainW &w, const KeyDecision &) {
         PressHeldControl(w.controlFlags_.tempoDownHeld, w.controlFlags_.tempoDownPresses);
     }},
    {KeyAction::TextScroll, [](TwMainW &w, const KeyDecision &k) { w.scrollText(k.arg); }},
    {KeyAction::TextPageUp, [](TwMainW &w, const KeyDecision &) { w.pageText(false); }},
    {KeyAction::TextPageDown, [](TwMainW &w, const KeyDecision &) { w.pageText(true); }},
    {KeyAction::MarkerPanelToggle,
     [](TwMainW &w, const KeyDecision &) {
         if (w.PanelGridFn->isVisible() && w.fnPanel_->mode() == 0)
             w.HideFnPanel();
         else
             w.ShowFnPanel(0, true);
     }},
    {KeyAction::CuePointForward, [](TwMainW &w, const KeyDecision &) { w.transport_->ButtonCueFWClick(); }},
    {KeyAction::CuePointBack, [](TwMainW &w, const KeyDecision &) { w.transport_->ButtonCueRWClick(); }},
    {KeyAction::Database,
     [](TwMainW &w, const KeyDecision &) {
         // The menu item's own key: the same wait panel while the window opens.
         if (MainWindowMenus *menus = MainWindowMenus::of(w))
             return menus->DBClick();
         call(GlobalWindowCommands().showDatabase);
     }},
    {KeyAction::NextKeyUp, [](TwMainW &w, const KeyDecision &) { w.transport_->ButtonNextTonePiuClick(); }},
    {KeyAction::NextKeyDown, [](TwMainW &w, const KeyDecision &) { w.transport_->ButtonNextToneMenoClick(); }},
    {KeyAction::PlayPause, [](TwMainW &w, const KeyDecision &) { w.transport_->PlayPause(false); }},
    {KeyAction::JustPlay, [](TwMainW &w, const KeyDecision &) { w.transport_->PlayPause(true); }},
    {KeyAction::HardwareBack, [](TwMainW &w, const KeyDecision &) { w.hardwareBackKey(); }},
    {KeyAction::SeekForward, [](TwMainW &w, const KeyDecision &) { w.transport_->ButtonFWClick(); }},
    {KeyAction::SeekBack, [](TwMainW &w, const KeyDecision &) { w.transport_->ButtonRWClick(); }},
    {KeyAction::Marker, [](TwMainW &w, const KeyDecision &k) { w.SimMarkersClick(k.arg); }},
    {KeyAction::Channel, [](TwMainW &, const KeyDecision &k) { ToggleChannelOnOff(k.arg - 1); }},
    {KeyAction::OpenMarkerPanel, [](TwMainW &w, const KeyDecision &) { w.ShowFnPanel(0, true); }},
    {KeyAction::MelodyToggle, [](TwMainW &w, const KeyDecision &) { w.transport_->ButtonMuteClick(); }},
    {KeyAction::KeyDown, [](TwMainW &w, const KeyDecision &) { w.transport_->ButtonToneMenoClick(); }},
    {KeyAction::KeyUp, [](TwMainW &w, const KeyDecision &) { w.transport_->ButtonTonePiuClick(); }},
    {KeyAction::MixNextFade, [](TwMainW &w, const KeyDecision &) { mixNextWithFade(*w.stage_, false); }},
    {KeyAction::MixNext2Fade, [](TwMainW &w, const KeyDecision &) { mixNextWithFade(*w.stage_, true); }},
    {KeyAction::TempoReset,
     [](TwMainW &, const KeyDecision &) {
         if (GlobalPlayerHooks().setPlaybackSpeed)
             GlobalPlayerHooks().setPlaybackSpeed(1.0);
     }},
    {KeyAction::CycleMix, [](TwMainW &w, const KeyDecision &) { w.stage_->CycleMixTypes(-1); }},
    {KeyAction::FullScreenToggle,
     [](TwMainW &w, const KeyDecision &) { w.stage_->SetKaraokeFullScreen(w.karaokeFullScreen()); }},
    {KeyAction::CueButton,
     [](TwMainW &w, const KeyDecision &) {
         if (w.stage_->cuePanelShown())
             return call(GlobalWindowCommands().cueSetPoint);
         w.stage_->ButtonPreClick();
     }},
    {KeyAction::FocusGrid, [](TwMainW &w, const KeyDecision &) { w.StringGrid1->setFocus(); }},
    {KeyAction::CloseList, [](TwMainW &, const KeyDecision &) { CLOSE_SONGLIST(); }},
    {KeyAction::FocusSearch, [](TwMainW &w, const KeyDecision &) { w.EditSearch->setFocus(); }},
    {KeyAction::AddToQuickList, [](TwMainW &w, const KeyDecision &) { w.songLists_->ButtonAddF10Click(); }},
    {KeyAction::DeleteFromQuickList, [](TwMainW &w, const KeyDecision &) { w.songLists_->ButtonDelF10Click(); }},
    {KeyAction::MoveUp, [](TwMainW &w, const KeyDecision &) { w.StringGrid1->moveSelectedUp(); }},
    {KeyAction::MoveDown, [](TwMainW &w, const KeyDecision &) { w.StringGrid1->moveSelectedDown(); }},
    {KeyAction::Book, [](TwMainW &w, const KeyDecision &) { w.transport_->ButtonBookClick(); }},
    {KeyAction::JumpToLetter, [](TwMainW &w, const KeyDecision &k) { w.songLists_->JumpToLetter(k.letter); }},
};

void TwMainW::runKeyAction(const KeyDecision &d)
{
    if (const WindowCommand *command = lookUp(kCommandKeys, d.action))
        return call(GlobalWindowCommands().*(*command));
    if (const SongGridModelState::Key *key = lookUp(kGridKeys, d.action)) {
        StringGrid1->navigationKey(*key);
        return;
    }
    if (void (*const *channels)() = lookUp(kChannelKeys, d.action))
        return (*channels)();
    // None and Pass do nothing.
    for (const KeyActionHandler &handler : kKeyActionHandlers)
        if (handler.action == d.action)
            return handler.run(*this, d);
}
