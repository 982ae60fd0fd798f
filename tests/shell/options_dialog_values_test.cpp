// The options dialog's conversions between the options and its controls:
// every list and box shows its option and stores it back unchanged, values
// no entry shows leave the list without a selection, and a list without a
// selection keeps its option (the video size and frame rate excepted).

#include "common/options.h"
#include "shell/mainwindow/options_dialog_colours.h"
#include "shell/mainwindow/options_dialog_values.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A round trip runs through one plain value object: a test sets global options, takes a snapshot
// of them as control values, disturbs or resets the options, writes the snapshot back and
// compares. The disturbance in the middle is what proves that the value travelled through the
// controls. Tests of kept options leave it out, because there the writing step must not touch what
// is already stored. In the control values -1 means that a list has no selection. The small
// conversion functions and the colour lists are also checked directly at the end.
constexpr std::array<TOutRouting, 4> kDefaultRouting{};

// The options are globals shared by the whole test program, so defaults are restored on both sides
// of a test. The colour test also relies on this, since it reads the default colours without
// setting them.
class OptionsDialogValuesTest : public ::testing::Test {
protected:
    void SetUp() override { SetDefaultOptions(); }
    void TearDown() override { SetDefaultOptions(); }
};

// One list or box: the option set to `stored`, the entry it must show, and
// the option read back after the defaults came in between.
struct ListCase {
    const char *name;
    // Writes the global option directly, as if it had been loaded with that value.
    std::function<void()> set;
    std::function<int(const OptionsDialogValues &)> shown;
    // Index in the list, which often differs from the stored value; for plain numeric controls
    // such as the buffer the two are equal.
    int expectedEntry;
    // Widened to a signed 64-bit number so that signed, unsigned and bool options fit one table,
    // and -100 compares correctly.
    std::function<qint64()> read;
    qint64 stored;
};

