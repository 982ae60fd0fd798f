// The program's entry: the command line, one instance per user, the message
// boxes, the program's composition (which wires the subsystems and builds
// every long-lived window through the loading form) around the message loop,
// and the ways the process ends. SIGTERM, SIGINT, SIGHUP and the end of the
// desktop session end the run through the main window's close, like its
// close box.

#include "app/program_composition.h"
#include "common/notifier.h"
#include "engine/player/song_replace.h"
#include "library/play_history.h"
#include "shell/startup/command_line.h"
#include "shell/startup/signal_close.h"
#include "shell/startup/single_instance.h"
#include "shell/startup/startup.h"
#include "shell/widgets/loading_form.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/message_box_notifier.h"
#include "shell/widgets/message_box_prompter.h"

#include <QApplication>
#include <QSessionManager>

#include <csignal>
#include <cstdio>
#include <memory>

#include <unistd.h>

int main(int argc, char **argv)
{
    // The web engine of the online videos ends the process when it runs as
    // root with its sandbox on.
    if (::geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        std::fprintf(stderr, "Running as root: the web engine's sandbox is turned off\n");
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VonliraGold"));

    const CommandLine commandLine = ParseCommandLine(QApplication::arguments().mid(1));
    if (!commandLine.error.isEmpty()) {
        std::fprintf(stderr, "%s\n", commandLine.error.toLocal8Bit().constData());
        return kBadCommandLineStatus;
    }
    ApplyCommandLine(commandLine);

    // The embedded mode neither listens nor hands over: any number may run.
    std::unique_ptr<SingleInstance> instance;
    if (!commandLine.embedded) {
        instance = std::make_unique<SingleInstance>();
        if (instance->claim() == SingleInstance::Role::Second) {
            instance->handOver(HandOverPathFor(commandLine.fileName));
            return 0;
        }
    }

    MessageBoxNotifier notifier;
    SetNotifier(&notifier);
    MessageBoxPrompter prompter(notifier);
    SetPrompter(&prompter);

    // A song that would replace the playing one is built on a worker, so a
    // large or slow file never stops the window.
    SetSongBuildMode(SongBuildMode::Worker);

    int status = 0;
    {
        ProgramComposition program(commandLine.embedded, instance.get(), &notifier);
        SignalClose signalClose;
        signalClose.install({SIGTERM, SIGINT, SIGHUP});
        QObject::connect(&signalClose, &SignalClose::closeRequested, &signalClose,
                         [&program] { program.closeForExit(); });
        // A quit that did not come through the main window's close (the
        // session manager's) still saves what the close saves.
        QObject::connect(&app, &QCoreApplication::aboutToQuit, &signalClose, [&program] {
            ConfirmExit = false;
            TwMainW *mainWindow = program.mainWindow();
            if (mainWindow && mainWindow->isVisible())
                mainWindow->close();
        });
#if QT_CONFIG(sessionmanager)
        // The session may end the process without a quit: the files then
        // already hold the song playing now.
        QObject::connect(&app, &QGuiApplication::commitDataRequest, &signalClose,
                         [&program](QSessionManager &) {
                             SaveHistorySnapshot();
                             // Leaving the desktop ends the program as a signal does.
                             program.closeForExit();
                         });
#endif
        program.loading().show();
        status = QApplication::exec();
    }
    SetPrompter(nullptr);
    SetNotifier(nullptr);
    return status;
}
