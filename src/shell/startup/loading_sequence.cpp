/*
 * Builds the start-up steps as a list of values and carries none of them out. Small helpers each
 * set the fields that their kind of action uses and leave the others at their defaults.
 * LoadingActions joins these actions in playing order, and its flag picks between the full list
 * and a shorter embedded one, whose progress stops at 30.
 */
#include "shell/startup/loading_sequence.h"

namespace {

LoadingAction create(LoadingWindow w)
{
    LoadingAction a;
    a.kind = LoadingAction::Create;
    a.window = w;
    return a;
}

LoadingAction log(const char *line)
{
    LoadingAction a;
    a.kind = LoadingAction::Log;
    a.text = QString::fromLatin1(line);
    return a;
}

LoadingAction progress(int perc)
{
    LoadingAction a;
    a.kind = LoadingAction::Progress;
    a.value = perc;
    return a;
}

LoadingAction text(const char *key, const char *english)
{
    LoadingAction a;
    a.kind = LoadingAction::Text;
    // Only the pointer is kept, so the key must outlive each copy of the action; the string
    // literals passed below do.
    a.textKey = key;
    a.text = QString::fromUtf8(english);
    return a;
}

LoadingAction simple(LoadingAction::Kind kind)
{
    LoadingAction a;
    a.kind = kind;
    return a;
}

} // namespace

QList<LoadingAction> LoadingActions(bool embedded)
{
    const LoadingAction pump = simple(LoadingAction::Pump);
    QList<LoadingAction> a;
    a << log("timer init");
    if (!embedded)
        a << create(LoadingWindow::DataModule) << log("TDMMain") << progress(10)
          << text("LngLoadingDatabase", "Init Database module") << pump;
    a << create(LoadingWindow::MainWindow);
    // This stands before the first pump of the embedded list, so the main window is already up
    // when the event loop first runs.
    if (embedded)
        a << simple(LoadingAction::ShowMainOnTop);
    a << log("Form1") << progress(20) << text("LngLoadingMainWindow", "Main window creation") << pump;
    a << create(LoadingWindow::OptionsDialog) << text("LngLoadingOptions", "Options settings") << log("Form2")
      << progress(30) << pump;
    // In the embedded mode the browser has no log line, progress or pump of its own: ShowMain
    // follows it directly.
    a << create(LoadingWindow::FileBrowser);
    if (!embedded) {
        a << log("FormBrowser") << progress(40)
          << text("LngLoadingFileExplorer", "File explorer initialization") << pump;
        a << create(LoadingWindow::Metronome) << log("FormMetronome") << progress(60);
        a << create(LoadingWindow::SongSettings) << log("FormSave") << progress(70) << pump;
        a << progress(84) << pump;
        a << text("LngLoadingFinalizing", "Finalizing main loading") << pump;
        a << progress(92) << pump;
        a << create(LoadingWindow::OnlineVideo) << log("TFormYoutube") << progress(94) << pump;
        a << create(LoadingWindow::Video) << log("TFormVideo") << progress(96) << pump;
        a << create(LoadingWindow::Multitrack) << log("TFormVmk") << progress(98) << pump;
        a << create(LoadingWindow::BackgroundSongs) << log("TFormBackSongs");
    }
    a << simple(LoadingAction::ShowMain);
    return a;
}
