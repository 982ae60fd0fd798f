#include "shell/startup/startup.h"

#include "audio/audio_api.h"
#include "common/hook_check.h"
#include "common/log.h"
#include "common/notifier.h"
#include "common/options.h"
#include "common/paths.h"
#include "common/player_state.h"
#include "common/stale_temporaries.h"
#include "common/texts.h"
#include "common/ui_thread.h"
#include "common/worker_stop_list.h"
#include "engine/cdg/cdg_graphics.h"
#include "engine/player/player_core.h"
#include "engine/player/song_replace.h"
#include "engine/player/song_start.h"
#include "engine/routing/audio_routing.h"
#include "engine/video/ffmpeg_binding.h"
#include "library/history_pair.h"
#include "library/play_history.h"
#include "library/quick_lists.h"
#include "library/song_database.h"
#include "library/song_format.h"
#include "library/songlist_view.h"
#include "midifile/midi_file.h"
#include "shell/startup/command_line.h"

#include <QFileInfo>

#include <algorithm>

bool StartupDone = false;
bool ConfirmExit = false;
bool RemoteConnectFailed = false;
QString UiLanguageCode;
QDate DateEpoch;
TDateFormatSettings DateFormatSettings;
int OsMajorVersion = 0;
QString RemoteAssistExe;

namespace {

const QString kCaption = QStringLiteral("InitializeAll");

// Runs a hook, or logs that its step is not available yet.
template <typename Hook, typename... Args> void runHook(const char *step, const Hook &hook, Args &&...args)
{
    if (hook)
        hook(std::forward<Args>(args)...);
    else
        LogText(kCaption, QStringLiteral("step not available: ") + QLatin1String(step));
}

} // namespace

StartupHooks &GlobalStartupHooks()
{
    static StartupHooks hooks;
    return hooks;
}

SongOpenHooks &GlobalSongOpenHooks()
{
    static SongOpenHooks hooks;
    return hooks;
}

QStringList StartupHooks::missingHooks() const
{
    static_assert(HoldsHooks<StartupHooks>(15), "every hook is in the list below");
    return MissingHooks(
        {VONLIRA_HOOK(showNoSong), VONLIRA_HOOK(showOutputDevices), VONLIRA_HOOK(loadSoundBanks),
         VONLIRA_HOOK(fillChannelEffects), VONLIRA_HOOK(loadSoundRemap), VONLIRA_HOOK(listMidiOutPorts),
         VONLIRA_HOOK(openMidiOut), VONLIRA_HOOK(initGenericTrackNames), VONLIRA_HOOK(setControlsRef),
         VONLIRA_HOOK(createKaraokeScreen), VONLIRA_HOOK(createSongBook), VONLIRA_HOOK(initVideoEngine),
         VONLIRA_HOOK(setSeekMode), VONLIRA_HOOK(applyVisualOptions), VONLIRA_HOOK(resetInterface)});
}

QStringList SongOpenHooks::missingHooks() const
{
    static_assert(HoldsHooks<SongOpenHooks>(3), "every hook is in the list below");
    return MissingHooks(
        {VONLIRA_HOOK(stopSong), VONLIRA_HOOK(resetInterface), VONLIRA_HOOK(startSongByPath)});
}

