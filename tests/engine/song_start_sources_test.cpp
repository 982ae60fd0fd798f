// Where an audio song's lyrics come from: the CD+G side file, the LRC side
// file, the synchronised-text block, the ID3v2 SYLT frame, in that order
// (WAV songs never from the frame); chords and markers from their blocks.

#include "player_fixture.h"
#include "test_env.h"

#include "chords/chord_marks.h"
#include "common/player_state.h"
#include "engine/multitrack/zipper.h"
#include "engine/player/markers.h"
#include "engine/player/player_core.h"
#include "engine/player/playing_song.h"
#include "engine/player/song_start.h"
#include "engine/player/transport.h"
#include "karaoke/lyric_model.h"
#include "karaoke/textformats/sylt_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace playertest;

namespace {

class SongStartSources : public PlayerTest {
protected:
    struct Parts {
        bool cdg = false;
        bool lrc = false;
        bool block = false;
        bool sylt = false;
    };

    // A song of three seconds (over 256 KB, so its tail is searched) with the
    // sources asked for.
    QString song(const QString &name, const Parts &p)
    {
        const QString path = songPath(name);
        QByteArray bytes;
        if (p.sylt) {
            std::vector<TSyllableEntry> entries{{500, QStringLiteral("\nSylt")},
                                                {900, QStringLiteral(" words")}};
            EXPECT_TRUE(BuildSyltTag(entries, false, bytes));
        }
        bytes += wavBytes(tone(3.0));
        if (p.block)
            bytes += QByteArray("<VL5SYNCT>1000|\nBlock|1500| line|0||/<VL5SYNCT>"
                                "<VL5CHORD>0||1000|Am|2000|G7|/<VL5CHORD>"
                                "<VL5LOCAT>1200|Verse|1800|Chorus|/<VL5LOCAT>");
        writeFile(path, bytes);
        const QString base = path.left(path.size() - 3);
        if (p.cdg)
            writeFile(base + QStringLiteral("cdg"), QByteArray(24 * 300, '\0'));
        if (p.lrc)
            writeFile(base + QStringLiteral("lrc"),
                      "[00:01.00]First line of the song\r\n[00:02.50]Second line of the song\r\n");
        return path;
    }
};

TEST_F(SongStartSources, FirstSourceThatLoadsWins)
{
    struct Case {
        const char *name;
        Parts parts;
        TKarType kind;
    };
    const Case cases[] = {
        {"all.mp3", {true, true, true, true}, ktCDG},
        {"lrc.mp3", {false, true, true, true}, ktLRC},
        {"block.mp3", {false, false, true, true}, ktVL5Tag},
        {"sylt.mp3", {false, false, false, true}, ktID3v2},
        {"none.mp3", {false, false, false, false}, ktNoKar},
        {"sylt.wav", {false, false, false, true}, ktNoKar},
        {"lrc.wav", {false, true, false, false}, ktLRC},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = song(QString::fromLatin1(c.name), c.parts);
        StartSongByPath(0, path);
        EXPECT_EQ(CurrentMedia.KarType, c.kind);
        if (c.kind == ktCDG) {
            EXPECT_TRUE(view_.cdgVisible);
        }
        if (c.kind == ktNoKar) {
            EXPECT_GT(view_.emptyScreens, 0);
        }
    }
}

TEST_F(SongStartSources, BlockGivesLyricsChordsAndMarkers)
{
    const QString path = song(QStringLiteral("full.mp3"), {false, false, true, false});
    StartSongByPath(0, path);
    ASSERT_EQ(CurrentMedia.KarType, ktVL5Tag);
    const LyricModel &lyrics = SongOnStage().lyrics();
    EXPECT_EQ(lyrics.LineTexts[1], QStringLiteral("Block line"));
    EXPECT_FALSE(lyrics.SyllableTimes.empty());
    EXPECT_TRUE(CurrentMedia.HaveChords);
    EXPECT_EQ(lyrics.ChordMarks[1].text, QStringLiteral("Am"));
    EXPECT_TRUE(view_.chordListVisible);
    ASSERT_EQ(MarkerCount, 2u);
    EXPECT_EQ(MarkerSlots[0].text, QStringLiteral("Verse"));
    EXPECT_EQ(MarkerSlots[1].pos, 1800u);
    EXPECT_TRUE(view_.markersEnabled);
}

TEST_F(SongStartSources, LyricsFollowThePositionAcrossSeeks)
{
    const QString path = song(QStringLiteral("lrc.mp3"), {false, true, false, false});
    StartSongByPath(0, path);
    ASSERT_EQ(CurrentMedia.KarType, ktLRC);
    auto lineAt = [this] {
        LyricCursor cursor;
        SungTextAt(SongOnStage().lyrics(), static_cast<quint32>(positionMs(ActiveSongStream())), cursor);
        return cursor.CurrentLine;
    };
    play(1200);
    EXPECT_EQ(lineAt(), 1);
    SeekToMs(1600, 1);
    EXPECT_EQ(lineAt(), 1);
    SeekRelative(1.0); // the second line starts at 2.5 s
    EXPECT_EQ(lineAt(), 2);
    SeekRelative(-2.0);
    EXPECT_EQ(lineAt(), 0);
}

TEST_F(SongStartSources, ZipWithAnMp3AndItsCdg)
{
    const QString mp3 = dir_.filePath(QStringLiteral("zip/track.mp3"));
    const QString cdg = dir_.filePath(QStringLiteral("zip/track.cdg"));
    writeFile(mp3, wavBytes(tone(1.0)));
    writeFile(cdg, QByteArray(24 * 300, '\0'));
    const QString zip = songPath(QStringLiteral("pair.zip"));
    QDir().mkpath(QFileInfo(zip).absolutePath());
    ASSERT_TRUE(ZipPackage(zip, QString(), {mp3, cdg}, true));
    StartSongByPath(0, zip);
    EXPECT_EQ(CurrentMedia.tipo, mftAudio);
    EXPECT_EQ(CurrentMedia.KarType, ktCDG);
    EXPECT_EQ(CurrentMedia.filename, zip);
    EXPECT_EQ(audio::channelIsActive(ActiveSongStream()), audio::StatePlaying);
    EXPECT_TRUE(view_.cdgVisible);

    // A zip without an MP3 while the pair plays is refused and the pair plays on.
    const QString onlyCdg = songPath(QStringLiteral("nomp3.zip"));
    ASSERT_TRUE(ZipPackage(onlyCdg, QString(), {cdg}, true));
    StartSongByPath(0, onlyCdg);
    EXPECT_EQ(CurrentMedia.filename, zip);
    EXPECT_EQ(audio::channelIsActive(ActiveSongStream()), audio::StatePlaying);
    ASSERT_EQ(testenv::notifier().infos.size(), 1);
    EXPECT_TRUE(testenv::notifier().infos.first().contains(onlyCdg));
    // With nothing playing the start itself tells what the zip lacks.
    StopSong();
    StartSongByPath(0, onlyCdg);
    EXPECT_TRUE(testenv::notifier().infos.contains(
        QStringLiteral("File Error!! ZIP Files are allowed only for Mp3 or Mp3+CDG files")));
}

} // namespace
