// The window's keys: the key map's decisions and the actions they run.

#include "shell/widgets/main_window_keys.h"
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
#include "shell/widgets/main_window_overlays.h"
#include "shell/widgets/main_window_song_lists.h"
#include "shell/widgets/main_window_stage.h"
#include "shell/widgets/main_window_status_bar.h"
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

// Returns true when the key is used up here. Tab is taken first, even in embedded mode. Other
// presses go through keyDown(), while releases end the held controls and are passed on unless the
// window is embedded. Anything that is not a KeyPress counts as a release, so only those two event
// types should be handed in.
bool MainWindowKeys::keyEvent(QKeyEvent *key)
{
    const QEvent::Type type = key->type();
    // Tab is the search command while it is held in this window.
    if (key->key() == Qt::Key_Tab) {
        // Repeats are ignored because a held key can arrive as a series of release and press
        // pairs, which would make tabDown_ flicker.
        if (!key->isAutoRepeat())
            tabDown_ = type == QEvent::KeyPress;
        return true;
    }
    if (type == QEvent::KeyPress)
        return keyDown(key);
    keyUp(key);
    return EmbeddedMode;
}

bool MainWindowKeys::IN_EDITCONTROL() const
{
    QWidget *focus = QApplication::focusWidget();
    // Focus in another window does not count as editing here. isAncestorOf() is false for the
    // window itself, hence the separate comparison.
    if (!focus || !(focus == &w_ || w_.isAncestorOf(focus)))
        return false;
    // A read-only or disabled line does not count as editing, so the key map can treat letters
    // typed there as commands.
    if (auto *line = qobject_cast<QLineEdit *>(focus))
        return !line->isReadOnly() && line->isEnabled();
    if (auto *text = qobject_cast<QPlainTextEdit *>(focus))
        return !text->isReadOnly();
    if (auto *text = qobject_cast<QTextEdit *>(focus))
        return !text->isReadOnly();
    return false;
}

// Gathers the window's state into one plain value for MapKeyPress(). It has to be taken anew for
// each press, because focus, visibility and the global options can change from one key to the
// next.
KeyViewContext MainWindowKeys::keyViewContext() const
{
    const WindowCommands &cmd = GlobalWindowCommands();
    KeyViewContext c;
    c.embedded = EmbeddedMode;
    c.gridVisible = w_.StringGrid1->isVisible();
    c.stopKey = STOP_KEY;
    c.inEditControl = IN_EDITCONTROL();
    QWidget *focus = QApplication::focusWidget();
    // IN_EDITCONTROL() accepts three editor types, so an editable focus that is not a QLineEdit
    // must be one of the two multi-line ones.
    c.multiLineEdit = c.inEditControl && !qobject_cast<QLineEdit *>(focus);
    c.cuePanelShown = w_.stage_->cuePanelShown();
    const auto *pre = w_.findChild<QPushButton *>(QStringLiteral("ButtonPre"));
    // A window without this button counts as having it enabled.
    c.cueButtonEnabled = !pre || pre->isEnabled();
    // The panel counts as the marker panel only in mode 0; shown in another mode, it leaves this
    // false.
    c.markerPanelShown = w_.fnKeys().widget()->isVisible() && w_.fnKeys().panel().mode() == 0;
    c.mixerInstrumentMode = cmd.mixerInstrumentMode && cmd.mixerInstrumentMode();
    c.kind = CurrentMedia.tipo;
    // True for a PDF as the current media, for a PDF attached as its extra, or for an open PDF
    // window whatever the current media is.
    c.pdfShown = CurrentMedia.tipo == mftPdf || CurrentMedia.ExtraType == efPdf ||
                 (cmd.pdfWindowOpen && cmd.pdfWindowOpen());
    c.textShown = w_.overlays().Memo1->isVisible();
    c.playNextMode = PLAYNEXT_MODE;
    c.currentList = CurrentSongList;
    return c;
}

