// The render thread never allocates: a MIDI song with the metronome on and a
// marker jump on the bar, on the built-in synthesiser, through its loudness
// gain stage, is mixed with every heap allocation counted while a device
// renders.

#include "mix_allocation_counter.h"
#include "player_fixture.h"

#include "../audio/midi_test_support.h"

#include "audio/audio_api.h"
#include "common/options.h"
#include "common/player_state.h"
#include "engine/player/markers.h"
#include "engine/player/player_core.h"
#include "engine/player/song_start.h"

#include "smf_builder.h"

using namespace playertest;

namespace {

constexpr quint32 kPpq = 480;

// A karaoke song of `quarters` syllables and notes in 3/4 at 120 bpm, with a
// marker at quarter 24.
[[maybe_unused]] QByteArray markedKar(int quarters) // used only where the allocation hook exists
{
    smf::Track conductor;
    conductor.tempo(0, 500000).meta(0, 0x58, QByteArray("\x03\x02\x18\x08", 4));
    conductor.meta(kPpq * 24, 0x06, "Chorus").end();
    smf::Track words;
    words.text(0, "@KMIDI KARAOKE FILE");
    for (int k = 1; k <= quarters; ++k)
        words.lyric(kPpq, (k % 4 == 1 ? QByteArray("\\W") : QByteArray(" w")) + QByteArray::number(k));
    words.end(kPpq * 2);
    smf::Track notes;
    notes.raw(0, {0xC0, 0}).raw(0, {0xC1, 48}).raw(0, {0xB0, 7, 100});
    for (int k = 1; k <= quarters; ++k)
        notes.noteOn(k == 1 ? kPpq : 0, 0, 60, 90)
            .noteOn(0, 1, 67, 80)
            .noteOff(kPpq - 10, 0, 60)
            .noteOff(0, 1, 67)
            .raw(10, {0x90, 62, 0});
    notes.end();
    return smf::file(1, kPpq, {conductor, words, notes});
}

class RenderAllocation : public PlayerTest {
protected:
    void TearDown() override
    {
        mixalloc::counts().counting = false;
        PlayerTest::TearDown();
    }
};

TEST_F(RenderAllocation, AMidiSongWithTheMetronomeAndAMarkerJumpMixesWithoutAllocating)
{
#ifndef VONLIRA_HAVE_ALLOCATION_HOOK
    GTEST_SKIP() << "counting allocations needs the address or thread sanitizer's hooks";
#else
    SKIP_WITHOUT_GM_FONT();
    ASSERT_NE(miditest::useGmFont(), 0u);
    USE_VSE = true;
    FAST_START = false;
    MetronomeOn = true;
    const QString song = songPath(QStringLiteral("marked.kar"));
    writeFile(song, markedKar(40));
    StartSongByPath(0, song);
    const AudioHandle h = ActiveSongStream();
    ASSERT_NE(h, 0u);
    ASSERT_EQ(MarkerCount, 1u);

    // Warm-up: the mix buffers grow to the block size once.
    play(1000);
    // The song's loudness is measured (on a worker) and handed to the gain
    // stage and limiter that run inside the counted mix.
    audio::MidiLoudness loudness;
    ASSERT_TRUE(audio::midiStreamGetLoudness(h, true, loudness));
    ASSERT_TRUE(mixalloc::installHook());
    mixalloc::Counting allocations;
    const qint32 barBefore = MetronomeBar.load();
    play(1200);
    SetPendingMarkerJump(0); // jumps on the next bar, from the metronome's mix-time sync
    play(2000);
    allocations.stop();

    EXPECT_EQ(allocations.mixing(), 0);
    // Inside FluidSynth's render call its OpenMP runtime may allocate; shown, not judged.
    RecordProperty("synthesiser_allocations", allocations.synthesising());
    // The metronome ran at mix time, and the jump happened there.
    EXPECT_GT(MetronomeBar.load(), barBefore);
    EXPECT_EQ(PendingMarkerJump.load(), 0);
    EXPECT_GT(positionMs(h), 12000);
#endif
}

} // namespace
