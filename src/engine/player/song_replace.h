#pragma once
// Starts that would replace the song on stage. The new song is built (its
// file read, its stream opened, its lyrics loaded) while the song on stage
// plays on; only a song that built is started, with that build, so the file
// is read once. A file that cannot be played is refused with one message and
// nothing of the playing song is touched.
//
// The program builds on a worker thread, so the window keeps painting while
// a large or slow file is read; tests may build at once (the default), which
// runs the same steps in the same order without a thread.
//
// Thread: UI thread; the worker runs only BuildSong.

#include "common/player_state.h"

#include <QString>

#include <functional>

enum class SongBuildMode {
    // Built and started within the call (tests, and a player with nothing
    // to keep playing).
    Inline,
    // Built on the worker; the start follows on the UI thread.
    Worker,
};
void SetSongBuildMode(SongBuildMode mode);

// Asks for `start` to run once `path` (of `kind`; mftnone: by its name) is
// built and can be played. With nothing sounding, a file that did not build
// still starts and the song start reports it itself. While starts are held the request
// is refused with a banner. A new request replaces one still being built:
// only the last one asked for starts.
void ReplacePlayingSong(const QString &path, TMediaFileType kind, std::function<void()> start);

// True while a requested song is being built.
bool SongReplacementPending();
// Forgets the request being built (the program ends): its start never runs.
void CancelSongReplacement();
// Waits until the worker is idle (the program ends; tests). Completions it
// posted still run on the UI thread's event loop.
void WaitForSongBuildWorker();
