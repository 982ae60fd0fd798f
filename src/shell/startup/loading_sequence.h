#pragma once
// The loading form's start-up sequence as data: which long-lived windows are
// created, in which order, with which log lines, progress and status texts,
// and where the form lets the event loop run so that it repaints. The
// loading form plays the list; tests read it. Thread: UI thread.

#include <QList>
#include <QString>

// The windows created at start-up, in creation order.
enum class LoadingWindow {
    DataModule,      // the database window's data module (normal mode)
    MainWindow,      // TwMainW: runs the start-up initialisation
    OptionsDialog,   // TForm2
    FileBrowser,     // TFormBrowserIos (both modes)
    Metronome,       // TFormMetronome (normal mode)
    SongSettings,    // TFormSave (normal mode)
    OnlineVideo,     // TFormYoutube (normal mode)
    Video,           // TFormVideo (normal mode)
    Multitrack,      // TFormVmk (normal mode)
    BackgroundSongs, // TFormBackSongs (normal mode)
};

struct LoadingAction {
    enum Kind {
        Create,        // create `window` (skipped when the program has no such window yet)
        Log,           // one debug-log line `text`
        Progress,      // the progress bar to `value` per cent
        Text,          // the status text: LngText(textKey, text)
        Pump,          // let the event loop run before the next action
        ShowMainOnTop, // embedded mode: main window on top and shown, loading form hidden
        ShowMain,      // the main window shown, the loading form hidden
    };
    Kind kind = Log;
    LoadingWindow window = LoadingWindow::MainWindow;
    int value = 0;
    const char *textKey = nullptr;
    QString text;

    bool operator==(const LoadingAction &) const = default;
};

// The status text before the first step.
inline constexpr char kLoadingStartText[] = "Start loading ..";

// The whole sequence for the normal or the embedded mode.
QList<LoadingAction> LoadingActions(bool embedded);
