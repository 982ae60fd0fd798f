#pragma once
// Texts and enabling the karaoke editor's window shows from the document: the
// status line, the messages of copy and paste, the context menu's enabling
// and the undo buttons. The texts come from the language tables.
//
// Thread: UI thread.

#include "karaoke/editor/editor_document.h"

#include <QString>

// The status line: the selection count, else the block count, else the
// selected block's number, time and text (or "LINE BREAK"), with the cursor.
QString EditorStatusText(const TKaraokeEditorDoc &doc);
QString EditorCopiedText(int count);
QString EditorPastedText(int count, quint32 cursorMs);

// Enabling of the context menu's items when it opens.
struct TEditorMenuState {
    bool InsertSyllable = true;
    bool InsertLineBreak = true;
    bool InsertChord = true;
    bool Edit = false;   // a selected block and no multi-selection
    bool Delete = false; // a selected block or a multi-selection
    bool Copy = false;   // likewise
    bool Paste = false;  // the clipboard holds blocks
};
TEditorMenuState EditorMenuState(const TKaraokeEditorDoc &doc);
