#pragma once
// Small utilities of the program's windows: whether the machine has a
// touch screen (for the option defaults), and the registry through which
// one window finds another to show, hide or bring forward, by a typed key
// rather than by a component name.
//
// Thread: UI thread.

#include <QPointer>
#include <QWidget>

// True when the system reports a touch screen among its input devices.
bool IsTouchScreen();

// The program's single-instance windows.
enum class AppForm {
    MainWindow,
    KaraokeMonitor,
    Options,
    FileBrowser,
    Metronome,
    SongSettings,
    SongEvents,
    OnlineVideo,
    Video,
    MultitrackTool,
    BackgroundSongs,
    Database,
    Pdf,
};

// A window registers itself when it is made; a destroyed window drops out
// by itself. Registering null forgets the entry.
void RegisterForm(AppForm form, QWidget *widget);
QWidget *FormFor(AppForm form);
// Brings the window forward when it exists and is shown; false otherwise.
bool ActivateForm(AppForm form);
// Shows or hides the window when it exists; false when it does not.
bool ShowForm(AppForm form, bool visible);
