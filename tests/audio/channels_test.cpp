// Playing channels on the manual clock: play, pause, stop, loop, slides,
// syncs of both kinds, callbacks into the layer, the DSP slot and the mix.

#include "audio_fixtures.h"

#include "audio/audio_api.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <future>
#include <thread>

using namespace audiotest;

namespace {

constexpr int kRate = 44100;

// What a sync callback saw. The channel and thread fields are plain, so a test reads them after it
// has seen the count in fired.
struct Counter {
    std::atomic<int> fired{0};
    std::atomic<quint32> data{0};
    AudioHandle lastChannel = 0;
    std::thread::id thread;
};

void countSync(AudioHandle, AudioHandle channel, quint32 data, void *user)
{
    auto *c = static_cast<Counter *>(user);
    c->lastChannel = channel;
    c->data = data;
    c->thread = std::this_thread::get_id();
    // Raised last: whoever reads the new count also sees the plain fields written above it.
    ++c->fired;
}

class ChannelTest : public AudioLayerTest {
protected:
    // Writes a 440 Hz WAV and opens it. Failures are reported with EXPECT because ASSERT cannot be
    // used in a function that returns a value; the caller then gets the handle as it came, 0 on
    // failure.
    AudioHandle playable(const QString &name, int frames, int channels = 2, quint32 flags = 0)
    {
        const QString path = tempPath(name);
        EXPECT_TRUE(writeWav(path, sine(440, kRate, channels, frames), kRate, channels));
        const AudioHandle h = audio::streamCreateFile(path, 0, 0, flags);
        EXPECT_NE(h, 0u) << audio::errorCode();
        return h;
    }
};

TEST_F(ChannelTest, PlayPauseResumeKeepsThePosition)
{
    const AudioHandle h = playable(QStringLiteral("p.wav"), kRate);
    EXPECT_EQ(audio::channelIsActive(h), audio::StateStopped);
    // A stream that was never started cannot be paused, and the call says so through the error
    // code.
    EXPECT_FALSE(audio::channelPause(h));
    EXPECT_EQ(audio::errorCode(), audio::ErrNotPlaying);
    ASSERT_TRUE(audio::channelPlay(h, false));
    audio::pump(4410);
    // Positions are in bytes of 16-bit stereo, 4 to a frame, so 4410 frames are byte 17640.
    EXPECT_EQ(audio::channelGetPosition(h, audio::PosByte), 4410 * 4);
    ASSERT_TRUE(audio::channelPause(h));
    EXPECT_EQ(audio::channelIsActive(h), audio::StatePaused);
    audio::pump(10000);
    EXPECT_EQ(audio::channelGetPosition(h, audio::PosByte), 4410 * 4);
    // Without the restart flag, play resumes where the pause left off: 4410 + 441 = 4851 frames.
    // The 10000 frames pumped during the pause count for nothing.
    ASSERT_TRUE(audio::channelPlay(h, false));
    audio::pump(441);
    EXPECT_EQ(audio::channelGetPosition(h, audio::PosByte), 4851 * 4);
    ASSERT_TRUE(audio::channelStop(h));
    EXPECT_EQ(audio::channelIsActive(h), audio::StateStopped);
    // With the restart flag, play begins at frame 0, so 100 pumped frames put the position at 100.
    ASSERT_TRUE(audio::channelPlay(h, true));
    audio::pump(100);
    EXPECT_EQ(audio::channelGetPosition(h, audio::PosByte), 100 * 4);
    EXPECT_GT(audio::channelGetLevel(h) & 0xFFFF, 10000u);
}

TEST_F(ChannelTest, EndSyncFiresOnceAndAtEveryLoopWrap)
{
    Counter ends;
    const AudioHandle once = playable(QStringLiteral("once.wav"), 4410);
    ASSERT_NE(audio::channelSetSync(once, audio::SyncEnd, 0, &countSync, &ends), 0u);
    audio::channelPlay(once, false);
    // Ten times the length of the stream, so the end falls well inside the pump; the second pump
    // further down shows that a stopped stream does not report its end again.
    audio::pump(kRate);
    EXPECT_EQ(ends.fired, 1);
    EXPECT_EQ(ends.lastChannel, once);
    EXPECT_NE(ends.thread, std::this_thread::get_id()); // the sync thread
    EXPECT_EQ(audio::channelIsActive(once), audio::StateStopped);
    audio::pump(kRate);
    EXPECT_EQ(ends.fired, 1);

    Counter wraps;
    const AudioHandle looped = playable(QStringLiteral("loop.wav"), 4410);
    // The second argument holds the new bits and the third the mask of bits to change; the result
    // carries the flags after the change.
    EXPECT_EQ(audio::channelFlags(looped, audio::StreamLoop, audio::StreamLoop) & audio::StreamLoop,
              audio::StreamLoop);
    audio::channelSetSync(looped, audio::SyncEnd | audio::SyncMixtime, 0, &countSync, &wraps);
    audio::channelPlay(looped, false);
    // 15230 frames over a 4410 frame loop: three wraps use 13230 and the remaining 2000 are the
    // position expected below.
    audio::pump(4410 * 3 + 2000);
    EXPECT_EQ(wraps.fired, 3);
    EXPECT_EQ(wraps.thread, std::this_thread::get_id()); // mix time: inside pump
    EXPECT_EQ(audio::channelIsActive(looped), audio::StatePlaying);
    EXPECT_EQ(audio::channelGetPosition(looped, audio::PosByte), 2000 * 4);
}

TEST_F(ChannelTest, SlideEndFiresOnceAndMovesTheValue)
{
    // Two seconds, because the pumps below play 46305 frames in all and the stream must not end
    // before the pause.
    const AudioHandle h = playable(QStringLiteral("s.wav"), 2 * kRate);
    Counter slides;
    audio::channelSetSync(h, audio::SyncSlide, 0, &countSync, &slides);
    audio::channelPlay(h, false);
    ASSERT_TRUE(audio::channelSlideAttribute(h, audio::AttribVolume, 0.0f, 100));
    EXPECT_TRUE(audio::channelIsSliding(h, audio::AttribVolume));
    // The slide takes 100 ms, which is 4410 frames at this rate, so 2205 frames is its midpoint
    // and the volume should be about halfway down to 0.
    audio::pump(2205);
    float v = -1;
    audio::channelGetAttribute(h, audio::AttribVolume, v);
    EXPECT_NEAR(v, 0.5f, 0.05f);
    EXPECT_EQ(slides.fired, 0);
    // Carries the stream far past the end of the slide, so the value has settled on its target and
    // the sync has fired.
    audio::pump(kRate / 2);
    EXPECT_EQ(slides.fired, 1);
    // A slide sync passes the attribute that finished sliding as its data.
    EXPECT_EQ(slides.data, audio::AttribVolume);
    EXPECT_FALSE(audio::channelIsSliding(h, audio::AttribVolume));
    audio::channelGetAttribute(h, audio::AttribVolume, v);
    EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(audio::channelGetLevel(h), 0u);
    audio::pump(kRate / 2);
    EXPECT_EQ(slides.fired, 1);

    // A paused stream's slide waits for it.
    audio::channelSlideAttribute(h, audio::AttribPan, -1.0f, 50);
    // The slide would need 2205 frames, and the 44100 pumped while paused would finish it many
    // times over if it ran.
    audio::channelPause(h);
    audio::pump(kRate);
    EXPECT_EQ(slides.fired, 1);
}

TEST_F(ChannelTest, RemovedAndOneTimeSyncs)
{
    const AudioHandle h = playable(QStringLiteral("r.wav"), 441);
    Counter removed, onetime;
    const AudioHandle s = audio::channelSetSync(h, audio::SyncEnd, 0, &countSync, &removed);
    audio::channelSetSync(h, audio::SyncEnd | audio::SyncOnetime | audio::SyncMixtime, 0, &countSync,
                          &onetime);
    EXPECT_TRUE(audio::channelRemoveSync(h, s));
    // The handle is dead after the first removal, so removing it again fails.
    EXPECT_FALSE(audio::channelRemoveSync(h, s));
    audio::channelFlags(h, audio::StreamLoop, audio::StreamLoop);
    audio::channelPlay(h, false);
    // Four passes of the looped 441 frames reach the end repeatedly, yet the one-time sync fires
    // at the first end and is then gone.
    audio::pump(441 * 4);
    EXPECT_EQ(removed.fired, 0);
    EXPECT_EQ(onetime.fired, 1);
    // Kinds that only MIDI streams raise are refused on a sampled stream.
    EXPECT_EQ(audio::channelSetSync(h, audio::SyncMidiEvent, 0, &countSync, &removed), 0u);
    EXPECT_EQ(audio::errorCode(), audio::ErrIllegalType);
}

// Callbacks that call back into the layer, on both threads.
struct Reentry {
    AudioHandle other = 0;
    std::atomic<int> calls{0};
    // Starts at a value the expected position cannot equal, so a callback that never ran shows up
    // in the test.
    qint64 position = -2;
};

// Runs inside the pump, at the moment the stream ends, and changes that same stream. The first
// call restarts it and the second frees it, so the handle must not be used after that.
void restartFromMixtime(AudioHandle, AudioHandle channel, quint32, void *user)
{
    auto *r = static_cast<Reentry *>(user);
    r->position = audio::channelGetPosition(channel, audio::PosByte);
    audio::channelSetAttribute(channel, audio::AttribVolume, 0.5f);
    if (++r->calls == 1)
        audio::channelPlay(channel, true); // from its own end: plays again
    else
        audio::streamFree(channel); // and frees itself the second time
}

// Frees the channel whose end is being reported, then starts another one. The count goes up last,
// so a count of 1 means both calls have been made.
void playOtherFromSyncThread(AudioHandle, AudioHandle channel, quint32, void *user)
{
    auto *r = static_cast<Reentry *>(user);
    audio::streamFree(channel);
    audio::channelPlay(r->other, true);
    ++r->calls;
}

TEST_F(ChannelTest, CallbacksMayCallBackIntoTheLayer)
{
    Reentry mix;
    const AudioHandle a = playable(QStringLiteral("a.wav"), 441);
    audio::channelSetSync(a, audio::SyncEnd | audio::SyncMixtime, 0, &restartFromMixtime, &mix);
    audio::channelPlay(a, false);
    // The stream ends at frame 441, is restarted, ends again at 882 and is freed there; the rest
    // of the 2205 frames must not bring a third call.
    audio::pump(441 * 5);
    EXPECT_EQ(mix.calls, 2);
    // Read in the callback before the restart, so it is the end of the stream, 441 frames of 4
    // bytes, and not 0.
    EXPECT_EQ(mix.position, 441 * 4);
    EXPECT_EQ(audio::channelIsActive(a), audio::StateStopped);
    EXPECT_FALSE(audio::streamFree(a)); // freed by its own callback

    Reentry thread;
    const AudioHandle b = playable(QStringLiteral("b.wav"), 441);
    // Set before the sync is registered, since the callback reads it on another thread. The stream
    // lasts a second, so it is still playing when the state is checked.
    thread.other = playable(QStringLiteral("c.wav"), kRate);
    audio::channelSetSync(b, audio::SyncEnd, 0, &playOtherFromSyncThread, &thread);
    audio::channelPlay(b, false);
    audio::pump(1000);
    EXPECT_EQ(thread.calls, 1);
    EXPECT_EQ(audio::channelIsActive(thread.other), audio::StatePlaying);
    EXPECT_FALSE(audio::streamFree(b));
}

TEST_F(ChannelTest, AutoFreeStreamsGoWhenTheyEnd)
{
    // The end sync is delivered before the stream goes: a song that frees
    // itself still reports its end.
    Counter ends;
    const AudioHandle h = playable(QStringLiteral("auto.wav"), 441, 2, audio::StreamAutoFree);
    ASSERT_NE(audio::channelSetSync(h, audio::SyncEnd, 0, &countSync, &ends), 0u);
    audio::channelPlay(h, false);
    audio::pump(2000);
    EXPECT_EQ(ends.fired, 1);
    EXPECT_EQ(ends.lastChannel, h);
    EXPECT_FALSE(audio::streamFree(h));
    EXPECT_EQ(audio::errorCode(), audio::ErrHandle);

    // Stopped by hand, it goes too.
    const AudioHandle s = playable(QStringLiteral("auto2.wav"), 44100, 2, audio::StreamAutoFree);
    audio::channelPlay(s, false);
    audio::pump(100);
    // This stream is a second long and only 100 frames in, so the stop is what makes it go and not
    // its end.
    EXPECT_TRUE(audio::channelStop(s));
    audio::pump(100);
    EXPECT_FALSE(audio::streamFree(s));
}

// An effect that scales samples by a gain which can be changed through its parameters.
class Halve : public audio::AudioEffect {
public:
    void process(float *s, int frames, int channels, int) override
    {
        // Samples are interleaved, so the loop covers frames times channels values.
        for (int i = 0; i < frames * channels; ++i)
            s[i] *= gain;
    }
    // The pointer form of any_cast gives null for another type instead of throwing, so a wrong
    // parameter is refused quietly.
    bool acceptsParameters(const std::any &p) const override { return std::any_cast<float>(&p) != nullptr; }
    bool setParameters(const std::any &p) override
    {
        if (const float *g = std::any_cast<float>(&p)) {
            gain = *g;
            return true;
        }
        return false;
    }
    float gain = 0.5f;
};

TEST_F(ChannelTest, DspSlotProcessesTheStream)
{
    const QString path = tempPath(QStringLiteral("dsp.wav"));
    ASSERT_TRUE(writeWav(path, ramp(1, 1000), kRate, 1));
    const AudioHandle h = audio::streamCreateFile(path, 0, 0, audio::StreamDecode);
    const AudioHandle fx = audio::channelSetFX(h, std::make_unique<Halve>(), 0);
    ASSERT_NE(fx, 0u);
    qint16 s[10];
    // Byte 200 is frame 100 in a mono 16-bit file. Reading moves the position on, so each
    // measurement below seeks back here to compare against the same ramp value.
    audio::channelSetPosition(h, 200, audio::PosByte);
    audio::channelGetData(h, s, sizeof s);
    EXPECT_NEAR(s[0], rampValue(100) / 2, 1);
    EXPECT_TRUE(audio::fxSetParameters(fx, 0.25f));
    // A QString is not the float this effect accepts, so the layer refuses it and the gain stays
    // at 0.25 for the next read.
    EXPECT_FALSE(audio::fxSetParameters(fx, QString()));
    EXPECT_EQ(audio::errorCode(), audio::ErrIllegalParam);
    audio::channelSetPosition(h, 200, audio::PosByte);
    audio::channelGetData(h, s, sizeof s);
    EXPECT_NEAR(s[0], rampValue(100) / 4, 1);
    EXPECT_TRUE(audio::channelRemoveFX(h, fx));
    // Removing the effect also invalidates its handle.
    EXPECT_FALSE(audio::fxSetParameters(fx, 0.5f));
    audio::channelSetPosition(h, 200, audio::PosByte);
    audio::channelGetData(h, s, sizeof s);
    // Exact this time, with no tolerance: without an effect the samples come through untouched.
    EXPECT_EQ(s[0], rampValue(100));
}

TEST_F(ChannelTest, PanAndMonoDownmixInTheMix)
{
    // A stereo stream whose sound is only on the right.
    Samples right = sine(440, kRate, 2, kRate);
    for (size_t i = 0; i < right.size(); i += 2)
        right[i] = 0;
    const QString path = tempPath(QStringLiteral("right.wav"));
    ASSERT_TRUE(writeWav(path, right, kRate, 2));

    // Largest absolute value on the left and on the right of an interleaved stereo mix.
    const auto peaks = [](const std::vector<float> &mix) {
        float l = 0, r = 0;
        for (size_t i = 0; i + 1 < mix.size(); i += 2) {
            l = std::max(l, std::fabs(mix[i]));
            r = std::max(r, std::fabs(mix[i + 1]));
        }
        return std::pair{l, r};
    };

    const AudioHandle h = audio::streamCreateFile(path, 0, 0, 0);
    audio::channelSetAttribute(h, audio::AttribPan, -1.0f);
    // Capture is switched on before play so that the recording holds the sound from its first
    // frame.
    audio::setCapture(0, true);
    audio::channelPlay(h, false);
    audio::pump(4410);
    auto [l, r] = peaks(audio::takeCaptured(0));
    EXPECT_EQ(l, 0.0f); // balance: the right channel is dropped
    EXPECT_EQ(r, 0.0f);

    // On a mono-downmix device the whole sound moves to the left.
    audio::free();
    audio::setManualClock(true);
    ASSERT_TRUE(audio::init(0, 44100, audio::DeviceMono));
    const AudioHandle m = audio::streamCreateFile(path, 0, 0, 0);
    audio::channelSetAttribute(m, audio::AttribPan, -1.0f);
    audio::setCapture(0, true);
    audio::channelPlay(m, false);
    audio::pump(4410);
    std::tie(l, r) = peaks(audio::takeCaptured(0));
    // The left side of the file is silent, so anything heard here came from the right: the
    // channels were mixed before the pan was applied.
    EXPECT_NEAR(l, 0.25f, 0.01f);
    EXPECT_EQ(r, 0.0f);
}

TEST_F(ChannelTest, StreamsOfOtherRatesPlayAtTheirOwnSpeed)
{
    const QString path = tempPath(QStringLiteral("r22.wav"));
    ASSERT_TRUE(writeWav(path, sine(441, 22050, 1, 22050), 22050, 1));
    const AudioHandle h = audio::streamCreateFile(path, 0, 0, 0);
    audio::setCapture(0, true);
    audio::channelPlay(h, false);
    // Half a second of device time. The stream advances half a second of its own as well, 11025 of
    // its 22050 frames, although the device consumed 22050.
    audio::pump(kRate / 2);
    EXPECT_NEAR(audio::channelBytes2Seconds(h, audio::channelGetPosition(h, audio::PosByte)), 0.5, 0.002);
    const std::vector<float> mix = audio::takeCaptured(0);
    Samples left;
    // Takes the left of each pair and scales it to 16 bits, the sample form that the frequency
    // measurement works on.
    for (size_t i = 0; i < mix.size(); i += 2)
        left.push_back(qint16(mix[i] * 32767));
    // Played one source frame per device frame, the tone would come out at 882 Hz, an octave too
    // high.
    EXPECT_NEAR(measureFrequency(left, 1, kRate), 441.0, 2.0);
}

TEST_F(ChannelTest, FreeStopsAndReleasesEveryStream)
{
    const AudioHandle h = playable(QStringLiteral("f.wav"), kRate);
    audio::channelPlay(h, false);
    ASSERT_TRUE(audio::free());
    EXPECT_EQ(audio::channelIsActive(h), audio::StateStopped);
    EXPECT_EQ(audio::errorCode(), audio::ErrHandle);
    // The device is gone, so there is nothing to pump and the error changes from a bad handle to a
    // missing init.
    EXPECT_FALSE(audio::pump(100));
    EXPECT_EQ(audio::errorCode(), audio::ErrInit);
    // Without a device nothing plays, but decoding works.
    const QString path = tempPath(QStringLiteral("g.wav"));
    writeWav(path, ramp(1, 10), kRate, 1);
    EXPECT_EQ(audio::streamCreateFile(path, 0, 0, 0), 0u);
    EXPECT_EQ(audio::errorCode(), audio::ErrInit);
    EXPECT_NE(audio::streamCreateFile(path, 0, 0, audio::StreamDecode), 0u);
}

void signalEnd(AudioHandle, AudioHandle, quint32, void *user)
{
    // A promise can be set once and a second call would throw, so this callback suits a sync that
    // fires a single time.
    static_cast<std::promise<void> *>(user)->set_value();
}

// A plain test without the fixture, so it sets the clock mode, opens the device and frees the
// layer itself.
TEST(AudioRealTimeClock, NoSoundDevicePlaysOnItsClockThread)
{
    // No pump: the clock thread plays the stream and its end sync arrives.
    audio::setManualClock(false);
    ASSERT_TRUE(audio::init(0, 44100, 0));
    const QString path = tempPath(QStringLiteral("rt.wav"));
    ASSERT_TRUE(writeWav(path, sine(440, kRate, 2, 441), kRate, 2));
    const AudioHandle h = audio::streamCreateFile(path, 0, 0, 0);
    std::promise<void> ended;
    audio::channelSetSync(h, audio::SyncEnd, 0, &signalEnd, &ended);
    ASSERT_TRUE(audio::channelPlay(h, false));
    // The stream lasts 10 ms; the long limit only keeps a slow machine from failing the test, as
    // the wait returns as soon as the end arrives.
    EXPECT_EQ(ended.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(audio::channelGetPosition(h, audio::PosByte), 441 * 4);
    // Called while the promise is still in scope, as the sync holds a pointer to it.
    audio::free();
}

} // namespace
