// A font's samples are preloaded on a background thread, held back while
// the program starts: a song started before that load is done (held, or
// under way) still sounds with the font, and a font unloaded or freed
// before its load ran is never kept loaded. A font FluidSynth refuses is
// refused at once, and the program's end gives up the loads under way.

#include "midi_test_support.h"

#include "audio/midi/font_reads.h"
#include "audio/midi/midi_fonts.h"
#include "audio/midi/synth_pool.h"

#include <QFile>

#include <atomic>
#include <chrono>
#include <latch>
#include <thread>

using namespace miditest;
using audio::midi::FontRegistry;
using audio::midi::SynthKey;
using audio::midi::SynthPool;

namespace {

// One second of a piano chord and a bass note.
QString chordSong()
{
    smf::Track t;
    t.tempo(0, 500000).raw(0, {0xC0, 0}).raw(0, {0xC1, 33});
    t.noteOn(0, 0, 60, 100).noteOn(0, 0, 64, 90).noteOn(0, 1, 36, 110);
    t.noteOff(960, 0, 60).noteOff(0, 0, 64).noteOff(0, 1, 36).end(0);
    return writeSong("preload_chord.mid", t);
}

// Background preparation held for one test, released after it however it ends.
struct HoldForTest {
    explicit HoldForTest(bool held) { audio::midi::holdBackgroundPreparation(held); }
    ~HoldForTest() { audio::midi::holdBackgroundPreparation(false); }
    HoldForTest(const HoldForTest &) = delete;
    HoldForTest &operator=(const HoldForTest &) = delete;
};

class MidiFontPreload : public ::testing::TestWithParam<bool> {
protected:
    void TearDown() override
    {
        if (font_)
            audio::midiFontFree(font_);
        useGmFont();
    }
    // A font of its own (no synthesiser made ahead holds it), the default.
    quint32 freshDefaultFont()
    {
        font_ = audio::midiFontInit(QString::fromLatin1(kGmFont), 0);
        EXPECT_NE(font_, 0u);
        EXPECT_TRUE(audio::midiStreamSetFonts(0, {audio::MidiFont{font_, -1, 0}}));
        return font_;
    }
    quint32 font_ = 0;
};

TEST_P(MidiFontPreload, ASongStartedBeforeThePreloadEndsSoundsWithTheFont)
{
    SKIP_WITHOUT_GM_FONT();
    const bool held = GetParam();
    HoldForTest hold(held);
    const quint32 font = freshDefaultFont();
    ASSERT_TRUE(audio::midiFontLoad(font, -1, -1));
    if (held) {
        FontRegistry::get().waitForLoads(); // returns at once: nothing runs while held
        EXPECT_FALSE(FontRegistry::get().preloaded(font));
    }
    // Held: the stream loads the font itself; under way: it waits for it.
    const AudioHandle h =
        audio::midiStreamCreateFile(chordSong(), audio::StreamDecode | audio::StreamFloat, 0);
    ASSERT_NE(h, 0u) << audio::errorCode();
    EXPECT_GT(peak(render(h, kRate / 2), 0, kRate / 2), 0.01f);
    audio::streamFree(h);

    audio::midi::holdBackgroundPreparation(false);
    FontRegistry::get().waitForLoads();
    EXPECT_TRUE(FontRegistry::get().preloaded(font));
}

INSTANTIATE_TEST_SUITE_P(HeldOrUnderWay, MidiFontPreload, ::testing::Bool());

TEST(MidiFontPreloadHeld, AFontUnloadedBeforeItsPreloadRanIsNeverKeptAndAFreedOneIsForgotten)
{
    SKIP_WITHOUT_GM_FONT();
    HoldForTest hold(true);
    const quint32 unloaded = audio::midiFontInit(QString::fromLatin1(kGmFont), 0);
    const quint32 freed = audio::midiFontInit(QString::fromLatin1(kGmFont), 0);
    ASSERT_NE(unloaded, 0u);
    ASSERT_NE(freed, 0u);
    EXPECT_TRUE(audio::midiFontLoad(unloaded, -1, -1));
    EXPECT_TRUE(audio::midiFontLoad(freed, -1, -1));
    EXPECT_TRUE(audio::midiFontUnload(unloaded, -1, -1));
    EXPECT_TRUE(audio::midiFontFree(freed));
    EXPECT_FALSE(audio::midiFontLoad(freed, -1, -1));

    audio::midi::holdBackgroundPreparation(false);
    FontRegistry::get().waitForLoads();
    EXPECT_FALSE(FontRegistry::get().preloaded(unloaded));
    EXPECT_FALSE(FontRegistry::get().preloaded(freed));
    // Asked again, it loads.
    EXPECT_TRUE(audio::midiFontLoad(unloaded, -1, -1));
    FontRegistry::get().waitForLoads();
    EXPECT_TRUE(FontRegistry::get().preloaded(unloaded));
    EXPECT_TRUE(audio::midiFontFree(unloaded));
}

// Slices of font data this thread reads while building a synthesiser of `key`.
int slicesReadBuilding(const SynthKey &key)
{
    std::atomic<int> slices{0};
    const std::thread::id me = std::this_thread::get_id();
    audio::midi::setFontReadWatchForTests([&] {
        if (std::this_thread::get_id() == me)
            ++slices;
    });
    audio::midi::PreparedSynth built = audio::midi::PreparedSynth::build(key);
    audio::midi::setFontReadWatchForTests({});
    EXPECT_EQ(built.sfontIds.size(), 1u);
    built.destroy();
    return slices.load();
}

} // namespace

