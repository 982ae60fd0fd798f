// Multitrack packages: every track plays together and ends with the main
// track, keys spare the tracks the header marks, the header's markers,
// packages that do not open, and the next package unpacked on the worker
// beside the one that plays.

#include "player_fixture.h"

#include "common/options.h"
#include "common/paths.h"
#include "common/player_state.h"
#include "engine/multitrack/vmk_package.h"
#include "engine/multitrack/zipper.h"
#include "engine/player/markers.h"
#include "engine/player/player_core.h"
#include "engine/player/playing_song.h"
#include "engine/player/song_replace.h"
#include "engine/player/song_start.h"
#include "engine/player/transport.h"
#include "test_env.h"

#include <QDir>

#include <functional>

using namespace playertest;

namespace {

class SongStartPackage : public PlayerTest {
protected:
    // A package of the named tracks, each `seconds` long unless `lengths`
    // gives the track's own length (in the order of `trackNames`).
    QString package(const QString &name, const VMK_HEADER &header, const QStringList &trackNames,
                    const QList<double> &lengths = {})
    {
        QStringList files;
        for (qsizetype i = 0; i < trackNames.size(); ++i) {
            const QString path = dir_.filePath(QStringLiteral("tracks/") + trackNames[i]);
            writeWav(path, tone(i < lengths.size() ? lengths[i] : 2.0));
            files << path;
        }
        const QString headerPath = WriteVmkHeader(header, dir_.filePath(QStringLiteral("hdr-") + name));
        EXPECT_FALSE(headerPath.isEmpty());
        files << headerPath;
        const QString target = songPath(name);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QString error;
        EXPECT_TRUE(ZipPackage(target, kVmkPassword, files, true, &error)) << error.toStdString();
        return target;
    }

