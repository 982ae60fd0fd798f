/*
 * Joins the engine, the library, the online services and the windows by filling their hook tables
 * with closures over one another, and gives the loading form a factory for each window. The
 * constructor wires the subsystems, then the online services, then the factories; the main window
 * comes later, from its factory, so closures read mainWindow_ when they are called and may find it
 * null. Tables that are moved away have their gaps noted first, and missingHooks adds those to the
 * gaps of the tables it can still ask. The destructor takes everything down in a fixed order.
 */
#include "app/program_composition.h"

#include "audio/midi/synth_pool.h"
#include "common/hook_check.h"
#include "common/log.h"
#include "common/options.h"
#include "common/paths.h"
#include "engine/cdg/cdg_graphics.h"
#include "engine/instruments/instrument_names.h"
#include "engine/mixer/channel_effects.h"
#include "engine/mixer/midi_mixer.h"
#include "engine/mixer/midi_out_port.h"
#include "engine/mixer/midi_out_ports.h"
#include "engine/mixer/sound_remap.h"
#include "engine/player/chord_detection.h"
#include "engine/player/media_players.h"
#include "engine/player/player_core.h"
#include "engine/player/protected_lyrics_install.h"
#include "engine/player/song_event_runner.h"
#include "engine/player/song_settings_loader.h"
#include "engine/player/song_start.h"
#include "engine/player/transport.h"
#include "engine/soundbanks/sound_banks.h"
#include "engine/video/video_engine.h"
#include "karaoke/textformats/cdg_zip.h"
#include "karaoke/widgets/karaoke_screen_widget.h"
#include "library/db_window_hooks.h"
#include "library/media_import.h"
#include "library/songlist_view.h"
#include "online/web_config.h"
#include "online/widgets/form_download_generic_wiring.h"
#include "online/widgets/form_download_pack.h"
#include "online/widgets/form_my_account.h"
#include "online/widgets/form_my_account_wiring.h"
#include "online/widgets/form_web_syncro_options.h"
#include "online/widgets/online_video_wiring.h"
#include "shell/mainwindow/browser_opener.h"
#include "shell/mainwindow/editor_player_wiring.h"
#include "shell/mainwindow/engine_wiring.h"
#include "shell/mainwindow/library_wiring.h"
#include "shell/mainwindow/player_hooks.h"
#include "shell/mainwindow/song_grid.h"
#include "shell/mainwindow/window_commands.h"
#include "shell/startup/command_line.h"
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
#include "shell/widgets/form_video.h"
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

#include <QCoreApplication>
#include <QDesktopServices>
#include <QTimer>

namespace {

// The multitrack tool asks the song start's check about its main
// track.
VmkTrackCheck CheckVmkMainTrack(const QString &path)
{
    // The two values fill VmkTrackCheck by position, so they must stay in the order of its
    // members.
    const SongProbeResult check = CheckSongFile(path);
    return {check.streamCreated, check.karType};
}

} // namespace

// The single instance's path check: an empty answer means the verdict was ok, and other text says
// what is wrong with the file.
QString HandedOverFileProblem(const QString &path)
{
    const SongFileVerdict verdict = InspectSongFile(path, mftnone, false);
    return verdict.ok() ? QString() : SongFileProblemText(path, verdict);
}

// `instance` may be null, as in the embedded mode, and the main window's factory keeps it for
// later. `boxes` is used again in the destructor, so it must outlive this object.
ProgramComposition::ProgramComposition(bool embedded, SingleInstance *instance, MessageBoxNotifier *boxes)
    : boxes_(boxes)
{
    wireSubsystems();
    wireOnlineServices();
    setWindowFactories(embedded, instance);
    if (instance)
        instance->setPathCheck(&HandedOverFileProblem);
}

