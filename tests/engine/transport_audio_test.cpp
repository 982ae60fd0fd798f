// The transport of audio songs: key and tempo mid-song, seeks, pause, stop,
// the fades of each PLAYNEXT_MODE and the freeing of faded-out streams.

#include "player_fixture.h"

#include "common/options.h"
#include "common/player_state.h"
#include "engine/player/player_core.h"
#include "engine/player/playing_song.h"
#include "engine/player/song_start.h"
#include "engine/player/sync_callbacks.h"
#include "engine/player/transport.h"
#include "library/songlist_view.h"
#include "test_env.h"

using namespace playertest;

namespace {

// Plays generated WAV songs of known length, moves time on with play(ms), and reads the stream's
// position and attributes to see what each transport call did. Options and player state are
// globals that the tests set directly before a call. The fade tests keep the old stream's handle
// from before NextSongWithFade, because ActiveSongStream may answer with the new song's stream
// afterwards, and then follow both streams until the fades are over.
class TransportAudio : public PlayerTest {
protected:
    float attribute(AudioHandle h, quint32 attrib)
    {
        // A start value that no test expects, so a read that leaves it untouched cannot pass for a
        // real attribute.
        float v = -999;
        audio::channelGetAttribute(h, attrib, v);
        return v;
    }
};

TEST_F(TransportAudio, KeyAndTempoChangeMidSong)
{
    const QString a = wavSong(QStringLiteral("a.wav"), 5.0);
    StartSongByPath(0, a);
    const AudioHandle h = ActiveSongStream();
    play(1000);
    EXPECT_NEAR(positionMs(h), 1000, 2);

    KeyShift = -3;
    SetSongKey(KeyShift);
    EXPECT_FLOAT_EQ(attribute(h, audio::AttribTempoPitch), -3.0f);
    SetSongKey(20); // beyond an octave: clamped
    EXPECT_FLOAT_EQ(attribute(h, audio::AttribTempoPitch), 12.0f);
    // FINE_PITCH counts hundredths of a semitone on top of the key: 1 + 50 / 100 gives the 1.5
    // expected below.
    FINE_PITCH = 50;
    SetSongKey(1);
    EXPECT_FLOAT_EQ(attribute(h, audio::AttribTempoPitch), 1.5f);
    FINE_PITCH = 0;

    SetPlaybackSpeed(1.2);
    EXPECT_DOUBLE_EQ(TempoFactor, 1.2);
    // The attribute is the change in percent: (1.2 - 1) * 100 = 20.
    EXPECT_NEAR(attribute(h, audio::AttribTempo), 20.0f, 0.001f);
    play(1000);
    // Positions stay in the song's own time: 1 s of output is 1.2 s of song.
    EXPECT_NEAR(positionMs(h), 2200, 30);

    // Zero and negative speeds are ignored, so the last valid factor of 1.2 stays.
    SetPlaybackSpeed(0.0);
    SetPlaybackSpeed(-1.0);
    EXPECT_DOUBLE_EQ(TempoFactor, 1.2);
}

TEST_F(TransportAudio, SeeksClampAndKeepTheTempo)
{
    const QString a = wavSong(QStringLiteral("a.wav"), 10.0);
    StartSongByPath(0, a);
    const AudioHandle h = ActiveSongStream();
    SetPlaybackSpeed(1.5);
    play(500);
    // 500 ms at speed 1.5 is about 0.75 s into the song, so 20 s back would land before the start
    // and is clamped to 0.
    SeekRelative(-20);
    EXPECT_EQ(positionMs(h), 0);
    EXPECT_DOUBLE_EQ(TempoFactor, 1.5);
    EXPECT_NEAR(attribute(h, audio::AttribTempo), 50.0f, 0.001f);

    // Relative to the 0 reached above, hence exactly 4250 ms.
    SeekRelative(4.25);
    EXPECT_EQ(positionMs(h), 4250);
    SeekToMs(7000, 1);
    EXPECT_EQ(positionMs(h), 7000);
    SeekPercent(1, 50.0f);
    EXPECT_EQ(positionMs(h), 5000);
    EXPECT_EQ(SongSeconds, 10u);
}

TEST_F(TransportAudio, PauseResumeAndStop)
{
    const QString a = wavSong(QStringLiteral("a.wav"), 3.0);
    StartSongByPath(0, a);
    const AudioHandle h = ActiveSongStream();
    play(200);
    EXPECT_EQ(TogglePlayPause(), audio::StatePaused);
    // Time passes while paused but the position stays at 200 ms, so the 100 ms after the resume
    // lead to 300 and not 800.
    play(500);
    EXPECT_NEAR(positionMs(h), 200, 2);
    EXPECT_EQ(TogglePlayPause(), audio::StatePlaying);
    play(100);
    EXPECT_NEAR(positionMs(h), 300, 2);
    StopSong();
    EXPECT_EQ(audio::channelIsActive(h), audio::StateStopped);
}

TEST_F(TransportAudio, VolumeFollowsMainVolume)
{
    const QString a = wavSong(QStringLiteral("a.wav"), 1.0);
    StartSongByPath(0, a);
    // The two volumes multiply: 0.60 * 0.50 = 0.3 on the stream, while SongVolume keeps the song's
    // own 50.
    MAIN_VOLUME = 60;
    SetSongVolume(50);
    EXPECT_NEAR(attribute(ActiveSongStream(), audio::AttribVolume), 0.3f, 1e-6);
    EXPECT_EQ(SongVolume, 50);
}

// One row for each PLAYNEXT_MODE tried, with the fade times in milliseconds that the mode must
// give.
struct FadeCase {
    int mode;
    int fadeOut;
    int fadeIn;
};

TEST_F(TransportAudio, NextSongWithFadeInEachMode)
{
    for (const FadeCase &c : {FadeCase{0, 0, 0}, FadeCase{1, 3000, 0}, FadeCase{2, 3000, 3000},
                              FadeCase{3, 3000, 100}, FadeCase{4, 5000, 5000}}) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(FadeOutTime(c.mode), c.fadeOut);
        EXPECT_EQ(FadeInTime(c.mode), c.fadeIn);
        PLAYNEXT_MODE = static_cast<quint8>(c.mode);
        // The round for mode 1 ends with this flag set, and the next round expects it to be false
        // at its end.
        EndOfSongPending = false;
        const QString a = wavSong(QStringLiteral("a.wav"), 20.0);
        const QString b = wavSong(QStringLiteral("b.wav"), 20.0);
        setList({a, b}, 0);
        StartSongByPath(0, QString());
        play(300);
        const AudioHandle old = ActiveSongStream();
        const int slot = StageStreams().SongChannelIndex;

        NextSongWithFade();

        if (c.mode == 1) {
            // Fade out only; the main timer starts the next song later.
            EXPECT_EQ(StageStreams().SongChannelIndex, slot);
            EXPECT_TRUE(FadeStopActive);
            // 3000 ms of fade and 200 ms to spare. By then the old stream has stopped and
            // CurrentMedia already names b, with the flag left for the main timer.
            play(c.fadeOut + 200);
            EXPECT_TRUE(EndOfSongPending);
            EXPECT_EQ(CurrentMedia.filename, b);
            EXPECT_FALSE(FadeStopActive);
            EXPECT_EQ(audio::channelIsActive(old), audio::StateStopped);
            continue;
        }
        // The next song starts at once on the other slot with the table's fade-in.
        EXPECT_EQ(StageStreams().SongChannelIndex, 1 - slot);
        // There are two slots, 0 and 1, so 1 - slot is the other one. The old stream keeps its own
        // slot while it fades.
        const AudioHandle next = ActiveSongStream();
        ASSERT_NE(next, old);
        const float full = MAIN_VOLUME / 100.0f; // song volume 100
        EXPECT_EQ(CurrentMedia.filename, b);
        EXPECT_EQ(audio::channelIsActive(next), audio::StatePlaying);
        if (c.fadeIn > 0) {
            EXPECT_TRUE(audio::channelIsSliding(next, audio::AttribVolume));
            // No time has been played since the start, so the slide is still at its quiet end.
            EXPECT_LT(attribute(next, audio::AttribVolume), 0.01f);
        } else {
            EXPECT_FLOAT_EQ(attribute(next, audio::AttribVolume), full);
        }
        if (c.mode == 0) {
            EXPECT_FLOAT_EQ(attribute(old, audio::AttribVolume), 0.0f); // silenced at once
        }
        // Waits for the longer fade: mode 3 fades in for 100 ms but out for 3000, so the old
        // stream is only gone after about 3 s.
        play(std::max(c.fadeOut, c.fadeIn) + 200);
        EXPECT_FLOAT_EQ(attribute(next, audio::AttribVolume), full);
        // The faded-out stream is stopped and freed.
        EXPECT_EQ(audio::channelGetPosition(old, audio::PosByte), -1);
        // The slot entry must go back to 0 along with the stream, or it would keep the handle of a
        // freed one.
        EXPECT_EQ(StageStreams().SongChannels[static_cast<size_t>(slot)], 0u);
        EXPECT_FALSE(EndOfSongPending);
    }
    PLAYNEXT_MODE = 2;
}

