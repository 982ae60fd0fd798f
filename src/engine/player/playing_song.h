#pragma once
// The song on stage: the lyrics and chords the audience sees, owned in one
// place. The song start builds a new song's lyrics apart and swaps them in
// here whole (SongOnStage().showLyrics), so a song that fails to open never
// touches what is shown.
//
// Where the singing is lies in a LyricCursor that the main timer's tick
// owns. The engine cannot reach it, so it tells the tick through two
// counters: the cursor starts again (a new song, new lyrics, the screen
// cleared) or only the progress cursors do (a seek).
//
// Thread: UI thread only.

#include "karaoke/lyric_model.h"

#include <QtGlobal>

class PlayingSong {
public:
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
    LyricModel lyrics_;
    quint64 cursorResets_ = 0;
    quint64 progressResets_ = 0;
};

PlayingSong &SongOnStage();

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
