/*
 * Carries out what the options dialog decides through a set of hooks: the order of the steps is
 * fixed here, the work itself is done by the caller's functions. Applying stores the values first,
 * lets the change marks choose what is started anew, then saves and closes. The click counter is
 * one number behind two hidden actions, the reset and the developer log. The remaining functions
 * compute control states and label texts from their arguments and the language texts.
 */
#include "shell/mainwindow/options_dialog_apply.h"

#include "common/texts.h"

#include <atomic>

namespace {

template <typename F, typename... Args> void call(const F &f, Args &&...args)
{
    if (f)
        f(std::forward<Args>(args)...);
}

} // namespace

void ApplyOptionsDialog(const OptionsDialogValues &values, const OptionsChangeMarks &marks,
                        const OptionsApplyHooks &hooks)
{
    // Must come first: the steps below read the options themselves, such as AUDIO_OUTPUTS and
    // USE_VSE, and not the dialog's values.
    ControlsToOptions(values);
    // The synthesiser, remap, MFX, drum-effect and fine-tune choices reach
    // the song that plays on.
    call(hooks.publishMixOptions);
    // The synthesiser or the port changes under a song: stop it and leave no
    // note hanging on the port before the banks reload.
    if (marks.midi) {
        call(hooks.stopSong);
        call(hooks.midiAllNotesOff);
        call(hooks.loadSoundBanks);
    }
    if (marks.audio) {
        // Opening the devices again frees every stream: the song stops
        // first, so nothing is left playing on a freed stream.
        if (!marks.midi)
            call(hooks.stopSong);
        // The routing is handed over before the devices are opened again, and the banks load after
        // that. With both marks set the song stops once, but the banks load twice, once on each
        // side of the reopening.
        call(hooks.setAudioRouting, AUDIO_OUTPUTS);
        call(hooks.reinitAudio);
        call(hooks.loadSoundBanks);
        call(hooks.clearCurrentSong);
        call(hooks.listOutputDevices);
        call(hooks.resetInterface, false);
    }
    if (marks.video)
        call(hooks.setVideoLegacyMode, values.videoLegacy);
    call(hooks.saveOptions);
    call(hooks.saveSongLists);
    call(hooks.applyVisualOptions, false);
    // USE_VSE already holds the new choice here. The port is opened at each apply without the
    // synthesiser, whatever the marks say.
    if (!USE_VSE)
        call(hooks.openMidiOut, static_cast<int>(MIDIOUTINDEX));
    call(hooks.closeDialog);
}

void ResetOptionsToDefaults(const OptionsApplyHooks &hooks)
{
    // The old file goes before the defaults are set and saved, so the file written afterwards
    // starts from nothing. Publishing has to follow the defaults, or the old values would go out.
    call(hooks.deleteOptionsFile);
    call(hooks.setDefaultOptions);
    call(hooks.publishMixOptions);
    call(hooks.saveOptions);
    call(hooks.applyVisualOptions, true);
    call(hooks.closeDialog);
    call(hooks.showMessage, LngText("LngOptOptionReset", "OPTION RESET"));
}

bool OptionsClickCounter::versionClick()
{
    // Ten clicks return false and the eleventh returns true. Clicks on the log labels count as
    // well: six there with the log off and five here also make eleven.
    ++clicks_;
    if (clicks_ <= 10)
        return false;
    clicks_ = 0;
    return true;
}

QString OptionsClickCounter::logLabelClick()
{
    ++clicks_;
    // The debug log reads the flag on every thread.
    std::atomic_ref<bool> logOn(LOG_ON);
    // One click is enough to switch the log off, while switching it on takes eleven.
    if (logOn.load(std::memory_order_relaxed)) {
        logOn.store(false, std::memory_order_relaxed);
        clicks_ = 0;
        return LngText("LngOptDevLogDisabled", "Dev log disabled");
    }
    if (clicks_ > 10) {
        logOn.store(true, std::memory_order_relaxed);
        return LngText("LngOptDevLogActive", "Dev log active");
    }
    return QString();
}

QString OptionsVersionText(const QString &programVersion, int wordBits, bool logOn, const QString &osVersion)
{
    QString text = LngText("LngOptVersionPrefix", "Vonlira Gold v.") + programVersion + QLatin1Char(' ') +
                   QString::number(wordBits) + QStringLiteral("bit");
    if (logOn)
        text += QStringLiteral(" LOG ON");
    if (!osVersion.isEmpty())
        text += QStringLiteral(" OSv.") + osVersion;
    return text;
}

OptionsControlStates OptionsStatesFor(const OptionsDialogValues &v, int soundBankCount)
{
    OptionsControlStates s;
    s.remapEnabled = v.useSynth && soundBankCount >= 3;
    s.midiPortEnabled = !v.useSynth;
    s.scrollSpeedVisible = v.karDisplay == 3;
    s.scrollSpeedMonitorVisible = v.karDisplayMonitor == 3;
    s.pictureEnabled = v.backStyle == 6 || v.backStyle == 7;
    s.gridSizeEnabled = v.songListPosition == 1;
    s.videoSettingsEnabled = !v.videoLegacy;
    return s;
}

QString BufferLabelText(int ms)
{
    return LngText("LngAudioBuffer", "Audio Buffer") + QLatin1Char(' ') + QString::number(ms) +
           QStringLiteral("ms");
}

QString OpacityLabelText(int percent)
{
    // The English text ends in a space of its own, so none is added here, unlike in
    // BufferLabelText.
    return LngText("LngPictureOpacity", "Picture Opacity ") + QString::number(percent) + QLatin1Char('%');
}

QString AvSyncLabelText(int ms)
{
    return LngText("LngAudioVideoSync", "Audio/Video Sync") + QStringLiteral("\n(") + QString::number(ms) +
           QStringLiteral(" ms)");
}

QStringList FineTuneEntries()
{
    QStringList list;
    // Each value adds exactly one entry, so an entry's index is its value plus 100: -32 stands at
    // 68 and 0 at 100. A named case must therefore replace the plain number and not join it.
    for (int v = -100; v <= 100; ++v) {
        switch (v) {
        case -100:
            list << LngText("LngOptTuneDownTone", "-100 (-1Tone)");
            break;
        case -32:
            list << LngText("LngOptTune432", "-32 (432Hz)");
            break;
        case 0:
            list << LngText("LngOptTune440", "0 (440Hz)");
            break;
        case 100:
            list << LngText("LngOptTuneUpTone", "100 (+1Tone)");
            break;
        default:
            list << QString::number(v);
        }
    }
    return list;
}