TEST_F(TransportAudio, FadeTowardsStopEndsInAStop)
{
    PLAYNEXT_MODE = 2;
    const QString a = wavSong(QStringLiteral("a.wav"), 20.0);
    setList({a}, 0);
    StartSongByPath(0, QString());
    // The list holds a single song, so nothing follows it and the fade leads to a stop.
    ASSERT_TRUE(NextIsStop);
    play(300);
    const AudioHandle h = ActiveSongStream();
    NextSongWithFade();
    EXPECT_TRUE(StopAfterFade);
    // With a next song, mode 2 would switch streams at once; here the same stream stays active and
    // only fades.
    EXPECT_EQ(ActiveSongStream(), h);
    play(3300);
    EXPECT_EQ(audio::channelIsActive(h), audio::StateStopped);
    EXPECT_TRUE(SongEnded);
    // Unlike the fade of mode 1, this end asks for no next song.
    EXPECT_FALSE(EndOfSongPending);
    EXPECT_FALSE(FadeStopActive);
}

TEST_F(TransportAudio, ALoopingSongFadedOutIsFreed)
{
    PLAYNEXT_MODE = 3;
    const QString a = wavSong(QStringLiteral("a.wav"), 0.5);
    const QString b = wavSong(QStringLiteral("b.wav"), 5.0);
    setList({a, b}, 0);
    // The loop flag belongs to a list, so the current list has to be the one whose flag is set.
    CurrentSongList = 4;
    ListLoop.set(4, true);
    StartSongByPath(0, QString());
    const AudioHandle looping = ActiveSongStream();
    // 700 ms of a 500 ms song: one wrap, then 200 ms into the second pass.
    play(700); // wrapped once
    EXPECT_EQ(audio::channelIsActive(looping), audio::StatePlaying);
    NextSongWithFade();
    // Mode 3 fades out for 3000 ms. A looping stream does not end by itself, so it is the finished
    // fade that has to free it.
    play(3500);
    EXPECT_EQ(audio::channelGetPosition(looping, audio::PosByte), -1);
    PLAYNEXT_MODE = 2;
}

TEST_F(TransportAudio, StartButtonWithHiddenGrid)
{
    const QString a = wavSong(QStringLiteral("a.wav"), 2.0);
    const QString b = wavSong(QStringLiteral("b.wav"), 2.0);
    setList({a, b}, 0);
    StartSongByPath(0, QString());
    // With the grid hidden, the button takes the announced song.
    view_.gridShown = false;
    StartSelectedSong();
    EXPECT_EQ(CurrentMedia.filename, b); // the announced one
    // b is the last of the two songs, so a stop is now announced in place of a song.
    ASSERT_TRUE(NextIsStop);
    StartSelectedSong();
    EXPECT_EQ(CurrentMedia.filename, b); // "STOP": the current one again
    EXPECT_EQ(audio::channelIsActive(ActiveSongStream()), audio::StatePlaying);
}

} // namespace
