#pragma once
// The song start: picks the song (from the song list, from CurrentMedia or
// from a path), builds it (song_build.h: its file read, its stream opened on
// the other song slot, its lyrics and chords loaded) before anything of the
// song that plays is touched, puts it on stage, applies key, tempo and
// volume, starts it (optionally fading in), sets the end and slide syncs,
// shows side files and announces the next song. A check builds a song of
// its own and throws it away, touching nothing of the song that plays.
//
// Thread: UI thread.

#include "common/player_state.h"
#include "karaoke/lyric_model.h"
#include "library/media_import.h"

#include <QString>

#include <functional>

// mode 0: the path, or (empty path) the selected entry of the song list;
// mode 1: CurrentMedia as it stands. restart keeps the song's key, start
// point and mixer state; fadeIn slides the volume up from 0. A song built
// for this start (by ReplacePlayingSong) is taken, not read again. A start
// asked for while another start runs is ignored.
void START_SONG(quint8 mode, const QString &path, bool restart, bool fadeIn);
void StartSongByPath(quint8 mode, const QString &path);
bool SongStartRunning();
// While held, no song starts: START_SONG ignores the call and
// ReplacePlayingSong refuses with a banner (a check still runs).
// Holds count: each HoldSongStarts(true) is ended by one (false). The
// karaoke editor holds starts while it packs the loaded multitrack song.
void HoldSongStarts(bool held);
bool SongStartsHeld();

// Builds `path` apart (a silent stream of its own) and detects its lyric
// source; the playing song, its streams, CurrentMedia and the lyrics on
// stage stay as they were. Any thread. The library's media import asks
// this as its song probe.
SongProbeResult CheckSongFile(const QString &path);

// What is wrong with a song file that a start was asked to open.
enum class SongFileProblem { None, Missing, Folder, Unreadable, Empty, NotPlayable };
struct SongFileVerdict {
    SongFileProblem problem = SongFileProblem::None;
    // The audio layer's error when the file's stream could not be created.
    int errorCode = 0;
    bool ok() const { return problem == SongFileProblem::None; }
};
// Looks at the file a start would open, without touching the song that
// plays: it exists, is a regular file and can be read; a song played on a
// stream (MIDI, audio, CD+G, ZIP, multitrack) must not be empty and, with
// openStream, its stream must open (CheckSongFile); a name of no kind the
// player knows is refused. Documents, pictures and videos are only looked at
// on disk. An empty name, and an online video (kind), pass.
SongFileVerdict InspectSongFile(const QString &path, TMediaFileType kind = mftnone, bool openStream = true);
// The message for a file that cannot be opened: its name, what is wrong and
// the audio error code when there is one.
QString SongFileProblemText(const QString &path, const SongFileVerdict &verdict);
// The file and kind START_SONG(mode, path, ...) would open: the path, the
// selected song-list entry (mode 0 without a path) or CurrentMedia (mode 1).
QString SongStartTarget(quint8 mode, const QString &path, TMediaFileType *kind = nullptr);

// Counts the bytes of leading silence of a file decoded to 16-bit samples:
// the first sample above `threshold`, one sample back. False when the file
// does not open (bytes unchanged). seconds, when given, gets the same point
// in seconds of the decoded stream.
bool SilenceLength(const QString &path, int threshold, qint64 &bytes, double *seconds = nullptr);
// Sets CurrentMedia.ExtraType from SongExtraFile's extension when it exists.
void DetectExtraFileType();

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
//
// Thread: any; each call writes only the model it is given.
class ProtectedLyricsLoader {
public:
    virtual ~ProtectedLyricsLoader() = default;
    // Lyrics / chords of an audio song into the model; true when found.
    virtual bool loadLyrics(const QString &songFile, LyricModel &model) = 0;
    virtual bool loadChords(const QString &songFile, LyricModel &model) = 0;
    // The lyric entries of a MIDI file's protected lyrics (0 when none);
    // with a model, also fills it (haveChords set true when chords came).
    virtual int midiLyricCount(const QString &songFile, LyricModel *model, bool *haveChords) = 0;
};
void SetProtectedLyricsLoader(ProtectedLyricsLoader *loader);
ProtectedLyricsLoader *CurrentProtectedLyricsLoader();

// Chord detection on a MIDI stream: the number of chord marks found (into
// the track's ChordMarks). Installed by the chord detector.
using ChordDetector = std::function<int(AudioHandle stream, ChordTrack &track)>;
void SetChordDetector(ChordDetector detector);
