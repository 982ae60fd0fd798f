#pragma once
// The player side of per-song settings: copies the stored values (from the
// song's database row or its .vls file) into the player and the mixer and
// back, loads the song's events, and fills the library's SongPlayerPort for
// the settings and events windows. InstallSongSettings() plugs all of it in
// at start-up.
//
// Thread: UI thread.

#include "library/song_settings.h"

// The player's values as a save stores them: key, tempo, song volume, start
// point, extra file, second-track volume and the sixteen mixer channels.
SongSettingsValues CaptureSongSettings();
// Sets KeyShift and SavedKeyShift, TempoFactor, SongVolume, StartPoint,
// SongExtraFile, SecondTrackVolume and the mixer tables (nothing applied).
void ApplySongSettingsToPlayer(const SongSettingsValues &values);

// The settings file of CurrentMedia from the STORE folder (list-specific name
// first). A missing or unreadable file changes nothing; the mixer is applied
// in every case.
void LoadSongSettingsFile();
// The settings of song `id` from its row, then the mixer applied. False
// (nothing changed) when the row does not exist.
bool LoadSongSettingsFromDB(qint32 id);

// Installs the song start's settings loader and the library windows' port.
void InstallSongSettings();
