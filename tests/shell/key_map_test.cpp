// The main window's keyboard map as a table: function keys with each
// modifier set, "+" and "-" from the main keyboard and the keypad, the
// song-list and karaoke views, a held key, a focused edit and the embedded
// mode.

#include "shell/mainwindow/key_map.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each value names a situation in which a key can be pressed, and contextFor turns it into the
// KeyViewContext that MapKeyPress reads. The mapping takes only plain values, so the tests need no
// window: a Row gives the key, its text, the modifiers and a View, and the decision that comes
// back is compared with the rest of the Row. The later tests cover what a Row has no field for,
// namely clearStopKey, the letter to jump to and the quick list, and call FunctionKeyListIndex
// directly.
enum class View { Karaoke, SongList, Embedded, KaraokeEdit, SongListEdit, Held, Markers, Cue, Pdf, Audio };

// Builds the context from scratch on each call: a MIDI song and list 3, then only the fields in
// which the view differs. Karaoke is the bare base, so a new View without its own case would
// quietly be tested as Karaoke.
KeyViewContext contextFor(View view)
{
    KeyViewContext c;
    c.kind = mftMidi;
    // List 3 is an ordinary list, which the row "list Delete, not quick" relies on: Delete does
    // nothing there, while the same key with list 9 deletes from the quick list.
    c.currentList = 3;
    switch (view) {
    case View::Karaoke:
        break;
    case View::SongList:
        c.gridVisible = true;
        break;
    case View::Embedded:
        c.embedded = true;
        break;
    // The two edit views differ only in gridVisible, and that decides Esc: with the grid behind
    // the edit it gives FocusGrid, on the stage it is passed on.
    case View::KaraokeEdit:
        c.inEditControl = true;
        break;
    case View::SongListEdit:
        c.gridVisible = true;
        c.inEditControl = true;
        break;
    // stopKey is the input side of the hold rule and setStopKey in the decision is the output
    // side. With it set, Space gives None but is still consumed, while an unbound key such as Tab
    // is passed on as usual.
    case View::Held:
        c.stopKey = true;
        break;
    case View::Markers:
        c.markerPanelShown = true;
        break;
    case View::Cue:
        c.cuePanelShown = true;
        break;
    // A PDF needs both the kind and the shown flag here; PageDown then turns the page instead of
    // lowering the tempo.
    case View::Pdf:
        c.kind = mftPdf;
        c.pdfShown = true;
        break;
    // Only the kind changes, which is enough to give letters another meaning: "m" toggles the
    // second track instead of the melody, and "b" is consumed without an action.
    case View::Audio:
        c.kind = mftAudio;
        break;
    }
    return c;
}

constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kShiftCtrl = Qt::ShiftModifier | Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kCtrlAlt = Qt::ControlModifier | Qt::AltModifier;
constexpr Qt::KeyboardModifiers kAlt = Qt::AltModifier;
// Qt adds this flag to keys of the numeric keypad, so a keypad "+" does not arrive with an empty
// modifier set. The rows demand the same action with and without it, also when it is combined with
// Ctrl.
constexpr Qt::KeyboardModifiers kPad = Qt::KeypadModifier;
// AltGr counts as no modifier for the function keys: AltGr+F2 opens list 1 and sets the stop key
// just as plain F2 would, unlike Ctrl+Alt+F1, which leaves the stop key alone.
constexpr Qt::KeyboardModifiers kAltGr = Qt::GroupSwitchModifier;

// One key press and the decision expected for it. The rows are filled by position, so moving a
// field or adding one in the middle means changing every row.
struct Row {
    const char *name;
    View view;
    int key;
    // The characters the key event carries, which are not always the key's own: with Ctrl held, a
    // letter arrives as a control character, for example "\x0b" (11) for K, the eleventh letter.
    const char *text;
    Qt::KeyboardModifiers mods;
    KeyAction action;
    // The list index for OpenList and the marker number for Marker, where the key "0" stands for
    // marker 10 and "r" for 14. In rows with another action the 0 is only a filler.
    int arg;
    // Tells None and Pass apart: a None row swallows the key without doing anything, a Pass row
    // leaves it to whoever else wants it.
    bool consumed;
    // Whether the press starts the hold block, so that repeats of a held key do not act again. The
    // rows with Ctrl expect false, and so do Shift with a function key and "+" in the song list;
    // Shift with "+" or "-" on the stage expects true.
    bool setStopKey;
};

