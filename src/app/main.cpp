// The program's entry: the command line, one instance per user, the loading
// form that builds every long-lived window, the message loop, and the end of
// the run. SIGTERM, SIGINT, SIGHUP and the end of the desktop session end the run
// through the main window's close, like its close box.

#include "common/log.h"
#include "common/options.h"
#include "common/paths.h"
#include "engine/cdg/cdg_graphics.h"
#include "engine/instruments/instrument_names.h"
#include "engine/mixer/channel_effects.h"
#include "engine/mixer/midi_out_ports.h"
#include "engine/mixer/sound_remap.h"
#include "engine/player/chord_detection.h"
#include "engine/player/player_core.h"
#include "engine/player/protected_lyrics_install.h"
#include "engine/player/song_event_runner.h"
#include "engine/player/song_settings_loader.h"
#include "engine/player/song_start.h"
#include "engine/player/transport.h"
#include "engine/soundbanks/sound_banks.h"
#include "karaoke/textformats/cdg_zip.h"
#include "karaoke/widgets/karaoke_screen_widget.h"
#include "library/db_window_hooks.h"
#include "library/play_history.h"
#include "library/songlist_view.h"
#include "online/web_config.h"
#include "online/widgets/form_download_generic_wiring.h"
#include "online/widgets/form_download_pack.h"
#include "online/widgets/form_my_account.h"
#include "online/widgets/form_my_account_wiring.h"
#include "online/widgets/form_web_syncro_options.h"
#include "online/widgets/online_video_wiring.h"
#include "shell/mainwindow/engine_wiring.h"
#include "shell/mainwindow/library_wiring.h"
#include "shell/mainwindow/player_hooks.h"
#include "shell/mainwindow/window_commands.h"
#include "shell/startup/command_line.h"
#include "shell/startup/signal_close.h"
#include "shell/startup/single_instance.h"
#include "shell/startup/startup.h"
#include "shell/widgets/form_back_songs.h"
#include "shell/widgets/form_browser.h"
#include "shell/widgets/form_db.h"
#include "shell/widgets/form_metronome.h"
#include "shell/widgets/form_options.h"
#include "shell/widgets/form_options_wiring.h"
#include "shell/widgets/form_save_wiring.h"
#include "shell/widgets/form_songlist_editor.h"
#include "shell/widgets/form_video_wiring.h"
#include "shell/widgets/form_vmk.h"
#include "shell/widgets/karaoke_editor_wiring.h"
#include "shell/widgets/loading_form.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/main_window_helpers.h"
#include "shell/widgets/main_window_menus.h"
#include "shell/widgets/main_window_remote.h"
#include "shell/widgets/main_window_shutdown.h"
#include "shell/widgets/message_box_notifier.h"
#include "shell/widgets/message_box_prompter.h"

#include <QApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QSessionManager>

#include <csignal>
#include <cstdio>
#include <memory>

#include <unistd.h>

