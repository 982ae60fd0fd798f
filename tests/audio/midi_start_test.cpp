// A MIDI stream starts on a synthesiser made ahead of time: it sounds
// exactly like one made on the spot, a change of fonts is never answered
// with a synthesiser of the old fonts, and the pool keeps one ready.

#include "midi_test_support.h"

#include "audio/midi/song_loudness.h"
#include "audio/midi/synth_pool.h"

#include <atomic>
#include <chrono>
#include <vector>

using namespace miditest;
using audio::midi::SynthKey;
using audio::midi::SynthPool;

namespace {

// Two seconds with a piano chord, a bass, drums and reverb and chorus sends.
QString shortSong()
{
    smf::Track t;
    t.tempo(0, 500000).raw(0, {0xC0, 0}).raw(0, {0xC1, 33}).raw(0, {0xB0, 91, 100}).raw(0, {0xB1, 93, 90});
    t.noteOn(0, 0, 60, 100).noteOn(0, 0, 64, 90).noteOn(0, 1, 36, 110).noteOn(0, 9, 36, 120);
    t.noteOff(240, 9, 36).noteOn(240, 9, 38, 110).noteOff(240, 9, 38);
    t.noteOff(240, 0, 60).noteOff(0, 0, 64).noteOff(0, 1, 36).end(960);
    return writeSong("short.mid", t);
}

// The stream's whole sound once its gain is settled (the analysis is waited
// for, so both streams play at their final gain from the first sample).
std::vector<float> soundOf(AudioHandle h)
{
    audio::MidiLoudness l;
    EXPECT_TRUE(audio::midiStreamGetLoudness(h, true, l)) << audio::errorCode();
    return render(h, 4 * kRate);
}

TEST(MidiStart, APreparedSynthesiserSoundsExactlyLikeOneMadeOnTheSpot)
{
    SKIP_WITHOUT_GM_FONT();
    const quint32 font = useGmFont();
    const QString path = shortSong();
    // A sample rate no other stream used: nothing is prepared for it yet.
    static int run = 0;
    const int rate = 31000 + 10 * run++;
    const SynthKey key{rate, true, {audio::MidiFont{font, -1, 0}}};

    const quint64 before = SynthPool::preparedTakes(rate);
    const AudioHandle onTheSpot = audio::midiStreamCreateFile(path, audio::StreamDecode | audio::StreamFloat,
                                                              static_cast<quint32>(rate));
    ASSERT_NE(onTheSpot, 0u) << audio::errorCode();
    EXPECT_EQ(SynthPool::preparedTakes(rate), before);

    SynthPool::get().prime(key, true);
    const quint64 primed = SynthPool::preparedTakes(rate);
    const AudioHandle prepared = audio::midiStreamCreateFile(path, audio::StreamDecode | audio::StreamFloat,
                                                             static_cast<quint32>(rate));
    ASSERT_NE(prepared, 0u) << audio::errorCode();
    EXPECT_EQ(SynthPool::preparedTakes(rate), primed + 1);

    const std::vector<float> fresh = soundOf(onTheSpot);
    const std::vector<float> ready = soundOf(prepared);
    ASSERT_GT(fresh.size(), static_cast<size_t>(kRate));
    EXPECT_GT(peak(fresh, 0, kRate), 0.01f);
    ASSERT_EQ(ready.size(), fresh.size());
    size_t differ = 0;
    for (size_t i = 0; i < fresh.size(); ++i)
        differ += fresh[i] != ready[i];
    EXPECT_EQ(differ, 0u);
    audio::streamFree(onTheSpot);
    audio::streamFree(prepared);
}

TEST(MidiStart, NewDefaultFontsAreNeverAnsweredWithASynthesiserOfTheOldOnes)
{
    SKIP_WITHOUT_GM_FONT();
    const quint32 font = useGmFont();
    const QString path = shortSong();
    const SynthKey withFont{kRate, true, {audio::MidiFont{font, -1, 0}}};
    SynthPool::get().prime(withFont, true);

    // No font at all: the prepared synthesiser holds the GM font and must
    // not be used; the song has no instrument to sound with.
    ASSERT_TRUE(audio::midiStreamSetFonts(0, {}));
    const quint64 before = SynthPool::preparedTakes(kRate);
    const AudioHandle bare = audio::midiStreamCreateFile(path, audio::StreamDecode | audio::StreamFloat, 0);
    ASSERT_NE(bare, 0u) << audio::errorCode();
    EXPECT_LT(peak(render(bare, kRate), 0, kRate), 1e-6f);
    audio::streamFree(bare);

    // The font back: the prepared synthesiser is taken and sounds.
    useGmFont();
    SynthPool::get().prime(withFont, true);
    const AudioHandle h = audio::midiStreamCreateFile(path, audio::StreamDecode | audio::StreamFloat, 0);
    ASSERT_NE(h, 0u);
    EXPECT_GT(SynthPool::preparedTakes(kRate), before);
    EXPECT_GT(peak(render(h, kRate), 0, kRate), 0.01f);
    audio::streamFree(h);
}

// The pool's time for one test: it stands still until the test moves it,
// so what the pool decides by time follows the test's steps, not the load.
class ManualPoolClock : public audio::midi::PoolClock {
public:
    ManualPoolClock() { SynthPool::get().setClock(this); }
    ~ManualPoolClock() override { SynthPool::get().setClock(nullptr); }
    ManualPoolClock(const ManualPoolClock &) = delete;
    ManualPoolClock &operator=(const ManualPoolClock &) = delete;

