#pragma once
// The song on stage: the lyrics and chords the audience sees and the streams
// it sounds on, owned in one place. The song start builds a new song apart
// (its stream, its tracks, its lyrics) and hands them over here only once it
// built, so a song that fails to open never touches what plays or is shown.
//
// Where the singing is lies in a LyricCursor that the main timer's tick
// owns. The engine cannot reach it, so it tells the tick through two
// counters: the cursor starts again (a new song, new lyrics, the screen
// cleared) or only the progress cursors do (a seek).
//
// Thread: UI thread only.

#include "common/audio_types.h"
#include "common/player_state.h"
#include "karaoke/lyric_model.h"

#include <QString>
#include <QtGlobal>

#include <array>

// The song's streams. The song plays on one of two slots (SongChannelIndex);
// the other keeps the song before it while that one fades out, and the next
// song is built for it. An MP3 song may sound a second track beside it, a
// multitrack package its other tracks (VmkChannels, track 1 onwards).
struct SongStreams {
    std::array<AudioHandle, 2> SongChannels{};
    int SongChannelIndex = 0;
    AudioHandle SecondTrackChannel = 0;
    std::array<AudioHandle, kMaxVmkTracks - 1> VmkChannels{};
    // A package's tracks: their files (in the slot's working folder), their
    // names, and those left out of a key change.
    int VmkTrackCount = 0;
    std::array<QString, kMaxVmkTracks> VmkTrackPaths;
    std::array<QString, kMaxVmkTracks> VmkTrackNames;
    std::array<bool, kMaxVmkTracks> VmkNotTransposed{};

    // The stream of the active slot: the song that plays.
    AudioHandle active() const { return SongChannels[static_cast<size_t>(SongChannelIndex & 1)]; }
};

class PlayingSong {
public:
    SongStreams &streams() { return streams_; }

    const LyricModel &lyrics() const { return lyrics_; }
    // The lyrics to change in place (a transposition, chord detection, the
    // editor's rebuild); the caller resets what its change moved.
    LyricModel &editLyrics();
    // Puts `model` on stage; the lyrics shown before go to `model`.
    void showLyrics(LyricModel &model);
    // Empties the lyrics shown.
    void clearLyrics();

    // Bumped when every cursor over the lyrics starts again.
    quint64 cursorResets() const { return cursorResets_; }
    // Bumped when the syllable and chord cursors start again (a seek).
    quint64 progressResets() const { return progressResets_; }
    void resetCursor();
    void resetProgress();

private:
    SongStreams streams_;
    LyricModel lyrics_;
    quint64 cursorResets_ = 0;
    quint64 progressResets_ = 0;
};

PlayingSong &SongOnStage();
inline SongStreams &StageStreams()
{
    return SongOnStage().streams();
}
// The working folder of the package on the active slot.
QString LoadedVmkFolder();

// A cursor kept in step with the song on stage: it starts again whenever
// the stage says so.
class StageLyricCursor {
public:
    // The cursor, after applying any reset the stage asked for since.
    LyricCursor &get();

private:
    LyricCursor cursor_;
    quint64 cursorResets_ = 0;
    quint64 progressResets_ = 0;
};
