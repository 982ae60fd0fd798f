// The channel effects: the automatic table and names, effects on one
// channel of a rendered stream, removal, the drum channel, and type changes
// from two threads while the stream renders.

#include "../audio/midi_test_support.h"

#include "audio/midi/midi_api.h"
#include "engine/mixer/channel_effects.h"
#include "engine/mixer/midi_mixer.h"

#include <atomic>
#include <thread>

using namespace miditest;

namespace {

// Checks the channel effects in two ways: by reading back the type a stream holds and by comparing
// rendered samples. Setup builds the effect table and clears the mixer's channel state, which
// outlives a test, so teardown clears it again after freeing the streams recorded in streams_. The
// sound tests send identical events to two streams, apply effects to just one, and compare the
// output. The last test renders while two other threads keep changing types.
class ChannelEffects : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_GM_FONT();
        useGmFont();
        InitMfxTable();
        ResetMixerChannels();
    }
    void TearDown() override
    {
        for (AudioHandle h : streams_)
            audio::streamFree(h);
        ResetMixerChannels();
    }
    // A file-less stream of 16 channels (no loudness stage: renders repeat exactly).
    AudioHandle stream()
    {
        const AudioHandle h = audio::midiStreamCreate(16, audio::StreamDecode | audio::MidiNoFx, 0);
        EXPECT_NE(h, 0u);
        streams_.push_back(h);
        return h;
    }
    // A note on each of `channels` (program 30, a guitar), rendered for 0.3 s.
    static std::vector<float> play(AudioHandle h, std::initializer_list<int> channels)
    {
        // No note off is sent, so notes stay held into a later call on the same stream; two
        // streams compare fairly only after the same sequence of calls.
        for (int ch : channels) {
            audio::midiStreamEvent(h, static_cast<quint32>(ch), audio::MidiEventProgram, 30);
            audio::midiStreamEvent(h, static_cast<quint32>(ch), audio::MidiEventNote, MakeNoteParam(52, 110));
        }
        return render(h, kRate * 3 / 10);
    }
    std::vector<AudioHandle> streams_;
};

// Root mean square of the differences over the shorter length; surplus samples in the longer input
// are ignored. For {3, 4} against {0, 0} the sum is 25, the mean 12.5 and the result about 3.54.
// Empty input gives 0, as the divisor is at least 1.
double rmsDifference(const std::vector<float> &a, const std::vector<float> &b)
{
    double sum = 0;
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        sum += double(a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(sum / std::max<size_t>(n, 1));
}

double rms(const std::vector<float> &a)
{
    return rmsDifference(a, std::vector<float>(a.size(), 0.0F));
}

} // namespace

