/*
 * Moves the program to another audio output by running a set of steps in a fixed order.
 * EngineAudioOutputSwitchSteps fills in the engine's steps and the host link's, the caller adds
 * its own, and SwitchAudioOutput runs them.
 */
#include "shell/mainwindow/menu_commands.h"

#include "common/log.h"
#include "common/options.h"
#include "common/ui_thread.h"
#include "engine/player/player_core.h"
#include "engine/player/transport.h"
#include "engine/routing/audio_routing.h"
#include "engine/soundbanks/sound_banks.h"
#include "shell/mainwindow/remote_link.h"
#include "shell/startup/command_line.h"

namespace {

// Calling an empty std::function throws, so a step that was left unset is skipped here.
template <typename F, typename... Args> void run(const F &step, Args... args)
{
    if (step)
        step(args...);
}

} // namespace

AudioOutputSwitchSteps EngineAudioOutputSwitchSteps()
{
    AudioOutputSwitchSteps s;
    s.hostConnected = [] { return RemoteHostConnected(); };
    s.sendHostFinish = [] { SendRemoteFinish(); };
    s.stopSong = [] { StopSong(); };
    s.initBass = [](bool reinit) { InitBass(reinit); };
    s.loadSoundBanks = [] { LoadSoundBanks(); };
    s.resetInterface = [](bool keep) { ResetInterface(keep); };
    s.saveOptions = [] { SAVE_OPTIONS(); };
    return s;
}

bool SwitchAudioOutput(int tag, const AudioOutputSwitchSteps &steps)
{
    VONLIRA_ASSERT_UI_THREAD();
    if (tag < 0)
        return false;
    if (steps.hostConnected && steps.hostConnected())
        run(steps.sendHostFinish);
    // The initBass step is handed no device number, so the choice must be stored before it runs.
    ID_AUDIODEVICE = static_cast<qint16>(tag);
    LogInt(QStringLiteral("ID_AUDIODEVICE"), tag);
    run(steps.stopSong);
    // Re-opening the devices frees every stream, the song's included.
    run(steps.initBass, true);
    if (!NoMidiMode)
        run(steps.loadSoundBanks);
    // The song is emptied before the interface reset, and the visual options come last.
    run(steps.clearCurrentSong);
    run(steps.resetInterface, false);
    run(steps.saveOptions);
    run(steps.applyVisualOption, true);
    return true;
}
