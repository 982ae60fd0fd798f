#pragma once
// Makes the song settings window (at start-up, owned by the main window) and
// fills the main window's commands for it, for the quick save and for the
// song events window, which is made on its first use.
//
// Thread: UI thread.

class QWidget;

QWidget *CreateSongSettingsWindows(QWidget *mainWindow);