// The list index of F1 to F10 is the key's number less one, plus 10 for Shift and 20 for Ctrl:
// Ctrl+F5 gives 4 + 20 = 24, and Shift+Ctrl+F10 gives 9 + 10 + 20 = 39. Alt cancels the offsets,
// so Ctrl+Alt+F1 is list 0. F11 is list 42 with or without Shift.
const Row kRows[] = {
    // Function keys: F1..F10 with no modifier, Shift, Ctrl, Shift+Ctrl; F11.
    {"F1", View::Karaoke, Qt::Key_F1, "", kNone, KeyAction::OpenList, 0, true, true},
    {"F10", View::Karaoke, Qt::Key_F10, "", kNone, KeyAction::OpenList, 9, true, true},
    {"Shift+F1", View::Karaoke, Qt::Key_F1, "", kShift, KeyAction::OpenList, 10, true, false},
    {"Shift+F10", View::SongList, Qt::Key_F10, "", kShift, KeyAction::OpenList, 19, true, false},
    {"Ctrl+F1", View::Karaoke, Qt::Key_F1, "", kCtrl, KeyAction::OpenList, 20, true, false},
    {"Ctrl+F5", View::SongList, Qt::Key_F5, "", kCtrl, KeyAction::OpenList, 24, true, false},
    {"Shift+Ctrl+F1", View::Karaoke, Qt::Key_F1, "", kShiftCtrl, KeyAction::OpenList, 30, true, false},
    {"Shift+Ctrl+F10", View::SongList, Qt::Key_F10, "", kShiftCtrl, KeyAction::OpenList, 39, true, false},
    {"Ctrl+Alt+F1", View::Karaoke, Qt::Key_F1, "", kCtrlAlt, KeyAction::OpenList, 0, true, false},
    {"AltGr+F2", View::Karaoke, Qt::Key_F2, "", kAltGr, KeyAction::OpenList, 1, true, true},
    {"F11", View::Karaoke, Qt::Key_F11, "", kNone, KeyAction::OpenList, 42, true, true},
    {"Shift+F11", View::SongList, Qt::Key_F11, "", kShift, KeyAction::OpenList, 42, true, false},
    {"F12 is free", View::Karaoke, Qt::Key_F12, "", kNone, KeyAction::Pass, 0, false, false},
    {"F3 in an edit", View::SongListEdit, Qt::Key_F3, "", kNone, KeyAction::OpenList, 2, true, true},

    // "+" and "-": the key without modifiers, the next song's key with Ctrl.
    {"plus", View::Karaoke, Qt::Key_Plus, "+", kNone, KeyAction::KeyUp, 0, true, true},
    // US layouts type "+" as Shift and "=": the same key up, held once.
    {"Shift plus", View::Karaoke, Qt::Key_Plus, "+", kShift, KeyAction::KeyUp, 0, true, true},
    {"Shift minus", View::Karaoke, Qt::Key_Minus, "-", kShift, KeyAction::KeyDown, 0, true, true},
    {"Alt plus", View::Karaoke, Qt::Key_Plus, "+", kAlt, KeyAction::Pass, 0, false, false},
    {"keypad plus", View::Karaoke, Qt::Key_Plus, "+", kPad, KeyAction::KeyUp, 0, true, true},
    {"plus key unshifted (=)", View::Karaoke, Qt::Key_Equal, "=", kNone, KeyAction::KeyUp, 0, true, true},
    {"Ctrl keypad plus", View::Karaoke, Qt::Key_Plus, "", kCtrl | kPad, KeyAction::NextKeyUp, 0, true, false},
    {"Ctrl plus key (=)", View::Karaoke, Qt::Key_Equal, "", kCtrl, KeyAction::NextKeyUp, 0, true, false},
    {"minus", View::Karaoke, Qt::Key_Minus, "-", kNone, KeyAction::KeyDown, 0, true, true},
    {"keypad minus", View::Karaoke, Qt::Key_Minus, "-", kPad, KeyAction::KeyDown, 0, true, true},
    {"Ctrl minus", View::Karaoke, Qt::Key_Minus, "", kCtrl, KeyAction::NextKeyDown, 0, true, false},
    {"Ctrl Insert", View::Karaoke, Qt::Key_Insert, "", kCtrl, KeyAction::NextKeyDown, 0, true, false},
    {"plus in the list", View::SongList, Qt::Key_Plus, "+", kShift, KeyAction::AddToQuickList, 0, true,
     false},

    // Karaoke view.
    {"space", View::Karaoke, Qt::Key_Space, " ", kNone, KeyAction::PlayPause, 0, true, true},
    {"space, cue shown", View::Cue, Qt::Key_Space, " ", kNone, KeyAction::CuePause, 0, true, true},
    {"held space", View::Held, Qt::Key_Space, " ", kNone, KeyAction::None, 0, true, false},
    {"held unbound key", View::Held, Qt::Key_Tab, "\t", kNone, KeyAction::Pass, 0, false, false},
    {"f seeks", View::Karaoke, Qt::Key_F, "f", kNone, KeyAction::SeekForward, 0, true, true},
    {"r seeks back", View::Karaoke, Qt::Key_R, "r", kNone, KeyAction::SeekBack, 0, true, true},
    {"r, markers", View::Markers, Qt::Key_R, "r", kNone, KeyAction::Marker, 14, true, true},
    {"3, markers", View::Markers, Qt::Key_3, "3", kNone, KeyAction::Marker, 3, true, true},
    {"0, markers", View::Markers, Qt::Key_0, "0", kNone, KeyAction::Marker, 10, true, true},
    {"3 opens markers", View::Karaoke, Qt::Key_3, "3", kNone, KeyAction::OpenMarkerPanel, 0, true, true},
    {"Enter", View::Karaoke, Qt::Key_Return, "\r", kNone, KeyAction::StartSelected, 0, true, true},
    {"Enter, cue shown", View::Cue, Qt::Key_Enter, "\r", kPad, KeyAction::CueSetPointAndClose, 0, true, true},
    {"Esc", View::Karaoke, Qt::Key_Escape, "\x1b", kNone, KeyAction::EscapeStop, 0, true, true},
    {"End", View::Karaoke, Qt::Key_End, "", kNone, KeyAction::ClearNext, 0, true, true},
    {"Down", View::Karaoke, Qt::Key_Down, "", kNone, KeyAction::OpenCurrentList, 0, true, true},
    {"Backspace", View::Karaoke, Qt::Key_Backspace, "\b", kNone, KeyAction::OpenListAndFocusSearch, 0, true,
     true},
    {"PageUp", View::Karaoke, Qt::Key_PageUp, "", kNone, KeyAction::TempoUpHeld, 0, true, true},
    {"PageDown on audio", View::Audio, Qt::Key_PageDown, "", kNone, KeyAction::TempoDownHeld, 0, true, true},
    {"PageDown on a PDF", View::Pdf, Qt::Key_PageDown, "", kNone, KeyAction::PdfNextPage, 0, true, true},
    {"Ctrl PageUp", View::Karaoke, Qt::Key_PageUp, "", kCtrl, KeyAction::NextTempoUpHeld, 0, true, false},
    {"Ctrl K", View::Karaoke, Qt::Key_K, "\x0b", kCtrl, KeyAction::KaraokeMonitor, 0, true, false},
    {"Ctrl L", View::Karaoke, Qt::Key_L, "\x0c", kCtrl, KeyAction::MarkerPanelToggle, 0, true, false},
    {"Ctrl S", View::Karaoke, Qt::Key_S, "\x13", kCtrl, KeyAction::QuickSave, 0, true, false},
    {"Ctrl F", View::Karaoke, Qt::Key_F, "\x06", kCtrl, KeyAction::CuePointForward, 0, true, false},
    {"Ctrl Alt D", View::Karaoke, Qt::Key_D, "", kCtrlAlt, KeyAction::Database, 0, true, false},
    {"Shift Ctrl M", View::Karaoke, Qt::Key_M, "", kShiftCtrl, KeyAction::Metronome, 0, true, false},
    {"Ctrl M is free", View::Karaoke, Qt::Key_M, "\r", kCtrl, KeyAction::Pass, 0, false, false},
    {"m on MIDI", View::Karaoke, Qt::Key_M, "m", kNone, KeyAction::MelodyToggle, 0, true, true},
    {"m on audio", View::Audio, Qt::Key_M, "m", kNone, KeyAction::SecondTrackToggle, 0, true, true},
    {"b on audio", View::Audio, Qt::Key_B, "b", kNone, KeyAction::None, 0, true, true},
    {"t", View::Karaoke, Qt::Key_T, "t", kNone, KeyAction::TempoReset, 0, true, true},
    {"o", View::Karaoke, Qt::Key_O, "o", kNone, KeyAction::JustPlay, 0, true, true},
    {"Pause", View::Karaoke, Qt::Key_Pause, "", kNone, KeyAction::PlayPause, 0, true, true},
    {"unbound letter", View::Karaoke, Qt::Key_G, "g", kNone, KeyAction::Pass, 0, false, false},

    // Song-list view.
    {"list Enter", View::SongList, Qt::Key_Return, "\r", kNone, KeyAction::StartSelected, 0, true, true},
    {"list space books", View::SongList, Qt::Key_Space, " ", kNone, KeyAction::Book, 0, true, true},
    {"list Esc", View::SongList, Qt::Key_Escape, "\x1b", kNone, KeyAction::CloseList, 0, true, true},
    {"list Insert", View::SongList, Qt::Key_Insert, "", kNone, KeyAction::AddToQuickList, 0, true, true},
    {"list Delete, not quick", View::SongList, Qt::Key_Delete, "", kNone, KeyAction::None, 0, true, true},
    {"list Ctrl Up", View::SongList, Qt::Key_Up, "", kCtrl, KeyAction::MoveUp, 0, true, false},
    {"list Down", View::SongList, Qt::Key_Down, "", kNone, KeyAction::GridDown, 0, true, true},
    {"list Backspace", View::SongList, Qt::Key_Backspace, "\b", kNone, KeyAction::FocusSearch, 0, true, true},

    // A focused edit keeps its characters and editing keys.
    {"edit letter", View::KaraokeEdit, Qt::Key_F, "f", kNone, KeyAction::Pass, 0, false, false},
    {"edit space", View::SongListEdit, Qt::Key_Space, " ", kNone, KeyAction::Pass, 0, false, false},
    {"edit plus", View::KaraokeEdit, Qt::Key_Plus, "+", kShift, KeyAction::Pass, 0, false, false},
    {"edit Backspace", View::SongListEdit, Qt::Key_Backspace, "\b", kNone, KeyAction::Pass, 0, false, false},
    {"edit End", View::KaraokeEdit, Qt::Key_End, "", kNone, KeyAction::Pass, 0, false, false},
    {"edit Enter", View::SongListEdit, Qt::Key_Return, "\r", kNone, KeyAction::Pass, 0, false, false},
    {"edit Esc in the list", View::SongListEdit, Qt::Key_Escape, "\x1b", kNone, KeyAction::FocusGrid, 0, true,
     true},
    {"edit Esc on the stage", View::KaraokeEdit, Qt::Key_Escape, "\x1b", kNone, KeyAction::Pass, 0, false,
     false},
    {"edit Down to the grid", View::SongListEdit, Qt::Key_Down, "", kNone, KeyAction::GridDown, 0, true,
     true},
    {"edit Ctrl S", View::KaraokeEdit, Qt::Key_S, "\x13", kCtrl, KeyAction::QuickSave, 0, true, false},

    // The embedded mode takes every key and does nothing.
    {"embedded space", View::Embedded, Qt::Key_Space, " ", kNone, KeyAction::None, 0, true, false},
    {"embedded F1", View::Embedded, Qt::Key_F1, "", kNone, KeyAction::None, 0, true, false},
    {"embedded Esc", View::Embedded, Qt::Key_Escape, "\x1b", kNone, KeyAction::None, 0, true, false},
};

