#pragma once
// Shared between the parts of the song start (not for other modules).

#include "common/player_state.h"
#include "engine/player/song_build.h"
#include "engine/player/song_start.h"
#include "library/song_format.h"

#include <QString>

#include <memory>

struct SongStartContext {
    quint8 mode = 0;
    QString path;
    bool restart = false;
    bool fadeIn = false;
    bool noPath = true;
    // The selected song-list entry (mode 0 without a path).
    int selectedIndex = -1;
    bool selectedInList = false;
    TVonliraSongFormatMime format = TVonliraSongFormatMime::NONE;
    // The file the stream plays (the unpacked MP3 of a ZIP, the main track
    // of a package); the song's own file otherwise.
    QString playFile;
    // The audio layer's error when the song's stream was not created.
    int streamError = 0;
    // Set when the file was found unusable before the start and the user was
    // told then: the steps that would report it again stay quiet.
    bool fileReported = false;
    // The song built for this start: its stream, lyrics and chords.
    std::unique_ptr<SongBuild> build;
};

// The audio branch (MP3, WAVE, CDG, ZIP, VMK). False when the start ends
// there (a bad ZIP or package).
bool StartAudioBranch(SongStartContext &ctx);
// The MIDI branch (MID, KAR).
void StartMidiBranch(SongStartContext &ctx);
// The song start's labels for every kind.
void ShowSongStartLabels(const SongStartContext &ctx);
// The song start's end of a MIDI start on a stream: the fade-in and filter
// before StartMidiPlayback.
void StartMidiStream(bool fadeIn);
// The audio stream that a decoder opens for `file`: a tempo stream over a
// decoding stream; 0 when it does not open.
AudioHandle OpenAudioSongStream(const QString &file);

// A package's other tracks (VmkChannels) stop and close, and the stage holds
// no package tracks any more: a later song's pause, resume and stop must not
// reach them.
void ReleasePackageTracks();
// The second track of an MP3 song (SecondTrackChannel, Mp3PlusLoaded).
void LoadSecondTrack(const QString &file);
// The multitrack mixer's tables back to their defaults.
void ResetMultitrackMixer();
// Hands the song the next start will take (it was built for that start).
void OfferBuiltSong(std::unique_ptr<SongBuild> build);
// The song slot the next start plays on.
int NextSongSlot();
// The MIDI song stream's flags as the options stand.
quint32 PlayerMidiStreamFlags();

// Whether the per-song settings loader is installed, and its calls.
void LoadSongSettingsNow();
void ReapplyMixerSettingsNow();
