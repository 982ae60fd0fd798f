// The announced song: from the list in order or at random, from a path, the
// end of the list, the tile layout of the grid; and a video's sound on the
// song stream, also through the memory fallback.

#include "player_fixture.h"

#include "common/options.h"
#include "common/player_state.h"
#include "engine/player/next_song.h"
#include "engine/player/player_core.h"
#include "library/song_cache.h"
#include "library/song_database.h"
#include "library/song_format.h"
#include "library/songlist_view.h"

#include <set>

using namespace playertest;

namespace {

class NextSong : public PlayerTest {};

// The mixed-case names show that the extension is matched without regard to case. A zip counts as
// audio, and an extension outside the known ones gives mftnone.
TEST_F(NextSong, KindsByExtension)
{
    struct Case {
        const char *name;
        TMediaFileType kind;
    };
    for (const Case &c :
         {Case{"a.KAR", mftMidi}, Case{"a.mid", mftMidi}, Case{"a.Mp3", mftAudio}, Case{"a.zip", mftAudio},
          Case{"a.wav", mftAudio}, Case{"a.pdf", mftPdf}, Case{"a.txt", mftTxt}, Case{"a.jpeg", mftImg},
          Case{"a.gif", mftImg}, Case{"a.ytb", mftYTB}, Case{"a.3gp", mftVideo}, Case{"a.vmk", mftVMK},
          Case{"a.ogg", mftnone}})
        EXPECT_EQ(GetMediaFileType(QString::fromLatin1(c.name)), c.kind) << c.name;
}

TEST_F(NextSong, FromAPathOrStop)
{
    QString caption;
    // With index -1 the song comes from the path alone: the caption is the file name without
    // folder and extension, and key and tempo start neutral at 0 and 100 percent.
    EXPECT_TRUE(SetNextSong(-1, QStringLiteral("/m/Some Song.mp3"), caption));
    EXPECT_EQ(caption, QStringLiteral("Some Song"));
    EXPECT_EQ(NextMedia.OvTone, 0);
    EXPECT_EQ(NextMedia.OvTempo, 100);
    EXPECT_EQ(NextMedia.tipo, mftAudio);
    EXPECT_EQ(NextMedia.id, 0);

    // Index 5 lies outside the list, which announces STOP. A cue left over from the previous
    // announcement has to go with it, or it would be applied to whatever song comes next.
    CueStartMs = 900;
    EXPECT_FALSE(SelectNextSong(5, caption));
    EXPECT_EQ(caption, QStringLiteral("STOP"));
    EXPECT_EQ(CueStartMs, 0);
    EXPECT_EQ(SongListFileName(0), QStringLiteral("-1"));
}

// Adds an open song database to the player fixture. It is opened after the base SetUp, which
// creates the data folders, and closed before the base TearDown, which resets the data paths.
class NextSongWithLibrary : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        ASSERT_TRUE(init_database(true));
    }
    void TearDown() override
    {
        CloseDatabaseAndCache();
        PlayerTest::TearDown();
    }
};