// Runs the rows independently of each other: the context is made anew for each one, so a
// setStopKey from one row never reaches the next. A held key is tested only through View::Held.
TEST(KeyMap, EveryBindingOfTheTable)
{
    for (const Row &row : kRows) {
        const KeyDecision d =
            MapKeyPress(row.key, QString::fromLatin1(row.text), row.mods, contextFor(row.view));
        // All rows share these lines, so the row's name in the message is what tells which binding
        // failed. EXPECT rather than ASSERT lets the remaining rows run after a failure.
        EXPECT_EQ(d.action, row.action) << row.name;
        EXPECT_EQ(d.consumed, row.consumed) << row.name;
        EXPECT_EQ(d.setStopKey, row.setStopKey) << row.name;
        // The argument has a meaning for these two actions only. A new action that uses arg must
        // be added here, or the number in its row is never compared.
        if (row.action == KeyAction::OpenList || row.action == KeyAction::Marker) {
            EXPECT_EQ(d.arg, row.arg) << row.name;
        }
    }
}

// In the table "f", "r" and Space look alike, since all three set the stop key. The difference is
// clearStopKey, which the seek keys report as well and Space does not; it keeps the block from
// holding up their repeats.
TEST(KeyMap, HoldingFOrRKeepsSeekingWhileOtherKeysWaitForTheirRelease)
{
    const KeyViewContext c = contextFor(View::Karaoke);
    // The capital letter with Shift must seek too, so neither Caps Lock nor Shift takes the key
    // away.
    const KeyDecision f = MapKeyPress(Qt::Key_F, QStringLiteral("F"), Qt::ShiftModifier, c);
    EXPECT_EQ(f.action, KeyAction::SeekForward);
    EXPECT_TRUE(f.clearStopKey);
    const KeyDecision r = MapKeyPress(Qt::Key_R, QStringLiteral("r"), Qt::NoModifier, c);
    EXPECT_TRUE(r.setStopKey);
    EXPECT_TRUE(r.clearStopKey);
    EXPECT_FALSE(MapKeyPress(Qt::Key_Space, QStringLiteral(" "), Qt::NoModifier, c).clearStopKey);
}

