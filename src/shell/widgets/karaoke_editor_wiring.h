#pragma once
// Connects the karaoke editor to the main window: the editor's transport
// reaches the window's play/pause, stop and next-song handlers, and the
// window-command table opens the editor on the loaded song.
//
// Thread: UI thread.

class TwMainW;

void WireKaraokeEditor(TwMainW *mainWindow);
