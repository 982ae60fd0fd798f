/*
 * Fills entries of two global tables with lambdas that forward to the main window, so callers need
 * only the tables. With a null window the entries are set but do nothing.
 */
#include "shell/widgets/karaoke_editor_wiring.h"

#include "karaoke/widgets/karaoke_editor_opener.h"
#include "shell/mainwindow/editor_player_wiring.h"
#include "shell/mainwindow/window_commands.h"
#include "shell/widgets/main_window.h"

#include <QPointer>

void WireKaraokeEditor(TwMainW *mainWindow)
{
    // The tables outlive the window: every entry checks that it still exists.
    const QPointer<TwMainW> w(mainWindow);
    EditorWindowCalls &calls = GlobalEditorWindowCalls();
    calls.playPause = [w](bool justPlay) {
        if (w)
            w->PlayPause(justPlay);
    };
    calls.stop = [w] {
        if (w)
            w->ButtonStopClick();
    };
    calls.clearNextSong = [w] {
        if (w)
            w->RectangleNextClick();
    };
    // The editor receives the shell's player port along with the window.
    GlobalWindowCommands().showKaraokeEditor = [w] {
        if (w)
            OpenKaraokeEditor(w, ShellEditorPlayerPort());
    };
}
