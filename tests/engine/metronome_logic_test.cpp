// The stand-alone metronome: its tempo range, one beat per loop at each
// tempo, the song slot it shares with songs (starting it stops the song;
// stopping it never stops a song started since), and the tempo change that
// takes effect at the next beat.

#include "player_fixture.h"

#include "audio/midi/midi_api.h"
#include "common/player_state.h"
#include "engine/player/metronome_window_logic.h"
#include "engine/player/player_core.h"
#include "engine/player/song_start.h"
#include "engine/player/transport.h"

using namespace playertest;

namespace {

class MetronomeLogic : public PlayerTest {
protected:
    // Presses "-" (negative) or "+" until the tempo is `bpm`.
    void setBpm(TMetronomeLogic &m, quint32 bpm)
    {
        while (m.bpm() > bpm)
            m.slower();
        while (m.bpm() < bpm)
            m.faster();
    }
    static double loopSeconds(AudioHandle h)
    {
        return audio::channelBytes2Seconds(h, audio::channelGetLength(h, audio::PosByte));
    }
};

} // namespace

TEST_F(MetronomeLogic, TempoStaysWithinFortyAndTwoHundredForty)
{
    struct Case {
        quint32 from;
        int presses; // negative: "-"
        quint32 bpm;
    };
    const Case cases[] = {
        {120, -20, 80}, {42, -1, 40}, {42, -2, 40}, {238, 1, 240}, {238, 2, 240}, {120, 3, 126},
    };
    for (const Case &c : cases) {
        TMetronomeLogic m;
        EXPECT_EQ(m.bpm(), kMetronomeStartBpm);
        setBpm(m, c.from);
        for (int i = 0; i < std::abs(c.presses); ++i)
            c.presses < 0 ? m.slower() : m.faster();
        EXPECT_EQ(m.bpm(), c.bpm) << c.from << " " << c.presses;
        EXPECT_TRUE(m.tempoChanged());
    }
}

TEST_F(MetronomeLogic, OneLoopIsOneBeat)
{
    struct Case {
        quint32 bpm;
        quint32 tempo;
        double seconds;
    };
    for (const Case &c :
         {Case{120, 125000, 0.5}, Case{40, 375000, 1.5}, Case{240, 62500, 0.25}, Case{98, 153061, 0}}) {
        const std::vector<audio::MidiEvent> events = MetronomeEvents(c.bpm);
        ASSERT_EQ(events.size(), 5u);
        EXPECT_EQ(events[0].event, audio::MidiEventTempo);
        EXPECT_EQ(events[0].param, c.tempo) << c.bpm;
        EXPECT_EQ(events[2].param, 0x7F21u);
        EXPECT_EQ(events[3].tick, 100u);
        EXPECT_EQ(events[4].event, audio::MidiEventEnd);
        EXPECT_EQ(events[4].tick, kMetronomeLoopTicks);
        if (c.seconds == 0)
            continue;
        TMetronomeLogic m;
        setBpm(m, c.bpm);
        ASSERT_TRUE(m.start());
        EXPECT_NEAR(loopSeconds(m.stream()), c.seconds, 1e-3) << c.bpm;
        m.stop();
    }
}

TEST_F(MetronomeLogic, StartTakesTheSongSlot)
{
    StartSongByPath(0, wavSong(QStringLiteral("song.wav"), 5.0));
    const AudioHandle song = ActiveSongStream();
    ASSERT_NE(song, 0u);
    ASSERT_EQ(audio::channelIsActive(song), audio::StatePlaying);

    TMetronomeLogic m;
    ASSERT_TRUE(m.start());
    EXPECT_EQ(audio::channelIsActive(song), audio::StateStopped); // freed
    EXPECT_EQ(ActiveSongStream(), m.stream());
    EXPECT_EQ(ActiveStreamForCallbacks.load(), m.stream());
    EXPECT_EQ(audio::channelIsActive(m.stream()), audio::StatePlaying);
    play(1200); // loops on
    EXPECT_EQ(audio::channelIsActive(m.stream()), audio::StatePlaying);

    m.stop();
    EXPECT_EQ(m.stream(), 0u);
    EXPECT_EQ(ActiveSongStream(), 0u);
}

TEST_F(MetronomeLogic, SongStartedAfterTheMetronomeSurvivesStopAndClose)
{
    for (bool close : {false, true}) {
        TMetronomeLogic m;
        ASSERT_TRUE(m.start());
        const AudioHandle metronome = m.stream();
        StartSongByPath(0, wavSong(QStringLiteral("after.wav"), 5.0));
        const AudioHandle song = ActiveSongStream();
        ASSERT_NE(song, metronome);
        close ? m.close() : m.stop();
        EXPECT_EQ(ActiveSongStream(), song);
        EXPECT_EQ(audio::channelIsActive(song), audio::StatePlaying);
        EXPECT_EQ(audio::channelIsActive(metronome), audio::StateStopped);
        StopSong();
    }
}

TEST_F(MetronomeLogic, TempoChangeRebuildsAtTheNextBeat)
{
    TMetronomeLogic m;
    ASSERT_TRUE(m.start());
    const AudioHandle first = m.stream();
    play(100);
    setBpm(m, 240);
    play(300); // 400 ms: still the first beat
    EXPECT_EQ(m.stream(), first);
    EXPECT_TRUE(m.tempoChanged());

    play(200); // the beat wrapped at 500 ms
    const AudioHandle second = m.stream();
    ASSERT_NE(second, 0u);
    EXPECT_NE(second, first);
    EXPECT_FALSE(m.tempoChanged());
    EXPECT_EQ(ActiveSongStream(), second);
    EXPECT_EQ(audio::channelIsActive(first), audio::StateStopped); // freed
    EXPECT_EQ(audio::channelIsActive(second), audio::StatePlaying);
    EXPECT_NEAR(loopSeconds(second), 0.25, 1e-3);
    // It goes on inside the beat that began, not from its click again.
    const qint64 tick = audio::channelGetPosition(second, audio::PosMidiTick);
    EXPECT_GT(tick, 0);
    EXPECT_LT(tick, static_cast<qint64>(kMetronomeLoopTicks));

    play(1000); // no change pending: the same stream loops on
    EXPECT_EQ(m.stream(), second);
    m.stop();
}

TEST_F(MetronomeLogic, LoopEndAfterASongTookTheSlotChangesNothing)
{
    TMetronomeLogic m;
    ASSERT_TRUE(m.start());
    const AudioHandle metronome = m.stream();
    m.faster();
    StartSongByPath(0, wavSong(QStringLiteral("song.wav"), 5.0));
    const AudioHandle song = ActiveSongStream();
    // The metronome in the other slot may still loop; its wrap must not
    // replace the song.
    m.loopEnded(metronome);
    play(1200);
    EXPECT_EQ(ActiveSongStream(), song);
    EXPECT_EQ(audio::channelIsActive(song), audio::StatePlaying);
    EXPECT_EQ(m.stream(), metronome);
    // A late wrap of a stream that is not the metronome's does nothing.
    m.loopEnded(song);
    EXPECT_EQ(ActiveSongStream(), song);
    m.stop();
}