bool MainWindowKeys::keyDown(QKeyEvent *event)
{
    // In embedded mode the press is swallowed before it can touch ConfirmExit or reach an action.
    if (EmbeddedMode)
        return true;
    // Every key re-arms the question before the program ends.
    ConfirmExit = true;
    // While the start point box has the focus it gets the key itself, and its answer is final: the
    // key map is not asked.
    if (w_.transport_->startPointEdit()->hasFocus())
        return w_.transport_->startPointKey(event);
    // The range test below relies on the order of KeyAction: the values from MoveUp to GridDown
    // have to stay together, as each of them is left to a focused grid. Such a key returns before
    // STOP_KEY is touched.
    const KeyDecision d = MapKeyPress(event->key(), event->text(), event->modifiers(), keyViewContext());
    if (!d.consumed)
        return false;
    // The grid moves its own selection when it has the focus (with its
    // table's moves where the tile rules have none).
    if (d.action >= KeyAction::MoveUp && d.action <= KeyAction::GridDown && w_.StringGrid1->hasFocus())
        return false;
    // STOP_KEY goes up before the action and down after it, so the action runs with it raised. A
    // decision that sets it without clearing it leaves it up until a key is released, and
    // keyViewContext() shows it to the presses in between.
    if (d.setStopKey)
        STOP_KEY = true;
    runKeyAction(d);
    if (d.clearStopKey)
        STOP_KEY = false;
    return true;
}

void MainWindowKeys::keyUp(QKeyEvent *event)
{
    // The releases of a held key's repeats are not its end.
    if (event->isAutoRepeat())
        return;
    releaseHeldKeys();
}

// Ends all the held controls at once, whichever key went up: with both tempo keys down, letting go
// of one stops both. The press counters are left as they are.
void MainWindowKeys::releaseHeldKeys()
{
    STOP_KEY = false;
    w_.controlFlags_.tempoUpHeld = false;
    w_.controlFlags_.tempoDownHeld = false;
    w_.controlFlags_.nextTempoUpHeld = false;
    w_.controlFlags_.nextTempoDownHeld = false;
}

// Opens the list with this index. OPEN_SONGLIST() is given no index, so CurrentSongList has to be
// set before it is called.
void MainWindowKeys::openListByKey(int index)
{
    if (w_.StringGrid1->isVisible()) {
        // The list is already on screen, so the key changes nothing and the search text stays.
        if (index == LastOpenedSongList)
            return;
        // Another list is showing: it is closed first, and the new one opens with an empty search.
        CLOSE_SONGLIST();
        w_.status().EditSearch->clear();
        CurrentSongList = index;
        OPEN_SONGLIST(QString(), false);
        return;
    }
    // With the grid hidden, the search survives only for the same list. If list 3 was opened last
    // and the box holds "abc", key 3 reopens it filtered by "abc", while key 5 clears the box and
    // opens list 5 unfiltered.
    if (index != LastOpenedSongList)
        w_.status().EditSearch->clear();
    CurrentSongList = index;
    OPEN_SONGLIST(w_.status().EditSearch->text(), false);
}

// Runs the first branch that applies: online video, PDF, sounding or paused song, background
// songs, then the full-screen call. An online kind whose video is not active falls through to the
// later branches, but a current PDF ends the search even when there is no command to close it.
void MainWindowKeys::escapeKey()
{
    const WindowCommands &cmd = GlobalWindowCommands();
    const TMediaFileType kind = CurrentMedia.tipo;
    const bool online = kind == mftYTB || kind == mftYTBS || kind == mftYTBC;
    const MainWindowPlayerHooks &h = GlobalPlayerHooks();
    // Without the hook, the state last kept in MainChannelState is used.
    const int state = h.channelState ? h.channelState() : static_cast<int>(MainChannelState);
    if (online && cmd.onlineVideoActive && cmd.onlineVideoActive()) {
        if (cmd.onlineVideoStop)
            cmd.onlineVideoStop();
    } else if (kind == mftPdf) {
        if (cmd.closePdf)
            cmd.closePdf();
    } else if (state != 0) {
        w_.ButtonStopClick();
    } else if (BackSongsEnabled) {
        if (cmd.stopBackSongs)
            cmd.stopBackSongs();
    } else {
        w_.stage_->SetKaraokeFullScreen(true);
    }
    // Stands outside the chain, so one Escape can stop the song and also hide the full-screen
    // mixer.
    if (FULLSCREEN_MIXER && cmd.mixerShown && cmd.mixerShown() && cmd.hideMixer)
        cmd.hideMixer();
}

