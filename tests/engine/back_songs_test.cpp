// Background songs: the list file's codec and its checks, the list
// operations that keep the selection on its entry, and playback on the
// manual clock (advance on each end, resume, restart after a karaoke song,
// the pause after each way a karaoke song leaves, late ends of replaced
// streams, volume, files that cannot play).

#include "player_fixture.h"

#include "common/options.h"
#include "common/paths.h"
#include "common/player_state.h"
#include "engine/multitrack/vmk_package.h"
#include "engine/multitrack/zipper.h"
#include "engine/player/back_songs.h"
#include "engine/player/player_core.h"
#include "engine/player/playing_song.h"
#include "engine/player/song_start.h"
#include "engine/player/transport.h"
#include "test_env.h"
#include "test_sound.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cmath>
#include <functional>

using namespace playertest;

namespace {

// Checks the background songs at two levels. The first tests hand byte arrays and small lists to
// the list functions and look at what comes back. The later ones drive the player behind
// TheBackSongs(): they fill its list, fire the start timer's shot by calling TimerBackGroundTimer,
// let the manual clock run with play(), then compare the selected row with the stream in
// BackSongChannel and the flag BackSongNowPlaying. The fake view keeps the last value pushed to
// it, so a test can read the texts afterwards. A karaoke song that leaves asks for a restart
// through BackSongsRestartPending, which two tests read right after it.
class FakeBackSongsView : public BackSongsView {
public:
    void showCurrent(const QString &text, bool isWarning) override
    {
        current = text;
        warning = isWarning;
    }
    void showTotal(const QString &text) override { total = text; }
    void showElapsed(const QString &text) override { elapsed = text; }
    void setStartTimerEnabled(bool on) override { startTimer = on; }
    void setGraphicsTimerEnabled(bool on) override { graphicsTimer = on; }
    void fillSongGrid() override { ++fills; }

    QString current, total, elapsed;
    bool warning = false, startTimer = false, graphicsTimer = false;
    int fills = 0;
};

// Builds a little-endian count followed by zero bytes, so that the count and the data behind it
// can disagree. With one record size of zeros behind it, a count of 1 is a valid file whose entry
// has empty texts.
QByteArray countOnly(qint32 count, int extraBytes = 0)
{
    QByteArray bytes(4 + extraBytes, '\0');
    qToLittleEndian<qint32>(count, bytes.data());
    return bytes;
}

// ---- the list file

TEST(BackSongsFile, DecodeChecksTheCountAgainstTheSize)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        bool ok;
        int count;
    };
    // The huge count guards the size check itself: 0x7FFFFFFF times the record size does not fit
    // in 32 bits, so a product computed in that width could wrap and let 16 bytes pass.
    const Case cases[] = {
        {"empty file", QByteArray(), false, 0},
        {"three bytes", QByteArray(3, '\0'), false, 0},
        {"count 0", countOnly(0), true, 0},
        {"count larger than the data", countOnly(2, kBackSongRecordSize), false, 0},
        {"one record short by a byte", countOnly(1, kBackSongRecordSize - 1), false, 0},
        {"huge count", countOnly(0x7FFFFFFF, 16), false, 0},
        {"negative count", countOnly(-1, kBackSongRecordSize), false, 0},
        {"one empty record", countOnly(1, kBackSongRecordSize), true, 1},
    };
    for (const Case &c : cases) {
        // The list starts with an entry, so a refused file has to empty it as well; merely leaving
        // it alone would give size 1 where the table expects 0.
        TABackSongs list{MakeBackSong(QStringLiteral("/old.mp3"))};
        QString error;
        EXPECT_EQ(DecodeBackSongs(c.bytes, list, &error), c.ok) << c.name;
        EXPECT_EQ(list.size(), c.count) << c.name;
        EXPECT_EQ(error.isEmpty(), c.ok) << c.name;
    }
}