TEST_F(OptionsDialogValuesTest, EveryListShowsItsOptionAndStoresItBack)
{
    using V = OptionsDialogValues;
    // Several lists convert between value and index. Fine tune adds 100 (-32 is entry 68), chord
    // cells subtract 3 (8 is entry 5), lyric sizes subtract 10 (60 is entry 50) and chord sizes
    // start at 8 (8 is entry 0). Scroll times come from an uneven list, where 150 is entry 1 but
    // 750 is entry 4. Notation -1 is entry 2, because an index of -1 is taken for no selection.
    const ListCase cases[] = {
        {"controls size", [] { CONTROLS_SIZE = 3; }, [](const V &v) { return v.controlsSize; }, 3,
         [] { return qint64(CONTROLS_SIZE); }, 3},
        {"wait", [] { WAIT_BEFORE = 10; }, [](const V &v) { return v.waitSeconds; }, 10,
         [] { return qint64(WAIT_BEFORE); }, 10},
        {"melody track", [] { TR4_NUMT = 9; }, [](const V &v) { return v.melodyTrack; }, 9,
         [] { return qint64(TR4_NUMT); }, 9},
        {"midi port", [] { MIDIOUTINDEX = 2; }, [](const V &v) { return v.midiOut; }, 2,
         [] { return qint64(MIDIOUTINDEX); }, 2},
        {"fine tune -32", [] { FINE_PITCH = -32; }, [](const V &v) { return v.fineTune; }, 68,
         [] { return qint64(FINE_PITCH); }, -32},
        {"fine tune -100", [] { FINE_PITCH = -100; }, [](const V &v) { return v.fineTune; }, 0,
         [] { return qint64(FINE_PITCH); }, -100},
        {"fine tune 100", [] { FINE_PITCH = 100; }, [](const V &v) { return v.fineTune; }, 200,
         [] { return qint64(FINE_PITCH); }, 100},
        {"drum fx", [] { VSE_DRUMFX_MODE = 1; }, [](const V &v) { return v.drumFxMode; }, 1,
         [] { return qint64(VSE_DRUMFX_MODE); }, 1},
        {"chord bar", [] { CHORD_BAR_SIZE = 5; }, [](const V &v) { return v.chordBar; }, 5,
         [] { return qint64(CHORD_BAR_SIZE); }, 5},
        {"chord cells 8", [] { CHORD_BAR_CHORDNUM = 8; }, [](const V &v) { return v.chordCells; }, 5,
         [] { return qint64(CHORD_BAR_CHORDNUM); }, 8},
        {"chord cells 3", [] { CHORD_BAR_CHORDNUM = 3; }, [](const V &v) { return v.chordCells; }, 0,
         [] { return qint64(CHORD_BAR_CHORDNUM); }, 3},
        {"English notation", [] { CHANGE_CHORD_NOTATION = -1; }, [](const V &v) { return v.chordNotation; },
         2, [] { return qint64(CHANGE_CHORD_NOTATION); }, -1},
        {"Italian notation", [] { CHANGE_CHORD_NOTATION = 1; }, [](const V &v) { return v.chordNotation; }, 1,
         [] { return qint64(CHANGE_CHORD_NOTATION); }, 1},
        {"karaoke lines", [] { KAR_MODE_LINES = 0; }, [](const V &v) { return v.karDisplay; }, 0,
         [] { return qint64(KAR_MODE_LINES); }, 0},
        {"scroll 750", [] { KAR_SCROLL_TIME = 750; }, [](const V &v) { return v.scrollSpeed; }, 4,
         [] { return qint64(KAR_SCROLL_TIME); }, 750},
        {"scroll 0", [] { KAR_SCROLL_TIME = 0; }, [](const V &v) { return v.scrollSpeed; }, 0,
         [] { return qint64(KAR_SCROLL_TIME); }, 0},
        {"monitor lines", [] { KARMONITOR_MODE_LINES = 1; }, [](const V &v) { return v.karDisplayMonitor; },
         1, [] { return qint64(KARMONITOR_MODE_LINES); }, 1},
        {"monitor scroll 150", [] { KARMONITOR_SCROLL_TIME = 150; },
         [](const V &v) { return v.scrollSpeedMonitor; }, 1, [] { return qint64(KARMONITOR_SCROLL_TIME); },
         150},
        {"karaoke size", [] { KARAOKE_SIZE_MAIN = 9; }, [](const V &v) { return v.karSize; }, 9,
         [] { return qint64(KARAOKE_SIZE_MAIN); }, 9},
        {"monitor size", [] { KARAOKE_SIZE_EXT = 0; }, [](const V &v) { return v.karSizeExt; }, 0,
         [] { return qint64(KARAOKE_SIZE_EXT); }, 0},
        {"chords calculation", [] { CHORDS_CALCULATION = 2; }, [](const V &v) { return v.chordsCalculation; },
         2, [] { return qint64(CHORDS_CALCULATION); }, 2},
        {"song book lyrics 60", [] { SONGBOOK_LYRSIZE = 60; }, [](const V &v) { return v.bookLyricsSize; },
         50, [] { return qint64(SONGBOOK_LYRSIZE); }, 60},
        {"song book chords 8", [] { SONGBOOK_CHORDSIZE = 8; }, [](const V &v) { return v.bookChordsSize; }, 0,
         [] { return qint64(SONGBOOK_CHORDSIZE); }, 8},
        {"back style", [] { BACK_STYLE = 7; }, [](const V &v) { return v.backStyle; }, 7,
         [] { return qint64(BACK_STYLE); }, 7},
        {"picture mode", [] { PIC_STRETCHMODE = 5; }, [](const V &v) { return v.pictureMode; }, 5,
         [] { return qint64(PIC_STRETCHMODE); }, 5},
        {"opacity", [] { PIC_OPACITY = 35; }, [](const V &v) { return v.opacity; }, 35,
         [] { return qint64(PIC_OPACITY); }, 35},
        {"song list size", [] { SONGLIST_SIZE = 4; }, [](const V &v) { return v.songListSize; }, 4,
         [] { return qint64(SONGLIST_SIZE); }, 4},
        {"song list below", [] { SONGLIST_BOTTOM = true; }, [](const V &v) { return v.songListPosition; }, 1,
         [] { return qint64(SONGLIST_BOTTOM); }, 1},
        {"rows", [] { SONGLIST_ROWS = 20; }, [](const V &v) { return v.rows; }, 20,
         [] { return qint64(SONGLIST_ROWS); }, 20},
        {"columns", [] { SONGLIST_COLS = 12; }, [](const V &v) { return v.columns; }, 12,
         [] { return qint64(SONGLIST_COLS); }, 12},
        {"played songs", [] { COLORA_ESEGUITE_MODE = 3; }, [](const V &v) { return v.playedSongs; }, 3,
         [] { return qint64(COLORA_ESEGUITE_MODE); }, 3},
        {"audio device", [] { ID_AUDIODEVICE = 2; }, [](const V &v) { return v.audioOut; }, 2,
         [] { return qint64(ID_AUDIODEVICE); }, 2},
        {"audio mode", [] { METROAUDIO_MODE = 6; }, [](const V &v) { return v.audioMode; }, 6,
         [] { return qint64(METROAUDIO_MODE); }, 6},
        {"second audio mode", [] { SECONDAUDIO_MODE = 5; }, [](const V &v) { return v.secondAudioMode; }, 5,
         [] { return qint64(SECONDAUDIO_MODE); }, 5},
        {"buffer", [] { MAIN_BUFFER = 500; }, [](const V &v) { return v.buffer; }, 500,
         [] { return qint64(MAIN_BUFFER); }, 500},
        {"cue out", [] { CUE_OUT = 4; }, [](const V &v) { return v.preCue; }, 4,
         [] { return qint64(CUE_OUT); }, 4},
        {"video size 320", [] { VIDEO_MAX_RESOLUTION = 320; }, [](const V &v) { return v.videoSize; }, 1,
         [] { return qint64(VIDEO_MAX_RESOLUTION); }, 320},
        {"video size 0", [] { VIDEO_MAX_RESOLUTION = 0; }, [](const V &v) { return v.videoSize; }, 0,
         [] { return qint64(VIDEO_MAX_RESOLUTION); }, 0},
        {"video size 1920", [] { VIDEO_MAX_RESOLUTION = 1920; }, [](const V &v) { return v.videoSize; }, 6,
         [] { return qint64(VIDEO_MAX_RESOLUTION); }, 1920},
        {"video fps 24", [] { VIDEO_MAX_FPS = 24; }, [](const V &v) { return v.videoFps; }, 3,
         [] { return qint64(VIDEO_MAX_FPS); }, 24},
        {"video fps 0", [] { VIDEO_MAX_FPS = 0; }, [](const V &v) { return v.videoFps; }, 0,
         [] { return qint64(VIDEO_MAX_FPS); }, 0},
        {"av sync", [] { VIDEO_AUDIODELAY = -1000; }, [](const V &v) { return v.avSync; }, -1000,
         [] { return qint64(VIDEO_AUDIODELAY); }, -1000},
    };
    for (const ListCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case wrote back, since storing the controls writes many options
        // and not just the one under test.
        SetDefaultOptions();
        c.set();
        // The snapshot is taken while the option still has the case's value; from here on it is
        // the sole carrier of that value.
        const OptionsDialogValues v = OptionsToControls(kDefaultRouting, 3, 3);
        EXPECT_EQ(c.shown(v), c.expectedEntry);
        // Without this reset the option would still hold the case's value, and the last check
        // would pass even if storing did nothing.
        SetDefaultOptions();
        ControlsToOptions(v);
        EXPECT_EQ(c.read(), c.stored);
    }
}

