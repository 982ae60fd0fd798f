// Plays a short beep on the default output where the machine has one.

#include "audio_fixtures.h"

#include "audio/audio_api.h"

#include <gtest/gtest.h>

#include <future>

using namespace audiotest;

namespace {

// Turns the manual clock off so that real output drives playback, then takes the stream's end sync
// as proof that the beep ran through.
TEST(AudioPortAudio, SmokeOnARealDevice)
{
    audio::setManualClock(false);
    // An init that succeeds may still have fallen back, so both are checked; the skip returns at
    // once, hence the free before it.
    if (!audio::init(1, 44100, 0) || audio::deviceFellBack(1)) {
        audio::free();
        GTEST_SKIP() << "no audio output device here";
    }
    const QString path = tempPath(QStringLiteral("beep.wav"));
    // 4410 frames at 44100 Hz last 0.1 s, far inside the 20 s wait below.
    ASSERT_TRUE(writeWav(path, sine(880, 44100, 2, 4410, 0.05), 44100, 2));
    const AudioHandle h = audio::streamCreateFile(path, 0, 0, 0);
    std::promise<void> ended;
    // Set before play so that so short a stream cannot end unheard; a promise takes one value, so
    // a second end would throw.
    audio::channelSetSync(
        h, audio::SyncEnd, 0,
        [](AudioHandle, AudioHandle, quint32, void *p) { static_cast<std::promise<void> *>(p)->set_value(); },
        &ended);
    ASSERT_TRUE(audio::channelPlay(h, false));
    EXPECT_EQ(ended.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_TRUE(audio::setConfig(audio::ConfigBuffer, 200));
    audio::free();
}

} // namespace