TEST(BackSongsFile, RecordsRoundTripWithTheirLayout)
{
    // Both texts of the second entry are at the limit: 1,020 + 4 units for the name, 1 + 1,023 for
    // the path. With the zero unit that is 1,025 units, exactly the 2,050 bytes of a text field.
    // The two differ, so swapped fields would show.
    const QString longName = QString(1020, QLatin1Char('n')) + QStringLiteral(".mp3"); // 1,024 units
    TABackSongs list{MakeBackSong(QStringLiteral("C:\\Music\\Caffè ☕.mp3")),
                     {longName, QStringLiteral("/") + longName.left(1023), 0}};
    // Set by hand so that the expected name does not depend on how MakeBackSong splits a path with
    // backslashes.
    list[0].filename = QStringLiteral("Caffè ☕.mp3");
    QByteArray bytes;
    ASSERT_TRUE(EncodeBackSongs(list, bytes));
    ASSERT_EQ(bytes.size(), 4 + 2 * kBackSongRecordSize);
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData()), 2);
    // The path field starts at 2,050, UTF-16LE, zero-terminated.
    const char *path = bytes.constData() + 4 + kBackSongTextBytes;
    EXPECT_EQ(qFromLittleEndian<quint16>(path), u'C');
    EXPECT_EQ(qFromLittleEndian<quint16>(path + 2), u':');
    TABackSongs back;
    ASSERT_TRUE(DecodeBackSongs(bytes, back));
    EXPECT_EQ(back, list);
    EXPECT_EQ(back[1].filename.size(), 1024);
}

TEST(BackSongsFile, TooLongNamesAreRefusedNotCut)
{
    // One slash and 1,024 letters make 1,025 units, one more than fits; left(1024) is the longest
    // path that is taken.
    const QString tooLong = QStringLiteral("/") + QString(1024, QLatin1Char('x'));
    EXPECT_FALSE(BackSongPathFits(tooLong));
    EXPECT_TRUE(BackSongPathFits(tooLong.left(1024)));
    // Filled beforehand to show that a refused list leaves the output bytes as they were, not
    // empty or half written.
    QByteArray bytes("kept");
    QString error;
    EXPECT_FALSE(EncodeBackSongs({MakeBackSong(tooLong)}, bytes, &error));
    EXPECT_EQ(bytes, QByteArray("kept"));
    EXPECT_FALSE(error.isEmpty());
}

TEST(BackSongsFile, ATextWithoutTerminatorReadsUpTo1024Units)
{
    QByteArray bytes = countOnly(1, kBackSongRecordSize);
    // Fills the 2,050 bytes of the first text with 0x61, which is 1,025 units of 0x6161. The
    // reader must stop after 1,024 of them and not run on into the path field.
    std::fill(bytes.begin() + 4, bytes.begin() + 4 + kBackSongTextBytes, 'a'); // no zero unit
    TABackSongs list;
    ASSERT_TRUE(DecodeBackSongs(bytes, list));
    EXPECT_EQ(list[0].filename.size(), 1024);
}

TEST(BackSongsFile, ShuffleSwapsFromTheEndAndFollowsAnEntry)
{
    TABackSongs list;
    for (const char *n : {"a", "b", "c", "d"})
        list.append(MakeBackSong(QStringLiteral("/") + QLatin1String(n)));
    // The followed row is updated through the pointer: the first swap takes "b" from row 1 to row
    // 3, and the later swaps only touch rows 0 to 2.
    int follow = 1; // "b"
    // a b c d; k = 4: 3 <-> 1 (a d c b); k = 3: 2 <-> 0 (c d a b); k = 2: 1 <-> 0.
    const int picks[] = {0, 0, 0, 0, 1, 1};
    ShuffleBackSongs(
        list, [&picks](int k) { return picks[k]; }, &follow);
    QStringList order;
    for (const TBackSongs &e : list)
        order << e.filename;
    EXPECT_EQ(order, (QStringList{QStringLiteral("d"), QStringLiteral("c"), QStringLiteral("a"),
                                  QStringLiteral("b")}));
    EXPECT_EQ(list.at(follow).filename, QStringLiteral("b"));
}

// ---- the player

