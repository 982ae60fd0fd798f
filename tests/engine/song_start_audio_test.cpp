// Starting audio songs: the stream on the other slot, the end of the song and
// the next one, a stream that cannot be created, leading silence, missing
// files, events files, check-only starts and a start asked for during a start.

#include "player_fixture.h"

#include "common/options.h"
#include "common/paths.h"
#include "common/player_state.h"
#include "engine/player/markers.h"
#include "engine/player/next_song.h"
#include "engine/player/player_core.h"
#include "engine/player/playing_song.h"
#include "engine/player/song_start.h"
#include "engine/player/sync_callbacks.h"
#include "engine/player/transport.h"
#include "karaoke/textformats/id3_tag.h"
#include "library/play_history.h"
#include "library/songlist_view.h"
#include "test_env.h"

#include <QFile>
#include <QFileInfo>

using namespace playertest;

namespace {

// The tests write small sound files, start them with StartSongByPath, move playback on with
// play(ms), and then read the shared player globals and what the fixture's view_ recorded. An
// empty path takes the song from the list set by setList, so the list must be filled first, while
// an explicit path needs no list. CurrentMedia, NextMedia, SongEnded, EndOfSongPending and the
// option flags are global state, so a test that switches an option or installs a loader puts it
// back before it ends. FakeSettings stands in for the settings loader where the result of reading
// an events file has to be chosen.
class SongStartAudio : public PlayerTest {};

// Per-song settings and events as the library's loader would give them.
class FakeSettings : public SongSettingsLoader {
public:
    void clearSongEvents() override { ++cleared; }
    EventsResult loadSongEvents(const QString &file) override
    {
        loadedFile = file;
        return result;
    }
    void loadSongSettings() override { ++settingsLoads; }
    void reapplyMixerSettings() override { ++mixerReapplied; }