ProgramComposition::~ProgramComposition()
{
    // The video engine was given a closure over this object, so it is unwired before anything else
    // is taken down.
    UnwireVideoEngine();
    if (boxes_)
        boxes_->setParentWidget(nullptr);
    // The loading form goes while the MIDI output, the audio layer, the player's events and the
    // online videos still stand, because the closures it holds and the windows' hooks reach into
    // them.
    loading_.reset();
    // A font load or synthesiser build under way gives up: the end never
    // waits for it.
    audio::midi::abandonBackgroundPreparation();
    CloseMidiOut();
    FinalizeAll();
    // After the audio layer's threads are gone: they post to the player's events.
    FreePlayerEvents();
    // Last, since the browser, search and catalogue closures and the online-video factory use
    // onlineVideos_ without a null check.
    onlineVideos_.reset();
}

// The one way out shared by signals, the end of the session and the online player's hook. It may
// be called before the main window's factory has run, and mainWindow_ is then null.
void ProgramComposition::closeForExit()
{
    // Boxes still waiting for an answer are answered before the window is asked to end; a count of
    // zero is not logged.
    if (const int answered = AnswerWaitingBoxes())
        LogInt(QStringLiteral("boxes answered for the end"), answered);
    EndProgramWithoutQuestion(mainWindow_);
}

void ProgramComposition::wireSubsystems()
{
    // A reference to the one global table: a copy would take the assignments below and lose them.
    StartupHooks &hooks = GlobalStartupHooks();
    // The option defaults that depend on a touch screen ask the system.
    SetTouchScreenProbe(IsTouchScreen);
    WireLibraryImportAndSearches(hooks);
    hooks.loadSoundBanks = [] { LoadSoundBanks(); };
    // Read while the loading form shows and the main window is built.
    if (!NoMidiMode)
        PrefetchGmSoundFont();
    // The question about the missing optional banks opens the pack download.
    InstallSoundPackDownload();
    // A hook installed by a call of its own needs a row in the "Install" table of missingHooks as
    // well, or its absence goes unreported.
    InstallMidiOutPort();
    InstallSoundRemap();
    hooks.fillChannelEffects = [] { InstallChannelEffects(); };
    hooks.loadSoundRemap = [](const QString &iniFile) { LoadSoundRemap(iniFile); };
    // The hook passes on the number of ports, not their names.
    hooks.listMidiOutPorts = [] { return static_cast<int>(ListMidiOutPorts().size()); };
    hooks.openMidiOut = [](int index) {
        // The saved port may sit at another number now: the option follows it.
        const int opened = OpenSavedMidiOut(index);
        // With 2 saved and the port now found at 4, MIDIOUTINDEX becomes 4. A negative result
        // leaves the saved 2 in place, so a port that cannot be opened this time does not cost the
        // user the choice.
        if (opened >= 0)
            MIDIOUTINDEX = opened;
    };
    InstallInstrumentTableBuilder();
    WireMainWindowToEngine();
    SetCdgReaderCloser(CdgClose);
    // Paired with FreePlayerEvents in the destructor, which must run after FinalizeAll.
    InitPlayerEvents();
    SongOpenHooks &open = GlobalSongOpenHooks();
    open.stopSong = [] { StopSong(); };
    // The mode is narrowed to eight bits, so it must lie between 0 and 255: 256 would arrive as 0.
    open.startSongByPath = [](int mode, const QString &path) {
        StartSongByPath(static_cast<quint8>(mode), path);
    };
    // Set on the class, because no main window exists yet to set it on.
    TwMainW::setKaraokeScreenFactory(CreateMainKaraokeScreen);
    InstallChordDetector();
    InstallSongSettings();
    InstallProtectedLyricsLoader();
    GlobalPlayerHooks().runDueEvents = [](qint64 positionMs) { RunDueEvents(positionMs); };
    // The embedded mode's host connection and every way of ending.
    InstallRemoteControl();
    InstallShutdown();
}

