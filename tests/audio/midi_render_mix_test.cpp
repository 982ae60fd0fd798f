// The two ways a MIDI stream mixes its channels: straight into one stereo
// pair while every channel plays at its full level with no effect of its own,
// pair by pair otherwise. Both must give the same samples, and a song that
// moves from one to the other between blocks must play on without a seam.
// The first way leaves a synthesiser alone once it rests (no voice, and its
// effects below hearing), which must change nothing that is heard.

#include "midi_test_support.h"

#include "audio/midi/midi_sequence.h"
#include "audio/midi/midi_source.h"
#include "audio/stream_source.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace miditest;
using audio::MidiEvent;
using audio::midi::MidiSequence;
using audio::midi::MidiSource;

namespace {

class NoSyncs final : public audio::SyncSink {
public:
    void raise(quint32, quint64, quint32) override {}
    bool wants(quint32) const override { return false; }
    qint64 nextParam(quint32, quint64) const override { return -1; }
};

constexpr int kBlock = 441; // a 10 ms period, as a device asks for it
constexpr int kBlocks = 160;

// Piano, strings and drums over a second and a half, the first two sending
// to the reverb and the chorus, so the mix holds every kind of output the
// synthesiser has.
std::shared_ptr<const MidiSequence> song()
{
    std::vector<MidiEvent> e;
    const auto at = [&](quint32 tick, quint32 type, quint32 param, quint32 chan) {
        e.push_back(MidiEvent{type, param, chan, tick, 0});
    };
    at(0, audio::MidiEventProgram, 0, 0);
    at(0, audio::MidiEventProgram, 48, 1);
    at(0, audio::MidiEventReverb, 110, 0);
    at(0, audio::MidiEventChorus, 100, 1);
    at(0, audio::MidiEventPan, 20, 0);
    at(0, audio::MidiEventPan, 110, 1);
    for (quint32 beat = 0; beat < 3; ++beat) {
        const quint32 t = beat * 480;
        at(t, audio::MidiEventNote, (60 + beat * 4) | (100u << 8), 0);
        at(t + 400, audio::MidiEventNote, 60 + beat * 4, 0);
        at(t, audio::MidiEventNote, 36 | (120u << 8), 9);
        at(t + 240, audio::MidiEventNote, 42 | (90u << 8), 9);
    }
    at(0, audio::MidiEventNote, 55 | (90u << 8), 1);
    at(1200, audio::MidiEventNote, 55, 1);
    at(1800, audio::MidiEventControl, 1 | (0u << 8), 0);
    return std::make_shared<const MidiSequence>(MidiSequence::fromEvents(e, 480));
}

std::unique_ptr<MidiSource> source(const std::shared_ptr<const MidiSequence> &seq)
{
    // The analysis' kind of source: reverb and chorus on, no gain stage that
    // would follow a worker's timing.
    auto s = MidiSource::createAnalysis(seq, kRate, {audio::MidiFont{useGmFont(), -1, 0}});
    EXPECT_NE(s, nullptr);
    return s;
}

// Renders block after block; `before(i)` runs ahead of block i.
template <typename F> std::vector<float> renderBlocks(MidiSource &s, F before)
{
    NoSyncs syncs;
    std::vector<float> out(static_cast<size_t>(kBlock) * 2 * kBlocks, 0.0f);
    for (int i = 0; i < kBlocks; ++i) {
        before(i);
        EXPECT_EQ(s.read(out.data() + static_cast<size_t>(i) * kBlock * 2, kBlock, syncs), kBlock);
    }
    return out;
}

float largestDifference(const std::vector<float> &a, const std::vector<float> &b)
{
    float d = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        d = std::max(d, std::fabs(a[i] - b[i]));
    return d;
}

double rmsDb(const std::vector<float> &s, int from, int to)
{
    double sum = 0;
    for (int i = 2 * from; i < 2 * to; ++i)
        sum += static_cast<double>(s[static_cast<size_t>(i)]) * s[static_cast<size_t>(i)];
    return 10 * std::log10(sum / (2.0 * (to - from)));
}

// Float sums taken in another order: far below one step of 16-bit output.
constexpr float kRounding = 1e-5f;

TEST(MidiRenderMix, OnePairAndPairByPairGiveTheSameSamples)
{
    SKIP_WITHOUT_GM_FONT();
    const auto seq = song();
    auto onePair = source(seq);
    auto byPair = source(seq);
    ASSERT_TRUE(onePair && byPair);
    // A level on a channel that plays nothing changes no sample, but asks
    // for the channels' own pairs.
    ASSERT_TRUE(byPair->sendEvent(15, audio::MidiEventMixLevel, 50));
    EXPECT_FALSE(onePair->mixesChannelPairs());
    EXPECT_TRUE(byPair->mixesChannelPairs());

    const std::vector<float> a = renderBlocks(*onePair, [](int) {});
    const std::vector<float> b = renderBlocks(*byPair, [](int) {});
    ASSERT_GT(peak(a, 0, kBlock * kBlocks), 0.05f);
    // Each side holds its own channel (panned), so a mix that kept only the
    // first pair would fail here as well as on the samples.
    EXPECT_GT(peak(a, kRate / 4, kRate / 2, 0), 0.01f);
    EXPECT_GT(peak(a, kRate / 4, kRate / 2, 1), 0.01f);
    EXPECT_LT(largestDifference(a, b), kRounding);
}

TEST(MidiRenderMix, SwitchingWaysBetweenBlocksLeavesNoSeam)
{
    SKIP_WITHOUT_GM_FONT();
    const auto seq = song();
    auto steady = source(seq);
    auto switching = source(seq);
    ASSERT_TRUE(steady && switching);
    const std::vector<float> a = renderBlocks(*steady, [](int) {});
    // Pair by pair for a while in the middle of the notes, then back, and
    // again for the tail of the reverb.
    const std::vector<float> b = renderBlocks(*switching, [&](int i) {
        if (i == 17 || i == 121)
            switching->sendEvent(15, audio::MidiEventMixLevel, 50);
        if (i == 64)
            switching->sendEvent(15, audio::MidiEventMixLevel, 100);
    });
    EXPECT_TRUE(switching->mixesChannelPairs());
    EXPECT_LT(largestDifference(a, b), kRounding);
}

// A piano note into the reverb, four seconds with no note, then another:
// between them the synthesiser rests once its reverb has died away.
std::shared_ptr<const MidiSequence> notesApart()
{
    std::vector<MidiEvent> e;
    const auto at = [&](quint32 tick, quint32 type, quint32 param, quint32 chan) {
        e.push_back(MidiEvent{type, param, chan, tick, 0});
    };
    at(0, audio::MidiEventProgram, 0, 0);
    at(0, audio::MidiEventReverb, 127, 0);
    at(0, audio::MidiEventNote, 60 | (110u << 8), 0);
    at(240, audio::MidiEventNote, 60, 0);
    at(3840, audio::MidiEventNote, 64 | (110u << 8), 0);
    at(4080, audio::MidiEventNote, 64, 0);
    at(4800, audio::MidiEventControl, 1 | (0u << 8), 0);
    return std::make_shared<const MidiSequence>(MidiSequence::fromEvents(e, 480));
}

TEST(MidiRenderMix, ASynthesiserAtRestStaysSilentAndPlaysTheNextNoteAsBefore)
{
    SKIP_WITHOUT_GM_FONT();
    const auto seq = notesApart();
    auto resting = source(seq);
    // Mixed pair by pair, the synthesiser always renders: the reference.
    auto rendering = source(seq);
    ASSERT_TRUE(resting && rendering);
    ASSERT_TRUE(rendering->sendEvent(15, audio::MidiEventMixLevel, 50));
    NoSyncs syncs;
    const int frames = kRate * 5;
    std::vector<float> a(static_cast<size_t>(frames) * 2);
    std::vector<float> b(a.size());
    for (int done = 0; done < frames; done += kBlock) {
        const int n = std::min(kBlock, frames - done);
        ASSERT_EQ(resting->read(a.data() + static_cast<size_t>(done) * 2, n, syncs), n);
        ASSERT_EQ(rendering->read(b.data() + static_cast<size_t>(done) * 2, n, syncs), n);
    }
    // Until the rest the two are the same; the stretch before the second
    // note is silence, the reverb's tail having died away before it: the
    // rest cut off nothing that was heard.
    const int restFrom = kRate * 3;
    const int secondNote = kRate * 4;
    EXPECT_GT(peak(a, 0, kRate / 2), 0.02f);
    EXPECT_LT(largestDifference(std::vector<float>(a.begin(), a.begin() + 2 * restFrom),
                                std::vector<float>(b.begin(), b.begin() + 2 * restFrom)),
              kRounding);
    EXPECT_EQ(peak(a, restFrom, secondNote - kBlock), 0.0f);
    EXPECT_LT(peak(b, restFrom, secondNote - kBlock), 1e-6f);
    // The second note starts on the same frame, as loud. The effects'
    // slow modulation resumes where it stopped, so their share of the
    // samples differs a little, never the note itself.
    const float second = peak(b, secondNote, frames);
    EXPECT_GT(second, 0.02f);
    EXPECT_NEAR(peak(a, secondNote, frames), second, second * 0.01f);
    EXPECT_NEAR(rmsDb(a, secondNote, frames), rmsDb(b, secondNote, frames), 0.5);
    EXPECT_LT(largestDifference(a, b), second * 0.2f);
}

} // namespace
