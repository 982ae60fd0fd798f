#pragma once
// The one start-up initialisation of the player (InitializeAll), the shell's
// start-up flags and the call points of the steps that other parts of the
// program provide.
//
// Thread: UI thread. InitializeAll runs once, inside the main window's
// creation, after the interface language is loaded.

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

// The start-up initialisation finished; the main window's timers do nothing
// until it is set.
extern bool StartupDone;
// While set, closing the main window asks for confirmation first.
extern bool ConfirmExit;
// The embedded mode's connection to the host could not be opened.
extern bool RemoteConnectFailed;
// The upper-case first two letters of the user's language ("EN", "IT").
extern QString UiLanguageCode;
// 1970-01-01, and the program's own short date format.
extern QDate DateEpoch;
struct TDateFormatSettings {
    QString ShortDateFormat = QStringLiteral("yyyy-MM-dd");
    QChar DateSeparator = QLatin1Char('-');
};
extern TDateFormatSettings DateFormatSettings;
// The operating system's major version (the kernel's on Linux).
extern int OsMajorVersion;
// The remote-assistance program expected beside the executable.
extern QString RemoteAssistExe;

// A start-up step that cannot go on. `reported` is true when the step has
// already shown its reason to the user.
class StartupError : public std::runtime_error {
public:
    explicit StartupError(const QString &message, bool reported = false)
        : std::runtime_error(message.toStdString()), reported_(reported)
    {
    }
    bool reported() const { return reported_; }

private:
    bool reported_;
};

// The steps of InitializeAll that other modules provide. An empty hook is a
// step whose module has not been built yet: it is skipped with a log line.
// Every hook runs on the UI thread, in the order of InitializeAll.
struct StartupHooks {
    // Current song emptied: the main window's labels read "No song".
    std::function<void()> showNoSong;
    // The devices are open: the main window's output choice list.
    std::function<void(const QStringList &outputs)> showOutputDevices;
    // The built-in sound banks (skipped with NoMidiMode).
    std::function<void()> loadSoundBanks;
    // The table of the 25 channel effects (skipped with NoMidiMode).
    std::function<void()> fillChannelEffects;
    // Reset the sound remap tables and read them from `iniFile` (normal mode,
    // not with NoMidiMode).
    std::function<void(const QString &iniFile)> loadSoundRemap;
    // The MIDI output ports are listed (normal mode), giving how many were
    // found, and with USE_VSE off port `index` is opened.
    std::function<int()> listMidiOutPorts;
    std::function<void(int index)> openMidiOut;
    // The generic MIDI track names of the media import.
    std::function<void()> initGenericTrackNames;
    // The main window stores the references to its controls.
    std::function<void()> setControlsRef;
    // The main window's lyrics screen (KaraokeScreen) on its karaoke panel.
    std::function<void()> createKaraokeScreen;
    // The song book view (scrolling mode 1) in the main window.
    std::function<void()> createSongBook;
    // The video engine. Unset, the FFmpeg probe runs in its place.
    std::function<void()> initVideoEngine;
    // The main window's seek mode.
    std::function<void(int mode)> setSeekMode;
    // The visual options applied to the main window.
    std::function<void()> applyVisualOptions;
    // The player view back to idle (Keep false also resets the song's mixer).
    std::function<void(bool keep)> resetInterface;

    // The names of the empty hooks.
    QStringList missingHooks() const;
};

// The engine-side hooks wired by the program's composition; the main window
// adds its own and passes the whole set to InitializeAll.
StartupHooks &GlobalStartupHooks();

// Runs every start-up step in order. Throws StartupError when a step cannot
// go on (data folder, database); StartupDone then stays false.
void InitializeAll(const StartupHooks &hooks);

// The counterpart at the end of the run: the history is finished, the audio
// layer shut down (its threads joined), then the shared tables freed and the
// database closed. Safe to call when start-up stopped half-way.
void FinalizeAll();

// How a song file named on the command line or handed over by a second
// start is played: stop, reset the view, start it. Unset parts are skipped.
struct SongOpenHooks {
    std::function<void()> stopSong;
    std::function<void(bool keep)> resetInterface;
    std::function<void(int mode, const QString &path)> startSongByPath;

    QStringList missingHooks() const;
};
SongOpenHooks &GlobalSongOpenHooks();

// Plays `path` through the hooks when it names an existing file; false
// (nothing done) otherwise. A missing path or a folder is reported; while a
// song plays, the file is built first (ReplacePlayingSong): one that cannot
// be opened is reported and the song plays on.
bool OpenSongFile(const QString &path, const SongOpenHooks &hooks);
