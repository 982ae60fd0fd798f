#pragma once
// The karaoke editor's keyboard map as a table: a key (with Ctrl) or a typed
// character gives a command, which the window dispatches to the document,
// the pointer or the player port. Keys that a text input uses itself (typed
// characters, arrows, Home, End, Delete, the Ctrl editing keys) are flagged
// SkipInTextInput: the window leaves them to an editor text input that has
// the focus. Auto-repeated key releases must not end the held tempo keys:
// the window ignores releases that are auto-repeats.
//
// Thread: UI thread.

#include <QString>
#include <Qt>

#include <vector>

enum class TEditorCommand {
    None,
    TapUndo,          // Backspace while tap recording is armed
    TapRecord,        // Enter while tap recording is armed
    PlayPause,        // Pause key, Space: TwMainW.PlayPause(false)
    PlayPauseRestart, // "O": TwMainW.PlayPause(true)
    Stop,             // Esc: the main stop, cursor to 0 (never closes the editor)
    TempoUpHold,      // Page Up held: tempo rises until any key is released
    TempoDownHold,    // Page Down held
    ViewEnd,          // End: view to the last block
    ViewHome,         // Home: view to the start
    MoveLeft,         // Left: move the selection 10 ms earlier (or scroll)
    MoveRight,        // Right
    MarqueeLeft,      // Left / Right while a marquee is drawn
    MarqueeRight,
    Delete,          // Delete
    SelectAllOfKind, // Ctrl+A
    Copy,            // Ctrl+C
    Paste,           // Ctrl+V
    Redo,            // Ctrl+Y
    Undo,            // Ctrl+Z
    EditText,        // F2 with a selected block
    ZoomIn,          // "+"
    ZoomOut,         // "-"
    SeekForward,     // "F": SeekRelative(3)
    SeekBack,        // "R": SeekRelative(-3)
    ResetTempo,      // "T": SetPlaybackSpeed(1.0)
};

// When a binding applies.
enum class TEditorKeyCondition { Always, TapArmed, HasBlocks, HasSelectedBlock, MarqueeActive };

struct TEditorKeyBinding {
    int Key = 0;       // Qt::Key, or 0 for a typed character
    bool Ctrl = false; // Ctrl must be held (keys without it act with any modifiers)
    QChar Char;        // typed character when Key is 0 (any case; never with Ctrl)
    TEditorKeyCondition Condition = TEditorKeyCondition::Always;
    TEditorCommand Command = TEditorCommand::None;
    bool SkipInTextInput = false;
};

struct TEditorKeyContext {
    bool MarqueeActive = false;
    bool TapArmed = false;
    bool HasBlocks = false;
    bool HasSelectedBlock = false;
    bool TextInputFocused = false; // an editor text input (the tap memo) has the focus
};

// The whole table: key bindings first, then the typed characters.
const std::vector<TEditorKeyBinding> &EditorKeyMap();

// The command for a key press (key: Qt::Key; text: the typed text of the
// event). While a marquee is active only the marquee arrows act. None when
// nothing applies (the window passes the key on).
TEditorCommand EditorKeyCommand(int key, Qt::KeyboardModifiers modifiers, const QString &text,
                                const TEditorKeyContext &context);
