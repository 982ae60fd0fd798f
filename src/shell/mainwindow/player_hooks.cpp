/*
 * Keeps the single shared set of engine callbacks and reports which of them are still empty. Code
 * that installs callbacks and code that calls them meet in the object GlobalPlayerHooks returns.
 * missingHooks names the entries by hand, so the struct and that list have to be changed together.
 */
#include "shell/mainwindow/player_hooks.h"

#include "common/hook_check.h"

MainWindowPlayerHooks &GlobalPlayerHooks()
{
    // Built on the first call, with every entry empty, and the same object is returned from then
    // on. An entry assigned through the reference is therefore seen by every other user of it.
    static MainWindowPlayerHooks hooks;
    return hooks;
}

QStringList MainWindowPlayerHooks::missingHooks() const
{
    // Adding or removing an entry in the struct means changing this number and the list below in
    // the same step; a stale number stops the build.
    static_assert(HoldsHooks<MainWindowPlayerHooks>(35), "every entry is in the list below");
    return MissingHooks({VONLIRA_HOOK(channelState),
                         VONLIRA_HOOK(positionSeconds),
                         VONLIRA_HOOK(seekRelative),
                         VONLIRA_HOOK(setPlaybackSpeed),
                         VONLIRA_HOOK(alignMetronome),
                         VONLIRA_HOOK(runDueEvents),
                         VONLIRA_HOOK(melodyChannelOff),
                         VONLIRA_HOOK(stopVideo),
                         VONLIRA_HOOK(enableBackSongsTimer),
                         VONLIRA_HOOK(startSongByPath),
                         VONLIRA_HOOK(stopSong),
                         VONLIRA_HOOK(startSelectedSong),
                         VONLIRA_HOOK(togglePlayPause),
                         VONLIRA_HOOK(nextSongWithFade),
                         VONLIRA_HOOK(resetInterface),
                         VONLIRA_HOOK(selectNextSong),
                         VONLIRA_HOOK(markerSlots),
                         VONLIRA_HOOK(markerJumpOnBar),
                         VONLIRA_HOOK(setMarkerJumpOnBar),
                         VONLIRA_HOOK(seekToMs),
                         VONLIRA_HOOK(setPendingMarkerJump),
                         VONLIRA_HOOK(pendingMarkerJump),
                         VONLIRA_HOOK(setSongKey),
                         VONLIRA_HOOK(seekPercent),
                         VONLIRA_HOOK(startSong),
                         VONLIRA_HOOK(restartPlayback),
                         VONLIRA_HOOK(videoLoaded),
                         VONLIRA_HOOK(pauseVideo),
                         VONLIRA_HOOK(resumeVideo),
                         VONLIRA_HOOK(showVideoRectangles),
                         VONLIRA_HOOK(addCurrentSongToHistory),
                         VONLIRA_HOOK(clearNextSong),
                         VONLIRA_HOOK(setNextSongPath),
                         VONLIRA_HOOK(startDroppedSong),
                         VONLIRA_HOOK(endSongLoop)});
}