TEST_F(OptionsDialogValuesTest, EveryBoxShowsItsOptionAndStoresItBack)
{
    struct Box {
        // Address of the global itself, so the loops can set, flip and read options through one
        // table.
        bool *option;
        // Pointer to a member, naming which control belongs to the option without tying it to one
        // object; it is applied to the snapshot with .* below.
        bool OptionsDialogValues::*control;
    };
    const Box boxes[] = {
        {&STOP_PLAYLIST, &OptionsDialogValues::stopPlaylist},
        {&FULLSCREEN_MIXER, &OptionsDialogValues::fullscreenMixer},
        {&AUTO_FULLSCREEN, &OptionsDialogValues::autoFullscreen},
        {&SHOW_NEXTFLSCR, &OptionsDialogValues::showNextFullscreen},
        {&FX_ANIMATION, &OptionsDialogValues::fxAnimation},
        {&SHOW_TIMEFLSCR, &OptionsDialogValues::showTimeFullscreen},
        {&WAIT_ALWAYS, &OptionsDialogValues::waitAlways},
        {&NO_AUTOSTART, &OptionsDialogValues::disableAutostart},
        {&USE_PROGRESS_MELODY, &OptionsDialogValues::progressMelody},
        {&DONT_HIDE_SONGLIST, &OptionsDialogValues::dontHideSongList},
        {&FAST_START, &OptionsDialogValues::turboStart},
        {&FAST_AUDIO, &OptionsDialogValues::turboAudio},
        {&TR4_OFF, &OptionsDialogValues::melodyMute},
        {&SHOW_BANK, &OptionsDialogValues::bankInfo},
        {&USE_SOUND_REMAP, &OptionsDialogValues::soundRemap},
        {&USE_AUTO_MFX, &OptionsDialogValues::autoMfx},
        {&MIDI_FX, &OptionsDialogValues::midiFx},
        {&USE_VSE, &OptionsDialogValues::useSynth},
        {&USE_PROGRESS_CHORDS, &OptionsDialogValues::progressChords},
        {&KAR_BOLD, &OptionsDialogValues::bold},
        {&CENTERED_KARAOKE, &OptionsDialogValues::centered},
        {&KAR_SHADOWS, &OptionsDialogValues::shadows},
        {&SONGBOOKMODE_MAINSCREEN, &OptionsDialogValues::songBookMainScreen},
        {&SONGLIST_MONOCHROMATIC, &OptionsDialogValues::monochromatic},
        {&HIGHLIGHT_ORPHANS, &OptionsDialogValues::highlightOrphans},
        {&DISABLE_SONGLIST_DRAGSORT, &OptionsDialogValues::disableDragSort},
        {&VIDEO_KEEP_RATIO, &OptionsDialogValues::videoKeepRatio},
    };
    // Both values are tried, so a box that is stuck at true or at false fails in one of the two
    // passes.
    for (bool value : {true, false}) {
        // The whole table is set before the snapshot, because a single conversion reads the
        // options together.
        for (const Box &b : boxes)
            *b.option = value;
        const OptionsDialogValues v = OptionsToControls(kDefaultRouting, 3, 3);
        for (const Box &b : boxes) {
            // Checked and then flipped: the option now holds the opposite value, so it can be
            // right at the end only if storing the controls put it back.
            EXPECT_EQ(v.*b.control, value);
            *b.option = !value;
        }
        ControlsToOptions(v);
        // Counted by index so that a failure can tell which row of the table it was.
        for (size_t i = 0; i < std::size(boxes); ++i)
            EXPECT_EQ(*boxes[i].option, value) << "box " << i;
    }
}