void ProgramComposition::wireOnlineServices()
{
    // The online-video player; its web view is made at the first video.
    onlineVideos_ = std::make_unique<OnlineVideoWiring>();
    // The hook is handed the window itself, because mainWindow_ is set only after the TwMainW
    // constructor has returned.
    TwMainW::creationHooks().createWebBrowser = [this](TwMainW &w) {
        onlineVideos_->reserveBrowser(w.karaokePanel());
    };
    InstallMainWindowMenus();
    // The menus' online commands: the video search, the catalogue as a song
    // list (made ready with the window, which reads the addresses) and the
    // site's pages.
    WindowCommands &onlineCommands = GlobalWindowCommands();
    // The panels are switched before the window is shown, so it comes up on the search and not on
    // the player. Raising and activating matter when it is already open behind another window.
    onlineCommands.showOnlineVideoSearch = [this] {
        TFormYoutube *w = onlineVideos_->window();
        w->searchPanel()->show();
        w->playerPanel()->hide();
        w->show();
        w->raise();
        w->activateWindow();
    };
    onlineCommands.fetchOnlineVideoList = [this](const QString &filter, std::function<void()> done) {
        onlineVideos_->window();
        // The flag reported by the fetch is dropped, so `done` cannot tell its caller how the
        // fetch went; an empty `done` is allowed.
        onlineVideos_->search().FetchYtbList(true, filter, [done](bool) {
            if (done)
                done();
        });
    };
    // DataFolder is read at each call, not when the hook is set.
    onlineCommands.sitePagesAddress = [] {
        return WebConfig::load(DataFolder).pageUrl(QString()).toString();
    };

    // A function rather than a pointer, since the main window is made later; it returns null until
    // then.
    WireVideoEngine([this]() -> TwMainW * { return mainWindow_.data(); });
    // The closures fill the table by position: start playing, show the song list, open an address.
    // They must follow the order of the struct's members.
    FormYoutubeHooks windowHooks{[this] {
                                     if (mainWindow_)
                                         mainWindow_->ButtonStartPlayClick();
                                 },
                                 [this](bool current) {
                                     if (!mainWindow_)
                                         return;
                                     // A true `current` opens the list directly; otherwise the
                                     // song-list button's own click handler runs, as if the user
                                     // had pressed it.
                                     if (current)
                                         OPEN_SONGLIST(QString(), false);
                                     else
                                         mainWindow_->ButtonSongListClick();
                                 },
                                 [](const QUrl &url) { QDesktopServices::openUrl(url); }};
    // The second entry ends the program through the same path as a signal. The third reads
    // SongVolume when it is called, so it applies the volume of that moment.
    OnlineVideos::Hooks playerHooks{[](const QUrl &url) { QDesktopServices::openUrl(url); },
                                    [this] { closeForExit(); },
                                    [] { SetSongVolume(static_cast<float>(SongVolume)); }};
    // The gaps are noted before install takes the tables by move, as a moved-from table no longer
    // tells which entries it held.
    noteHandedOver("FormYoutubeHooks", windowHooks.missingHooks());
    noteHandedOver("OnlineVideos::Hooks", playerHooks.missingHooks());
    onlineVideos_->install(std::move(windowHooks), std::move(playerHooks));
}