class BackSongs : public PlayerTest {
protected:
    // The player outlives a single test, so it is reset before the view and the idle check of this
    // test are attached.
    void SetUp() override
    {
        PlayerTest::SetUp();
        TheBackSongs().reset();
        TheBackSongs().setView(&view);
        // The check reads the member at each call, so a test can change idle between two timer
        // shots.
        TheBackSongs().setIdleCheck([this] { return idle; });
    }
    // Undoes SetUp in reverse order: the player is reset while the base fixture is still in place.
    void TearDown() override
    {
        TheBackSongs().reset();
        PlayerTest::TearDown();
    }
    // A mono 8 kHz WAV: long songs stay small.
    QString song(const QString &name, double seconds)
    {
        const QString path = songPath(name);
        // The length is cut to whole samples: 1.2 seconds give 9,600 of them.
        const int rate = 8000;
        EXPECT_TRUE(
            writeWav(path, testsound::sine(440, rate, 1, static_cast<int>(seconds * rate), 0.3), 1, rate));
        return path;
    }
    // The files are named bg0.wav, bg1.wav and so on in list order, so a test can tell from the
    // name which row is heard.
    QStringList songs(int n, double seconds)
    {
        QStringList paths;
        for (int i = 0; i < n; ++i)
            paths << song(QStringLiteral("bg%1.wav").arg(i), seconds);
        return paths;
    }
    // Asks the audio layer which file the current stream was opened from. This is independent of
    // selected(), so a test can catch a row and a sound that no longer belong together. Without a
    // valid stream the name is empty.
    QString playingName() const
    {
        audio::ChannelInfo info;
        return audio::channelGetInfo(BackSongChannel, info) ? QFileInfo(info.filename).fileName() : QString();
    }

    FakeBackSongsView view;
    // The answer to the player's idle check; false stands for a busy stage.
    bool idle = true;
};

TEST_F(BackSongs, AMissingListFileGivesAnEmptyListSilently)
{
    TheBackSongs().loadList(dir_.filePath(QStringLiteral("none.ini")));
    EXPECT_EQ(TheBackSongs().count(), 0);
    // With an empty list no row is selected, which is reported as -1. Code that reads the selected
    // entry has to check for it first.
    EXPECT_EQ(TheBackSongs().selected(), -1);
    EXPECT_TRUE(testenv::notifier().infos.isEmpty());
}

TEST_F(BackSongs, ABadListFileIsKeptAsideAndTheUserIsTold)
{
    const QString file = BackSongsIniFile;
    writeFile(file, countOnly(3, kBackSongRecordSize)); // promises three records, holds one
    TheBackSongs().loadList(file);
    EXPECT_EQ(TheBackSongs().count(), 0);
    // The damaged file is renamed, not deleted: its old name is free for the next save, and its
    // bytes can still be looked at under ".bad".
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(QFileInfo::exists(file + QStringLiteral(".bad")));
    ASSERT_EQ(testenv::notifier().infos.size(), 1);
    EXPECT_TRUE(testenv::notifier().infos[0].contains(QStringLiteral("starts empty")));
}

TEST_F(BackSongs, TheSavedListLoadsAgainWithStoredPathsAsTheyWere)
{
    // A path in the manner of another system. It has to come back letter for letter after loading,
    // appending and saving, with no slash turned or folder added.
    TABackSongs stored{MakeBackSong(QStringLiteral("D:\\Basi\\one.mp3"))};
    stored[0].filename = QStringLiteral("one.mp3");
    ASSERT_TRUE(SaveBackSongs(BackSongsIniFile, stored));
    TheBackSongs().loadList(BackSongsIniFile);
    TheBackSongs().addSongs({QStringLiteral("/music/two.wav")});
    ASSERT_TRUE(TheBackSongs().saveList(BackSongsIniFile));
    TABackSongs back;
    ASSERT_TRUE(LoadBackSongs(BackSongsIniFile, back));
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0].filepath, QStringLiteral("D:\\Basi\\one.mp3"));
    EXPECT_EQ(back[1].filename, QStringLiteral("two.wav"));
    EXPECT_EQ(TheBackSongs().selected(), 0);
}

TEST_F(BackSongs, APathTooLongForTheFileIsRefusedWithAMessage)
{
    // 1 + 1,100 + 4 units are 1,105, over the limit of 1,024. It stands between two good paths to
    // show that only this one is left out and that the ones after it are still added.
    const QString tooLong = QStringLiteral("/") + QString(1100, QLatin1Char('p')) + QStringLiteral(".mp3");
    TheBackSongs().addSongs({QStringLiteral("/a.mp3"), tooLong, QStringLiteral("/b.mp3")});
    ASSERT_EQ(TheBackSongs().count(), 2);
    EXPECT_EQ(TheBackSongs().songs()[1].filename, QStringLiteral("b.mp3"));
    ASSERT_EQ(testenv::notifier().infos.size(), 1);
    EXPECT_TRUE(testenv::notifier().infos[0].contains(QStringLiteral("1,024")));
}