TEST_F(OptionsDialogValuesTest, ColoursAndOutputsRoundTrip)
{
    // The colours carry different top bytes, 0x12, 0x80 and 0xFF among them, so a conversion that
    // dropped or forced the alpha part would be noticed.
    FORESYNCCOLOR = 0x12345678;
    BACKCOLORACTIVE = 0xFF000000;
    BACKCOLORUNACTIVE = 0xFFFFD700;
    CHORD_BAR_FORECOLOR = 0x80FF0000;
    CHORD_BAR_BACKCOLOR = 0xFF00FF00;
    // The output lists show the routing in use, not the stored option.
    const std::array<TOutRouting, 4> live{{{2, 1}, {0, 2}, {1, 0}, {2, 2}}};
    // The routing passed in differs from the stored AUDIO_OUTPUTS, which still has its default, so
    // the lists can get these numbers only from the argument.
    const OptionsDialogValues v = OptionsToControls(live, 3, 0);
    // Output i is split over two arrays: {2, 1} becomes device 2 and mode 1 at index 0, and {0, 2}
    // becomes device 0 and mode 2 at index 1.
    EXPECT_EQ(v.outDevice, (std::array<int, 4>{2, 0, 1, 2}));
    EXPECT_EQ(v.outMode, (std::array<int, 4>{1, 2, 0, 2}));
    SetDefaultOptions();
    ControlsToOptions(v);
    EXPECT_EQ(FORESYNCCOLOR, 0x12345678u);
    EXPECT_EQ(BACKCOLORACTIVE, 0xFF000000u);
    EXPECT_EQ(BACKCOLORUNACTIVE, 0xFFFFD700u);
    EXPECT_EQ(CHORD_BAR_FORECOLOR, 0x80FF0000u);
    EXPECT_EQ(CHORD_BAR_BACKCOLOR, 0xFF00FF00u);
    // Storing joins the two arrays again, so the routing that was live is now the stored option.
    EXPECT_EQ(AUDIO_OUTPUTS, live);
}

