#include "shell/mainwindow/key_map.h"

#include "library/songlist_view.h"

namespace {

KeyDecision act(KeyAction action, int arg = 0)
{
    KeyDecision d;
    d.action = action;
    d.arg = arg;
    d.consumed = action != KeyAction::Pass;
    return d;
}

KeyDecision pass()
{
    return act(KeyAction::Pass);
}

// A key that is bound but does nothing for this song or view.
KeyDecision nothing()
{
    return act(KeyAction::None);
}

bool playsOnStreams(TMediaFileType kind)
{
    return kind == mftMidi || kind == mftAudio || kind == mftVMK;
}

// Keys a focused edit keeps for itself.
bool editingKey(int key, bool multiLine)
{
    switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return multiLine;
    default:
        return false;
    }
}

// The character of a key that goes by its character: a printable text
// typed without Ctrl or Alt; a null QChar otherwise.
QChar characterOf(const QString &text, Qt::KeyboardModifiers m)
{
    if (text.isEmpty() || (m & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return {};
    const QChar c = text.at(0);
    if (!c.isPrint())
        return {};
    return c.toUpper();
}

// A character typed without a command modifier: Shift only chooses which
// character a key makes.
bool typedAlone(Qt::KeyboardModifiers m)
{
    return m == Qt::NoModifier || m == Qt::ShiftModifier;
}

// Marker n (1..16) while the marker panel is shown, channel n in the
// mixer's instrument mode; otherwise `otherwise`.
KeyDecision markerOrChannel(int n, const KeyViewContext &c, KeyDecision otherwise)
{
    if (c.markerPanelShown)
        return act(KeyAction::Marker, n);
    if (c.mixerInstrumentMode)
        return act(KeyAction::Channel, n);
    return otherwise;
}

KeyDecision karaokeByCode(int key, Qt::KeyboardModifiers m, const KeyViewContext &c)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return act(c.cuePanelShown ? KeyAction::CueSetPointAndClose : KeyAction::StartSelected);
    case Qt::Key_Escape:
        return act(c.cuePanelShown ? KeyAction::CueClose : KeyAction::EscapeStop);
    case Qt::Key_End:
        return act(KeyAction::ClearNext);
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        return act(KeyAction::OpenCurrentList);
    case Qt::Key_Backspace:
        return act(KeyAction::OpenListAndFocusSearch);
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const bool up = key == Qt::Key_PageUp;
        if (m == Qt::ControlModifier)
            return act(up ? KeyAction::NextTempoUpHeld : KeyAction::NextTempoDownHeld);
        if (c.pdfShown)
            return act(up ? KeyAction::PdfPrevPage : KeyAction::PdfNextPage);
        if (c.textShown)
            return act(up ? KeyAction::TextPageUp : KeyAction::TextPageDown);
        if (playsOnStreams(c.kind))
            return act(up ? KeyAction::TempoUpHeld : KeyAction::TempoDownHeld);
        return nothing();
    }
    case Qt::Key_Pause:
        return act(KeyAction::PlayPause);
    case Qt::Key_Back:
        return act(KeyAction::HardwareBack);
    default:
        break;
    }
    if (m == Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_K:
            return act(KeyAction::KaraokeMonitor);
        case Qt::Key_L:
            return act(KeyAction::MarkerPanelToggle);
        case Qt::Key_Q:
        case Qt::Key_S:
            return act(KeyAction::QuickSave);
        case Qt::Key_F:
            return act(KeyAction::CuePointForward);
        case Qt::Key_R:
            return act(KeyAction::CuePointBack);
        // The keypad's add, the main keyboard's plus key (Key_Equal where
        // plus is its shifted character) and the help key.
        case Qt::Key_Plus:
        case Qt::Key_Equal:
        case Qt::Key_Help:
            return act(KeyAction::NextKeyUp);
        case Qt::Key_Minus:
        case Qt::Key_Insert:
            return act(KeyAction::NextKeyDown);
        default:
            return pass();
        }
    }
    if (m == (Qt::ControlModifier | Qt::AltModifier) && key == Qt::Key_D)
        return act(KeyAction::Database);
    if (m == (Qt::ShiftModifier | Qt::ControlModifier) && key == Qt::Key_M)
        return act(KeyAction::Metronome);
    return pass();
}

