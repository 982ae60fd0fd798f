/*
 * Turns a key press into an editor command through one table whose rows pair a key or a typed
 * character with a condition. EditorKeyCommand tries the key rows first and then, without Ctrl,
 * the character rows; in each pass the first row that acts wins. An active marquee replaces both
 * passes with its own rows. Nothing is executed here: the caller gets the command, or None.
 */
#include "karaoke/editor/editor_keymap.h"

namespace {

using C = TEditorCommand;
using K = TEditorKeyCondition;

std::vector<TEditorKeyBinding> BuildKeyMap()
{
    // Row fields: key code (0 for a character row), Ctrl needed, character, condition, command,
    // and whether a focused text input keeps the key. Letters must be upper case, because the
    // lookup raises the typed character before comparing.
    return {
        // While a marquee is drawn only these act.
        {Qt::Key_Left, false, QChar(), K::MarqueeActive, C::MarqueeLeft, false},
        {Qt::Key_Right, false, QChar(), K::MarqueeActive, C::MarqueeRight, false},
        // Keys.
        {Qt::Key_Backspace, false, QChar(), K::TapArmed, C::TapUndo, false},
        {Qt::Key_Return, false, QChar(), K::TapArmed, C::TapRecord, false},
        {Qt::Key_Enter, false, QChar(), K::TapArmed, C::TapRecord, false},
        {Qt::Key_Pause, false, QChar(), K::Always, C::PlayPause, false},
        {Qt::Key_Escape, false, QChar(), K::Always, C::Stop, false},
        {Qt::Key_PageUp, false, QChar(), K::Always, C::TempoUpHold, false},
        {Qt::Key_PageDown, false, QChar(), K::Always, C::TempoDownHold, false},
        {Qt::Key_End, false, QChar(), K::HasBlocks, C::ViewEnd, true},
        {Qt::Key_Home, false, QChar(), K::Always, C::ViewHome, true},
        {Qt::Key_Left, false, QChar(), K::Always, C::MoveLeft, true},
        {Qt::Key_Right, false, QChar(), K::Always, C::MoveRight, true},
        {Qt::Key_Delete, false, QChar(), K::Always, C::Delete, true},
        {Qt::Key_A, true, QChar(), K::Always, C::SelectAllOfKind, true},
        {Qt::Key_C, true, QChar(), K::Always, C::Copy, true},
        {Qt::Key_V, true, QChar(), K::Always, C::Paste, true},
        {Qt::Key_Y, true, QChar(), K::Always, C::Redo, true},
        {Qt::Key_Z, true, QChar(), K::Always, C::Undo, true},
        {Qt::Key_F2, false, QChar(), K::HasSelectedBlock, C::EditText, false},
        // Typed characters.
        {0, false, QChar(u' '), K::Always, C::PlayPause, true},
        {0, false, QChar(u'+'), K::Always, C::ZoomIn, true},
        {0, false, QChar(u'-'), K::Always, C::ZoomOut, true},
        {0, false, QChar(u'F'), K::Always, C::SeekForward, true},
        {0, false, QChar(u'O'), K::Always, C::PlayPauseRestart, true},
        {0, false, QChar(u'R'), K::Always, C::SeekBack, true},
        {0, false, QChar(u'T'), K::Always, C::ResetTempo, true},
    };
}

bool ConditionHolds(K condition, const TEditorKeyContext &c)
{
    switch (condition) {
    case K::Always:
        return true;
    case K::TapArmed:
        return c.TapArmed;
    case K::HasBlocks:
        return c.HasBlocks;
    case K::HasSelectedBlock:
        return c.HasSelectedBlock;
    case K::MarqueeActive:
        return c.MarqueeActive;
    }
    return false;
}

// Whether a binding acts now: its condition holds, and a text input with
// the focus does not keep the key for itself.
bool BindingActs(const TEditorKeyBinding &b, const TEditorKeyContext &c)
{
    return !(c.TextInputFocused && b.SkipInTextInput) && ConditionHolds(b.Condition, c);
}

} // namespace

const std::vector<TEditorKeyBinding> &EditorKeyMap()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<TEditorKeyBinding> map = BuildKeyMap();
    return map;
}

TEditorCommand EditorKeyCommand(int key, Qt::KeyboardModifiers modifiers, const QString &text,
                                const TEditorKeyContext &context)
{
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    if (context.MarqueeActive) {
        // Neither modifiers nor text focus matter here, and other keys answer None: Escape gives
        // no Stop while a marquee is drawn.
        for (const TEditorKeyBinding &b : EditorKeyMap())
            if (b.Condition == K::MarqueeActive && b.Key == key)
                return b.Command;
        return C::None;
    }
    for (const TEditorKeyBinding &b : EditorKeyMap()) {
        // Without the zero test, an event with key code 0 would match the character rows.
        if (b.Key == 0 || b.Key != key || b.Condition == K::MarqueeActive)
            continue;
        // A one-way test: rows without Ctrl also accept it, so Ctrl + Left still gives MoveLeft.
        if (b.Ctrl && !ctrl)
            continue;
        if (BindingActs(b, context))
            return b.Command;
    }
    // Typed characters never act with Ctrl held.
    if (ctrl || text.size() != 1)
        return C::None;
    // Makes f and F the same command; with a text input focused both give None.
    const QChar ch = text.at(0).toUpper();
    for (const TEditorKeyBinding &b : EditorKeyMap()) {
        if (b.Key == 0 && b.Char == ch && BindingActs(b, context))
            return b.Command;
    }
    return C::None;
}