void MainWindowKeys::hardwareBackKey()
{
    const WindowCommands &cmd = GlobalWindowCommands();
    // The web search is hidden on each press, in addition to the one step chosen below.
    if (cmd.hideWebSearch)
        cmd.hideWebSearch();
    // One press takes back one layer: the letters panel, then the song list, then the full-screen
    // mixer. Only when none of them is shown does it reach the karaoke full-screen call.
    if (cmd.lettersPanelShown && cmd.lettersPanelShown()) {
        if (cmd.hideLettersPanel)
            cmd.hideLettersPanel();
    } else if (w_.StringGrid1->isVisible() || w_.controlFlags_.panelListsVisible) {
        CLOSE_SONGLIST();
    } else if (FULLSCREEN_MIXER && cmd.mixerShown && cmd.mixerShown()) {
        if (cmd.hideMixer)
            cmd.hideMixer();
    } else {
        w_.stage_->SetKaraokeFullScreen(true);
    }
}

void MainWindowKeys::scrollText(int pixels)
{
    QScrollBar *bar = w_.overlays().Memo1->verticalScrollBar();
    // The text panel scrolls by lines: the pixels as whole lines, at least one.
    const int line = std::max(w_.overlays().Memo1->fontMetrics().lineSpacing(), 1);
    // With 16-pixel lines, -50 pixels gives 50 / 16 = 3 lines, and 5 pixels gives 0, which is
    // raised to 1 so that a short step still moves the text.
    const int lines = std::max(std::abs(pixels) / line, 1);
    // The sign is put back here: negative goes up, while zero counts as down by one line. The
    // scroll bar keeps the value within its range.
    bar->setValue(bar->value() + (pixels < 0 ? -lines : lines));
}

void MainWindowKeys::pageText(bool down)
{
    // The scroll bar applies its own page step and stops at either end.
    w_.overlays().Memo1->verticalScrollBar()->triggerAction(down ? QAbstractSlider::SliderPageStepAdd
                                                                 : QAbstractSlider::SliderPageStepSub);
}

void MainWindowKeys::SimMarkersClick(int n)
{
    // The panel is put in mode 0 before the click, so that the tag is read as a marker key and not
    // by the mode shown before. The click then takes the same path as one from the mouse.
    w_.fnKeys().ShowFnPanel(0, true);
    w_.fnKeys().panel().click(n);
}

namespace {

// Calling an empty std::function throws, so commands that are not set are skipped here.
void call(const std::function<void()> &f)
{
    if (f)
        f();
}

// The actions that are one entry of the window-command table.
using WindowCommand = std::function<void()> WindowCommands::*;
// The rows hold pointers to members, not the functions themselves. The entry is read when the key
// is pressed, so a command that is filled in or replaced later is still found.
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

// Returns the address of the value in the first matching row, or null when the table has no such
// action. The tables are static, so the address stays valid; a second row with the same action
// would not be reached.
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
    // The first key passes 1 each time. The second passes 2 only when the mode is outside 2 to 4:
    // a mode of 3 is kept, while 0 or 5 is changed. The mode is settled before the next song is
    // asked for.
    if (!secondMode)
        stage.CycleMixTypes(1);
    else if (PLAYNEXT_MODE < 2 || PLAYNEXT_MODE > 4)
        stage.CycleMixTypes(2);
    call(GlobalPlayerHooks().nextSongWithFade);
}

} // namespace

// The actions of the window and its parts, each with what it does.
struct MainWindowKeys::ActionHandler {
    // run is a plain function pointer, so the lambdas in the table cannot capture anything and get
    // all they need from keys and d.
    KeyAction action;
    void (*run)(MainWindowKeys &keys, const KeyDecision &d);
};

