#pragma once
// Connects the video engine to the windows: the picture areas it draws into
// (the main window's karaoke panel, the karaoke monitor's video rectangle,
// the video window), the start-up and monitor hooks that initialise it, the
// main window's player hooks for a video song (state, position, pause and
// resume), and the program's VideoSongPlayer.
//
// Thread: UI thread.

#include <functional>

class TwMainW;
class TFormVideo;
class QWidget;

// `mainWindow` gives the main window once it exists (null before).
void WireVideoEngine(std::function<TwMainW *()> mainWindow);
// At the end of the run, before the windows go: the engine stops and the
// main window is no longer asked for.
void UnwireVideoEngine();
// The video window, made at start-up; its picture area, made at its first
// show, joins the outputs then.
QWidget *CreateVideoWindow();
// The outputs registered again (when a window that holds one was made).
void RefreshVideoOutputs();
// The state the main window reads for a video song: 1 playing, 3 paused,
// 0 otherwise.
int VideoChannelState();
