#pragma once
// The main window's keyboard map without the window: a key press (Qt key
// code, its text, the modifiers) and what the window shows decide what the
// window does. Two halves: the song-list view while the grid is visible,
// the karaoke view while it is hidden. Keys with a character (no Ctrl or Alt
// held) go by the upper-cased character, the others by key code, so each
// physical press meets exactly one table.
//
// Thread: UI thread.

#include "common/player_state.h"

#include <QString>
#include <Qt>

enum class KeyAction {
    None,
    // The key goes on to the focused widget (an edit's character or editing
    // key, or a key the map does not bind).
    Pass,
    // Both views.
    StartSelected,
    OpenList,        // arg: list index (F1..F11 and the modifiers)
    OpenCurrentList, // karaoke view: arrows
    OpenListAndFocusSearch,
    // Karaoke view.
    CueSetPointAndClose,
    CueClose,
    EscapeStop, // the Esc chain (online video, PDF, stop, background songs, full screen)
    ClearNext,
    NextTempoUpHeld,
    NextTempoDownHeld,
    TempoUpHeld,
    TempoDownHeld,
    PdfPrevPage,
    PdfNextPage,
    TextScroll, // arg: pixels, + down, - up
    TextPageUp,
    TextPageDown,
    KaraokeMonitor,
    MarkerPanelToggle,
    QuickSave,
    CuePointForward,
    CuePointBack,
    Database,
    Metronome,
    NextKeyUp,
    NextKeyDown,
    PlayPause,
    JustPlay,
    HardwareBack,
    CuePause,
    CueForward,
    CueRewind,
    CueTest,
    CuePlay,
    SeekForward,
    SeekBack,
    Marker,  // arg: 1..16
    Channel, // arg: 1-based MIDI channel on/off (instrument mode)
    OpenMarkerPanel,
    MelodyToggle,
    SecondTrackToggle,
    BassAndDrums,
    DrumsSolo,
    AllChannelsOn,
    Mixer,
    MixerInstruments,
    KeyDown,
    KeyUp,
    MixNextFade,  // next-song mode 1 and the fade
    MixNext2Fade, // next-song mode 2 (unless 2..4 already) and the fade
    TempoReset,
    CycleMix,
    FullScreenToggle,
    CueButton, // J: open the cue panel or set the cue point
    // Song-list view.
    FocusGrid,
    CloseList,
    FocusSearch,
    AddToQuickList,
    DeleteFromQuickList,
    MoveUp,
    MoveDown,
    GridHome,
    GridEnd,
    GridLeft,
    GridRight,
    GridUp,
    GridDown,
    Book,
    JumpToLetter, // letter: the character
};

// What the window shows when the key arrives.
struct KeyViewContext {
    bool embedded = false;
    bool gridVisible = false;
    bool stopKey = false;
    // An editable line edit (or a multi-line text edit) has the focus.
    bool inEditControl = false;
    bool multiLineEdit = false;
    bool cuePanelShown = false;
    bool cueButtonEnabled = true;
    // The function-key panel is shown in marker mode.
    bool markerPanelShown = false;
    bool mixerInstrumentMode = false;
    TMediaFileType kind = mftnone;
    // A PDF is shown (the song or its side file, or the PDF window is open).
    bool pdfShown = false;
    // The text panel is shown.
    bool textShown = false;
    quint8 playNextMode = 0;
    // The list the song-list view shows.
    int currentList = 0;
};

struct KeyDecision {
    KeyAction action = KeyAction::Pass;
    int arg = 0;
    QChar letter;
    // The key is taken from the widgets.
    bool consumed = false;
    // STOP_KEY before the action, and cleared after it (holding repeats).
    bool setStopKey = false;
    bool clearStopKey = false;
};

// The modifiers the map compares: keypad and the AltGr group switch masked.
Qt::KeyboardModifiers KeyMapModifiers(Qt::KeyboardModifiers modifiers);

// The list index of a function key F1..F11 (-1 for another key): F1..F10
// are 0..9, plus 10 with Shift, 20 with Ctrl, 30 with Shift+Ctrl; F11 is 42.
int FunctionKeyListIndex(int key, Qt::KeyboardModifiers modifiers);

// A key press of the main window.
KeyDecision MapKeyPress(int key, const QString &text, Qt::KeyboardModifiers modifiers,
                        const KeyViewContext &context);