// Covers two song-list results that depend on more than a Row can hold: the letter in the decision
// and the number of the open list.
TEST(KeyMap, SongListLettersJumpAndTheQuickListDeletes)
{
    KeyViewContext c = contextFor(View::SongList);
    KeyDecision d = MapKeyPress(Qt::Key_K, QStringLiteral("k"), Qt::NoModifier, c);
    EXPECT_EQ(d.action, KeyAction::JumpToLetter);
    // The letter comes back as a capital although "k" was typed, so code that uses it has one case
    // to compare.
    EXPECT_EQ(d.letter, QLatin1Char('K'));
    // List 9 is the quick list, the one where Delete removes a song. The rest of the context stays
    // as it was, so the list number alone makes the difference from the table's None.
    c.currentList = 9;
    EXPECT_EQ(MapKeyPress(Qt::Key_Delete, QString(), Qt::NoModifier, c).action,
              KeyAction::DeleteFromQuickList);
}

// Checks the index calculation without the key map around it, including the answer for keys that
// open no list.
TEST(KeyMap, FunctionKeyIndexes)
{
    EXPECT_EQ(FunctionKeyListIndex(Qt::Key_F10, Qt::ShiftModifier | Qt::ControlModifier), 39);
    // Alt drops the Shift offset as well: F4 stays at 3, where Shift alone would make it 3 + 10 =
    // 13.
    EXPECT_EQ(FunctionKeyListIndex(Qt::Key_F4, Qt::ShiftModifier | Qt::AltModifier), 3);
    // F11 has one fixed list, so Ctrl does not add its 20 to 42.
    EXPECT_EQ(FunctionKeyListIndex(Qt::Key_F11, Qt::ControlModifier), 42);
    // -1 means "no list key" and must be checked before the result is used as an index. F12 gets
    // it although it is a function key, just like an ordinary letter.
    EXPECT_EQ(FunctionKeyListIndex(Qt::Key_F12, Qt::NoModifier), -1);
    EXPECT_EQ(FunctionKeyListIndex(Qt::Key_A, Qt::NoModifier), -1);
}

} // namespace
