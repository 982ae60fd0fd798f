#pragma once
// The main window's close decision: the embedded mode ends at once (finish
// line, 400 ms), a close while ConfirmExit is set asks with TCloseForm and
// ends only on YES, any other close ends without asking. Each way runs the
// one ShutdownFlow; a close after it ran is allowed at once.
//
// Thread: UI thread.

class TwMainW;
class TCloseForm;

// Fills TwMainW::creationHooks().closeQuery and watches for the main
// window's destruction from outside (ExternalCloseWatcher).
void InstallShutdown();

// The close query: true allows the close now.
bool MainWindowCloseQuery(TwMainW &window);

// The exit confirmation of the window, null before its first use.
TCloseForm *ExitConfirmation(TwMainW &window);

// A signal, the end of the desktop session or the video window's end: the
// program ends without a question (the embedded way in the embedded mode),
// also before the main window exists or while it is hidden.
void EndProgramWithoutQuestion(TwMainW *window);