namespace {

// Hands each subsystem the pieces of the others it calls back into.
void WireSubsystems()
{
    StartupHooks &hooks = GlobalStartupHooks();
    // The option defaults that depend on a touch screen ask the system.
    SetTouchScreenProbe(IsTouchScreen);
    WireLibraryImportAndSearches(hooks);
    hooks.loadSoundBanks = [] { LoadSoundBanks(); };
    // The question about the missing optional banks opens the pack download.
    InstallSoundPackDownload();
    InstallMidiOutPort();
    InstallSoundRemap();
    hooks.fillChannelEffects = [] { InstallChannelEffects(); };
    hooks.loadSoundRemap = [](const QString &iniFile) { LoadSoundRemap(iniFile); };
    hooks.listMidiOutPorts = [] { ListMidiOutPorts(); };
    hooks.openMidiOut = [](int index) { OpenMidiOut(index); };
    InstallInstrumentTableBuilder();
    WireMainWindowToEngine();
    SetCdgReaderCloser(CdgClose);
    InitPlayerEvents();
    SongOpenHooks &open = GlobalSongOpenHooks();
    open.stopSong = [] { StopSong(); };
    open.startSongByPath = [](int mode, const QString &path) {
        StartSongByPath(static_cast<quint8>(mode), path);
    };
    TwMainW::setKaraokeScreenFactory(CreateMainKaraokeScreen);
    InstallChordDetector();
    InstallSongSettings();
    InstallProtectedLyricsLoader();
    GlobalPlayerHooks().runDueEvents = [](qint64 positionMs) { RunDueEvents(positionMs); };
    // The embedded mode's host connection and every way of ending.
    InstallRemoteControl();
    InstallShutdown();
}

// The multitrack tool asks the song start's check-only open about its main
// track.
VmkTrackCheck CheckVmkMainTrack(const QString &path)
{
    const SongCheckResult check = CheckSongFile(path);
    return {check.streamCreated, check.karType};
}

// Closes the main window as its close box does, without the exit question
// (nobody is there to answer it), and ends the message loop: also before the
// main window exists, and when another top-level window is still shown.
void CloseForExit(TwMainW *mainWindow)
{
    EndProgramWithoutQuestion(mainWindow);
}

} // namespace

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
    WireSubsystems();
    // The online-video player; its web view is made at the first video.
    OnlineVideoWiring onlineVideos;
    TwMainW::creationHooks().createWebBrowser = [&onlineVideos](TwMainW &w) {
        onlineVideos.reserveBrowser(w.karaokePanel());
    };
    InstallMainWindowMenus();
    // The menus' online commands: the video search, the catalogue as a song
    // list (made ready with the window, which reads the addresses) and the
    // site's pages.
    WindowCommands &onlineCommands = GlobalWindowCommands();
    onlineCommands.showOnlineVideoSearch = [&onlineVideos] {
        TFormYoutube *w = onlineVideos.window();
        w->searchPanel()->show();
        w->playerPanel()->hide();
        w->show();
        w->raise();
        w->activateWindow();
    };
    onlineCommands.fetchOnlineVideoList = [&onlineVideos](const QString &filter, std::function<void()> done) {
        onlineVideos.window();
        onlineVideos.search().FetchYtbList(true, filter, [done](bool) {
            if (done)
                done();
        });
    };
    onlineCommands.sitePagesAddress = [] { return WebConfig::load(DataFolder).pageUrl(QString()).toString(); };

    int status = 0;
    {
        QPointer<TwMainW> mainWindow;
        WireVideoEngine([&mainWindow]() -> TwMainW * { return mainWindow.data(); });
        onlineVideos.install(FormYoutubeHooks{[&mainWindow] {
                                                  if (mainWindow)
                                                      mainWindow->ButtonStartPlayClick();
                                              },
                                              [&mainWindow](bool current) {
                                                  if (!mainWindow)
                                                      return;
                                                  if (current)
                                                      OPEN_SONGLIST(QString(), false);
                                                  else
                                                      mainWindow->ButtonSongListClick();
                                              },
                                              [](const QUrl &url) { QDesktopServices::openUrl(url); }},
                             OnlineVideos::Hooks{[](const QUrl &url) { QDesktopServices::openUrl(url); },
                                                 [&mainWindow] { CloseForExit(mainWindow); },
                                                 [] { SetSongVolume(static_cast<float>(SongVolume)); }});
        SignalClose signalClose;
        signalClose.install({SIGTERM, SIGINT, SIGHUP});
        QObject::connect(&signalClose, &SignalClose::closeRequested, &signalClose,
                         [&mainWindow] { CloseForExit(mainWindow); });
        // A quit that did not come through the main window's close (the
        // session manager's) still saves what the close saves.
        QObject::connect(&app, &QCoreApplication::aboutToQuit, &signalClose, [&mainWindow] {
            ConfirmExit = false;
            if (mainWindow && mainWindow->isVisible())
                mainWindow->close();
        });
#if QT_CONFIG(sessionmanager)
        // The session may end the process without a quit: the files then
        // already hold the song playing now.
        QObject::connect(&app, &QGuiApplication::commitDataRequest, &signalClose,
                         [&mainWindow](QSessionManager &) {
                             SaveHistorySnapshot();
                             // Leaving the desktop ends the program as a signal does.
                             CloseForExit(mainWindow);
                         });
#endif

        TFormLoading loading(commandLine.embedded);
        loading.setWindowFactory(LoadingWindow::MainWindow, [&]() -> QWidget * {
            auto *w = new TwMainW;
            mainWindow = w;
            InstallDatabaseWindow(w);
            // A downloaded catalogue is imported by the open database window;
            // without one, by a hidden one.
            const auto importDbex = [w](const QString &base) {
                if (TFormDB *db = DatabaseWindow()) {
                    db->ImportDbEx(base);
                    return;
                }
                TFormDB hidden(nullptr, w);
                hidden.ImportDbEx(base);
            };
            WebSyncWiringHooks webSync;
            webSync.importDbex = importDbex;
            // The database window owns the sync windows while it is shown.
            const auto syncOwner = [w]() -> QWidget * {
                TFormDB *db = DatabaseWindow();
                return db && db->isVisible() ? static_cast<QWidget *>(db) : w;
            };
            webSync.ownerWindow = syncOwner;
            InstallWebSyncServices(std::move(webSync));
            // The account window, and the database window's sync options.
            InstallAccountWindow(AccountWindowWiring{
                [importDbex](const WebListDownloadRequest &request, std::function<void()> finished) {
                    OpenAccountListDownload(request, importDbex, FormMyAccount(), std::move(finished));
                },
                [w]() -> QWidget * { return w; }});
            DatabaseWindowServices().uploadOptions = [syncOwner] { ShowWebSyncroOptions(syncOwner()); };
            InstallSongListEditor(w);
            WireKaraokeEditor(w);
            w->setSingleInstance(instance.get());
            notifier.setParentWidget(w);
            return w;
        });
        loading.setWindowFactory(LoadingWindow::FileBrowser,
                                 [&]() -> QWidget * { return CreateFileBrowserWindow(mainWindow); });
        loading.setWindowFactory(LoadingWindow::OptionsDialog,
                                 [&]() -> QWidget * { return CreateOptionsDialog(mainWindow); });
        loading.setWindowFactory(LoadingWindow::Metronome, [] { return new TFormMetronome; });
        loading.setWindowFactory(LoadingWindow::SongSettings,
                                 [&]() -> QWidget * { return CreateSongSettingsWindows(mainWindow); });
        loading.setWindowFactory(LoadingWindow::BackgroundSongs, [] { return new TFormBackSongs; });
        loading.setWindowFactory(LoadingWindow::Video, []() -> QWidget * { return CreateVideoWindow(); });
        loading.setWindowFactory(LoadingWindow::Multitrack, [&]() -> QWidget * {
            TFormVmk *tool = CreateMultitrackTool(mainWindow);
            tool->tool().setTrackProbe(CheckVmkMainTrack);
            return tool;
        });
        loading.setWindowFactory(LoadingWindow::OnlineVideo,
                                 [&onlineVideos]() -> QWidget * { return onlineVideos.window(); });
        QObject::connect(&loading, &TFormLoading::failed, &app,
                         [](int code) { QCoreApplication::exit(code); });
        loading.show();
        status = QApplication::exec();
        UnwireVideoEngine();
        notifier.setParentWidget(nullptr);
    }
    CloseMidiOut();
    FinalizeAll();
    // After the audio layer's threads are gone: they post to the player's events.
    FreePlayerEvents();
    SetPrompter(nullptr);
    SetNotifier(nullptr);
    return status;
}