// Values no entry shows leave the list without a selection, and storing a
// list without a selection keeps the option; the video lists show their
// fallback entries and store 1024 and 60.
TEST_F(OptionsDialogValuesTest, ValuesWithoutAnEntryAreKept)
{
    // The values miss their lists in different ways: a scroll time of 200 falls between the
    // entries for 150 and 300, a lyric size of 7 lies below the first size, 10, and a chord size
    // of 99 above the last, 48.
    CONTROLS_SIZE = 7;
    KAR_SCROLL_TIME = 200;
    KARMONITOR_SCROLL_TIME = 1000;
    MIDIOUTINDEX = 5;
    ID_AUDIODEVICE = 9;
    SONGBOOK_LYRSIZE = 7;
    SONGBOOK_CHORDSIZE = 99;
    CHORD_BAR_CHORDNUM = 12;
    FINE_PITCH = 0;
    VIDEO_MAX_RESOLUTION = 800;
    VIDEO_MAX_FPS = 25;
    // No return to the defaults follows, unlike in the round trips: the options have to survive
    // the storing step, and a reset would erase the very values that must be kept.
    const OptionsDialogValues v = OptionsToControls(kDefaultRouting, 3, 2);
    EXPECT_EQ(v.controlsSize, -1);
    EXPECT_EQ(v.scrollSpeed, -1);
    EXPECT_EQ(v.scrollSpeedMonitor, -1);
    EXPECT_EQ(v.midiOut, -1);
    EXPECT_EQ(v.audioOut, -1);
    EXPECT_EQ(v.bookLyricsSize, -1);
    EXPECT_EQ(v.bookChordsSize, -1);
    EXPECT_EQ(v.chordCells, -1);
    // A selected fallback entry is a real selection, so storing it overwrites the option. That is
    // how 800 turns into 1024 and 25 into 60 below, while the lists at -1 leave their options
    // alone.
    EXPECT_EQ(v.videoSize, kVideoSizeFallbackIndex);
    EXPECT_EQ(v.videoFps, kVideoFpsFallbackIndex);
    ControlsToOptions(v);
    EXPECT_EQ(CONTROLS_SIZE, 7u);
    EXPECT_EQ(KAR_SCROLL_TIME, 200u);
    EXPECT_EQ(KARMONITOR_SCROLL_TIME, 1000u);
    EXPECT_EQ(MIDIOUTINDEX, 5);
    EXPECT_EQ(ID_AUDIODEVICE, 9);
    EXPECT_EQ(SONGBOOK_LYRSIZE, 7u);
    EXPECT_EQ(SONGBOOK_CHORDSIZE, 99u);
    EXPECT_EQ(CHORD_BAR_CHORDNUM, 12u);
    EXPECT_EQ(VIDEO_MAX_RESOLUTION, 1024);
    EXPECT_EQ(VIDEO_MAX_FPS, 60);
}

