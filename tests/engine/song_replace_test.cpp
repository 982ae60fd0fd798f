// A start that would replace the playing song builds the new song first:
// a song that does not build leaves the song on stage as it was (its
// stream, its media record and the lyrics shown, which no cursor is asked to
// leave), a song that builds is read once for its start (with a fade too),
// and on the worker the caller goes on while the song is built; of two
// requests the last one starts.

#include "open_counter.h"
#include "player_fixture.h"

#include "audio/audio_api.h"
#include "common/options.h"
#include "common/player_state.h"
#include "engine/player/next_song.h"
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

// What the audience sees and hears of the song on stage.
struct StageShot {
    MEDIA_FILE media;
    AudioHandle stream = 0;
    int slot = 0;
    std::vector<AUDIO_MARK> marks;
    QString firstLine;
    quint64 cursorResets = 0;
    quint64 progressResets = 0;

    static StageShot take()
    {
        const PlayingSong &stage = SongOnStage();
        return {CurrentMedia,
                ActiveSongStream(),
                StageStreams().SongChannelIndex,
                stage.lyrics().AudioMarks,
                stage.lyrics().LineTexts[1],
                stage.cursorResets(),
                stage.progressResets()};
    }
    bool operator==(const StageShot &) const = default;
};

const char *modeName(SongBuildMode mode)
{
    return mode == SongBuildMode::Worker ? "worker" : "inline";
}

class SongReplace : public PlayerTest {
protected:
    void TearDown() override
    {
        WaitForSongBuildWorker();
        runPosted();
        SetSongBuildMode(SongBuildMode::Inline);
        PlayerTest::TearDown();
    }

    QString kar(const QString &name, int quarters)
    {
        const QString path = songPath(name);
        writeFile(path, quarterKar(quarters));
        return path;
    }

    // The request's build done and its start run (on the worker: the posted
    // completion).
    void settle()
    {
        WaitForSongBuildWorker();
        runPosted();
    }
};

TEST_F(SongReplace, ASongThatDoesNotBuildLeavesTheSongOnStageAsItWas)
{
    const QString good = kar(QStringLiteral("good.kar"), 40);
    struct Bad {
        const char *name;
        std::function<void(const QString &)> make;
    };
    const Bad bads[] = {
        {"broken.kar", [](const QString &p) { writeFile(p, QByteArray("MThd junk that is no MIDI file")); }},
        {"empty.kar", [](const QString &p) { writeFile(p, QByteArray()); }},
        {"broken.mp3", [](const QString &p) { writeFile(p, QByteArray(4000, 'x')); }},
        {"folder.kar", [](const QString &p) { QDir().mkpath(p); }},
        {"missing.kar", [](const QString &) {}},
    };
    for (const SongBuildMode mode : {SongBuildMode::Inline, SongBuildMode::Worker}) {
        SetSongBuildMode(mode);
        StartSongByPath(0, good);
        const AudioHandle stream = ActiveSongStream();
        ASSERT_NE(stream, 0u);
        play(300);
        for (const Bad &bad : bads) {
            SCOPED_TRACE(std::string(modeName(mode)) + " " + bad.name);
            const QString path = songPath(QString::fromLatin1(bad.name));
            bad.make(path);
            testenv::notifier().clear();
            const StageShot before = StageShot::take();
            ASSERT_FALSE(before.marks.empty());
            const qint64 at = positionMs(stream);
            bool started = false;

            ReplacePlayingSong(path, mftnone, [&] {
                started = true;
                StopSong();
                StartSongByPath(0, path);
            });
            settle();

            EXPECT_FALSE(started);
            EXPECT_FALSE(SongReplacementPending());
            EXPECT_TRUE(StageShot::take() == before);
            ASSERT_EQ(testenv::notifier().infos.size(), 1);
            EXPECT_TRUE(testenv::notifier().infos.first().contains(path));
            play(300);
            EXPECT_EQ(audio::channelIsActive(stream), audio::StatePlaying);
            EXPECT_GE(positionMs(stream), at + 250);
        }
    }
}

// NEXT with a fade, in the fade modes that hand over at once (2) and at the
// fade's end (1): the next song's file is read as often as one start reads
// it (its lyric sources look into it too), not once for a check and again
// for the start.
TEST_F(SongReplace, NextWithAFadeReadsTheNextFileOnlyForItsStart)
{
    const QString baseline = wavSong(QStringLiteral("baseline.wav"), 20.0);
    int opensOfAStart = 0;
    {
        OpenCounter counter(baseline);
        ASSERT_TRUE(counter.ok());
        StartSongByPath(0, baseline);
        opensOfAStart = counter.takeOpens();
        ASSERT_GE(opensOfAStart, 1);
        StopSong();
    }
    struct Case {
        SongBuildMode mode;
        quint8 playNextMode;
    };
    int n = 0;
    for (const Case c : {Case{SongBuildMode::Inline, 2}, Case{SongBuildMode::Worker, 2},
                         Case{SongBuildMode::Inline, 1}, Case{SongBuildMode::Worker, 1}}) {
        SCOPED_TRACE(std::string(modeName(c.mode)) + " mode " + std::to_string(c.playNextMode));
        SetSongBuildMode(c.mode);
        PLAYNEXT_MODE = c.playNextMode;
        StartSongByPath(0, wavSong(QStringLiteral("now%1.wav").arg(n), 20.0));
        play(300);
        const QString next = wavSong(QStringLiteral("next%1.wav").arg(n++), 20.0);
        QString caption;
        ASSERT_TRUE(SetNextSong(-1, next, caption));
        ShowNextSongCaption(caption, false);
        OpenCounter counter(next);
        ASSERT_TRUE(counter.ok());

        NextSongWithFade();
        settle();
        // Mode 1 starts the next song when the fade has ended, through the
        // main timer's end of song, which the test plays here.
        for (int k = 0; k < 60; ++k) {
            play(100);
            if (EndOfSongPending.exchange(false))
                StartSongByPath(1, QString());
        }

        ASSERT_EQ(CurrentMedia.filename, next);
        EXPECT_EQ(audio::channelIsActive(ActiveSongStream()), audio::StatePlaying);
        EXPECT_EQ(counter.takeOpens(), opensOfAStart);
    }
}

TEST_F(SongReplace, OnTheWorkerTheCallerGoesOnAndTheLastRequestStarts)
{
    SetSongBuildMode(SongBuildMode::Worker);
    const QString playing = kar(QStringLiteral("playing.kar"), 40);
    const QString first = kar(QStringLiteral("first.kar"), 12);
    const QString last = kar(QStringLiteral("last.kar"), 12);
    StartSongByPath(0, playing);
    play(300);
    OpenCounter lastOpens(last);
    ASSERT_TRUE(lastOpens.ok());

    QStringList starts;
    ReplacePlayingSong(first, mftnone, [&] { starts << first; });
    // The call came back before the song was built and started.
    EXPECT_TRUE(SongReplacementPending());
    EXPECT_TRUE(starts.isEmpty());
    EXPECT_EQ(CurrentMedia.filename, playing);
    ReplacePlayingSong(last, mftnone, [&] {
        starts << last;
        StopSong();
        StartSongByPath(0, last);
    });
    settle();

    EXPECT_EQ(starts, QStringList{last});
    EXPECT_FALSE(SongReplacementPending());
    EXPECT_EQ(CurrentMedia.filename, last);
    EXPECT_EQ(CurrentMedia.KarType, ktLyrics);
    EXPECT_EQ(audio::channelIsActive(ActiveSongStream()), audio::StatePlaying);
    EXPECT_EQ(lastOpens.takeOpens(), 1);
}

} // namespace
