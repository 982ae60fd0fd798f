#pragma once
// The song start: picks the song (from the song list, from CurrentMedia or
// from a path), opens the stream of its kind on the other song slot, has the
// lyric and chord loaders fill the timed-text model, applies key, tempo and
// volume, starts it (optionally fading in), sets the end and slide syncs,
// shows side files and announces the next song. A check-only start opens a
// file and detects its lyric source without touching the song that plays.
//
// Thread: UI thread.

#include "common/player_state.h"

#include <QString>

#include <functional>

// mode 0: the path, or (empty path) the selected entry of the song list;
// mode 1: CurrentMedia as it stands. restart keeps the song's key, start
// point and mixer state; fadeIn slides the volume up from 0; checkOnly only
// opens the file and detects its lyric source (see CheckSongFile).
// A start asked for while another start runs is ignored.
void START_SONG(quint8 mode, const QString &path, bool restart, bool fadeIn, bool checkOnly);
void StartSongByPath(quint8 mode, const QString &path);
bool SongStartRunning();

// What a check-only start found.
struct SongCheckResult {
    bool streamCreated = false;
    int errorCode = 0;
    TMediaFileType tipo = mftnone;
    TKarType karType = ktNoKar;
};
// Opens `path` on a stream of its own and detects its lyric source; the
// playing song, its streams, CurrentMedia and the lyric model stay as they
// were. START_SONG with checkOnly stores its result here.
SongCheckResult CheckSongFile(const QString &path);
extern SongCheckResult LastSongCheck;

// Counts the bytes of leading silence of a file decoded to 16-bit samples:
// the first sample above `threshold`, one sample back. False when the file
// does not open (bytes unchanged). seconds, when given, gets the same point
// in seconds of the decoded stream.
bool SilenceLength(const QString &path, int threshold, qint64 &bytes, double *seconds = nullptr);
// Sets CurrentMedia.ExtraType from SongExtraFile's extension when it exists.
void DetectExtraFileType();
// Empties every display line.
void ClearLineTexts();

// Per-song settings and timed events, loaded by the library's settings
// module; installed at start-up. Without one, songs start with the values
// they have.
class SongSettingsLoader {
public:
    enum class EventsResult { Loaded, Empty, Failed };
    virtual ~SongSettingsLoader() = default;
    virtual void clearSongEvents() = 0;
    // Reads the events file; Empty when it read cleanly with no event.
    virtual EventsResult loadSongEvents(const QString &eventsFile) = 0;
    // The settings of CurrentMedia: from the database when its id is not 0,
    // else from its song-settings file (KeyShift, StartPoint, SongVolume,
    // TempoFactor, the mixer tables, SongExtraFile).
    virtual void loadSongSettings() = 0;
    // A restarted MIDI or multitrack song: its mixer settings again.
    virtual void reapplyMixerSettings() = 0;
};
void SetSongSettingsLoader(SongSettingsLoader *loader);

// The lyrics and chords of protected karaoke files: installed by their
// reader. Without one, those sources are skipped.
class ProtectedLyricsLoader {
public:
    virtual ~ProtectedLyricsLoader() = default;
    // Lyrics / chords of an audio song into the lyric model; true when found.
    virtual bool loadLyrics(const QString &songFile) = 0;
    virtual bool loadChords(const QString &songFile) = 0;
    // The lyric entries of a MIDI file's protected lyrics (0 when none);
    // with build, also fills the lyric model.
    virtual int midiLyricCount(const QString &songFile, bool build) = 0;
};
void SetProtectedLyricsLoader(ProtectedLyricsLoader *loader);
ProtectedLyricsLoader *CurrentProtectedLyricsLoader();

// Chord detection on the active MIDI stream: the number of chord marks
// found (into ChordMarks). Installed by the chord detector.
using ChordDetector = std::function<int(AudioHandle stream)>;
void SetChordDetector(ChordDetector detector);