TEST(ChannelEffectTable, AutomaticTypesAndNames)
{
    InitMfxTable();
    struct Case {
        int program, bank, type;
        const char *name;
    };
    // The bank matters as well as the program: 30 gives type 2 in bank 0, 3 in bank 1 and none in
    // bank 5. Programs -1, 128 and 255 and bank 200 end at type 0 too.
    const Case cases[] = {
        {30, 0, 2, "Warm Distortion"}, {30, 1, 3, "Overdrive"},        {30, 5, 0, "No Mfx"},
        {0, 0, 0, "No Mfx"},           {0, 64, 0, "No Mfx"},           {85, 0, 18, "Phaser + Emphasis"},
        {74, 65, 24, "Brilliance 3"},  {110, 64, 14, "Bass emphasis"}, {29, 65, 1, "Light Distortion"},
        {255, 0, 0, "No Mfx"},         {128, 0, 0, "No Mfx"},          {30, 200, 0, "No Mfx"},
        {-1, 0, 0, "No Mfx"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(MfxAutoType(c.program, c.bank), c.type) << c.program << "/" << c.bank;
        EXPECT_EQ(MfxNames(MfxAutoType(c.program, c.bank)), QString::fromLatin1(c.name));
    }
    EXPECT_EQ(MfxNames(-1), QStringLiteral("No Mfx"));
    EXPECT_EQ(MfxNames(25), QStringLiteral("No Mfx"));
    EXPECT_EQ(MfxNames(12), QStringLiteral("Dynamic/drum comp."));
}

TEST_F(ChannelEffects, TypeZeroLeavesTheSoundBitExact)
{
    const AudioHandle plain = stream();
    const AudioHandle slotted = stream();
    ApplyChannelMfx(slotted, 0, 3); // a slot on the channel, then no effect
    ApplyChannelMfx(slotted, 0, 0);
    EXPECT_EQ(ChannelMfxType(slotted, 0), 0);
    const auto a = play(plain, {0});
    const auto b = play(slotted, {0});
    // Two empty or silent renders would also be equal, so sound is proved first; the samples are
    // then compared with no tolerance.
    ASSERT_FALSE(a.empty());
    EXPECT_GT(rms(a), 1e-3);
    EXPECT_EQ(a, b);
}

TEST_F(ChannelEffects, AnEffectChangesItsChannelOnly)
{
    const AudioHandle reference = stream();
    const AudioHandle effected = stream();
    ApplyChannelMfx(effected, 0, 2); // "Warm Distortion" on channel 0
    // Channel 1 alone: untouched.
    EXPECT_EQ(play(reference, {1}), play(effected, {1}));
    // Channel 0: distorted.
    const auto a = play(reference, {0});
    const auto b = play(effected, {0});
    // The threshold scales with the plain render: at an rms of 0.1 the difference must exceed
    // 0.02. Two silent renders fail, because 0 is not greater than 0.
    EXPECT_GT(rmsDifference(a, b), 0.2 * rms(a));
}

TEST_F(ChannelEffects, ReplacingRemovingAndTheCombinedTypes)
{
    const AudioHandle h = stream();
    ApplyChannelMfx(h, 4, 3);
    ApplyChannelMfx(h, 4, 12); // the compressor replaces the distortion
    EXPECT_EQ(ChannelMfxType(h, 4), 12);
    ApplyChannelMfx(h, 4, 19); // "Dist + Comp" has no settings: nothing stays
    EXPECT_EQ(ChannelMfxType(h, 4), 0);
    ApplyChannelMfx(h, 4, 3);
    ApplyChannelMfx(h, 4, 99); // outside the table: no effect
    EXPECT_EQ(ChannelMfxType(h, 4), 0);
    ApplyChannelMfx(h, 4, 7);
    RemoveChannelMfx(h, 4);
    EXPECT_EQ(ChannelMfxType(h, 4), 0);
    ApplyChannelMfx(h, 16, 3); // no such channel: nothing
    ApplyChannelMfx(h, -1, 3);
    // Another stream's type does not leak onto this one.
    const AudioHandle other = stream();
    ApplyChannelMfx(other, 4, 5);
    EXPECT_EQ(ChannelMfxType(h, 4), 0);
    EXPECT_EQ(ChannelMfxType(other, 4), 5);
}

TEST_F(ChannelEffects, TheAutomaticChoiceFollowsTheInstrumentButNeverTheDrumChannel)
{
    const AudioHandle h = stream();
    struct Case {
        int channel, program, bank, expect;
    };
    // Channel 0 is used three times on one stream, so its last row also shows that a previous
    // effect is cleared. Program 30 in bank 0 gives 2 on channel 0 but 0 on channel 9.
    const Case cases[] = {
        {0, 30, 0, 2}, {0, 30, 1, 3}, {0, 0, 3, 0}, {1, 255, 0, 0}, {2, 200, 0, 0}, {9, 30, 0, 0},
    };
    for (const Case &c : cases) {
        ChannelMfx.set(c.channel, 0);
        ChannelProgram.set(c.channel, static_cast<quint8>(c.program));
        ChannelBankMsb.set(c.channel, static_cast<quint8>(c.bank));
        AutoChannelMfx(h, c.channel);
        EXPECT_EQ(ChannelMfx[c.channel], c.expect) << c.channel << " " << c.program << "/" << c.bank;
        EXPECT_EQ(ChannelMfxType(h, c.channel), c.expect) << c.channel;
    }
}

TEST_F(ChannelEffects, TypesChangeFromTwoThreadsWhileTheStreamRenders)
{
    const AudioHandle h = stream();
    for (int ch = 0; ch < 4; ++ch)
        ApplyChannelMfx(h, ch, 1 + ch); // the slots are installed here
    for (int ch = 0; ch < 4; ++ch) {
        audio::midiStreamEvent(h, static_cast<quint32>(ch), audio::MidiEventProgram, 30);
        audio::midiStreamEvent(h, static_cast<quint32>(ch), audio::MidiEventNote,
                               MakeNoteParam(48 + ch, 100));
    }
    std::atomic<bool> stop{false};
    // Both threads walk all four channels and so compete for the same ones. With seed 1, i = 0
    // sets type 1 on channel 1, and i = 1 goes to channel 2 with 8 modulo the type count.
    auto flipper = [&](int seed) {
        for (int i = 0; !stop.load(); ++i)
            ApplyChannelMfx(h, (i + seed) % 4, (i * 7 + seed) % kMfxTypeCount);
    };
    std::thread a(flipper, 1);
    std::thread b(flipper, 2);
    for (int block = 0; block < 60; ++block) {
        const auto out = render(h, 512);
        for (float v : out)
            ASSERT_TRUE(std::isfinite(v));
    }
    // The flippers loop until this is set, so it has to come before the joins; both use locals by
    // reference and must end before those go away.
    stop = true;
    a.join();
    b.join();
    // Which thread wrote last is open, so only a nonnegative type is required.
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_GE(ChannelMfxType(h, ch), 0);
}
