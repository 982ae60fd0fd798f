// The chord list on stage: the stage clears its chord marks and makes the
// chord list search its chord again.

#include "chord_track_fixture.h"
#include "chords/chord_marks.h"
#include "engine/player/playing_song.h"

#include <gtest/gtest.h>

using testchords::loadChords;

// The chord list searches its chord again when the chords on stage change:
// the stage says so, the chord routines on a track leave it alone.
TEST(StageChordMarks, ClearingTheStageMakesTheChordListSearchAgain)
{
    ChordTrack track;
    loadChords(track, {"C", "G"});
    ShownChordIndex = 3;
    ClearChordMarks(track);
    NormalizeChordMarks(track, 2);
    EXPECT_EQ(ShownChordIndex, 3);

    loadChords(SongOnStage().editLyrics(), {"C", "G"});
    SongOnStage().clearLyrics();
    EXPECT_EQ(ShownChordIndex, -1);
    EXPECT_EQ(SongOnStage().lyrics().ChordMarks[0].pos, kUnusedChordPos);
    EXPECT_EQ(SongOnStage().lyrics().ChordMarkCount, 0);
    ShownChordIndex = 2;
    SongOnStage().resetCursor();
    EXPECT_EQ(ShownChordIndex, -1);
    ShownChordIndex = 2;
    SongOnStage().resetProgress();
    EXPECT_EQ(ShownChordIndex, -1);
}