// Follows "b" and then "c" through a chain of edits, each building on the order the last one left:
// a b c, b a c, a b c, a c b, then a c after the deletion.
TEST_F(BackSongs, EditsKeepTheSelectionOnItsEntry)
{
    BackSongsPlayer &p = TheBackSongs();
    p.addSongs({QStringLiteral("/a.mp3"), QStringLiteral("/b.mp3"), QStringLiteral("/c.mp3")});
    // Looks the name up through the selected row, so a row that moved without its entry gives the
    // wrong name. It may only be called while something is selected.
    const auto selectedName = [&p] { return p.songs().at(p.selected()).filename; };
    p.selectRow(1);
    p.moveUp();
    EXPECT_EQ(p.selected(), 0);
    EXPECT_EQ(selectedName(), QStringLiteral("b.mp3"));
    p.moveUp(); // the first row stays
    EXPECT_EQ(p.selected(), 0);
    p.moveDown();
    p.moveDown();
    EXPECT_EQ(p.selected(), 2);
    EXPECT_EQ(selectedName(), QStringLiteral("b.mp3"));
    p.moveDown(); // the last row stays
    EXPECT_EQ(p.selected(), 2);
    p.deleteSelected(); // the last: the row before is selected
    EXPECT_EQ(p.count(), 2);
    EXPECT_EQ(selectedName(), QStringLiteral("c.mp3"));
    // With two rows left and a pick of 0 the shuffle swaps them, so "c" goes from row 1 to row 0
    // and the selection has to go with it.
    p.shuffle([](int) { return 0; });
    EXPECT_EQ(selectedName(), QStringLiteral("c.mp3"));
    p.clear();
    EXPECT_EQ(p.selected(), -1);
}

TEST_F(BackSongs, TheNextEntryAfterTheLastIsTheFirst)
{
    BackSongsPlayer &p = TheBackSongs();
    p.addSongs({QStringLiteral("/a.mp3"), QStringLiteral("/b.mp3"), QStringLiteral("/c.mp3")});
    p.selectRow(2);
    // Row 2 is the last of three; a plain increment would give 3, past the end of the list.
    p.Select_Next_BackTrack();
    EXPECT_EQ(p.selected(), 0);
}

TEST_F(BackSongs, VolumeIsMainVolumeTimesBackVolume)
{
    // Both volumes are percentages: 80 and 30 give 0.8 * 0.3 = 0.24, and the later 50 gives 0.8 *
    // 0.5 = 0.4.
    MAIN_VOLUME = 80;
    BACK_VOLUME = 30;
    EXPECT_NEAR(BackSongsVolume(), 0.24f, 1e-6);
    TheBackSongs().addSongs({song(QStringLiteral("v.wav"), 3)});
    TheBackSongs().StartBackTrackIfIdle();
    ASSERT_NE(BackSongChannel, 0u);
    float v = 0;
    ASSERT_TRUE(audio::channelGetAttribute(BackSongChannel, audio::AttribVolume, v));
    EXPECT_NEAR(v, 0.24f, 1e-6);
    // Must reach the stream that is already playing: the next read uses the same BackSongChannel
    // without a restart in between.
    TheBackSongs().setVolume(50);
    EXPECT_EQ(BACK_VOLUME, 50u);
    ASSERT_TRUE(audio::channelGetAttribute(BackSongChannel, audio::AttribVolume, v));
    EXPECT_NEAR(v, 0.4f, 1e-6);
    EXPECT_TRUE(BackSongsEnabled);
}

TEST_F(BackSongs, EachEndPlaysTheNextEntryOnceWrappingToTheFirst)
{
    BackSongsPlayer &p = TheBackSongs();
    // Long enough to be accepted, yet short enough to pass the end four times in little clock
    // time.
    p.addSongs(songs(3, 1.2));
    p.enableStartTimer();
    EXPECT_TRUE(view.startTimer);
    // The test calls the timer's handler itself. The shot switches the timer off again, so it
    // fires once for each time it is armed.
    p.TimerBackGroundTimer();
    EXPECT_FALSE(view.startTimer);
    ASSERT_TRUE(BackSongNowPlaying);
    EXPECT_EQ(p.selected(), 0);
    EXPECT_EQ(playingName(), QStringLiteral("bg0.wav"));
    EXPECT_EQ(view.current, QStringLiteral("bg0.wav"));
    EXPECT_FALSE(view.warning);
    // The total shows whole seconds with the rest dropped: 1.2 seconds read as 00:01.
    EXPECT_EQ(view.total, QStringLiteral("00:01"));
    for (int expected : {1, 2, 0, 1}) {
        const AudioHandle before = BackSongChannel;
        // 1,100 ms stay short of the 1,200 ms a song lasts, so a change of stream here would be an
        // advance that came too early.
        play(1100);
        EXPECT_EQ(BackSongChannel, before); // still the same song
        // Goes on in small steps and stops at the first one that shows a new stream. Playing a
        // fixed second more would run far into the next song and spoil the 1,100 ms check of the
        // next round.
        for (int step = 0; step < 10 && BackSongChannel == before; ++step)
            play(100);
        EXPECT_EQ(p.selected(), expected);
        EXPECT_EQ(playingName(), QStringLiteral("bg%1.wav").arg(expected));
    }
}

