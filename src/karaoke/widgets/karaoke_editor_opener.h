#pragma once
// Opening the karaoke editor on the loaded song: MIDI, audio and multitrack
// songs only (any other kind gets the "not supported" notice). The one
// window (FormKaraokeEditor) is made on first use, loads the song, the next
// song is cleared and the window is shown modally without blocking the
// caller; closing it frees it.
//
// Thread: UI thread.

#include <QPointer>

class EditorPlayerPort;
class QWidget;
class TFormKaraokeEditor;

// The open editor, or null.
extern QPointer<TFormKaraokeEditor> FormKaraokeEditor;

// True when the song's kind can be edited.
bool KaraokeEditorSupported(int mediaKind);

// The editor button and menu item. Returns the window shown, or null when
// the song cannot be edited.
TFormKaraokeEditor *OpenKaraokeEditor(QWidget *owner, EditorPlayerPort &port);
