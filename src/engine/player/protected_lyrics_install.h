#pragma once
// Plugs the protected (Kvane) karaoke lyrics reader into the song start and
// the song-file check.
//
// Thread: UI thread (called once at start-up).

void InstallProtectedLyricsLoader();
