#pragma once
// The world of the tests that drive the real main window on the real engine:
// a private documents folder, audio device 0 on the manual clock, the engine
// wired to the window, the sound banks loaded at start-up and the lyrics
// screen from the test's factory; and everything back to its start-up values
// once the window is gone.

#include "audio/audio_api.h"
#include "common/options.h"
#include "common/paths.h"
#include "common/player_state.h"
#include "engine/soundbanks/sound_banks.h"
#include "shell/mainwindow/engine_wiring.h"
#include "shell/mainwindow/player_hooks.h"
#include "shell/startup/command_line.h"
#include "shell/startup/startup.h"
#include "shell/widgets/main_window.h"
#include "test_env.h"

#include <QFileInfo>

namespace enginewindow {

// The General MIDI SoundFont the demo songs play on is installed.
inline bool haveGmFont()
{
    return QFileInfo::exists(QStringLiteral("/usr/share/sounds/sf2/TimGM6mb.sf2")) ||
           QFileInfo::exists(QStringLiteral("/usr/share/sounds/sf2/default-GM.sf2"));
}

// Before the window is made.
inline void prepare(TwMainW::KaraokeScreenFactory factory)
{
    testenv::emptyHomeFolder(QStringLiteral("Documents"));
    audio::setManualClock(true);
    audio::setSimulatedDevices({});
    ApplyCommandLine(CommandLine());
    WireMainWindowToEngine();
    GlobalStartupHooks().loadSoundBanks = [] { LoadSoundBanks(); };
    TwMainW::setKaraokeScreenFactory(std::move(factory));
}

// After the window is gone.
inline void tearDown()
{
    GlobalPlayerHooks() = MainWindowPlayerHooks();
    GlobalSongOpenHooks() = SongOpenHooks();
    GlobalStartupHooks() = StartupHooks();
    TwMainW::setKaraokeScreenFactory(nullptr);
    FinalizeAll();
    ApplyCommandLine(CommandLine());
    SetDefaultOptions();
    ResetPlayerState();
    ResetDataPaths();
    ConfirmExit = false;
}

} // namespace enginewindow
