#pragma once
// Builds the options dialog on the running program: the engine, the audio
// layer, the video engine and the main window behind its hooks, and the
// window command that shows it (the menus and the top bar call it).
//
// Thread: UI thread (start-up).

class QWidget;
class TwMainW;
class TForm2;

TForm2 *CreateOptionsDialog(TwMainW *mainWindow);
