// What the MIDI output port and the channel effects do at mix time never
// allocates: a song followed by the port (its events stamped and queued,
// the metronome's clicks queued), and a song on the built-in synthesiser
// whose program changes switch a channel's effect, mixed with every heap
// allocation counted while a device renders.

#include "mix_allocation_counter.h"
#include "player_fixture.h"

#include "../audio/midi_test_support.h"

#include "audio/audio_api.h"
#include "common/options.h"
#include "common/player_state.h"
#include "engine/mixer/channel_effects.h"
#include "engine/mixer/midi_mixer.h"
#include "engine/mixer/midi_out_device.h"
#include "engine/mixer/midi_out_recording.h"
#include "engine/player/player_core.h"
#include "engine/player/song_start.h"
#include "engine/player/transport.h"

#include "smf_builder.h"

using namespace playertest;

namespace {

constexpr quint32 kPpq = 480;

// Channel 0 changes its program every beat through guitar, strings, piano,
// drawbar and bass (distortion, flanger, none, ...), with notes on it and
// on the drums.
[[maybe_unused]] QByteArray changingSong(int beats)
{
    static const int programs[] = {30, 4, 0, 29, 110, 12, 31, 2};
    smf::Track t;
    t.tempo(0, 500000).raw(0, {0xB0, 0, 0}).raw(0, {0xB0, 7, 100});
    for (int k = 0; k < beats; ++k)
        t.raw(k == 0 ? 0 : 10, {0xC0, programs[k % 8]})
            .noteOn(0, 0, 48 + k % 12, 100)
            .noteOn(0, 9, 38, 90)
            .raw(kPpq - 20, {0xE0, 0, 64 + k % 8})
            .noteOff(10, 0, 48 + k % 12)
            .noteOff(0, 9, 38);
    t.end(kPpq);
    return smf::file(0, kPpq, {t});
}

class MixTimeAllocation : public PlayerTest {
protected:
    void TearDown() override
    {
        mixalloc::counts().counting = false;
        StopSong();
        SetMidiOutPort(nullptr);
        SetAutoMfxHandler(nullptr);
        USE_AUTO_MFX = false;
        MetronomeOn = false;
        PlayerTest::TearDown();
    }
};

} // namespace

TEST_F(MixTimeAllocation, ThePortFollowsASongWithoutAllocatingInTheMix)
{
#ifndef VONLIRA_HAVE_ALLOCATION_HOOK
    GTEST_SKIP() << "counting allocations needs the address or thread sanitizer's hooks";
#else
    auto record = std::make_shared<MidiOutRecordingSink::Record>();
    MidiOutDevicePort port;
    port.setSink(std::make_unique<MidiOutRecordingSink>(record));
    SetMidiOutPort(&port);
    USE_VSE = false;
    FAST_START = false;
    MetronomeOn = true; // its clicks go to the port from the mix
    const QString song = songPath(QStringLiteral("port.mid"));
    writeFile(song, changingSong(16));
    StartSongByPath(0, song);
    ASSERT_NE(ActiveSongStream(), 0u);
    play(1000); // warm-up
    ASSERT_TRUE(mixalloc::installHook());
    mixalloc::Counting allocations;
    play(5000);
    allocations.stop();
    EXPECT_EQ(allocations.mixing(), 0);
    EXPECT_EQ(port.droppedEvents(), 0u);
    int notes = 0, clicks = 0;
    for (const auto &s : record->take()) {
        notes += s.bytes.size() == 3 && static_cast<quint8>(s.bytes[0]) == 0x90 && s.bytes[2] != 0;
        clicks += s.bytes.size() == 3 && static_cast<quint8>(s.bytes[0]) == 0x99 && s.bytes[1] != 38;
    }
    EXPECT_GE(notes, 8);
    EXPECT_GE(clicks, 8);
    StopSong();
    SetMidiOutPort(nullptr);
#endif
}

TEST_F(MixTimeAllocation, ChannelEffectsSwitchWithoutAllocatingInTheMix)
{
#ifndef VONLIRA_HAVE_ALLOCATION_HOOK
    GTEST_SKIP() << "counting allocations needs the address or thread sanitizer's hooks";
#else
    SKIP_WITHOUT_GM_FONT();
    ASSERT_NE(miditest::useGmFont(), 0u);
    InstallChannelEffects();
    USE_VSE = true;
    USE_AUTO_MFX = true;
    FAST_START = false;
    const QString song = songPath(QStringLiteral("effects.mid"));
    writeFile(song, changingSong(24));
    StartSongByPath(0, song);
    const AudioHandle h = ActiveSongStream();
    ASSERT_NE(h, 0u);
    play(1000); // warm-up: the first program change installed the channel's slot
    audio::MidiLoudness loudness;
    ASSERT_TRUE(audio::midiStreamGetLoudness(h, true, loudness));
    ASSERT_TRUE(mixalloc::installHook());
    mixalloc::Counting allocations;
    QList<int> seen;
    for (int beat = 0; beat < 8; ++beat) {
        play(500);
        seen << ChannelMfxType(h, 0);
    }
    allocations.stop();
    EXPECT_EQ(allocations.mixing(), 0);
    // The channel went through several effects and none.
    EXPECT_TRUE(seen.contains(2) && seen.contains(7) && seen.contains(0)) << seen.size();
#endif
}
