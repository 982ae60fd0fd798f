/*
 * Stores the generic track name step in the start-up hooks, where it runs once the hook is called,
 * while the song probe and the two finders are installed at once.
 */
#include "shell/mainwindow/library_wiring.h"

#include "engine/player/song_start.h"
#include "library/file_searches.h"
#include "library/generic_track_names.h"
#include "library/media_import.h"
#include "shell/mainwindow/song_grid.h"
#include "shell/startup/startup.h"

void WireLibraryImportAndSearches(StartupHooks &hooks)
{
    hooks.initGenericTrackNames = [] { InitGenericTrackNames(); };
    SetSongProbe(CheckSongFile);
    GlobalSongLetterFinder() = [](QChar letter, int start) { return SelectSongByLetter(letter, start); };
    GlobalSongTitleFinder() = [](const QString &text, int start) { return FindSongByTitle(text, start); };
}