// The hidden synthesiser that keeps a preloaded font is as small as it can
// be, yet it must hold the samples: a synthesiser built afterwards reads the
// font's structure only, not its sample data again.
TEST(MidiFontPreloadShared, ASynthBuiltAfterThePreloadDoesNotReadTheSamplesAgain)
{
    SKIP_WITHOUT_GM_FONT();
    // Not a default font: no synthesiser made ahead holds its samples.
    const quint32 font = audio::midiFontInit(QString::fromLatin1(kGmFont), 0);
    ASSERT_NE(font, 0u);
    const SynthKey key{44100, true, {audio::MidiFont{font, -1, 0}}};
    const int whole = slicesReadBuilding(key);
    ASSERT_TRUE(audio::midiFontLoad(font, -1, -1));
    FontRegistry::get().waitForLoads();
    ASSERT_TRUE(FontRegistry::get().preloaded(font));
    const int shared = slicesReadBuilding(key);
    // The sample data is several slices long; the structure's reads are the same.
    EXPECT_LT(shared, whole);
    EXPECT_GE(whole - shared, 4) << whole << " slices alone, " << shared << " with the font preloaded";
    EXPECT_TRUE(audio::midiFontFree(font));
}

namespace {

// Bytes FluidSynth refuses while their preset headers read well.
QByteArray refusedFontBytes(const QByteArray &good, bool appendByte)
{
    if (appendByte)
        return good + '\0';    // a byte past the RIFF's end
    QByteArray renamed = good; // the preset zones' chunk under another name
    const qsizetype at = renamed.indexOf("pbag");
    if (at >= 0)
        renamed[at] = 'x';
    return renamed;
}

TEST(MidiFontPreloadRefused, AFontFluidSynthRefusesIsReportedAtItsLoadAndNeverQueued)
{
    SKIP_WITHOUT_GM_FONT();
    QFile file(QString::fromLatin1(kGmFont));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    HoldForTest hold(true);
    for (const bool appendByte : {true, false}) {
        SCOPED_TRACE(appendByte ? "a byte past the end" : "a chunk renamed");
        const quint32 font = audio::midiFontInitMemory(refusedFontBytes(good, appendByte));
        ASSERT_NE(font, 0u) << "the preset headers read";
        EXPECT_FALSE(audio::midiFontLoad(font, -1, -1));
        EXPECT_EQ(audio::errorCode(), audio::ErrFileForm);
        EXPECT_FALSE(audio::midiFontLoad(font, -1, -1)) << "asked again";
        audio::midi::holdBackgroundPreparation(false);
        FontRegistry::get().waitForLoads();
        EXPECT_FALSE(FontRegistry::get().preloaded(font));
        audio::midi::holdBackgroundPreparation(true);
        EXPECT_TRUE(audio::midiFontFree(font));
    }
}

// Holds the first font read until the reads are abandoned, and counts the
// slices a load still reads after that (the held one aside).
class FirstReadHeld {
public:
    FirstReadHeld()
    {
        audio::midi::setFontReadWatchForTests([this] { onSlice(); });
    }
    ~FirstReadHeld() { audio::midi::setFontReadWatchForTests({}); }
    FirstReadHeld(const FirstReadHeld &) = delete;
    FirstReadHeld &operator=(const FirstReadHeld &) = delete;

    void waitUntilUnderWay() { underWay_.wait(); }
    int slicesReadAfterTheEnd() const { return after_.load(); }

private:
    void onSlice()
    {
        if (!first_.exchange(false)) {
            after_ += audio::midi::fontReadsAbandoned() ? 1 : 0;
            return;
        }
        underWay_.count_down();
        // The deadline only keeps an end that never abandons the reads from
        // hanging the test (the load then ends whole, which the test sees).
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!audio::midi::fontReadsAbandoned() && std::chrono::steady_clock::now() < guard)
            std::this_thread::yield();
    }

    std::atomic<bool> first_{true};
    std::latch underWay_{1};
    std::atomic<int> after_{0};
};

TEST(MidiFontPreloadEnd, TheEndGivesUpTheLoadsUnderWayAndKeepsNothingHalfMade)
{
    SKIP_WITHOUT_GM_FONT();
    HoldForTest hold(true);
    const quint32 font = audio::midiFontInit(QString::fromLatin1(kGmFont), 0);
    ASSERT_NE(font, 0u);
    const std::vector<audio::MidiFont> fonts{audio::MidiFont{font, -1, 0}};
    // Setting the default fonts asks the pool for synthesisers of this kind.
    ASSERT_TRUE(audio::midiStreamSetFonts(0, fonts));
    ASSERT_TRUE(audio::midiFontLoad(font, -1, -1));
    // The kind a song's stream takes at the default rate (44.1 kHz).
    const SynthKey song{44100, true, fonts};
    {
        FirstReadHeld reads;
        audio::midi::holdBackgroundPreparation(false);
        reads.waitUntilUnderWay();
        audio::midi::abandonBackgroundPreparation();
        EXPECT_EQ(reads.slicesReadAfterTheEnd(), 0);
    }
    EXPECT_FALSE(FontRegistry::get().preloaded(font));
    EXPECT_EQ(SynthPool::readyCount(song), 0u);

    // Released again (a later start in the same process), all is made whole.
    audio::midi::holdBackgroundPreparation(false);
    ASSERT_TRUE(audio::midiFontLoad(font, -1, -1));
    FontRegistry::get().waitForLoads();
    EXPECT_TRUE(FontRegistry::get().preloaded(font));
    EXPECT_GE(SynthPool::waitUntilFull(song), 2u);
    audio::midi::PreparedSynth taken = SynthPool::take(song);
    EXPECT_EQ(taken.sfontIds.size(), 1u);
    SynthPool::retire(taken);

    EXPECT_TRUE(audio::midiFontFree(font));
    useGmFont();
}

} // namespace