// Makes the loading form and registers the factories; no other window is made here. The MainWindow
// factory has to run before those that pass mainWindow_ on, or they pass null.
void ProgramComposition::setWindowFactories(bool embedded, SingleInstance *instance)
{
    loading_ = std::make_unique<TFormLoading>(embedded);
    TFormLoading &loading = *loading_;
    // The fonts' samples and the synthesisers made ahead wait for the main
    // window, on their background threads; a song started before then
    // loads what it needs itself.
    audio::midi::holdBackgroundPreparation(true);
    // The zero timer puts the release off to a later pass of the event loop, after the slots
    // connected directly to `finished` have run. The form is the context of both the connection
    // and the timer, so neither runs once it is gone.
    QObject::connect(&loading, &TFormLoading::finished, &loading, [&loading] {
        QTimer::singleShot(0, &loading, [] { audio::midi::holdBackgroundPreparation(false); });
    });
    loading.setWindowFactory(LoadingWindow::MainWindow, [this, instance]() -> QWidget * {
        auto *w = new TwMainW;
        // Set before the wiring below, so that closures asking for the main window during it
        // already find this one. The wiring's own closures hold the plain pointer `w` and must not
        // be called after the window has gone.
        mainWindow_ = w;
        InstallDatabaseWindow(w);
        // A downloaded catalogue is imported by the open database window;
        // without one, by a hidden one.
        const auto importDbex = [w](const QString &base,
                                    const std::function<void(const QString &)> &progress) {
            // Looked up at each import instead of being captured, because the database window may
            // be open at one import and not at the next.
            if (TFormDB *db = DatabaseWindow()) {
                db->ImportDbEx(base, progress);
                return;
            }
            // Lives only for this call and is destroyed when ImportDbEx returns, so the import
            // must have ended by then.
            TFormDB hidden(nullptr, w);
            hidden.ImportDbEx(base, progress);
        };
        WebSyncWiringHooks webSync;
        webSync.importDbex = importDbex;
        // The database window owns the sync windows while it is shown.
        const auto syncOwner = [w]() -> QWidget * {
            TFormDB *db = DatabaseWindow();
            // The choice is made at each call: a database window that exists but is hidden does
            // not own the sync windows, the main window does. The cast gives both branches a
            // common type, without which the expression does not compile.
            return db && db->isVisible() ? static_cast<QWidget *>(db) : w;
        };
        webSync.ownerWindow = syncOwner;
        noteHandedOver("WebSyncWiringHooks", webSync.missingHooks());
        InstallWebSyncServices(std::move(webSync));
        // The account window, and the database window's sync options.
        AccountWindowWiring account{
            [importDbex](const WebListDownloadRequest &request, std::function<void()> finished) {
                // FormMyAccount() is asked when a download starts, not while the table is being
                // filled, which happens before InstallAccountWindow.
                OpenAccountListDownload(request, importDbex, FormMyAccount(), std::move(finished));
            },
            [w]() -> QWidget * { return w; }};
        noteHandedOver("AccountWindowWiring", account.missingHooks());
        InstallAccountWindow(std::move(account));
        // syncOwner is captured by copy, because this closure stays in the global table after the
        // factory has returned.
        DatabaseWindowServices().uploadOptions = [syncOwner] { ShowWebSyncroOptions(syncOwner()); };
        InstallSongListEditor(w);
        WireKaraokeEditor(w);
        // Null in the embedded mode, which neither listens nor hands over.
        w->setSingleInstance(instance);
        // The notifier was made before this window and outlives it, so the destructor sets its
        // parent back to null.
        if (boxes_)
            boxes_->setParentWidget(w);
        return w;
    });
    loading.setWindowFactory(LoadingWindow::FileBrowser,
                             [this]() -> QWidget * { return CreateFileBrowserWindow(mainWindow_); });
    loading.setWindowFactory(LoadingWindow::OptionsDialog,
                             [this]() -> QWidget * { return CreateOptionsDialog(mainWindow_); });
    loading.setWindowFactory(LoadingWindow::Metronome, [] { return new TFormMetronome; });
    loading.setWindowFactory(LoadingWindow::SongSettings,
                             [this]() -> QWidget * { return CreateSongSettingsWindows(mainWindow_); });
    loading.setWindowFactory(LoadingWindow::BackgroundSongs, [] { return new TFormBackSongs; });
    loading.setWindowFactory(LoadingWindow::Video, []() -> QWidget * { return CreateVideoWindow(); });
    loading.setWindowFactory(LoadingWindow::Multitrack, [this]() -> QWidget * {
        TFormVmk *tool = CreateMultitrackTool(mainWindow_);
        // Set before the tool is handed to the loading form, where missingHooks later looks for
        // the probe.
        tool->tool().setTrackProbe(CheckVmkMainTrack);
        return tool;
    });
    // The online-video window is made at its first use; its step reads the
    // web services' addresses, which the catalogue and the player need.
    loading.setWindowFactory(LoadingWindow::OnlineVideo, [this]() -> QWidget * {
        // Null tells the loading form that this step leaves it no window; the real one comes from
        // onlineVideos_->window().
        onlineVideos_->configure();
        return nullptr;
    });
    // The code becomes the result of exec() and so the status main returns. Exit only ends a loop
    // that is running, so a failure has to be signalled after exec() has started.
    QObject::connect(&loading, &TFormLoading::failed, &loading,
                     [](int code) { QCoreApplication::exit(code); });
}