// A list entry takes key and tempo from its database row; an entry without
// one (dropped into the list, picked in the browser, or whose row is gone)
// plays at its own, whatever the entry announced before it carried.
TEST_F(NextSongWithLibrary, AnEntryWithoutARowKeepsNoKeyOrTempoOfTheOneBefore)
{
    ASSERT_GE(SongCache->StartImport(false), 0);
    TVonliraSong row;
    row.SonglistId = 1;
    row.Filename = songPath("transposed.kar");
    row.Title = QStringLiteral("Transposed");
    row.Mime = TVonliraSongFormatMime::KAR;
    row.Transpose = 3;
    row.TempoOld = 120;
    row.TempoNew = 90;
    ASSERT_TRUE(SongCache->ImportSong(row));
    ASSERT_TRUE(SongCache->EndImport(false, false));
    const TListSongs stored = SongCache->songs(0);
    ASSERT_EQ(stored.size(), 1);

    setList({songPath("transposed.kar"), songPath("dropped.mp3"), songPath("row gone.kar")});
    SongListSongs[0].ID = stored[0].ID;
    // The import stored a single row, so an ID 100 above it matches none. Entry 1 keeps ID 0 from
    // setList, which gives the two ways of having no row.
    SongListSongs[2].ID = stored[0].ID + 100;

    QString caption;
    for (int entry : {1, 2}) {
        // Announcing the transposed song anew on each pass puts 3, 90 and 120 back into NextMedia.
        // Without it the second pass would start from values the first had already cleared, and
        // could not show that they are cleared.
        ASSERT_TRUE(SelectNextSong(0, caption));
        ASSERT_EQ(NextMedia.OvTone, 3);
        ASSERT_EQ(NextMedia.OvTempo, 90);
        ASSERT_EQ(NextMedia.OrigTempo, 120);

        ASSERT_TRUE(SelectNextSong(entry, caption)) << entry;
        EXPECT_EQ(NextMedia.OvTone, 0) << entry;
        EXPECT_EQ(NextMedia.OvTempo, 100) << entry;
        EXPECT_EQ(NextMedia.OrigTempo, 0) << entry;
        EXPECT_EQ(caption, SongListSongs[entry].Title) << entry;
    }
}

TEST_F(NextSong, InOrderTheLastSongAnnouncesStop)
{
    // The selection starts on row 1, so the first step announces row 2 and the second runs off the
    // end of the list. The end is announced as STOP, and there is no wrap to the first song.
    setList({songPath("a.mp3"), songPath("b.kar"), songPath("c.zip")}, 1);
    SelectFollowingSong();
    EXPECT_FALSE(NextIsStop);
    EXPECT_EQ(NextMedia.filename, songPath("c.zip"));
    EXPECT_EQ(view_.cell.row, 2);
    EXPECT_FALSE(view_.preListenEnabled); // a zip is never pre-listened
    SelectFollowingSong();
    EXPECT_TRUE(NextIsStop);
    EXPECT_EQ(view_.nextLabel, QStringLiteral("STOP"));
    EXPECT_EQ(view_.fullScreenNext, QString());
}

// Three separate reasons to stop: the global flag, the flag of the current list, and a random draw
// from an empty list. Each flag is cleared before the next case, so that it cannot be the cause of
// the next STOP.
TEST_F(NextSong, StopFlagsAndEmptyLists)
{
    setList({songPath("a.mp3"), songPath("b.mp3")}, 0);
    STOP_PLAYLIST = true;
    SelectFollowingSong();
    EXPECT_TRUE(NextIsStop);
    STOP_PLAYLIST = false;

    CurrentSongList = 7;
    ListStopSong.set(7, true);
    SelectFollowingSong();
    EXPECT_TRUE(NextIsStop);
    ListStopSong.set(7, false);

    RandomNext = true;
    SongListSongs.clear();
    SelectFollowingSong();
    EXPECT_TRUE(NextIsStop);
}

TEST_F(NextSong, RandomDrawsFromTheWholeList)
{
    RandomNext = true;
    // With one entry the draw has to return the selected song itself; leaving out the current song
    // would leave nothing to draw.
    setList({songPath("a.mp3")}, 0);
    SelectFollowingSong();
    EXPECT_EQ(NextMedia.filename, songPath("a.mp3"));

    setList({songPath("a.mp3"), songPath("b.mp3"), songPath("c.mp3")}, 0);
    std::set<QString> drawn;
    // The loop ends as soon as all three names have come up. With an even draw the chance of
    // missing one in 300 tries is about 3 * (2/3)^300, so a failure here means that an entry
    // cannot be reached.
    for (int i = 0; i < 300 && drawn.size() < 3; ++i) {
        SelectFollowingSong();
        ASSERT_FALSE(NextIsStop);
        drawn.insert(NextMedia.filename);
    }
    EXPECT_EQ(drawn.size(), 3u); // the last entry included
}