    static float pitchOf(AudioHandle h)
    {
        float v = -99;
        audio::channelGetAttribute(h, audio::AttribTempoPitch, v);
        return v;
    }
};

TEST_F(SongStartPackage, ThreeTracksPlayTogether)
{
    VMK_HEADER header;
    header.Title = QStringLiteral("Song");
    header.MainTrack = QStringLiteral("main.wav");
    header.NotTransposedMask = 4; // track 2 keeps its key
    header.MarkerPositions = {0, 5000, 0, 9000, 0, 0, 0, 0, 0, 0};
    header.MarkerNames[1] = QStringLiteral("Verse   ");
    header.MarkerNames[3] = QStringLiteral("Chorus");
    const QString vmk =
        package(QStringLiteral("three.vmk"), header,
                {QStringLiteral("main.wav"), QStringLiteral("bass.wav"), QStringLiteral("drums.wav")});

    StartSongByPath(0, vmk);

    EXPECT_EQ(CurrentMedia.tipo, mftVMK);
    ASSERT_EQ(StageStreams().VmkTrackCount, 3);
    EXPECT_EQ(StageStreams().VmkTrackNames[0], QStringLiteral("main.wav"));
    const AudioHandle main = ActiveSongStream();
    ASSERT_NE(main, 0u);
    ASSERT_NE(StageStreams().VmkChannels[0], 0u);
    ASSERT_NE(StageStreams().VmkChannels[1], 0u);
    EXPECT_EQ(StageStreams().VmkChannels[2], 0u);
    play(500);
    for (AudioHandle h : {main, StageStreams().VmkChannels[0], StageStreams().VmkChannels[1]}) {
        EXPECT_EQ(audio::channelIsActive(h), audio::StatePlaying);
        EXPECT_NEAR(positionMs(h), 500, 2);
    }

    ASSERT_EQ(MarkerCount, 2u);
    EXPECT_EQ(MarkerSlots[0].pos, 5000u);
    EXPECT_EQ(MarkerSlots[0].text, QStringLiteral("Verse"));
    EXPECT_EQ(MarkerSlots[1].pos, 9000u);
    EXPECT_TRUE(view_.markersEnabled);

    EXPECT_TRUE(StageStreams().VmkNotTransposed[2]);
    SetSongKey(2);
    EXPECT_FLOAT_EQ(pitchOf(main), 2.0f);
    EXPECT_FLOAT_EQ(pitchOf(StageStreams().VmkChannels[0]), 2.0f);
    EXPECT_FLOAT_EQ(pitchOf(StageStreams().VmkChannels[1]), 0.0f);

    SetPlaybackSpeed(1.1);
    SeekToMs(1000, 1);
    for (AudioHandle h : {main, StageStreams().VmkChannels[0], StageStreams().VmkChannels[1]})
        EXPECT_EQ(positionMs(h), 1000);
    EXPECT_EQ(TogglePlayPause(), audio::StatePaused);
    for (AudioHandle h : {StageStreams().VmkChannels[0], StageStreams().VmkChannels[1]})
        EXPECT_EQ(audio::channelIsActive(h), audio::StatePaused);
    StopSong();
    for (AudioHandle h : {main, StageStreams().VmkChannels[0], StageStreams().VmkChannels[1]})
        EXPECT_EQ(audio::channelIsActive(h), audio::StateStopped);
}

TEST_F(SongStartPackage, ThePackagesOtherTracksLeaveWithIt)
{
    VMK_HEADER header;
    header.MainTrack = QStringLiteral("main.wav");
    const QString vmk =
        package(QStringLiteral("left.vmk"), header,
                {QStringLiteral("main.wav"), QStringLiteral("bass.wav"), QStringLiteral("keys.wav")});
    const QString next = wavSong(QStringLiteral("next.wav"), 5);
    struct Case {
        const char *name;
        std::function<void()> leave;
    };
    const Case cases[] = {
        {"stopped", [] { StopSong(); }},
        {"paused", [] { TogglePlayPause(); }},
        {"ended by itself", [this] { play(2200); }},
    };
    for (const Case &c : cases) {
        StartSongByPath(0, vmk);
        ASSERT_EQ(StageStreams().VmkTrackCount, 3) << c.name;
        play(300);
        const AudioHandle bass = StageStreams().VmkChannels[0];
        const AudioHandle keys = StageStreams().VmkChannels[1];
        c.leave();

        // The song after it pauses and goes on: the package stays silent.
        StartSongByPath(0, next);
        EXPECT_EQ(StageStreams().VmkTrackCount, 0) << c.name;
        EXPECT_EQ(StageStreams().VmkChannels[0], 0u) << c.name;
        play(200);
        EXPECT_EQ(TogglePlayPause(), audio::StatePaused) << c.name;
        EXPECT_EQ(TogglePlayPause(), audio::StatePlaying) << c.name;
        play(200);
        for (AudioHandle h : {bass, keys})
            EXPECT_NE(audio::channelIsActive(h), audio::StatePlaying) << c.name;
        StopSong();
    }
}

TEST_F(SongStartPackage, LongerTracksEndWithTheMainTrack)
{
    VMK_HEADER header;
    header.MainTrack = QStringLiteral("main.wav");
    const QString vmk = package(QStringLiteral("long.vmk"), header,
                                {QStringLiteral("main.wav"), QStringLiteral("bass.wav")}, {1.0, 3.0});
    for (const bool stopNext : {true, false}) {
        ShowNextSongCaption(QStringLiteral("Next"), stopNext);
        StartSongByPath(0, vmk);
        ASSERT_EQ(StageStreams().VmkTrackCount, 2) << stopNext;
        const AudioHandle bass = StageStreams().VmkChannels[0];
        play(1500);
        EXPECT_TRUE(SongEnded) << stopNext;
        EXPECT_EQ(audio::channelIsActive(bass), audio::StateStopped) << stopNext;
        StopSong();
    }
}

TEST_F(SongStartPackage, OnlyTheMainTrack)
{
    VMK_HEADER header;
    header.MainTrack = QStringLiteral("solo.wav");
    const QString vmk = package(QStringLiteral("one.vmk"), header, {QStringLiteral("solo.wav")});
    StartSongByPath(0, vmk);
    EXPECT_EQ(StageStreams().VmkTrackCount, 1);
    EXPECT_EQ(StageStreams().VmkChannels[0], 0u);
    EXPECT_EQ(audio::channelIsActive(ActiveSongStream()), audio::StatePlaying);
}

TEST_F(SongStartPackage, AnInvalidPackageEndsTheStart)
{
    const QString vmk = songPath(QStringLiteral("bad.vmk"));
    writeFile(vmk, QByteArray("not a zip"));
    StartSongByPath(0, vmk);
    EXPECT_TRUE(testenv::notifier().infos.contains(QStringLiteral("File Error!! Invalid VMK FILE")));
    EXPECT_EQ(ActiveSongStream(), 0u);
    EXPECT_EQ(SongsPlayedCount, 0);
}

TEST_F(SongStartPackage, TheNextPackageUnpacksOnTheWorkerBesideThePlayingOne)
{
    struct OnTheWorker {
        OnTheWorker() { SetSongBuildMode(SongBuildMode::Worker); }
        ~OnTheWorker()
        {
            WaitForSongBuildWorker();
            SetSongBuildMode(SongBuildMode::Inline);
        }
    } worker;
    const auto settle = [this] {
        WaitForSongBuildWorker();
        runPosted();
    };
    const auto startOnStage = [](const QString &path) {
        return [path] {
            StopSong();
            StartSongByPath(0, path);
        };
    };
    VMK_HEADER header;
    header.MainTrack = QStringLiteral("main.wav");
    const QString first = package(QStringLiteral("first.vmk"), header,
                                  {QStringLiteral("main.wav"), QStringLiteral("keys.wav")});
    header.MainTrack = QStringLiteral("lead.wav");
    const QString second = package(QStringLiteral("second.vmk"), header,
                                   {QStringLiteral("lead.wav"), QStringLiteral("bass.wav")});

    // With nothing playing too, the call returns before the package is
    // unpacked: the window goes on painting.
    ReplacePlayingSong(first, mftnone, startOnStage(first));
    EXPECT_TRUE(SongReplacementPending());
    settle();
    ASSERT_EQ(CurrentMedia.filename, first);
    const QString firstFolder = LoadedVmkFolder();
    const QStringList firstFiles = QDir(firstFolder).entryList(QDir::Files);
    ASSERT_TRUE(firstFiles.contains(QStringLiteral("main.wav")));
    play(300);

    // A package that cannot be unpacked is refused; the one on stage plays
    // on, its tracks where they were.
    const QString broken = songPath(QStringLiteral("broken.vmk"));
    writeFile(broken, QByteArray("not a zip"));
    const AudioHandle main = ActiveSongStream();
    const AudioHandle keys = StageStreams().VmkChannels[0];
    testenv::notifier().clear();
    ReplacePlayingSong(broken, mftnone, startOnStage(broken));
    settle();
    ASSERT_EQ(testenv::notifier().infos.size(), 1);
    EXPECT_TRUE(testenv::notifier().infos.first().contains(broken));
    EXPECT_EQ(CurrentMedia.filename, first);
    EXPECT_EQ(QDir(firstFolder).entryList(QDir::Files), firstFiles);
    play(300);
    for (const AudioHandle h : {main, keys}) {
        EXPECT_EQ(audio::channelIsActive(h), audio::StatePlaying);
        EXPECT_NEAR(positionMs(h), 600, 2);
    }

    // The next one is unpacked into the other slot's folder while the first
    // plays from its own.
    ReplacePlayingSong(second, mftnone, startOnStage(second));
    settle();
    ASSERT_EQ(CurrentMedia.filename, second);
    EXPECT_NE(LoadedVmkFolder(), firstFolder);
    EXPECT_EQ(StageStreams().VmkTrackPaths[0], QDir(LoadedVmkFolder()).filePath(QStringLiteral("lead.wav")));
    EXPECT_EQ(StageStreams().VmkTrackCount, 2);
    EXPECT_EQ(audio::channelIsActive(ActiveSongStream()), audio::StatePlaying);
}

} // namespace