    // The test sets this before each start, and loadSongEvents hands it back whatever the file
    // contains.
    EventsResult result = EventsResult::Loaded;
    QString loadedFile;
    int cleared = 0;
    int settingsLoads = 0;
    int mixerReapplied = 0;
};

TEST_F(SongStartAudio, SongFromTheListPlaysAnnouncesTheNextAndEndsOnce)
{
    const QString a = wavSong(QStringLiteral("a.wav"), 1.0);
    const QString b = wavSong(QStringLiteral("b.wav"), 1.0);
    setList({a, b}, 0);
    // There are two song slots, 0 and 1, and a start must use the one not in use, so the expected
    // index is 1 - slotBefore.
    const int slotBefore = StageStreams().SongChannelIndex;

    StartSongByPath(0, QString());

    EXPECT_EQ(StageStreams().SongChannelIndex, 1 - slotBefore);
    const AudioHandle stream = ActiveSongStream();
    ASSERT_NE(stream, 0u);
    EXPECT_EQ(audio::channelIsActive(stream), audio::StatePlaying);
    EXPECT_EQ(CurrentMedia.tipo, mftAudio);
    EXPECT_EQ(CurrentMedia.filename, a);
    EXPECT_EQ(CurrentMedia.title, QStringLiteral("Title 1"));
    EXPECT_EQ(view_.currentLabel, QStringLiteral("Title 1"));
    EXPECT_EQ(view_.singerLabel, QStringLiteral("Singer 1"));
    EXPECT_EQ(view_.playImage, 1);
    EXPECT_EQ(SongSeconds, 1u);
    EXPECT_FALSE(NextIsStop);
    // Row 0 is playing, so b on row 1 is the next song, and the selected cell has already moved on
    // to row 1.
    EXPECT_EQ(NextMedia.filename, b);
    EXPECT_EQ(view_.nextLabel, QStringLiteral("Title 2"));
    EXPECT_EQ(view_.fullScreenNext, QStringLiteral(">>NEXT: Title 2"));
    EXPECT_EQ(view_.cell.row, 1);
    EXPECT_EQ(SongsPlayedCount, 1);
    EXPECT_FALSE(HistoryPendingRow.isEmpty());

    // 1300 ms outlasts the 1.0 s song, so the end is reached within this call.
    play(1300);
    EXPECT_TRUE(SongEnded);
    EXPECT_TRUE(EndOfSongPending);
    // At the end the announced song becomes the current one, and the single reset carries false,
    // unlike the true seen when nothing is pending.
    EXPECT_EQ(CurrentMedia, NextMedia);
    EXPECT_EQ(view_.resets, QList<bool>{false});

    // Reported once: nothing more after the end.
    EndOfSongPending = false;
    // EndOfSongPending was just cleared by hand, so a second report of the same end would set it
    // again and show up here.
    play(500);
    EXPECT_FALSE(EndOfSongPending);
    EXPECT_EQ(view_.resets.size(), 1);
}

TEST_F(SongStartAudio, NothingIsPendingAfterTheLastSongOrWithWaitAlways)
{
    struct Case {
        const char *name;
        int row;
        bool waitAlways;
    };
    // Row 1 is the last of two songs, so there is nothing to follow it. Row 0 does have a
    // following song, but WAIT_ALWAYS keeps it from becoming pending.
    for (const Case &c : {Case{"last song: STOP", 1, false}, Case{"WAIT_ALWAYS", 0, true}}) {
        SCOPED_TRACE(c.name);
        // view_ lives through both cases. Without this the second case would find two resets
        // instead of one.
        view_.resets.clear();
        const QString a = wavSong(QStringLiteral("a.wav"), 0.5);
        const QString b = wavSong(QStringLiteral("b.wav"), 0.5);
        setList({a, b}, c.row);
        WAIT_ALWAYS = c.waitAlways;
        KeyShift = 0;
        StartSongByPath(0, QString());
        // A copy is needed because CurrentMedia is a global that the end of a song can replace, as
        // the test before this one shows.
        const MEDIA_FILE started = CurrentMedia;
        // NextIsStop is true only for the last row. With WAIT_ALWAYS the next song is still
        // announced, just not made pending.
        EXPECT_EQ(NextIsStop, c.row == 1);
        if (c.row == 1) {
            EXPECT_EQ(view_.nextLabel, QStringLiteral("STOP"));
        }
        play(800);
        EXPECT_TRUE(SongEnded);
        EXPECT_FALSE(EndOfSongPending);
        EXPECT_EQ(CurrentMedia.filename, started.filename);
        EXPECT_EQ(view_.resets, QList<bool>{true}); // the song's values kept
        WAIT_ALWAYS = false;
    }
}

TEST_F(SongStartAudio, LoopSongSetsNoEndSyncAndRepeats)
{
    const QString a = wavSong(QStringLiteral("a.wav"), 0.5);
    setList({a, a}, 0);
    // The loop flag is kept per list, so the current list number and the index set in ListLoop
    // must agree.
    CurrentSongList = 3;
    ListLoop.set(3, true);
    StartSongByPath(0, QString());
    EXPECT_TRUE(LoopSong);
    EXPECT_TRUE(view_.loopVisible);
    // Handle 0 means that no end sync was set, so nothing can report an end while the song
    // repeats.
    EXPECT_EQ(SongSyncHandles[0], 0u);
    // 1300 ms is more than two passes of the 0.5 s song, so a stream still playing afterwards must
    // have started over.
    play(1300);
    EXPECT_FALSE(SongEnded);
    EXPECT_FALSE(EndOfSongPending);
    EXPECT_EQ(audio::channelIsActive(ActiveSongStream()), audio::StatePlaying);
}

TEST_F(SongStartAudio, AFailedStreamWritesNoHistoryButStillAnnouncesTheNextSong)
{
    const QString bad = songPath(QStringLiteral("broken.mp3"));
    // The file exists but holds no sound, which leads to the message about a song that cannot be
    // opened and not to the one about a missing file.
    writeFile(bad, QByteArray(4000, 'x'));
    const QString b = wavSong(QStringLiteral("b.wav"), 0.5);
    setList({bad, b}, 0);
    // The ID gives the played marks something to be checked against: 17 must stay unmarked after
    // the failure.
    SongListSongs[0].ID = 17;
    CurrentMedia.id = 0;

    StartSongByPath(0, QString());

    EXPECT_EQ(ActiveSongStream(), 0u);
    // This has to be an ASSERT, since first() below must not be called on an empty list.
    ASSERT_EQ(testenv::notifier().infos.size(), 1);
    EXPECT_TRUE(testenv::notifier().infos.first().contains(bad));
    EXPECT_TRUE(
        testenv::notifier().infos.first().contains(QStringLiteral("It is not a song this player can open.")));
    EXPECT_TRUE(HistoryPendingRow.isEmpty());
    EXPECT_EQ(SongsPlayedCount, 0);
    EXPECT_FALSE(PlayedSongBits->isPlayed(17));
    EXPECT_NE(view_.playImage, 1);
    EXPECT_EQ(SongSyncHandles[0], 0u);
    // The label still names the failed song, and the lines below show that the next one is worked
    // out as after a good start.
    EXPECT_EQ(view_.currentLabel, QStringLiteral("Title 1"));
    EXPECT_FALSE(NextIsStop);
    EXPECT_EQ(NextMedia.filename, b);
    EXPECT_EQ(view_.nextLabel, QStringLiteral("Title 2"));
}

TEST_F(SongStartAudio, PlayedSongIsMarkedAndCounted)
{
    const QString a = wavSong(QStringLiteral("a.wav"), 0.5);
    setList({a}, 0);
    SongListSongs[0].ID = 42;
    StartSongByPath(0, QString());
    EXPECT_EQ(CurrentMedia.id, 42);
    EXPECT_TRUE(PlayedSongBits->isPlayed(42));
    // The list has a single song, so nothing follows it.
    EXPECT_TRUE(NextIsStop);
}

TEST_F(SongStartAudio, LeadingSilenceIsSkippedWithFastAudio)
{
    const QString path = songPath(QStringLiteral("quiet.wav"));
    // Half a second of silence comes before one second of tone, so the sound begins at 500 ms.
    Samples s = silence(0.5);
    const Samples t = tone(1.0);
    s.insert(s.end(), t.begin(), t.end());
    ASSERT_TRUE(writeWav(path, s));

    qint64 bytes = -1;
    double perSecond = 0;
    ASSERT_TRUE(SilenceLength(path, 200, bytes, &perSecond));
    // SilenceLength gives the silence in bytes, and dividing by the bytes per second turns it into
    // seconds, here 0.5.
    EXPECT_NEAR(bytes / perSecond, 0.5, 0.001);

    FAST_AUDIO = true;
    StartSongByPath(0, path);
    const AudioHandle stream = ActiveSongStream();
    ASSERT_NE(stream, 0u);
    EXPECT_NEAR(positionMs(stream), 500, 2);
    FAST_AUDIO = false;
    // The same file started with the option off begins at 0, which shows that the skip comes from
    // FAST_AUDIO and not from the file.
    StartSongByPath(0, path);
    EXPECT_EQ(positionMs(ActiveSongStream()), 0);

    // 77 is an arbitrary marker: when the file cannot be read, the function returns false and must
    // leave the output value as it was.
    qint64 untouched = 77;
    EXPECT_FALSE(SilenceLength(songPath(QStringLiteral("none.wav")), 200, untouched));
    EXPECT_EQ(untouched, 77);
}

TEST_F(SongStartAudio, CueAndStartPointPlaceTheStart)
{
    const QString path = wavSong(QStringLiteral("a.wav"), 3.0);
    CueStartMs = 1500;
    StartSongByPath(0, path);
    EXPECT_NEAR(positionMs(ActiveSongStream()), 1500, 1);
    // The cue serves one start only. If it stayed at 1500, the next song would begin there too.
    EXPECT_EQ(CueStartMs, 0);
}

TEST_F(SongStartAudio, AMissingFileIsNamedInTheMessage)
{
    const QString missing = songPath(QStringLiteral("gone.mp3"));
    StartSongByPath(0, missing);
    // A missing file is reported as an info, not as a warning, and CurrentMedia still takes its
    // name.
    EXPECT_TRUE(testenv::notifier().warnings.isEmpty());
    ASSERT_EQ(testenv::notifier().infos.size(), 1);
    EXPECT_TRUE(testenv::notifier().infos.first().contains(missing));
    EXPECT_TRUE(testenv::notifier().infos.first().contains(QStringLiteral("The file does not exist.")));
    EXPECT_EQ(CurrentMedia.filename, missing);
    EXPECT_EQ(SongsPlayedCount, 0);
}

TEST_F(SongStartAudio, EventsFilesAreKeptUnlessTheyReadCleanlyEmpty)
{
    FakeSettings settings;
    // The player is given a pointer to a local object, so it must be set back to nullptr before
    // the test returns. An ASSERT that failed in between would return early and skip that.
    SetSongSettingsLoader(&settings);
    const QString path = wavSong(QStringLiteral("a.wav"), 0.5);
    // The suffix is added to the whole file name, giving a.wav.vgev, and does not replace the
    // song's extension.
    const QString events = path + QStringLiteral(".vgev");
    struct Case {
        SongSettingsLoader::EventsResult result;
        bool loaded;
        int shown; // the events shown as present (1) or absent (0)
        bool fileKept;
        int warnings;
    };
    using R = SongSettingsLoader::EventsResult;
    // Only Empty deletes the file. Failed must keep it and warn once, since a file that could not
    // be read may still hold the user's events.
    for (const Case &c : {Case{R::Loaded, true, 1, true, 0}, Case{R::Failed, false, 0, true, 1},
                          Case{R::Empty, false, 0, false, 0}}) {
        testenv::notifier().clear();
        // The file is written anew on each pass, so that every case begins with one on disk
        // whatever the case before did to it.
        writeFile(events, "events");
        settings.result = c.result;
        StartSongByPath(0, path);
        EXPECT_EQ(settings.loadedFile, events);
        EXPECT_EQ(EventsFileLoaded.load(), c.loaded);
        EXPECT_EQ(view_.eventsPresent, c.shown);
        EXPECT_EQ(QFileInfo::exists(events), c.fileKept);
        EXPECT_EQ(testenv::notifier().warnings.size(), c.warnings);
    }
    // Three starts need at least three loads; the check leaves room for a start that loads more
    // than once.
    EXPECT_GE(settings.settingsLoads, 3);
    SetSongSettingsLoader(nullptr);
}

TEST_F(SongStartAudio, ACheckOnlyStartLeavesThePlayingSongAlone)
{
    // The song lasts 2.0 s and only 300 ms are played, so it is still running when the check is
    // made.
    const QString a = wavSong(QStringLiteral("a.wav"), 2.0);
    StartSongByPath(0, a);
    play(300);
    const AudioHandle playing = ActiveSongStream();
    const int slot = StageStreams().SongChannelIndex;
    const MEDIA_FILE media = CurrentMedia;

    const QString mp3 = songPath(QStringLiteral("karaoke.mp3"));
    writeFile(mp3, wavBytes(tone(0.5))); // any decodable sound
    // The .cdg file shares the base name of the .mp3, and that is what makes the check report
    // ktCDG.
    writeFile(songPath(QStringLiteral("karaoke.cdg")), QByteArray(2400, '\0'));
    const SongProbeResult check = CheckSongFile(mp3);

    EXPECT_TRUE(check.streamCreated);
    EXPECT_EQ(check.tipo, mftAudio);
    EXPECT_EQ(check.karType, ktCDG);
    EXPECT_EQ(StageStreams().SongChannelIndex, slot);
    EXPECT_EQ(ActiveSongStream(), playing);
    EXPECT_EQ(CurrentMedia, media);
    EXPECT_EQ(audio::channelIsActive(playing), audio::StatePlaying);

    // A check that fails must leave the playing stream alone just as one that succeeds does.
    EXPECT_FALSE(CheckSongFile(songPath(QStringLiteral("nothing.mp3"))).streamCreated);
    EXPECT_EQ(ActiveSongStream(), playing);
}

TEST_F(SongStartAudio, AStartCannotBeReenteredWhileItRuns)
{
    const QString a = wavSong(QStringLiteral("a.wav"), 1.0);
    const QString b = wavSong(QStringLiteral("b.wav"), 1.0);
    int nested = 0;
    // The hook is called from inside a start, so its own StartSongByPath asks for b while a is
    // still being started. That request must be dropped, not queued: a is still the current song
    // afterwards.
    view_.onPrepare = [&] {
        ++nested;
        EXPECT_TRUE(SongStartRunning());
        StartSongByPath(0, b);
    };
    StartSongByPath(0, a);
    // The hook captures locals by reference and must not outlive them.
    view_.onPrepare = nullptr;
    // Without this check the test would also pass if the hook had never run.
    EXPECT_GE(nested, 1);
    EXPECT_EQ(CurrentMedia.filename, a);
    EXPECT_FALSE(SongStartRunning());
    EXPECT_EQ(audio::channelIsActive(ActiveSongStream()), audio::StatePlaying);
}

TEST_F(SongStartAudio, PausedStartAndRestartKeepTheKey)
{
    const QString a = wavSong(QStringLiteral("a.wav"), 1.0);
    NO_AUTOSTART = true;
    StartSongByPath(0, a);
    EXPECT_TRUE(StartPaused);
    // The stream has been created but never played, so its state is stopped and not paused, and no
    // history row is prepared.
    EXPECT_EQ(audio::channelIsActive(ActiveSongStream()), audio::StateStopped);
    EXPECT_EQ(view_.playImage, 0);
    EXPECT_TRUE(HistoryPendingRow.isEmpty());

    // Only the variable is set here, without SetSongKey, so the pitch of 4.0 read from the stream
    // below must have been applied by the restart.
    KeyShift = 4;
    // Play on a stopped song restarts it and keeps its key.
    EXPECT_EQ(TogglePlayPause(), audio::StatePlaying);
    EXPECT_FALSE(StartPaused);
    EXPECT_EQ(KeyShift, 4);
    float pitch = 0;
    audio::channelGetAttribute(ActiveSongStream(), audio::AttribTempoPitch, pitch);
    EXPECT_FLOAT_EQ(pitch, 4.0f);
    NO_AUTOSTART = false;
}

TEST_F(SongStartAudio, StaleCallbacksChangeNothing)
{
    const QString a = wavSong(QStringLiteral("a.wav"), 1.0);
    const QString b = wavSong(QStringLiteral("b.wav"), 1.0);
    setList({a, b}, 0);
    StartSongByPath(0, QString());
    const AudioHandle first = ActiveSongStream();
    StartSongByPath(0, b);
    // The end of the first stream is reported by hand after b has replaced it. The handler must
    // see that the handle is no longer the active one, or b would be ended by the old song's
    // callback.
    HandleSongEnd(first);
    EXPECT_FALSE(SongEnded);
    EXPECT_FALSE(EndOfSongPending);
    EXPECT_TRUE(view_.resets.isEmpty());
}

TEST_F(SongStartAudio, SideFileKindsAreDetected)
{
    struct Case {
        const char *name;
        TExtraFile kind;
    };
    // The upper-case .JPG shows that the extension is compared without regard to case, and an
    // extension that is not known gives efNone.
    for (const Case &c : {Case{"back.JPG", efImage}, Case{"words.txt", efText}, Case{"sheet.pdf", efPdf},
                          Case{"other.doc", efNone}}) {
        const QString file = songPath(QString::fromLatin1(c.name));
        writeFile(file, "x");
        // The kind is cleared on each pass so that a result left by the case before cannot pass
        // for this one.
        CurrentMedia.ExtraType = efNone;
        SongExtraFile = file;
        DetectExtraFileType();
        EXPECT_EQ(CurrentMedia.ExtraType, c.kind) << c.name;
    }
    CurrentMedia.ExtraType = efNone;
    // With no such file on disk the kind stays efNone, so the name alone does not decide it.
    SongExtraFile = songPath(QStringLiteral("absent.png"));
    DetectExtraFileType();
    EXPECT_EQ(CurrentMedia.ExtraType, efNone);
}

TEST_F(SongStartAudio, DocumentsShowAndAnnounce)
{
    const QString pdf = songPath(QStringLiteral("sheet.pdf"));
    const QString txt = songPath(QStringLiteral("words.txt"));
    writeFile(pdf, "%PDF");
    writeFile(txt, "words");
    setList({pdf, txt}, 0);
    SongListSongs[0].ID = 5;
    StartSongByPath(0, QString());
    EXPECT_EQ(CurrentMedia.tipo, mftPdf);
    EXPECT_EQ(view_.pdfFile, pdf);
    // A document has no playing time. It is marked as played all the same, but no history row is
    // prepared for it.
    EXPECT_EQ(SongSeconds, 0u);
    EXPECT_EQ(NextMedia.filename, txt);
    EXPECT_TRUE(PlayedSongBits->isPlayed(5));
    EXPECT_TRUE(HistoryPendingRow.isEmpty());

    StartSongByPath(0, txt);
    EXPECT_EQ(CurrentMedia.tipo, mftTxt);
    EXPECT_EQ(view_.textFile, txt);
    EXPECT_TRUE(view_.textPanelVisible);
}

// An MP3 whose ID3v2 GEOB object "WAIMP3" carries a second track.
QByteArray mp3PlusSong(const QByteArray &object, const QByteArray &main)
{
    QByteArray data = QByteArray(4, '\0') + "WAIMP3";
    // Zeros pad the data to 4 + 269 = 273 bytes. The first 4 bytes and the 6 of the marker make
    // 10, so 263 are added and the object begins at offset 273.
    data.append(QByteArray(4 + 269 - data.size(), '\0'));
    data += object;
    // The sizes are filled in from the inside out: the frame header needs the finished data, and
    // the tag header below needs the finished frame.
    const QByteArray frame = "GEOB" + UInt32ToSyncsafe(quint32(data.size())) + QByteArray(2, '\0') + data;
    // The length 3 is given explicitly because the literal contains zero bytes, and a QByteArray
    // made from it without a length would stop at the first one.
    return "ID3" + QByteArray("\x03\0\0", 3) + UInt32ToSyncsafe(quint32(frame.size())) + frame + main;
}

TEST_F(SongStartAudio, TheSecondTrackFollowsTheMainStream)
{
    const QString path = songPath(QStringLiteral("plus.mp3"));
    writeFile(path, mp3PlusSong(wavBytes(tone(3.0, 2, 880.0)), wavBytes(tone(3.0))));
    StartSongByPath(0, path);
    const AudioHandle main = ActiveSongStream();
    ASSERT_NE(main, 0u);
    ASSERT_TRUE(Mp3PlusLoaded);
    const AudioHandle second = StageStreams().SecondTrackChannel;
    ASSERT_NE(second, 0u);
    EXPECT_EQ(audio::channelIsActive(second), audio::StatePlaying);

    play(400);
    // The two are separate streams, so their positions are compared with a tolerance of 2 ms after
    // normal playing.
    EXPECT_NEAR(positionMs(second), positionMs(main), 2);
    EXPECT_EQ(TogglePlayPause(), audio::StatePaused);
    EXPECT_EQ(audio::channelIsActive(second), audio::StatePaused);
    EXPECT_EQ(TogglePlayPause(), audio::StatePlaying);
    EXPECT_EQ(audio::channelIsActive(second), audio::StatePlaying);

    SeekToMs(1500, 1);
    EXPECT_EQ(positionMs(second), 1500);
    // SeekRelative takes seconds: 1500 ms less 1.0 s gives 500 ms, and the second track must land
    // there as well.
    SeekRelative(-1.0);
    EXPECT_EQ(positionMs(second), 500);

    SetSongKey(2);
    SetPlaybackSpeed(1.25);
    float v = 0;
    audio::channelGetAttribute(second, audio::AttribTempoPitch, v);
    EXPECT_FLOAT_EQ(v, 2.0f);
    audio::channelGetAttribute(second, audio::AttribTempo, v);
    // The tempo attribute is a change in percent, so a speed of 1.25 gives (1.25 - 1) * 100 = 25.
    EXPECT_FLOAT_EQ(v, 25.0f);

    // The second track's own volume is set first, so that SetSongVolume can work it into the level
    // it applies.
    SecondTrackVolume = 50;
    SetSongVolume(100);
    audio::channelGetAttribute(second, audio::AttribVolume, v);
    // The second track's level is the main volume as a fraction, halved by its own 50 percent. A
    // MAIN_VOLUME of 80, for instance, would give 0.8 * 0.5 = 0.4.
    EXPECT_NEAR(v, MAIN_VOLUME / 100.0 * 0.5, 1e-6);

    // A fade takes it along.
    StopSong();
    EXPECT_EQ(audio::channelIsActive(second), audio::StateStopped);
}

} // namespace