// Tiles fill column by column, so an index is column * rows + row. From index 3 the next is 4,
// which with two rows is column 2, row 0. Only columns 0 and 1 are in view, so the grid scrolls to
// first column 1 and the cell's column, counted from there, is 1. SongGridRemembered holds the
// absolute column 2.
TEST_F(NextSong, TileLayoutScrollsToTheAnnouncedColumn)
{
    SONGLIST_BOTTOM = true;
    SONGLIST_ROWS = 2;
    SONGLIST_COLS = 2;
    QStringList files;
    for (int i = 0; i < 8; ++i)
        files << songPath(QStringLiteral("s%1.mp3").arg(i));
    setList(files, 1);
    view_.cell = SongGridCell{1, 1, 0}; // index 3: column 1, row 1
    SelectFollowingSong();
    EXPECT_EQ(NextMedia.filename, files[4]);
    EXPECT_EQ(view_.cell.firstColumn, 1);
    EXPECT_EQ(view_.cell.column, 1);
    EXPECT_EQ(view_.cell.row, 0);
    EXPECT_EQ(SongGridRemembered.column, 2);
    SONGLIST_BOTTOM = false;
}

// A WAV stands in for the video, since only its sound is opened here. The commands used are 0 to
// play, 1 to pause and 3 to stop, and the last also gives up the stream, so `h` must not be used
// after it.
TEST_F(NextSong, VideoSoundOpensOnTheSongStream)
{
    const QString video = wavSong(QStringLiteral("clip.wav"), 1.0);
    ASSERT_TRUE(Load_Audio_BASS(video, true));
    const AudioHandle h = ActiveSongStream();
    ASSERT_NE(h, 0u);
    EXPECT_NE(SongSyncHandles[1], 0u);
    VideoSoundCommand(0);
    play(200);
    EXPECT_NEAR(positionMs(h), 200, 2);
    SeekVideoSound(5000000); // 0.5 s in 100 ns units
    EXPECT_EQ(positionMs(h), 500);
    VideoSoundCommand(1);
    EXPECT_EQ(audio::channelIsActive(h), audio::StatePaused);
    VideoSoundCommand(3);
    EXPECT_EQ(ActiveSongStream(), 0u);
}

TEST_F(NextSong, VideoSoundFallsBackToTheExtractedSound)
{
    const QString video = songPath(QStringLiteral("clip.mp4"));
    writeFile(video, QByteArray(3000, 'v')); // not decodable as it stands
    const QByteArray sound = wavBytes(tone(1.0));
    int extracted = 0;
    // The extractor is asked once, and only because the file itself does not decode. The lambda
    // refers to locals of this test, so it has to be replaced before they go out of scope.
    SetAacExtractor([&](const QString &path, QByteArray &out) {
        ++extracted;
        EXPECT_EQ(path, video);
        // A copy of its own, as the extractor makes: the stream's reader
        // thread may free it after this test's copy is gone.
        out = QByteArray(sound.constData(), sound.size());
        return true;
    });
    ASSERT_TRUE(Load_Audio_BASS(video, true));
    EXPECT_EQ(extracted, 1);
    const AudioHandle h = ActiveSongStream();
    VideoSoundCommand(0);
    play(300);
    EXPECT_NEAR(positionMs(h), 300, 2);
    // 2000000 units of 100 ns are 200 ms. Seeking back from 300 ms shows that the stream read from
    // memory can be repositioned like one read from a file.
    SeekVideoSound(2000000);
    EXPECT_EQ(positionMs(h), 200);

    // When the extractor fails too, the load reports failure, and the stream of the earlier
    // successful load is no longer the active one.
    SetAacExtractor([](const QString &, QByteArray &) { return false; });
    EXPECT_FALSE(Load_Audio_BASS(video, true));
    EXPECT_EQ(ActiveSongStream(), 0u);
    SetAacExtractor(nullptr);
}

} // namespace
