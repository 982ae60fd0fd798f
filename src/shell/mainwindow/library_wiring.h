#pragma once
// Connects the library's media import and song-list searches to the layers
// above it: the engine's song check as the import's song probe,
// the main window's letter and title finders, and the start-up step that
// fills the generic MIDI track names.
//
// Thread: UI thread, once at program start (tests call it too).

struct StartupHooks;

void WireLibraryImportAndSearches(StartupHooks &hooks);