// F seeks forward, R back, while held (on the cue panel they move the cue);
// R is also the fourteenth marker or channel.
KeyDecision seekByCharacter(bool forward, const KeyViewContext &c)
{
    if (!forward && (c.markerPanelShown || c.mixerInstrumentMode))
        return markerOrChannel(14, c, nothing());
    if (c.cuePanelShown)
        return act(forward ? KeyAction::CueForward : KeyAction::CueRewind);
    KeyDecision d = act(forward ? KeyAction::SeekForward : KeyAction::SeekBack);
    d.clearStopKey = true; // holding the key keeps seeking
    return d;
}

// L and K scroll a shown text or turn the pages of a shown PDF.
KeyDecision scrollByCharacter(bool forward, const KeyViewContext &c)
{
    if (c.textShown)
        return act(KeyAction::TextScroll, forward ? 200 : -200);
    if (c.pdfShown)
        return act(forward ? KeyAction::PdfNextPage : KeyAction::PdfPrevPage);
    return nothing();
}

KeyDecision karaokeByCharacter(QChar ch, Qt::KeyboardModifiers m, const KeyViewContext &c)
{
    const ushort u = ch.unicode();
    if (u >= '1' && u <= '9')
        return markerOrChannel(u - '0', c, act(KeyAction::OpenMarkerPanel));
    if (u == '0')
        return markerOrChannel(10, c, act(KeyAction::OpenMarkerPanel));
    switch (u) {
    case ' ':
        return act(c.cuePanelShown ? KeyAction::CuePause : KeyAction::PlayPause);
    case 'F':
    case 'R':
        return seekByCharacter(u == 'F', c);
    case 'M':
        if (c.kind == mftMidi)
            return act(KeyAction::MelodyToggle);
        if (c.kind == mftAudio)
            return act(KeyAction::SecondTrackToggle);
        return nothing();
    case 'B':
        return c.kind == mftMidi ? act(KeyAction::BassAndDrums) : nothing();
    case 'D':
        return c.kind == mftMidi ? act(KeyAction::DrumsSolo) : nothing();
    case 'A':
        return act(KeyAction::AllChannelsOn);
    case 'X':
        return act(KeyAction::Mixer);
    case 'I':
        return act(KeyAction::MixerInstruments);
    // "+" and "-" however the keyboard makes them: alone, with Shift where
    // the layout has them on a shifted key (US "+" is Shift and "="), or the
    // main keyboard's plus key pressed alone ("=").
    case '-':
    case 0xBD:
        return typedAlone(m) ? act(KeyAction::KeyDown) : nothing();
    case '+':
    case 0xBB:
    case '=':
        return typedAlone(m) ? act(KeyAction::KeyUp) : nothing();
    case 'Q':
        return markerOrChannel(11, c, act(KeyAction::MixNextFade));
    case 'W':
        return markerOrChannel(12, c, nothing());
    case 'E':
        return markerOrChannel(13, c, nothing());
    case 'T':
        return markerOrChannel(15, c, act(KeyAction::TempoReset));
    case 'Y':
        return markerOrChannel(16, c, act(KeyAction::MixNext2Fade));
    case 'H':
        return act(c.cuePanelShown ? KeyAction::CueTest : KeyAction::CycleMix);
    case 'O':
        return act(c.cuePanelShown ? KeyAction::CuePlay : KeyAction::JustPlay);
    case 'Z':
        return act(KeyAction::FullScreenToggle);
    case 'L':
    case 'K':
        return scrollByCharacter(u == 'L', c);
    case 'J':
        return c.cueButtonEnabled ? act(KeyAction::CueButton) : nothing();
    default:
        return pass();
    }
}

