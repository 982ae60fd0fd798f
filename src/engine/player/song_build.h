#pragma once
// A song built apart from the song on stage: its file looked at and read,
// its stream opened and its lyrics and chords loaded, with nothing of the
// playing song touched. The song start puts a build on stage whole; a check
// (an import, the multitrack tool, a start that would replace the playing
// song) builds one and throws it away, or hands it to the start that
// follows, so a file is opened and parsed once per start.
//
// A build that plays opens its stream as the song will sound (a MIDI song
// on a synthesiser, unless the built-in synthesiser is off); a check opens
// a silent one for a MIDI song, and none for an audio song: it only decodes
// the sound's first frames (audio/file_check.h). Streams are freed with the
// build unless the start took them.
//
// Thread: BuildSong runs on any thread (the song start's, or the check
// worker's); it reads only options and paths set at start-up and writes only
// the build and the files of the slot it is given. A build belongs to one
// thread at a time.

#include "audio/midi/midi_api.h"
#include "common/player_state.h"
#include "engine/multitrack/vmk_header.h"
#include "engine/player/song_start.h"
#include "karaoke/lyric_model.h"
#include "library/media_import.h"
#include "library/song_format.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

enum class SongBuildPurpose {
    // Only what the file holds: a silent stream, the lyric source.
    Check,
    // What the start needs: the stream as it will sound, lyrics, chords.
    Play,
};

struct SongBuildRequest {
    QString file;
    // The kind the caller knows (an online video is no file); mftnone when
    // none: the file's name decides.
    TMediaFileType kind = mftnone;
    SongBuildPurpose purpose = SongBuildPurpose::Check;
    // The song slot a played build will take (a ZIP song unpacks its MP3
    // and CD+G into that slot's files, a package its tracks into that slot's
    // working folder).
    int slot = 0;
    // A played build: the MIDI stream's flags and whether an audio song's
    // leading silence is skipped, as the options said when it was asked for.
    quint32 midiStreamFlags = 0;
    bool skipSilence = false;
};

// A played build's request for the song slot `slot`, with the options as
// they stand (UI thread).
SongBuildRequest PlayBuildRequest(const QString &file, TMediaFileType kind, int slot);

class SongBuild {
public:
    SongBuild() = default;
    ~SongBuild();
    SongBuild(const SongBuild &) = delete;
    SongBuild &operator=(const SongBuild &) = delete;

    SongBuildRequest request;
    TVonliraSongFormatMime format = TVonliraSongFormatMime::NONE;
    // What is wrong with the file; ok() when it can be played.
    SongFileVerdict verdict;
    TMediaFileType tipo = mftnone;
    // The file the stream plays: the MP3 unpacked from a ZIP, a package's
    // main track, else the file.
    QString playFile;
    // The lyric source found and what the loaders filled (a played build).
    TKarType karType = ktNoKar;
    bool haveChords = false;
    LyricModel lyrics;
    // A MIDI song: its file model (the stream, the lyrics and the markers are
    // made from it) and its first tempo in microseconds per quarter note
    // (500,000 without a tempo event, and for a tempo of 0).
    std::shared_ptr<const TMidiFile2> midiFile;
    quint32 firstMidiTempo = 0;
    // A checked audio song: its sound decodes (a check opens no stream).
    bool soundChecked = false;
    // An audio song: bytes of leading silence to skip, in seconds.
    double skipSeconds = 0;
    // A ZIP song without an MP3 member.
    bool zipWithoutMp3 = false;
    // Files unpacked for a check, removed with the build.
    QStringList checkFiles;
    // A multitrack package: its header as read; a played build unpacked it
    // and holds its tracks (full paths, the main track first).
    VMK_HEADER vmkHeader;
    QStringList packageTracks;

    bool ok() const { return verdict.ok(); }
    AudioHandle stream() const { return stream_; }
    // Hands the stream over to the caller; the build no longer frees it.
    AudioHandle takeStream();
    void setStream(AudioHandle stream) { stream_ = stream; }
    // A played package's other tracks, opened: taken whole by the start.
    std::vector<AudioHandle> takeTrackStreams();
    void addTrackStream(AudioHandle stream) { trackStreams_.push_back(stream); }

private:
    AudioHandle stream_ = 0;
    std::vector<AudioHandle> trackStreams_;
};

// Tells the user of a build that takes a while (a package unpacks its
// tracks) before it runs. UI thread.
void AnnounceSongBuild(const SongBuildRequest &request);

// Builds the song of the request. Never null; a file that cannot be played
// gives a build whose verdict says why.
std::unique_ptr<SongBuild> BuildSong(const SongBuildRequest &request);

// The file as the disk shows it (there, a regular file, readable, not empty,
// of a kind the player knows), before anything reads it.
SongFileVerdict InspectSongFileOnDisk(const SongBuildRequest &request);

// What a check tells of a build.
SongProbeResult SongCheckOf(const SongBuild &build);