TEST_F(OptionsDialogValuesTest, ListsWithoutSelectionKeepTheirOptions)
{
    CONTROLS_SIZE = 4;
    WAIT_BEFORE = 3;
    TR4_NUMT = 11;
    MIDIOUTINDEX = 1;
    FINE_PITCH = 17;
    // This -1 is a stored option value with its own entry, 2, and has nothing to do with the -1
    // index that is set for the list further down.
    CHANGE_CHORD_NOTATION = -1;
    KAR_SCROLL_TIME = 500;
    SONGLIST_BOTTOM = true;
    ID_AUDIODEVICE = 0;
    // Unlike the default routing passed to the conversion, so finding {3, 1} afterwards shows that
    // the stored pair was kept and not replaced by the routing on display.
    AUDIO_OUTPUTS[2] = {3, 1};
    CUE_OUT = 2;
    VIDEO_MAX_RESOLUTION = 480;
    VIDEO_MAX_FPS = 30;
    // Starts from a complete snapshot, so the controls that are not blanked below still hold
    // sensible values when everything is stored.
    OptionsDialogValues none = OptionsToControls(kDefaultRouting, 4, 2);
    // Pointers to the fields, so the loop changes the snapshot itself. For output 2 both the
    // device and the mode are blanked, because the two are separate lists that store one pair.
    for (int *index :
         {&none.controlsSize, &none.waitSeconds, &none.melodyTrack, &none.midiOut, &none.fineTune,
          &none.chordNotation, &none.scrollSpeed, &none.songListPosition, &none.audioOut, &none.outDevice[2],
          &none.outMode[2], &none.preCue, &none.videoSize, &none.videoFps})
        *index = -1;
    ControlsToOptions(none);
    EXPECT_EQ(CONTROLS_SIZE, 4u);
    EXPECT_EQ(WAIT_BEFORE, 3u);
    EXPECT_EQ(TR4_NUMT, 11);
    EXPECT_EQ(MIDIOUTINDEX, 1);
    EXPECT_EQ(FINE_PITCH, 17);
    EXPECT_EQ(CHANGE_CHORD_NOTATION, -1);
    EXPECT_EQ(KAR_SCROLL_TIME, 500u);
    EXPECT_TRUE(SONGLIST_BOTTOM);
    EXPECT_EQ(ID_AUDIODEVICE, 0);
    EXPECT_EQ(AUDIO_OUTPUTS[2], (TOutRouting{3, 1}));
    EXPECT_EQ(CUE_OUT, 2);
    // The video lists store their fallbacks instead.
    EXPECT_EQ(VIDEO_MAX_RESOLUTION, 1024);
    // Here 480 and 30 were stored and the selection was taken away afterwards; the result is the
    // same fallback as for values that have no entry.
    EXPECT_EQ(VIDEO_MAX_FPS, 60);
}