// Keeps the gaps of a table that is about to be moved away, since missingHooks cannot ask it
// later. An entry "ownerWindow" of "WebSyncWiringHooks" is kept as
// "WebSyncWiringHooks.ownerWindow"; an empty list adds nothing.
void ProgramComposition::noteHandedOver(const char *table, const QStringList &missing)
{
    for (const QString &entry : missing)
        handedOverMissing_ << QString::fromLatin1(table) + QLatin1Char('.') + entry;
}

// An empty result means no gap was found. The answer is complete only after the loading form has
// run its factories: before that, tables filled by the main window's factory still look empty, and
// those it hands over have not been noted.
QStringList ProgramComposition::missingHooks() const
{
    QStringList missing = handedOverMissing_;
    // Names entries as noteHandedOver does, but adds them to the local list, so repeated calls do
    // not pile up entries in the member.
    const auto table = [&missing](const char *name, const QStringList &entries) {
        for (const QString &entry : entries)
            missing << QString::fromLatin1(name) + QLatin1Char('.') + entry;
    };
    // What InitializeAll was given: the global steps and the window's own.
    if (mainWindow_)
        table("StartupHooks", mainWindow_->startupHooks().missingHooks());
    // These tables stay where they were filled, so they are asked now and show their present
    // state.
    table("SongOpenHooks", GlobalSongOpenHooks().missingHooks());
    table("MainWindowPlayerHooks", GlobalPlayerHooks().missingHooks());
    table("WindowCommands", GlobalWindowCommands().missingHooks());
    table("DbWindowServices", DatabaseWindowServices().missingHooks());
    table("TwMainW::CreationHooks", TwMainW::creationHooks().missingHooks());
    table("EditorWindowCalls", GlobalEditorWindowCalls().missingHooks());
    table("SongListOrderHooks", GlobalSongListOrderHooks().missingHooks());
    // The cast gives null both for a window that was not made and for one of another type; its
    // table is then passed over, not reported as missing.
    if (const auto *video = dynamic_cast<TFormVideo *>(loading_->window(LoadingWindow::Video)))
        table("TFormVideo::Hooks", video->hooks().missingHooks());
    // The tool has a single hook and no table of its own, so its row is built here and reads
    // "TFormVmk.trackProbe" when the probe is not set.
    if (auto *vmk = dynamic_cast<TFormVmk *>(loading_->window(LoadingWindow::Multitrack)))
        table("TFormVmk", MissingHooks({{"trackProbe", vmk->tool().hasTrackProbe()}}));
    // The hooks installed one by one, by the call that installs each.
    table("Install", MissingHooks({
                         {"SetTouchScreenProbe", TouchScreenProbeInstalled()},
                         {"SetSoundBanksLoadedHook", SoundBanksLoadedHookInstalled()},
                         {"SetSoundPackDownloadHook", SoundPackDownloadHookInstalled()},
                         {"SetMidiOutPort", CurrentMidiOutPort() != nullptr},
                         {"SetSoundRemapLookup", SoundRemapLookupInstalled()},
                         {"SetAutoMfxHandler", AutoMfxHandlerInstalled()},
                         {"SetTimeSignatureSyncHandler", TimeSignatureSyncHandlerInstalled()},
                         {"SetProtectedLyricsLoader", CurrentProtectedLyricsLoader() != nullptr},
                         {"SetSongProbe", static_cast<bool>(CurrentSongProbe())},
                         {"GlobalSongTitleFinder", static_cast<bool>(GlobalSongTitleFinder())},
                         {"GlobalSongLetterFinder", static_cast<bool>(GlobalSongLetterFinder())},
                         {"SetVideoOutputsProvider", VideoOutputsProviderInstalled()},
                         {"SetVideoSongPlayer", CurrentVideoSongPlayer() != nullptr},
                         {"SetOnlineVideoPlayer", CurrentOnlineVideoPlayer() != nullptr},
                         {"SetCatalogueSource", CatalogueSourceInstalled()},
                         {"SetBrowserWindowOpener", BrowserWindowInstalled()},
                         {"TwMainW::setKaraokeScreenFactory", TwMainW::karaokeScreenFactoryInstalled()},
                     }));
    return missing;
}
