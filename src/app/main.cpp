// The program's entry: the command line, one instance per user (a second
// start reports its hand-over on standard error), the message
// boxes, the program's composition (which wires the subsystems and builds
// every long-lived window through the loading form) around the message loop,
// and the ways the process ends. SIGTERM, SIGINT, SIGHUP and the end of the
// desktop session end the run through the main window's close, like its
// close box.

#include "app/argument_name.h"
#include "app/program_composition.h"
#include "app/second_start.h"
#include "common/notifier.h"
#include "common/texts.h"
#include "common/widgets/deferred_icon_style.h"
#include "engine/player/song_replace.h"
#include "library/play_history.h"
#include "shell/languages/languages.h"
#include "shell/startup/command_line.h"
#include "shell/startup/signal_close.h"
#include "shell/startup/single_instance.h"
#include "shell/startup/startup.h"
#include "shell/widgets/loading_form.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/message_box_notifier.h"
#include "shell/widgets/message_box_prompter.h"

#include <QApplication>
#include <QScopeGuard>
#include <QSessionManager>

#include <csignal>
#include <cstdio>
#include <memory>
#include <thread>

#include <fontconfig/fontconfig.h>

#include <malloc.h>
#include <unistd.h>

namespace {

void printLine(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

// The web engine of the online videos ends the process when it runs as
// root with its sandbox on.
void allowTheWebEngineAsRoot()
{
    if (::geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        std::fprintf(stderr, "Running as root: the web engine's sandbox is turned off\n");
    }
}

// The first copy: the program with its loading form, ended by its window, a
// signal or the session; `fileProblem` is said once the main window shows.
int runFirstCopy(QApplication &app, bool embedded, SingleInstance *instance, MessageBoxNotifier &notifier,
                 const QString &fileProblem)
{
    ProgramComposition program(embedded, instance, &notifier);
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
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &signalClose, [&program](QSessionManager &) {
        SaveHistorySnapshot();
        // Leaving the desktop ends the program as a signal does.
        program.closeForExit();
    });
#endif
    if (!fileProblem.isEmpty()) {
        // Said where the file named on the command line is said to fail: in
        // the main window, once it shows.
        QObject::connect(
            &program.loading(), &TFormLoading::finished, &signalClose,
            [fileProblem] { ShowInfoMessage(fileProblem); }, Qt::QueuedConnection);
    }
    program.loading().show();
    return QApplication::exec();
}

// glibc gives each thread that allocates an arena of its own (up to eight
// per core), and an arena keeps what was freed in it for its next thread.
// Threads come and go all evening (a reader per file stream, song builds,
// the synthesiser pool), each leaving free memory resident in its arena:
// an evening's resident memory grew by tens of megabytes while the memory in
// use stayed flat. Two arenas keep it from growing; the render threads never
// allocate, so sharing arenas costs them nothing. Set before any thread starts.
void limitMallocArenas()
{
    mallopt(M_ARENA_MAX, 2);
}

// fontconfig reads its configuration and its font caches when the first
// text is laid out (the loading form's), 5-10 ms on the UI thread. Read
// here on a thread of its own while the application object is made; Qt's
// font database then finds it loaded. Joined before any window is made and
// on every way out before the application object goes (Qt's font database
// asks fontconfig for its configuration as it ends), so fontconfig is never
// loaded twice at once (a second start that ended while the thread still
// loaded leaked fontconfig's memory).
std::jthread startFontSetup()
{
    return std::jthread([] { FcInit(); });
}

void endFontSetup(std::jthread &setup)
{
    if (setup.joinable())
        setup.join();
}

} // namespace

int main(int argc, char **argv)
{
    limitMallocArenas();
    std::jthread fontSetup = startFontSetup();
    allowTheWebEngineAsRoot();
    // No shared OpenGL context here: it would start OpenGL (and its software
    // renderer's compiler) at every start; the web-view module makes it when
    // the first online video loads the web engine.
    QApplication app(argc, argv);
    const auto fontSetupEnded = qScopeGuard([&fontSetup] { endFontSetup(fontSetup); });
    QApplication::setApplicationName(QStringLiteral("VonliraGold"));
    // The menu bar's and the panels' standard icons are read when first drawn.
    QApplication::setStyle(new DeferredIconStyle);

    // What is said on standard error is in the user's language too.
    LoadInterfaceLanguage();
    CommandLine commandLine = ParseCommandLine(QApplication::arguments().mid(1));
    if (!commandLine.error.isEmpty()) {
        printLine(commandLine.error);
        return kBadCommandLineStatus;
    }
    if (!commandLine.ignored.isEmpty())
        printLine(IgnoredArgumentsText(commandLine.ignored));
    // The arguments' text has lost the bytes of a name that is not UTF-8
    // (argv now holds what the application object left of the command line).
    const QString fileProblem =
        commandLine.fileName.isEmpty() ? QString() : UndecodableNameProblem(QByteArray(argv[1]));
    if (!fileProblem.isEmpty())
        commandLine.fileName.clear();
    ApplyCommandLine(commandLine);

    // The embedded mode neither listens nor hands over: any number may run.
    std::unique_ptr<SingleInstance> instance;
    if (!commandLine.embedded) {
        instance = std::make_unique<SingleInstance>();
        if (instance->claim() == SingleInstance::Role::Second)
            return RunSecondStart(*instance, commandLine.fileName, fileProblem, stderr);
    }

    MessageBoxNotifier notifier;
    SetNotifier(&notifier);
    MessageBoxPrompter prompter(notifier);
    SetPrompter(&prompter);

    // A song that would replace the playing one is built on a worker, so a
    // large or slow file never stops the window.
    SetSongBuildMode(SongBuildMode::Worker);

    endFontSetup(fontSetup);
    const int status = runFirstCopy(app, commandLine.embedded, instance.get(), notifier, fileProblem);
    if (commandLine.embedded && RemoteConnectFailed)
        printLine(LngText("LngRemoteNoAnswer",
                          "Nothing answered on 127.0.0.1:%1: the karaoke-screen mode needs its host program "
                          "there.")
                      .arg(commandLine.port));
    SetPrompter(nullptr);
    SetNotifier(nullptr);
    return status;
}
