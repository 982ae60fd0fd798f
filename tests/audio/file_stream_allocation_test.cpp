// File streams mix without allocating: a WAV stream and a tempo stream with
// a key change (SoundTouch after the reader ring) play, with every heap
// allocation counted while the device mixes; a seek happens in the counted
// stretch. Key and tempo changes that arrive while a tempo stream plays
// (set through the device's command queue, slid, or jumped to the far ends)
// are applied inside the counted mix too. The reader threads decode and
// allocate meanwhile: that is theirs, not the mix's.

#include "../engine/mix_allocation_counter.h"

#include "audio_fixtures.h"

#include "audio/audio_api.h"
#include "audio/decoder_source.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

using namespace audiotest;

namespace {

constexpr int kRate = 44100;

class FileStreamAllocation : public AudioLayerTest {
protected:
    void TearDown() override
    {
        mixalloc::counts().counting = false;
        AudioLayerTest::TearDown();
    }
};

TEST_F(FileStreamAllocation, FileAndTempoStreamsMixWithoutAllocating)
{
#ifndef VONLIRA_HAVE_ALLOCATION_HOOK
    GTEST_SKIP() << "counting allocations needs the address or thread sanitizer's hooks";
#else
    const QString path = tempPath(QStringLiteral("alloc.wav"));
    ASSERT_TRUE(writeWav(path, sine(440, kRate, 2, 20 * kRate), kRate, 2));
    const AudioHandle plain = audio::streamCreateFile(path, 0, 0, 0);
    ASSERT_NE(plain, 0u) << audio::errorCode();
    const AudioHandle decode = audio::streamCreateFile(path, 0, 0, audio::StreamDecode);
    const AudioHandle tempo = audio::tempoCreate(decode, audio::TempoFreeSource);
    ASSERT_NE(tempo, 0u) << audio::errorCode();
    ASSERT_TRUE(audio::channelSetAttribute(tempo, audio::AttribTempo, 10.0f));
    ASSERT_TRUE(audio::channelSetAttribute(tempo, audio::AttribTempoPitch, 2.0f));
    ASSERT_TRUE(audio::channelPlay(plain, false));
    ASSERT_TRUE(audio::channelPlay(tempo, false));

    // Warm-up: the mix buffers and SoundTouch's grow to their size once.
    ASSERT_TRUE(audio::pump(kRate));
    ASSERT_TRUE(mixalloc::installHook());
    mixalloc::Counting allocations;
    ASSERT_TRUE(audio::pump(kRate));
    ASSERT_TRUE(audio::channelSetPosition(plain, 8LL * kRate * 4, audio::PosByte));
    ASSERT_TRUE(audio::pump(2 * kRate));
    allocations.stop();

    EXPECT_EQ(allocations.mixing(), 0);
    EXPECT_EQ(audio::channelIsActive(plain), audio::StatePlaying);
    EXPECT_NEAR(audio::channelBytes2Seconds(plain, audio::channelGetPosition(plain, audio::PosByte)), 10.0,
                0.1);
    EXPECT_EQ(audio::streamDryBlocks(plain), 0u);
#endif
}

// One change to a playing tempo stream, then `pumpMs` of mixing.
struct TempoStep {
    enum class Kind { Set, Slide, Seek } kind;
    quint32 attrib; // Set and Slide
    float value;    // the attribute's value; Seek: seconds
    quint32 ms;     // Slide's length
    int pumpMs;
};

struct TempoChangeCase {
    const char *name;
    float tempo; // set before the counted stretch
    float pitch;
    bool loop; // a 3 s source that wraps inside the counted stretch
    std::vector<TempoStep> steps;
    float endTempo; // read back at the end
    float endPitch;
};

// Failures name the case, not its bytes.
void PrintTo(const TempoChangeCase &c, std::ostream *os)
{
    *os << c.name;
}

using K = TempoStep::Kind;
constexpr quint32 kTempo = audio::AttribTempo;
constexpr quint32 kPitch = audio::AttribTempoPitch;

const TempoChangeCase kTempoChanges[] = {
    // The time stretcher's stages change order when the resampling rate
    // crosses 1: the key moves from down to up and back.
    {"KeyCrossesNoChangeThroughTheQueue",
     10,
     -2,
     false,
     {{K::Set, kPitch, 2, 0, 300}, {K::Set, kPitch, -1.5f, 0, 300}, {K::Set, kPitch, 3, 0, 300}},
     10,
     3},
    {"KeySlidesAcrossNoChangeAndBack",
     0,
     -3,
     false,
     {{K::Slide, kPitch, 3, 500, 700}, {K::Slide, kPitch, -3, 400, 600}},
     0,
     -3},
    {"TempoSlidesWhileTheKeyIsChanged",
     10,
     2,
     false,
     {{K::Slide, kTempo, -30, 500, 700}, {K::Slide, kTempo, 40, 500, 700}},
     40,
     2},
    {"KeyAndTempoJumpToTheFarEnds",
     0,
     1,
     false,
     {{K::Set, kPitch, 12, 0, 200},
      {K::Set, kPitch, -12, 0, 200},
      {K::Set, kTempo, 5000, 0, 200},
      {K::Set, kPitch, 12, 0, 200},
      {K::Set, kTempo, -95, 0, 200},
      {K::Set, kPitch, -12, 0, 200},
      {K::Set, kTempo, 0, 0, 200}},
     0,
     -12},
    // A seek and a loop's wrap empty the stretcher; the next changes find
    // its buffers as large as before.
    {"ASeekThenTheFarEnds",
     -20,
     -12,
     false,
     {{K::Seek, 0, 1.0f, 0, 200},
      {K::Set, kTempo, 5000, 0, 200},
      {K::Set, kPitch, 12, 0, 200},
      {K::Set, kTempo, -95, 0, 300}},
     -95,
     12},
    {"ALoopWrapsThenTheKeyCrosses",
     100,
     -4,
     true,
     {{K::Set, kTempo, 100, 0, 1600},
      {K::Slide, kPitch, 4, 300, 400},
      {K::Set, kTempo, -95, 0, 200},
      {K::Set, kTempo, 5000, 0, 200}},
     5000,
     4},
    // Back to no change through the API: the stream seeks (off the mix)
    // and passes untouched; the next changes find the buffers as before.
    {"BackToNoChangeThenTheFarEnds",
     0,
     3,
     false,
     {{K::Set, kPitch, 0, 0, 200},
      {K::Set, kPitch, -12, 0, 200},
      {K::Set, kTempo, 5000, 0, 200},
      {K::Set, kPitch, 12, 0, 200},
      {K::Set, kTempo, -95, 0, 200}},
     -95,
     12},
    // Back to no change slid inside the mix: the stream keeps playing from
    // what was heard without waiting for its reader.
    {"KeySlidesBackToNoChange",
     0,
     5,
     false,
     {{K::Slide, kPitch, 0, 300, 500}, {K::Set, kPitch, -7, 0, 300}},
     0,
     -7},
};

class TempoChangeAllocation : public FileStreamAllocation,
                              public ::testing::WithParamInterface<TempoChangeCase> {};

TEST_P(TempoChangeAllocation, ChangesDuringPlaybackMixWithoutAllocating)
{
#ifndef VONLIRA_HAVE_ALLOCATION_HOOK
    GTEST_SKIP() << "counting allocations needs the address or thread sanitizer's hooks";
#else
    const TempoChangeCase &c = GetParam();
    const int seconds = c.loop ? 3 : 40;
    const QString path = tempPath(QStringLiteral("tempo.wav"));
    ASSERT_TRUE(writeWav(path, sine(440, kRate, 2, seconds * kRate), kRate, 2));
    const AudioHandle decode = audio::streamCreateFile(path, 0, 0, audio::StreamDecode);
    const AudioHandle tempo =
        audio::tempoCreate(decode, audio::TempoFreeSource | (c.loop ? audio::StreamLoop : 0));
    ASSERT_NE(tempo, 0u) << audio::errorCode();
    ASSERT_TRUE(audio::channelSetAttribute(tempo, kTempo, c.tempo));
    ASSERT_TRUE(audio::channelSetAttribute(tempo, kPitch, c.pitch));
    ASSERT_TRUE(audio::channelPlay(tempo, false));
    ASSERT_TRUE(audio::pump(kRate / 2)); // warm-up: the mix buffers grow to the block size

    ASSERT_TRUE(mixalloc::installHook());
    mixalloc::Counting allocations;
    for (const TempoStep &s : c.steps) {
        switch (s.kind) {
        case K::Set:
            ASSERT_TRUE(audio::channelSetAttribute(tempo, s.attrib, s.value));
            break;
        case K::Slide:
            ASSERT_TRUE(audio::channelSlideAttribute(tempo, s.attrib, s.value, s.ms));
            break;
        case K::Seek:
            ASSERT_TRUE(audio::channelSetPosition(tempo, audio::channelSeconds2Bytes(tempo, s.value),
                                                  audio::PosByte));
            break;
        }
        ASSERT_TRUE(audio::pump(static_cast<quint32>(kRate * s.pumpMs / 1000)));
    }
    allocations.stop();

    EXPECT_EQ(allocations.mixing(), 0);
    EXPECT_EQ(audio::channelIsActive(tempo), audio::StatePlaying);
    float value = 0;
    ASSERT_TRUE(audio::channelGetAttribute(tempo, kTempo, value));
    EXPECT_FLOAT_EQ(value, c.endTempo);
    ASSERT_TRUE(audio::channelGetAttribute(tempo, kPitch, value));
    EXPECT_FLOAT_EQ(value, c.endPitch);
    EXPECT_EQ(audio::streamDryBlocks(decode), 0u);
#endif
}

INSTANTIATE_TEST_SUITE_P(TempoStream, TempoChangeAllocation, ::testing::ValuesIn(kTempoChanges),
                         [](const ::testing::TestParamInfo<TempoChangeCase> &info) {
                             return info.param.name;
                         });

} // namespace