KeyDecision songListByCode(int key, Qt::KeyboardModifiers m, const KeyViewContext &c)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return act(KeyAction::StartSelected);
    case Qt::Key_Escape:
        return act(c.inEditControl ? KeyAction::FocusGrid : KeyAction::CloseList);
    case Qt::Key_Backspace:
        return act(KeyAction::FocusSearch);
    case Qt::Key_Insert:
        return act(KeyAction::AddToQuickList);
    case Qt::Key_Delete:
        return c.currentList == kQuickList ? act(KeyAction::DeleteFromQuickList) : nothing();
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (m == Qt::ControlModifier)
            return act(key == Qt::Key_Up ? KeyAction::MoveUp : KeyAction::MoveDown);
        return act(key == Qt::Key_Up ? KeyAction::GridUp : KeyAction::GridDown);
    case Qt::Key_Left:
        return act(KeyAction::GridLeft);
    case Qt::Key_Right:
        return act(KeyAction::GridRight);
    case Qt::Key_Home:
        return act(KeyAction::GridHome);
    case Qt::Key_End:
        return act(KeyAction::GridEnd);
    case Qt::Key_Back:
        return act(KeyAction::CloseList);
    default:
        return pass();
    }
}

KeyDecision songListByCharacter(QChar ch)
{
    if (ch == QLatin1Char(' '))
        return act(KeyAction::Book);
    if (ch == QLatin1Char('+'))
        return act(KeyAction::AddToQuickList);
    KeyDecision d = act(KeyAction::JumpToLetter);
    d.letter = ch;
    return d;
}

} // namespace

Qt::KeyboardModifiers KeyMapModifiers(Qt::KeyboardModifiers modifiers)
{
    return modifiers & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
}

int FunctionKeyListIndex(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_F11)
        return kAllLists;
    if (key < Qt::Key_F1 || key > Qt::Key_F10)
        return -1;
    const int base = key - Qt::Key_F1;
    const Qt::KeyboardModifiers m = KeyMapModifiers(modifiers);
    if (m == Qt::ShiftModifier)
        return base + 10;
    if (m == Qt::ControlModifier)
        return base + 20;
    if (m == (Qt::ShiftModifier | Qt::ControlModifier))
        return base + 30;
    return base;
}

KeyDecision MapKeyPress(int key, const QString &text, Qt::KeyboardModifiers modifiers,
                        const KeyViewContext &c)
{
    if (c.embedded)
        return nothing();
    const Qt::KeyboardModifiers m = KeyMapModifiers(modifiers);
    const QChar ch = characterOf(text, m);

    // A focused edit keeps what it types and edits with; Esc in the
    // song-list view hands the focus back to the grid.
    const bool editEsc = c.inEditControl && key == Qt::Key_Escape;
    if (c.inEditControl && !editEsc && (!ch.isNull() || editingKey(key, c.multiLineEdit)))
        return pass();

    KeyDecision d;
    const int list = FunctionKeyListIndex(key, modifiers);
    if (editEsc)
        d = c.gridVisible ? act(KeyAction::FocusGrid) : pass();
    else if (list >= 0)
        d = act(KeyAction::OpenList, list);
    else if (c.gridVisible)
        d = ch.isNull() ? songListByCode(key, m, c) : songListByCharacter(ch);
    else
        d = ch.isNull() ? karaokeByCode(key, m, c) : karaokeByCharacter(ch, m, c);
    if (!d.consumed)
        return d;
    // Holding a key in the karaoke view does not repeat its action.
    if (!c.gridVisible && c.stopKey)
        return nothing();
    // "+" and "-" typed with Shift are keys pressed alone as well.
    const bool keyStep = d.action == KeyAction::KeyUp || d.action == KeyAction::KeyDown;
    d.setStopKey = m == Qt::NoModifier || (keyStep && !ch.isNull() && typedAlone(m));
    return d;
}
