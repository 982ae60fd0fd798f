/*
 * Fills two sets of callbacks and hands them to a new options dialog, so the dialog reaches the
 * engine, the audio and video layers and the main window through them. Both sets are moved into
 * the dialog, and then the global command that shows it is set. The callbacks run after this
 * function has returned, so those that need the main window or the dialog hold a QPointer and do
 * nothing once that object is gone.
 */
#include "shell/widgets/form_options_wiring.h"

#include "common/options.h"
#include "common/paths.h"
#include "engine/mixer/midi_out_ports.h"
#include "engine/mixer/mix_options.h"
#include "engine/player/player_core.h"
#include "engine/player/transport.h"
#include "engine/routing/audio_routing.h"
#include "engine/soundbanks/sound_banks.h"
#include "engine/video/video_engine.h"
#include "library/songlist_view.h"
#include "shell/mainwindow/window_commands.h"
#include "shell/startup/command_line.h"
#include "shell/widgets/form_options.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/mixer_panel.h"

#include <QDesktopServices>
#include <QFile>
#include <QPointer>

TForm2 *CreateOptionsDialog(TwMainW *mainWindow)
{
    QPointer<TwMainW> main(mainWindow);
    OptionsApplyHooks hooks;
    hooks.publishMixOptions = [] { PublishMixOptions(); };
    hooks.stopSong = [] { StopSong(); };
    hooks.midiAllNotesOff = [] { MidiOutAllNotesOff(); };
    hooks.loadSoundBanks = [] {
        if (!NoMidiMode)
            LoadSoundBanks();
    };
    // Without a routing object the new routing is dropped here; liveRouting below then answers
    // with AUDIO_OUTPUTS.
    hooks.setAudioRouting = [](const std::array<TOutRouting, 4> &routing) {
        if (AudioRoutingObj)
            AudioRoutingObj->SetAudioRouting(routing);
    };
    hooks.reinitAudio = [] { InitBass(true); };
    hooks.clearCurrentSong = [main] {
        if (main)
            main->ClearCurrentSong();
    };
    hooks.listOutputDevices = [main] {
        if (main && main->mixerPanel())
            main->mixerPanel()->setOutputDevices(ListOutputDevices());
    };
    hooks.resetInterface = [](bool keep) { ResetInterface(keep); };
    hooks.setVideoLegacyMode = [](bool legacy) { SetVideoLegacyMode(legacy); };
    hooks.saveOptions = [] { return SAVE_OPTIONS(); };
    hooks.saveSongLists = [] { SAVE_SONGLISTS(); };
    hooks.applyVisualOptions = [main](bool keepStopped) {
        if (main)
            main->APPLY_VISUAL_OPTION(keepStopped);
    };
    hooks.openMidiOut = [](int index) { OpenMidiOut(index); };
    // The path is read when the hook runs, not when it is set, and an empty path means there is
    // nothing to remove.
    hooks.deleteOptionsFile = [] {
        if (!OptionsFile.isEmpty())
            QFile::remove(OptionsFile);
    };
    hooks.setDefaultOptions = [] { SetDefaultOptions(); };

    OptionsDialogEnvironment env;
    // ListAudioDevices fills both arguments; only the names go to the dialog and the current index
    // is dropped.
    env.audioDevices = [] {
        QStringList devices;
        int current = 0;
        ListAudioDevices(devices, current);
        return devices;
    };
    env.listMidiPorts = [](bool tellUser) { return ListMidiOutPorts(tellUser); };
    env.openMidiPort = [] { return OpenMidiOutIndex(); };
    env.soundBankCount = [] { return SoundBankCount; };
    env.liveRouting = [] { return AudioRoutingObj ? AudioRoutingObj->GetAudioRouting() : AUDIO_OUTPUTS; };
    env.openUrl = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    env.mainWindow = mainWindow;

    // Its pages wait for the first showing: the start never needs them.
    auto *dialog = new TForm2(std::move(hooks), std::move(env), nullptr, TForm2::Pages::AtFirstShow);
    QPointer<TForm2> shown(dialog);
    // show() alone does nothing for a dialog that is already open behind other windows, so it is
    // also raised and activated.
    GlobalWindowCommands().showOptionsDialog = [shown] {
        if (!shown)
            return;
        shown->show();
        shown->raise();
        shown->activateWindow();
    };
    return dialog;
}
