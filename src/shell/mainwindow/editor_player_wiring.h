#pragma once
// The karaoke editor's way to the player (EditorPlayerPort), filled by the
// shell: transport through the engine's calls (GlobalPlayerHooks) and the
// main window's own handlers (EditorWindowCalls, set where the window is
// made), and the texts the editor mirrors, recorded from each main timer
// tick rather than read back from the window's labels. Taps read the
// engine's position; the multitrack save packs with the engine's packer and
// holds song starts (HoldSongStarts) while it packs.
//
// Thread: UI thread.

#include "karaoke/editor/editor_player_port.h"

#include <QStringList>

#include <functional>

struct TimerViewState;

// The main window's handlers the editor's transport uses. Unset entries do
// nothing.
struct EditorWindowCalls {
    std::function<void(bool justPlay)> playPause; // TwMainW::PlayPause
    std::function<void()> stop;                   // TwMainW::ButtonStopClick
    std::function<void()> clearNextSong;          // TwMainW::RectangleNextClick

    // The names of the empty entries.
    QStringList missingHooks() const;
};
EditorWindowCalls &GlobalEditorWindowCalls();

// The tempo keys held in the editor (Page Up, Page Down); the main timer
// adds them to the window's own held-button flags.
struct EditorHeldTempo {
    bool up = false;
    bool down = false;
};
const EditorHeldTempo &EditorTempoHeld();

// The main timer's tick, as the editor mirrors it: time and bar:beat texts
// and the seek bar (kept when the tick leaves them unset).
void RecordEditorMirror(const TimerViewState &v);

// The one port the program's editor uses.
EditorPlayerPort &ShellEditorPlayerPort();

// Back to the start values (tests).
void ResetEditorPlayerWiring();