    time_point now() const override { return now_.load(); }
    void advance(std::chrono::milliseconds by)
    {
        now_.store(now_.load() + by);
        SynthPool::get().clockMoved();
    }

private:
    std::atomic<time_point> now_{std::chrono::steady_clock::now()};
};

// A MIDI song starts two streams of one kind (the song and its metronome):
// both find a synthesiser ready when two were asked for, and a kind whose
// streams come in pairs is kept two deep from its second pair on.
TEST(MidiStart, StreamsStartedInPairsBothFindASynthesiserReady)
{
    SKIP_WITHOUT_GM_FONT();
    const quint32 font = useGmFont();
    const QString path = shortSong();
    static int run = 0;
    const auto startPair = [&](int rate) {
        for (int i = 0; i < 2; ++i) {
            const AudioHandle h = audio::midiStreamCreateFile(path, audio::StreamDecode | audio::StreamFloat,
                                                              static_cast<quint32>(rate));
            ASSERT_NE(h, 0u) << audio::errorCode();
            audio::streamFree(h);
        }
    };
    // Between moves the pool builds nothing after a take, however slowly
    // the machine runs; a move past the quiet time lets it build.
    ManualPoolClock clock;

    const int asked = 32000 + 10 * run;
    clock.advance(SynthPool::kQuietAfterTake);
    SynthPool::get().prime(SynthKey{asked, true, {audio::MidiFont{font, -1, 0}}}, true, 2);
    quint64 before = SynthPool::preparedTakes(asked);
    startPair(asked);
    EXPECT_EQ(SynthPool::preparedTakes(asked), before + 2);

    const int learnt = 33000 + 10 * run++;
    const SynthKey key{learnt, true, {audio::MidiFont{font, -1, 0}}};
    clock.advance(SynthPool::kPairedTakes);
    SynthPool::get().prime(key, true);
    before = SynthPool::preparedTakes(learnt);
    startPair(learnt); // the second finds none ready and makes its own
    EXPECT_EQ(SynthPool::preparedTakes(learnt), before + 1);
    // The pool refills once the quiet time is over; two are kept from now on.
    clock.advance(SynthPool::kQuietAfterTake);
    ASSERT_EQ(SynthPool::waitUntilFull(key), 2u);
    startPair(learnt);
    EXPECT_EQ(SynthPool::preparedTakes(learnt), before + 3);
}

TEST(MidiStart, StreamsMadeOneAfterAnotherEachGetASynthesiserOfTheirOwn)
{
    SKIP_WITHOUT_GM_FONT();
    useGmFont();
    const QString path = shortSong();
    // Faster than the pool refills: takers wait for a build under way or
    // make their own; every stream sounds, none shares a synthesiser.
    std::vector<AudioHandle> streams;
    for (int i = 0; i < 6; ++i) {
        streams.push_back(audio::midiStreamCreateFile(path, audio::StreamDecode | audio::StreamFloat, 0));
        ASSERT_NE(streams.back(), 0u) << audio::errorCode();
    }
    std::vector<std::vector<float>> sounds;
    for (AudioHandle h : streams)
        sounds.push_back(soundOf(h));
    for (size_t i = 0; i < sounds.size(); ++i) {
        EXPECT_GT(peak(sounds[i], 0, kRate), 0.01f) << i;
        EXPECT_EQ(sounds[i], sounds[0]) << i;
    }
    for (AudioHandle h : streams)
        audio::streamFree(h);
}

} // namespace
