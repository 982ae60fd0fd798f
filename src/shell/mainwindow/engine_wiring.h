#pragma once
// Connects the main window's calls (GlobalPlayerHooks), the start-up's view
// reset and the opening of a song file to the engine's player: the song
// start, the transport, the markers and the active song stream.
//
// Thread: UI thread, once at program start (tests call it too).

void WireMainWindowToEngine();
