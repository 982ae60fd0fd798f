/*
 * Keeps at most one editor window behind a guarded pointer. Closing deletes the window and the
 * pointer turns null, so the next opening builds a new one; until then, opening again reloads the
 * song into the same window.
 */
#include "karaoke/widgets/karaoke_editor_opener.h"

#include "common/notifier.h"
#include "common/player_state.h"
#include "common/texts.h"
#include "karaoke/editor/editor_player_port.h"
#include "karaoke/widgets/karaoke_editor.h"

QPointer<TFormKaraokeEditor> FormKaraokeEditor;

bool KaraokeEditorSupported(int mediaKind)
{
    return mediaKind == mftMidi || mediaKind == mftAudio || mediaKind == mftVMK;
}

TFormKaraokeEditor *OpenKaraokeEditor(QWidget *owner, EditorPlayerPort &port)
{
    if (!KaraokeEditorSupported(CurrentMedia.tipo)) {
        ShowInfoMessage(LngText("LngLyricsChordsEditorNotSupported",
                                "Lyrics and Chords Editor not supported for this file"));
        return nullptr;
    }
    // An existing window keeps the owner and port it was built with; the owner given now is
    // ignored.
    if (!FormKaraokeEditor) {
        auto *editor = new TFormKaraokeEditor(port, owner);
        editor->setAttribute(Qt::WA_DeleteOnClose);
        editor->setWindowModality(Qt::ApplicationModal);
        FormKaraokeEditor = editor;
    }
    FormKaraokeEditor->LoadData();
    port.clearNextSong();
    FormKaraokeEditor->show();
    FormKaraokeEditor->raise();
    FormKaraokeEditor->activateWindow();
    return FormKaraokeEditor;
}