namespace {

// The data folder and its sub-folders (only temp in the embedded mode,
// where packages, CD+G zips and PDF pages are unpacked), then the options.
void setUpFoldersAndOptions()
{
    SetupDataPaths(EmbeddedMode);
    QString error;
    if (!CreateDataFolders(EmbeddedMode, &error))
        throw StartupError(error);
    RemoteAssistExe = PathBesideExe(QStringLiteral("rustdesk.exe"));

    LOAD_OPTIONS();
    LogLine(QStringLiteral("LOAD_OPTIONS ok"));
    // After the options, so the removals reach the log when it is on; a save
    // the options made is newer than the process and stays.
    SweepStaleTemporaries(DataFolderTemporaryRules(), ProcessStartTime());
    LogText(QStringLiteral("LOCALPATH"), TempFolderSlash);
}

int listMidiOutPorts(const StartupHooks &hooks)
{
    if (hooks.listMidiOutPorts)
        return hooks.listMidiOutPorts();
    runHook("MIDI output ports", hooks.listMidiOutPorts);
    return 0;
}

// The audio outputs, the sound banks and, without the built-in synthesiser,
// the MIDI output port.
void setUpSound(const StartupHooks &hooks)
{
    CreateAudioRouting();
    AudioRoutingObj->SetAudioRouting(AUDIO_OUTPUTS);
    // The devices open on a worker while the rest of the start goes on.
    StartOpeningOutputs(static_cast<quint32>(std::max<qint32>(MAIN_BUFFER, 0)));
    runHook("output list", hooks.showOutputDevices, ListOutputDevices());

    if (!NoMidiMode) {
        runHook("LoadSoundBanks", hooks.loadSoundBanks);
        LogLine(QStringLiteral("fine leggi banco suoni"));
        runHook("channel effects", hooks.fillChannelEffects);
        if (!EmbeddedMode)
            runHook("sound remap", hooks.loadSoundRemap, SoundRemapIniFile);
    }

    // With the built-in synthesiser the ports are only listed, which waits
    // until the outputs have opened (see listMidiOutPortsOnly).
    if (!EmbeddedMode && !USE_VSE) {
        const int ports = listMidiOutPorts(hooks);
        // MIDI songs go to the port only: without one they play silent,
        // so the user hears why once per start. The box opened while
        // loading moves in front of the main window when it shows.
        if (ports == 0)
            ShowInfoMessageNoWait(LngText("LngNoMidiOutPorts", "No MIDI output port found."));
        runHook("OpenMidiOut", hooks.openMidiOut, MIDIOUTINDEX);
    }
}

// Listing the MIDI ports opens ALSA's sequencer, which waits for ALSA's
// configuration while the outputs' worker is reading it (tens of
// milliseconds on a busy machine); once the outputs have opened it does
// not wait. Only the list is wanted then: nothing uses it before the
// windows that follow.
void listMidiOutPortsOnly(const StartupHooks &hooks)
{
    if (!EmbeddedMode && USE_VSE)
        listMidiOutPorts(hooks);
}

// The controls, the lyrics screen, the song book, CD+G and video, and the
// interface in its first state.
void setUpScreens(const StartupHooks &hooks)
{
    runHook("generic track names", hooks.initGenericTrackNames);
    runHook("SetControlsRef", hooks.setControlsRef);
    runHook("KaraokeScreen", hooks.createKaraokeScreen);
    runHook("SongBookView", hooks.createSongBook);
    LogLine(QStringLiteral("immagazzina i riferimenti ai controlli"));

    CreateSongMidiFile();
    CdgCreateBitmaps();
    LogLine(QStringLiteral("initCDG_Bitmap ok"));
    if (hooks.initVideoEngine)
        hooks.initVideoEngine();
    else
        LogBool(QStringLiteral("FFmpegLoadLibraries"), FFmpegLoadLibraries());
    runHook("seek mode", hooks.setSeekMode, 1);
    runHook("APPLY_VISUAL_OPTION", hooks.applyVisualOptions);
    LogLine(QStringLiteral("APPLY_VISUAL_OPTION ok"));

    runHook("ResetInterface", hooks.resetInterface, false);
    LogLine(QStringLiteral("RESET_INTERFACE ok"));
}

// The F10 list, the database and the song lists (none in the embedded mode).
void openLibrary()
{
    if (!EmbeddedMode) {
        LoadStartupF10List(); // logs "LOAD_F10 ok"
        LogLine(QStringLiteral("init_database"));
        // A database that cannot be opened or upgraded has shown its reason.
        if (!init_database(false))
            throw StartupError(QStringLiteral("init_database"), true);
        LogLine(QStringLiteral("init_database ok"));
        LOAD_SONGLISTS(-1);
        LogLine(QStringLiteral("LOAD_SONGLISTS ok"));
    }
}

} // namespace

void InitializeAll(const StartupHooks &hooks)
{
    VONLIRA_ASSERT_UI_THREAD();
    StartupDone = false;
    setUpFoldersAndOptions();
    ClearMediaFile(CurrentMedia);
    runHook("current song labels", hooks.showNoSong);
    setUpSound(hooks);
    setUpScreens(hooks);
    openLibrary();

    AssignFadeTables();

    WriteHistoryReadme();
    RepairHistoryPairs(HistoryFolder);
    StartHistoryFiles();

    CreatePlayedSongBits();
    FinishOpeningOutputs();
    listMidiOutPortsOnly(hooks);
    StartupDone = true;
}

void FinalizeAll()
{
    VONLIRA_ASSERT_UI_THREAD();
    // Workers still running (an end that skipped the close) stop before
    // anything they use goes.
    GlobalWorkerStopList().stopAll(std::chrono::milliseconds(3000));
    FinishHistory();
    WaitForOutputsOpened();
    audio::free();
    FreeAudioRouting();
    FreeSongMidiFile();
    FreePlayedSongBits();
    CloseDatabaseAndCache();
    StartupDone = false;
}

bool OpenSongFile(const QString &path, const SongOpenHooks &hooks)
{
    VONLIRA_ASSERT_UI_THREAD();
    if (path.isEmpty())
        return false;
    if (!QFileInfo(path).isFile()) {
        // A missing path or a folder: said in words, nothing else changes.
        ShowInfoMessage(SongFileProblemText(path, InspectSongFile(path)));
        return false;
    }
    // A file that cannot be opened never stops the song that plays: it is
    // built first, and the song that plays goes only when it built.
    ReplacePlayingSong(path, GetMediaFileType(path), [hooks, path] {
        runHook("StopSong", hooks.stopSong);
        runHook("ResetInterface", hooks.resetInterface, false);
        runHook("StartSongByPath", hooks.startSongByPath, 0, path);
    });
    return true;
}