// A static member of the class, so its lambdas may use the private parts of MainWindowKeys.
const MainWindowKeys::ActionHandler MainWindowKeys::kActionHandlers[] = {
    {KeyAction::StartSelected,
     [](MainWindowKeys &keys, const KeyDecision &) {
         // A drag in the visible grid is ended before the selected song starts.
         if (keys.w_.StringGrid1->isVisible())
             keys.w_.StringGrid1->endDrag();
         keys.w_.transport_->StartSelectedSong();
     }},
    {KeyAction::OpenList, [](MainWindowKeys &keys, const KeyDecision &d) { keys.openListByKey(d.arg); }},
    {KeyAction::OpenCurrentList, [](MainWindowKeys &keys, const KeyDecision &) { keys.openListByKey(CurrentSongList); }},
    {KeyAction::OpenListAndFocusSearch,
     [](MainWindowKeys &keys, const KeyDecision &) {
         // This may return early when the list is already on screen; the search box gets the focus
         // either way.
         keys.openListByKey(CurrentSongList);
         keys.w_.status().EditSearch->setFocus();
     }},
    {KeyAction::EscapeStop, [](MainWindowKeys &keys, const KeyDecision &) { keys.escapeKey(); }},
    {KeyAction::ClearNext, [](MainWindowKeys &keys, const KeyDecision &) { keys.w_.stage_->RectangleNextClick(); }},
    {KeyAction::NextTempoUpHeld,
     [](MainWindowKeys &keys, const KeyDecision &) {
         // The held flag goes in with its press counter. releaseHeldKeys() drops the flag when a
         // key is released; the three handlers below work the same way with their own pair.
         PressHeldControl(keys.w_.controlFlags_.nextTempoUpHeld, keys.w_.controlFlags_.nextTempoUpPresses);
     }},
    {KeyAction::NextTempoDownHeld,
     [](MainWindowKeys &keys, const KeyDecision &) {
         PressHeldControl(keys.w_.controlFlags_.nextTempoDownHeld, keys.w_.controlFlags_.nextTempoDownPresses);
     }},
    {KeyAction::TempoUpHeld,
     [](MainWindowKeys &keys, const KeyDecision &) {
         PressHeldControl(keys.w_.controlFlags_.tempoUpHeld, keys.w_.controlFlags_.tempoUpPresses);
     }},
    {KeyAction::TempoDownHeld,
     [](MainWindowKeys &keys, const KeyDecision &) {
         PressHeldControl(keys.w_.controlFlags_.tempoDownHeld, keys.w_.controlFlags_.tempoDownPresses);
     }},
    {KeyAction::TextScroll, [](MainWindowKeys &keys, const KeyDecision &d) { keys.scrollText(d.arg); }},
    {KeyAction::TextPageUp, [](MainWindowKeys &keys, const KeyDecision &) { keys.pageText(false); }},
    {KeyAction::TextPageDown, [](MainWindowKeys &keys, const KeyDecision &) { keys.pageText(true); }},
    {KeyAction::MarkerPanelToggle,
     [](MainWindowKeys &keys, const KeyDecision &) {
         // Hides the panel only if it is showing the markers. In another mode it stays open and is
         // switched to mode 0.
         if (keys.w_.fnKeys().widget()->isVisible() && keys.w_.fnKeys().panel().mode() == 0)
             keys.w_.fnKeys().HideFnPanel();
         else
             keys.w_.fnKeys().ShowFnPanel(0, true);
     }},
    {KeyAction::CuePointForward, [](MainWindowKeys &keys, const KeyDecision &) { keys.w_.transport_->ButtonCueFWClick(); }},
    {KeyAction::CuePointBack, [](MainWindowKeys &keys, const KeyDecision &) { keys.w_.transport_->ButtonCueRWClick(); }},
    {KeyAction::Database,
     [](MainWindowKeys &keys, const KeyDecision &) {
         // The menu item's own key: the same wait panel while the window opens.
         if (MainWindowMenus *menus = MainWindowMenus::of(keys.w_))
             return menus->DBClick();
         // Reached only when the window has no menus object; the command is then called directly.
         call(GlobalWindowCommands().showDatabase);
     }},
    {KeyAction::NextKeyUp, [](MainWindowKeys &keys, const KeyDecision &) { keys.w_.transport_->ButtonNextTonePiuClick(); }},
    {KeyAction::NextKeyDown, [](MainWindowKeys &keys, const KeyDecision &) { keys.w_.transport_->ButtonNextToneMenoClick(); }},
    {KeyAction::PlayPause, [](MainWindowKeys &keys, const KeyDecision &) { keys.w_.transport_->PlayPause(false); }},
    {KeyAction::JustPlay, [](MainWindowKeys &keys, const KeyDecision &) { keys.w_.transport_->PlayPause(true); }},
    {KeyAction::HardwareBack, [](MainWindowKeys &keys, const KeyDecision &) { keys.hardwareBackKey(); }},
    {KeyAction::SeekForward, [](MainWindowKeys &keys, const KeyDecision &) { keys.w_.transport_->ButtonFWClick(); }},
    {KeyAction::SeekBack, [](MainWindowKeys &keys, const KeyDecision &) { keys.w_.transport_->ButtonRWClick(); }},
    {KeyAction::Marker, [](MainWindowKeys &keys, const KeyDecision &d) { keys.SimMarkersClick(d.arg); }},
    {KeyAction::Channel, [](MainWindowKeys &, const KeyDecision &d) { ToggleChannelOnOff(d.arg - 1); }},
    {KeyAction::OpenMarkerPanel, [](MainWindowKeys &keys, const KeyDecision &) { keys.w_.fnKeys().ShowFnPanel(0, true); }},
    {KeyAction::MelodyToggle, [](MainWindowKeys &keys, const KeyDecision &) { keys.w_.transport_->ButtonMuteClick(); }},
    {KeyAction::KeyDown, [](MainWindowKeys &keys, const KeyDecision &) { keys.w_.transport_->ButtonToneMenoClick(); }},
    {KeyAction::KeyUp, [](MainWindowKeys &keys, const KeyDecision &) { keys.w_.transport_->ButtonTonePiuClick(); }},
    {KeyAction::MixNextFade, [](MainWindowKeys &keys, const KeyDecision &) { mixNextWithFade(*keys.w_.stage_, false); }},
    {KeyAction::MixNext2Fade, [](MainWindowKeys &keys, const KeyDecision &) { mixNextWithFade(*keys.w_.stage_, true); }},
    {KeyAction::TempoReset,
     [](MainWindowKeys &, const KeyDecision &) {
         if (GlobalPlayerHooks().setPlaybackSpeed)
             GlobalPlayerHooks().setPlaybackSpeed(1.0);
     }},
    {KeyAction::CycleMix, [](MainWindowKeys &keys, const KeyDecision &) { keys.w_.stage_->CycleMixTypes(-1); }},
    {KeyAction::FullScreenToggle,
     [](MainWindowKeys &keys, const KeyDecision &) { keys.w_.stage_->SetKaraokeFullScreen(keys.w_.karaokeFullScreen()); }},
    {KeyAction::CueButton,
     [](MainWindowKeys &keys, const KeyDecision &) {
         // With the cue panel open the key sets the cue point and the button's own click does not
         // run.
         if (keys.w_.stage_->cuePanelShown())
             return call(GlobalWindowCommands().cueSetPoint);
         keys.w_.stage_->ButtonPreClick();
     }},
    {KeyAction::FocusGrid, [](MainWindowKeys &keys, const KeyDecision &) { keys.w_.StringGrid1->setFocus(); }},
    {KeyAction::CloseList, [](MainWindowKeys &, const KeyDecision &) { CLOSE_SONGLIST(); }},
    {KeyAction::FocusSearch, [](MainWindowKeys &keys, const KeyDecision &) { keys.w_.status().EditSearch->setFocus(); }},
    {KeyAction::AddToQuickList, [](MainWindowKeys &keys, const KeyDecision &) { keys.w_.songLists_->ButtonAddF10Click(); }},
    {KeyAction::DeleteFromQuickList, [](MainWindowKeys &keys, const KeyDecision &) { keys.w_.songLists_->ButtonDelF10Click(); }},
    {KeyAction::MoveUp, [](MainWindowKeys &keys, const KeyDecision &) { keys.w_.StringGrid1->moveSelectedUp(); }},
    {KeyAction::MoveDown, [](MainWindowKeys &keys, const KeyDecision &) { keys.w_.StringGrid1->moveSelectedDown(); }},
    {KeyAction::Book, [](MainWindowKeys &keys, const KeyDecision &) { keys.w_.transport_->ButtonBookClick(); }},
    {KeyAction::JumpToLetter, [](MainWindowKeys &keys, const KeyDecision &d) { keys.w_.songLists_->JumpToLetter(d.letter); }},
};

// Looks for the action in the command, grid and channel tables, then among the handlers, and stops
// at the first match. An action listed in two tables would run only from the earlier one, so a new
// action belongs in just one.
void MainWindowKeys::runKeyAction(const KeyDecision &d)
{
    if (const WindowCommand *command = lookUp(kCommandKeys, d.action))
        return call(GlobalWindowCommands().*(*command));
    if (const SongGridModelState::Key *key = lookUp(kGridKeys, d.action)) {
        // For actions from MoveUp to GridDown, keyDown() comes this far only while the grid is
        // without the focus; a focused grid handles those keys itself.
        w_.StringGrid1->navigationKey(*key);
        return;
    }
    // The table's values are function pointers, so lookUp() returns a pointer to one: null means
    // no row, and the call needs the extra dereference.
    if (void (*const *channels)() = lookUp(kChannelKeys, d.action))
        return (*channels)();
    // None and Pass do nothing.
    for (const ActionHandler &handler : kActionHandlers)
        if (handler.action == d.action)
            return handler.run(*this, d);
}