TEST_F(BackSongs, AStoppedEntryResumesWhereItStopped)
{
    BACKTRACK_RESUME = true;
    BackSongsPlayer &p = TheBackSongs();
    p.addSongs({song(QStringLiteral("long.wav"), 90), song(QStringLiteral("other.wav"), 5)});
    p.TimerBackGroundTimer();
    ASSERT_TRUE(BackSongNowPlaying);
    const AudioHandle h = BackSongChannel;
    // Jumps to 80 seconds instead of playing up to there, so the song has to be longer than that.
    // With the 200 ms played next, the expected position is 80,200 ms.
    ASSERT_TRUE(audio::channelSetPosition(h, audio::channelSeconds2Bytes(h, 80.0), audio::PosByte));
    play(200);
    // The elapsed text is pushed by this timer, so the handler has to run before the view can be
    // read.
    p.TimerGraphicsTimer();
    EXPECT_EQ(view.elapsed, QStringLiteral("01:20"));

    // A karaoke song starts: the background song stops where it is.
    view.elapsed = QStringLiteral("01:20");
    p.songStarts();
    EXPECT_FALSE(BackSongNowPlaying);
    EXPECT_EQ(BackSongChannel, 0u);
    // The stream is already freed here, so the position must have been stored by the player before
    // it let the stream go. The restart below seeks a new stream to it.
    EXPECT_NEAR(p.positionMs(), 80200, 50);
    EXPECT_EQ(view.elapsed, QStringLiteral("01:20")); // kept with the resume option

    // Armed again after it: the same entry goes on from there.
    p.TimerBackGroundTimer();
    ASSERT_TRUE(BackSongNowPlaying);
    EXPECT_EQ(p.selected(), 0);
    EXPECT_NEAR(positionMs(BackSongChannel), 80200, 50);
}

TEST_F(BackSongs, WithoutResumeARestartPlaysTheEntryAfterTheInterruptedOne)
{
    BackSongsPlayer &p = TheBackSongs();
    p.addSongs(songs(3, 5));
    p.TimerBackGroundTimer();
    EXPECT_EQ(playingName(), QStringLiteral("bg0.wav"));
    play(1000);
    p.songStarts();
    // Without the resume option the stored place is of no use, so the elapsed text goes back to
    // zero at once.
    EXPECT_EQ(view.elapsed, QStringLiteral("00:00"));
    EXPECT_EQ(p.selected(), 0); // the grid still shows the interrupted entry
    // The move to the next row happens at this restart, not when the karaoke song began.
    p.TimerBackGroundTimer();
    EXPECT_EQ(p.selected(), 1);
    EXPECT_EQ(playingName(), QStringLiteral("bg1.wav"));
    EXPECT_NEAR(positionMs(BackSongChannel), 0, 5);
}

TEST_F(BackSongs, NothingStartsWhileTheStageIsBusy)
{
    BackSongsPlayer &p = TheBackSongs();
    p.addSongs(songs(1, 5));
    idle = false;
    // A shot on a busy stage is dropped: it starts nothing, and the next one on an idle stage
    // works as usual.
    p.TimerBackGroundTimer();
    EXPECT_FALSE(BackSongNowPlaying);
    idle = true;
    p.TimerBackGroundTimer();
    EXPECT_TRUE(BackSongNowPlaying);
    // The timer's shot while one plays stops it.
    p.TimerBackGroundTimer();
    EXPECT_FALSE(BackSongNowPlaying);
    EXPECT_EQ(BackSongChannel, 0u);
}

