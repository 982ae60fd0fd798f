#pragma once
// Writes of the song database while a file-browser import runs. The import
// keeps the main connection's transaction open between its commits (one
// every thousand files), so another writer can neither begin a transaction
// of its own nor write outside one: its change would be committed, or
// rolled back by STOP, together with the import's files. A writer hands
// such a write here instead. It runs at once when no import runs, and
// otherwise right after the import's next commit, or once the import has
// ended (completed, stopped or failed), in the order the writes were given.
// A write reports its own failure; when it runs later it must not open a
// box that waits (ShowInfoMessageNoWait), since the import goes on.
//
// Thread: UI thread.

#include <QString>

#include <functional>

// Runs `write` now, or keeps it for the import's next commit. True when it
// ran now.
bool RunSongDbWrite(std::function<void()> write);
// Runs the kept writes; the import calls it whenever its transaction is
// closed. Writes given meanwhile are kept for the next call.
void RunWaitingSongDbWrites();
// How many writes wait for the import.
int WaitingSongDbWrites();

// "An import is running. Try again when it has ended." while a file-browser
// import runs, else empty: the answer of writers that cannot wait (the
// database window's runs over many songs).
QString SongDbBusyText();
