/*
 * Provides the one table of window commands that the program shares and lists which of its entries
 * are still empty. Windows fill their entries through the reference from GlobalWindowCommands(),
 * and missingHooks() looks at the table as it stands at the moment of the call. An entry filled
 * later is therefore missing only from later results.
 */
#include "shell/mainwindow/window_commands.h"

#include "common/hook_check.h"

WindowCommands &GlobalWindowCommands()
{
    // Built on the first call, so the table exists for whichever caller comes first, whatever the
    // order in which the program's parts start. Callers must keep the reference and not a copy,
    // since an entry filled in a copy would not show up here.
    static WindowCommands commands;
    return commands;
}

QStringList WindowCommands::missingHooks() const
{
    // The number is that of the std::function members in WindowCommands, and the list below has as
    // many lines. A new entry needs its declaration, this number and its line in the list changed
    // together. The check is given only the struct and the number, so the list has to be kept in
    // step by hand.
    static_assert(HoldsHooks<WindowCommands>(53), "every entry is in the list below");
    // The lines follow the order of the declarations in the struct, which makes the two easy to
    // compare.
    return MissingHooks({VONLIRA_HOOK(toggleMixer),
                         VONLIRA_HOOK(toggleMixerInstruments),
                         VONLIRA_HOOK(mixerShown),
                         VONLIRA_HOOK(mixerInstrumentMode),
                         VONLIRA_HOOK(hideMixer),
                         VONLIRA_HOOK(toggleSecondTrackVolume),
                         VONLIRA_HOOK(toggleKaraokeMonitor),
                         VONLIRA_HOOK(reinitVideoOutputs),
                         VONLIRA_HOOK(showSongSettings),
                         VONLIRA_HOOK(quickSave),
                         VONLIRA_HOOK(showSongEvents),
                         VONLIRA_HOOK(showKaraokeEditor),
                         VONLIRA_HOOK(moveCuePoint),
                         VONLIRA_HOOK(cueSetPoint),
                         VONLIRA_HOOK(cueSetPointAndClose),
                         VONLIRA_HOOK(cueClose),
                         VONLIRA_HOOK(cuePause),
                         VONLIRA_HOOK(cueForward),
                         VONLIRA_HOOK(cueRewind),
                         VONLIRA_HOOK(cueTest),
                         VONLIRA_HOOK(cuePlay),
                         VONLIRA_HOOK(showDatabase),
                         VONLIRA_HOOK(showMetronome),
                         VONLIRA_HOOK(pdfWindowOpen),
                         VONLIRA_HOOK(pdfNextPage),
                         VONLIRA_HOOK(pdfPrevPage),
                         VONLIRA_HOOK(closePdf),
                         VONLIRA_HOOK(onlineVideoActive),
                         VONLIRA_HOOK(onlineVideoPlay),
                         VONLIRA_HOOK(onlineVideoStop),
                         VONLIRA_HOOK(onlineVideoSetKey),
                         VONLIRA_HOOK(onlineVideoPosition),
                         VONLIRA_HOOK(onlineVideoLength),
                         VONLIRA_HOOK(onlineVideoTimeText),
                         VONLIRA_HOOK(onlineVideoSeekPercent),
                         VONLIRA_HOOK(stopBackSongs),
                         VONLIRA_HOOK(hideWebSearch),
                         VONLIRA_HOOK(lettersPanelShown),
                         VONLIRA_HOOK(hideLettersPanel),
                         VONLIRA_HOOK(cuePanelShown),
                         VONLIRA_HOOK(showCuePanel),
                         VONLIRA_HOOK(showBackSongsWindow),
                         VONLIRA_HOOK(showMonitorPicture),
                         VONLIRA_HOOK(browserDrawn),
                         VONLIRA_HOOK(browserScreenshot),
                         VONLIRA_HOOK(showImportBrowser),
                         VONLIRA_HOOK(showSongListEditor),
                         VONLIRA_HOOK(showOptionsDialog),
                         VONLIRA_HOOK(showMultitrackTool),
                         VONLIRA_HOOK(showAccountWindow),
                         VONLIRA_HOOK(showOnlineVideoSearch),
                         VONLIRA_HOOK(fetchOnlineVideoList),
                         VONLIRA_HOOK(sitePagesAddress)});
}