// A karaoke song leaves the stage with nothing booked after it: by its own
// end, by the stop button, by a fade; a package by its main track's end
// (its other track runs longer) or by the stop button (a package is never
// faded: a fade starts the selected song at once). Each time the pause goes to the background songs (the
// restart the main timer turns into the start timer's shot), and only while
// they are switched on.
TEST_F(BackSongs, EveryWayASongLeavesHandsThePauseToThem)
{
    BackSongsPlayer &p = TheBackSongs();
    p.addSongs(songs(1, 5));
    const QString shortSong = wavSong(QStringLiteral("short.wav"), 1.0);
    const QString longSong = wavSong(QStringLiteral("long.wav"), 6.0);
    // A package of a main track of `seconds` and a second track that
    // outlasts it by two seconds.
    const auto package = [this](const QString &name, double seconds) {
        // Each package gets a folder of its own for its tracks, because the member names main.wav
        // and bass.wav are the same in both.
        const QString folder = dir_.filePath(name + QStringLiteral("-tracks/"));
        QStringList members{folder + QStringLiteral("main.wav"), folder + QStringLiteral("bass.wav")};
        EXPECT_TRUE(writeWav(members[0], tone(seconds)));
        EXPECT_TRUE(writeWav(members[1], tone(seconds + 2.0)));
        VMK_HEADER header;
        // Names the member whose end counts as the end of the package. In the short package it
        // stops at 1 second while the bass would go on to 3.
        header.MainTrack = QStringLiteral("main.wav");
        members << WriteVmkHeader(header, folder + QStringLiteral("header"));
        const QString path = songPath(name);
        QString error;
        EXPECT_TRUE(ZipPackage(path, kVmkPassword, members, true, &error)) << error.toStdString();
        return path;
    };
    const QString shortPackage = package(QStringLiteral("short.vmk"), 1.0);
    const QString longPackage = package(QStringLiteral("long.vmk"), 6.0);

    const auto stopButton = [] {
        StopSong();
        ResetInterface(true);
    };
    const auto fadeOut = [this] {
        NextSongWithFade();
        // 200 ms before the fade and 3,300 ms here make 3.5 seconds, well short of the 6 the song
        // lasts. So the song left by the fade and not by its own end.
        play(3300);
    };
    struct Case {
        const char *name;
        QString file;
        std::function<void()> leave;
    };
    const Case cases[] = {
        {"song ended by itself", shortSong, [this] { play(1200); }},
        {"song stopped", longSong, stopButton},
        {"song faded out", longSong, fadeOut},
        {"package ended by itself", shortPackage, [this] { play(1200); }},
        {"package stopped", longPackage, stopButton},
    };
    // The cases need a song with nothing booked after it. The check of NextIsStop after each start
    // makes sure that this mode gives that.
    PLAYNEXT_MODE = 2;
    for (const bool on : {true, false}) {
        for (const Case &c : cases) {
            const std::string name = std::string(c.name) + (on ? ", switched on" : ", switched off");
            // Set anew for each run, before the karaoke song starts, so that no run depends on the
            // state the one before it left.
            BackSongsEnabled = on;
            StartSongByPath(0, c.file);
            ASSERT_NE(ActiveSongStream(), 0u) << name;
            ASSERT_TRUE(NextIsStop) << name;
            play(200);
            // From the second case on, the background song started at the end of the previous case
            // may still be playing when the karaoke song begins, so this also checks that the
            // start stopped it.
            ASSERT_FALSE(BackSongNowPlaying) << name; // the karaoke song stopped it
            c.leave();
            ASSERT_EQ(audio::channelIsActive(ActiveSongStream()), audio::StateStopped) << name;
            EXPECT_EQ(BackSongsRestartPending, on) << name;
            // The test does the main timer's part by hand: it takes the request, then fires the
            // start timer's shot. Left set, the request would also carry over and hide a missing
            // one in the next case.
            BackSongsRestartPending = false;
            if (!on)
                continue;
            p.TimerBackGroundTimer();
            EXPECT_TRUE(BackSongNowPlaying) << name;
            EXPECT_EQ(audio::channelIsActive(BackSongChannel), audio::StatePlaying) << name;
            // The second track of a package outlasts the main one, so it could still sound under
            // the background song if only the main track were stopped.
            for (AudioHandle track : StageStreams().VmkChannels)
                EXPECT_NE(audio::channelIsActive(track), audio::StatePlaying) << name;
        }
    }
}