// The port list shows the port that is open, not a stored number that the
// ports' renumbering made stale; with none open, the stored number.
TEST_F(OptionsDialogValuesTest, ThePortListShowsTheOpenPort)
{
    // The last argument is the index of the open port, with -1 for none. Stored 0 with port 2 open
    // shows 2, and with none open it shows 0. A stored 5, which has no entry, does not matter
    // while port 1 is open.
    MIDIOUTINDEX = 0;
    EXPECT_EQ(OptionsToControls(kDefaultRouting, 3, 3, 2).midiOut, 2);
    EXPECT_EQ(OptionsToControls(kDefaultRouting, 3, 3, -1).midiOut, 0);
    MIDIOUTINDEX = 5;
    EXPECT_EQ(OptionsToControls(kDefaultRouting, 3, 3, 1).midiOut, 1);
}

TEST_F(OptionsDialogValuesTest, SmallConversions)
{
    EXPECT_EQ(ChordNotationIndex(0), 0);
    // A notation value without an entry falls back to entry 0 instead of to no selection, unlike
    // the scroll times below.
    EXPECT_EQ(ChordNotationIndex(7), 0);
    EXPECT_EQ(ChordNotationValue(0), 0);
    EXPECT_EQ(ChordNotationValue(2), -1);
    // Matching is exact, without rounding to the nearest entry: 300 is entry 2, but 301 has none.
    EXPECT_EQ(ScrollTimeIndex(300), 2);
    EXPECT_EQ(ScrollTimeIndex(301), -1);
    // Indexes on both sides of the list are tried, -1 before its start and 7 after the last size,
    // 1920 at entry 6. Both give the fallback, so callers need no range check of their own.
    EXPECT_EQ(VideoSizeValue(-1), 1024);
    EXPECT_EQ(VideoSizeValue(7), 1024);
    EXPECT_EQ(VideoFpsValue(-1), 60);
    EXPECT_EQ(VideoFpsValue(8), 60);
    // The second argument is the size to keep when the text is not a number, which is how a box
    // without a usable text leaves its option unchanged.
    EXPECT_EQ(SongBookSizeFromText(QStringLiteral("24"), 18), 24u);
    EXPECT_EQ(SongBookSizeFromText(QStringLiteral("big"), 18), 18u);
    EXPECT_EQ(SongBookSizeFromText(QString(), 14), 14u);
    // One entry for each size from 10 to 60, so 60 - 10 + 1 = 51.
    EXPECT_EQ(SongBookLyricSizes().size(), 51);
    EXPECT_EQ(SongBookLyricSizes().first(), QStringLiteral("10"));
    EXPECT_EQ(SongBookChordSizes().last(), QStringLiteral("48"));
}

// The options' default colours have names; a colour no name gives is one
// more entry, so it is shown and kept.
TEST_F(OptionsDialogValuesTest, ColourListsNameTheDefaultsAndKeepOthers)
{
    const std::vector<ColourChoice> named = NamedColourChoices();
    for (quint32 c :
         {FORESYNCCOLOR, BACKCOLORACTIVE, BACKCOLORUNACTIVE, CHORD_BAR_FORECOLOR, CHORD_BAR_BACKCOLOR}) {
        // An index of 0 or more means that the colour was found among the named ones; its list
        // must then have no extra entry.
        EXPECT_GE(ColourEntryIndex(named, c), 0) << ColourHexText(c).toStdString();
        EXPECT_EQ(ColourListEntries(c).size(), named.size());
    }
    const std::vector<ColourChoice> withOther = ColourListEntries(0x7F123456);
    // Fatal, because the lines after it read the last entry and expect that one to be the added
    // colour.
    ASSERT_EQ(withOther.size(), named.size() + 1);
    EXPECT_EQ(withOther.back().argb, 0x7F123456u);
    EXPECT_TRUE(withOther.back().name.endsWith(QStringLiteral("#7F123456")));
    // The extra colour goes at the end, so the named ones keep their indexes and its own index
    // equals their count.
    EXPECT_EQ(ColourEntryIndex(withOther, 0x7F123456), static_cast<int>(named.size()));
    // Padded to eight digits, so the alpha part stays visible even when it is zero.
    EXPECT_EQ(ColourHexText(0x00000001), QStringLiteral("#00000001"));
}

} // namespace
