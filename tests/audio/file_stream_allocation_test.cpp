// File streams mix without allocating: a WAV stream and a tempo stream with
// a key change (SoundTouch after the reader ring) play, with every heap
// allocation counted while the device mixes; a seek happens in the counted
// stretch. The reader threads decode and allocate meanwhile: that is theirs,
// not the mix's.

#include "../engine/mix_allocation_counter.h"

#include "audio_fixtures.h"

#include "audio/audio_api.h"
#include "audio/decoder_source.h"

#include <gtest/gtest.h>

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

} // namespace