// The host stops the background songs (Esc, the window's stop) just after a
// song ended by itself, before the main timer took the restart the end asked
// for: the pause stays silent.
TEST_F(BackSongs, AStopRightAfterASongsEndKeepsThePauseSilent)
{
    BackSongsPlayer &p = TheBackSongs();
    p.addSongs(songs(1, 5));
    BackSongsEnabled = true;
    PLAYNEXT_MODE = 2;
    StartSongByPath(0, wavSong(QStringLiteral("short.wav"), 1.0));
    ASSERT_NE(ActiveSongStream(), 0u);
    // The song lasts 1 second, so 1,200 ms take it past its own end and leave the request waiting.
    play(1200);
    ASSERT_EQ(audio::channelIsActive(ActiveSongStream()), audio::StateStopped);
    ASSERT_TRUE(BackSongsRestartPending);
    p.Stop_BackTrack();
    EXPECT_FALSE(BackSongsRestartPending);
    EXPECT_FALSE(BackSongNowPlaying);
    // The stop drops the waiting request but leaves the background songs switched on.
    EXPECT_TRUE(BackSongsEnabled);
}

TEST_F(BackSongs, AReplacedStreamsLateEndDoesNotAdvance)
{
    BackSongsPlayer &p = TheBackSongs();
    p.addSongs(songs(3, 5));
    p.TimerBackGroundTimer();
    const AudioHandle first = BackSongChannel;
    p.Load_Backtrack(true); // the same entry again, on a new stream
    ASSERT_NE(BackSongChannel, first);
    const AudioHandle second = BackSongChannel;
    // Delivers the end of the old stream by hand after the new one has taken its place. The
    // handler has to compare the handle with the current one; otherwise the selection would go to
    // row 1 and the new stream would be cut off.
    p.OnBackTrackEnd(first);
    EXPECT_EQ(p.selected(), 0);
    EXPECT_EQ(BackSongChannel, second);
    p.Stop_BackTrack();
    // Here the handle was current until the stop, so an end that arrives after a stop must not
    // start the next song either.
    p.OnBackTrackEnd(second);
    EXPECT_EQ(p.selected(), 0);
    EXPECT_EQ(BackSongChannel, 0u);
}

TEST_F(BackSongs, DeletingTheEntryThatPlaysPlaysItsSuccessorNext)
{
    BackSongsPlayer &p = TheBackSongs();
    p.addSongs(songs(3, 1.2));
    p.TimerBackGroundTimer();
    p.deleteSelected(); // bg0 goes on playing; bg1 now holds row 0
    EXPECT_EQ(playingName(), QStringLiteral("bg0.wav"));
    play(1300);
    // The row number stays 0 although the song changes. A plain advance from row 0 would have gone
    // to row 1, which is bg2 after the deletion, and bg1 would have been skipped.
    EXPECT_EQ(p.selected(), 0);
    EXPECT_EQ(playingName(), QStringLiteral("bg1.wav"));
}

TEST_F(BackSongs, FilesThatCannotPlayAreShownInTheWarningColour)
{
    BackSongsPlayer &p = TheBackSongs();
    // Half a second is too short to be accepted, although the file itself is sound; the 1.2
    // seconds used in other tests are enough.
    const QString shortSong = song(QStringLiteral("short.wav"), 0.5);
    const QString empty = songPath(QStringLiteral("empty.wav"));
    // A WAV file with a header but no samples, unlike the next one, which is not a WAV file at
    // all.
    writeFile(empty, wavBytes({}, 2));
    const QString text = songPath(QStringLiteral("text.wav"));
    writeFile(text, QByteArray("this is no sound"));
    p.addSongs({songPath(QStringLiteral("gone.mp3")), shortSong, empty, text});
    struct Case {
        int row;
        QString shown;
    };
    // A file that is missing is marked with " !", one that is there but cannot be used with
    // "Invalid:".
    const Case cases[] = {{0, QStringLiteral(" !gone.mp3")},
                          {1, QStringLiteral("Invalid:short.wav")},
                          {2, QStringLiteral("Invalid:empty.wav")},
                          {3, QStringLiteral("Invalid:text.wav")}};
    for (const Case &c : cases) {
        p.selectRow(c.row);
        p.Load_Backtrack(true);
        EXPECT_EQ(view.current, c.shown);
        EXPECT_TRUE(view.warning) << c.row;
        EXPECT_FALSE(BackSongNowPlaying) << c.row;
        EXPECT_EQ(BackSongChannel, 0u) << c.row; // a stream that opened is freed
    }
}

} // namespace
