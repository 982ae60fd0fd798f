// A font's samples are preloaded on a background thread, held back while
// the program starts: a song started before that load is done (held, or
// under way) still sounds with the font, and a font unloaded or freed
// before its load ran is never kept loaded.

#include "midi_test_support.h"

#include "audio/midi/midi_fonts.h"
#include "audio/midi/synth_pool.h"

using namespace miditest;
using audio::midi::FontRegistry;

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

} // namespace
