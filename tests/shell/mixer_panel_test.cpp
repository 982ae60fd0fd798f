// The mixer panel's rules without its widgets: what each strip shows, the
// meters, the detail's handlers and their locks, the instrument lists, the
// volumes, the second-track label and the song's side file.

#include "common/notifier.h"
#include "common/options.h"
#include "common/player_state.h"
#include "engine/instruments/instrument_names.h"
#include "engine/mixer/channel_effects.h"
#include "engine/mixer/midi_mixer.h"
#include "engine/mixer/mix_options.h"
#include "engine/player/playing_song.h"
#include "shell/mainwindow/mixer_controller.h"
#include "test_env.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Everything these rules read is global state, so the fixture resets it on both sides of each
// test. A test starts with a MIDI song, the built-in synthesiser off, no extra drum channel and
// mixer channels at their reset values, where program 255 stands for no program yet.
class MixerRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDefaultOptions();
        ResetPlayerState();
        StageStreams() = SongStreams();
        ResetMixerChannels();
        USE_VSE = false;
        InitInstrumentNames();
        CurrentMedia.tipo = mftMidi;
        ExtraDrumChannel = -1;
    }
    void TearDown() override
    {
        ResetMixerChannels();
        ResetPlayerState();
        StageStreams() = SongStreams();
        // An empty list still leaves a table of full size with blank entries, so later lookups
        // find rows to read.
        tableWith({});
        // The slot that InstrumentListItems fills with "Violin Solo". Names are indexed by program
        // * 256 + bank, here program 40 in bank 3.
        InstrumentNames[40 * 256 + 3].clear();
        InitInstrumentNames();
        SetDefaultOptions();
    }
    // One used entry per given (row, column).
    static void tableWith(std::initializer_list<std::tuple<int, int, quint8, quint8>> entries)
    {
        // The whole table is rebuilt first, so a test sees just the entries it lists. The row and
        // column given are not range checked: rows must stay below kInstrumentRows.
        InstrumentTable.assign(kInstrumentRows, {});
        for (auto &row : InstrumentTable)
            row.fill(TInstrumentEntry{});
        for (const auto &[row, column, program, bank] : entries)
            InstrumentTable[static_cast<size_t>(row)][static_cast<size_t>(column)] = {program, bank};
    }
};

// One row of the strip name table: the channel's state going in and the label expected. Channels
// count from 0, so 9 is MIDI channel 10; extraDrum -1 means the song has no extra drum channel,
// and what is printed when the row fails.
struct StripCase {
    const char *what;
    int ch;
    int program, msb, lsb;
    int extraDrum;
    bool showBank;
    const char *name;
};

// A strip takes its name from the drum kits when it is channel 9 or the song's extra drum channel,
// otherwise from the instruments. A bank without a name for the program borrows the bank 0 name
// and marks it with "@ ".
TEST_F(MixerRules, StripNamesByChannelProgramAndBank)
{
    // Kit 30 has no name in this table: it shows its number.
    DrumKitNames[30].clear();
    // The suffix is program-MSB-LSB and gives the bank really set, not the one the name was
    // borrowed from: program 0 in bank 7/2 reads "@ Grand Piano 0-7-2". It is added even when
    // there is no name, which leaves the leading blank in " 255-0-0".
    const StripCase cases[] = {
        {"GM instrument", 0, 21, 0, 0, -1, false, "Accordian"},
        {"kit on channel 10", 9, 25, 0, 0, -1, false, "TR 808 Kit"},
        {"a kit the table calls unknown", 9, 9, 0, 0, -1, false, "* UNKNOWN KIT"},
        {"an unnamed kit reads its number, no blank", 9, 30, 0, 0, -1, false, "Unknown Kit30"},
        {"unnamed bank falls back to bank 0", 0, 21, 5, 0, -1, false, "@ Accordian"},
        {"the song's extra drum channel", 3, 0, 0, 0, 3, false, "Standard Kit 1"},
        {"channel 10 is drums even with another extra", 9, 0, 0, 0, 3, false, "Standard Kit 1"},
        {"bank suffix", 0, 21, 0, 3, -1, true, "Accordian 21-0-3"},
        {"bank suffix on a fallback name", 4, 0, 7, 2, -1, true, "@ Grand Piano 0-7-2"},
        {"no program yet", 2, 255, 0, 0, -1, false, ""},
        {"no program yet, with the suffix", 2, 255, 0, 0, -1, true, " 255-0-0"},
    };
    for (const StripCase &c : cases) {
        // The reset has to come before the setters, since it would put the program back to 255. It
        // also keeps one row's channel values out of the next.
        ResetMixerChannels();
        ExtraDrumChannel = c.extraDrum;
        ChannelProgram.set(c.ch, static_cast<quint8>(c.program));
        ChannelBankMsb.set(c.ch, static_cast<quint8>(c.msb));
        ChannelBankLsb.set(c.ch, static_cast<quint8>(c.lsb));
        EXPECT_EQ(MidiStripName(c.ch, c.showBank), QString::fromLatin1(c.name)) << c.what;
    }
}

// Level 0 alone means off. Channel 1 sits at the lowest level that counts as on, and an off strip
// still shows its instrument name.
TEST_F(MixerRules, RefreshColoursStripsByLevelAndShowsNames)
{
    ChannelProgram.set(0, 21);
    ChannelLevel.set(0, 0);
    ChannelLevel.set(1, 1);
    ChannelLevel.set(2, 100);
    // A level source without callbacks is enough for a MIDI song, whose meters come from
    // ChannelMeter.
    const MixerRefreshView v = RefreshMixer({}, false);
    EXPECT_TRUE(v.midiControls);
    EXPECT_TRUE(v.functionButtons);
    EXPECT_FALSE(v.strips[0].on);
    EXPECT_EQ(v.strips[0].colour, kStripOffColour);
    EXPECT_EQ(v.strips[0].name, QStringLiteral("Accordian"));
    for (int ch : {1, 2}) {
        EXPECT_TRUE(v.strips[static_cast<size_t>(ch)].on) << ch;
        EXPECT_EQ(v.strips[static_cast<size_t>(ch)].colour, kStripOnColour) << ch;
    }
    EXPECT_EQ(v.extraFile, QStringLiteral("(none)"));
    SongExtraFile = QStringLiteral("/songs/folder/words.txt");
    // The panel shows the file name without its folder. The second argument of RefreshMixer comes
    // back as instrumentModeLabel.
    EXPECT_EQ(RefreshMixer({}, true).extraFile, QStringLiteral("words.txt"));
    EXPECT_TRUE(RefreshMixer({}, true).instrumentModeLabel);
}

// Taking a meter returns the stored value and then lowers it by 10, stopping at 0, so 7 shows 7
// and leaves 0. A value above 127 shows as 0 but still falls from what was stored: 200 leaves 190.
TEST_F(MixerRules, MetersShowTheLastNoteAndFallByTenEachRefresh)
{
    struct {
        int set;
        int shown;
        int after;
    } const cases[] = {{100, 100, 90}, {11, 11, 1}, {10, 10, 0}, {7, 7, 0}, {127, 127, 117}, {200, 0, 190}};
    for (const auto &c : cases) {
        ChannelMeter.set(5, static_cast<quint8>(c.set));
        EXPECT_EQ(TakeChannelMeter(5), c.shown) << c.set;
        EXPECT_EQ(ChannelMeter.get(5), c.after) << c.set;
    }
    ChannelMeter.set(3, 64);
    const MixerRefreshView v = RefreshMixer({}, false);
    EXPECT_EQ(v.strips[3].meter, 64);
    // Refreshing is not a pure read. The call above showed 64 and left 54 behind, so a second call
    // for the same screen update would make the meters fall twice as fast.
    EXPECT_EQ(RefreshMixer({}, false).strips[3].meter, 54);
}

// For a multitrack package the strips take names and levels by track number, and strips past
// VmkTrackCount stay at 0. The MIDI controls remain but the function buttons go.
TEST_F(MixerRules, MultitrackShowsMetersOnItsTracksOnly)
{
    CurrentMedia.tipo = mftVMK;
    StageStreams().VmkTrackCount = 4;
    for (int i = 0; i < 4; ++i)
        StageStreams().VmkTrackNames[static_cast<size_t>(i)] = QStringLiteral("Track %1").arg(i);
    MixerLevelSource levels;
    // Records which tracks the refresh asks for, so the test can tell a track that was never read
    // from one that was read and shown as 0.
    QList<int> asked;
    levels.trackLevel = [&asked](int track) {
        asked << track;
        return quint32(0x4000) << 16 | 0x4000; // half scale on both sides
    };
    // A level packs two 16-bit sides, left in the low word and right in the high word. The two
    // values differ here so that swapped sides would fail the checks on secondMeterL and
    // secondMeterR.
    levels.secondTrackLevel = [] { return quint32(0x1000) << 16 | 0x2000; };
    const MixerRefreshView v = RefreshMixer(levels, false);
    EXPECT_TRUE(v.midiControls);
    EXPECT_FALSE(v.functionButtons);
    for (int i = 0; i < 16; ++i) {
        const MixerStripView &s = v.strips[static_cast<size_t>(i)];
        // A strip meter is the sum of both sides divided by 550 in whole numbers: 16384 * 2 =
        // 32768 gives 59. Full scale on both sides, 65536, gives the 119 checked below, within the
        // 0 to 127 meter range.
        EXPECT_EQ(s.meter, i < 4 ? (0x4000 * 2) / 550 : 0) << i;
        if (i < 4) {
            EXPECT_EQ(s.name, QStringLiteral("Track %1").arg(i));
        }
    }
    EXPECT_FALSE(asked.contains(4)); // tracks past the package's are never read
    EXPECT_EQ(v.secondMeterL, 0x2000);
    EXPECT_EQ(v.secondMeterR, 0x1000);
    EXPECT_EQ(TrackMeterFromLevel(0x80008000u), 119);

    CurrentMedia.tipo = mftAudio;
    EXPECT_FALSE(RefreshMixer(levels, false).midiControls);
}

// The last argument of each setter says whether the detail is only loading its controls. Loading
// stores the value and leaves the lock alone; a change by the user stores it and locks it.
TEST_F(MixerRules, ValuesLockUnlessTheDetailIsLoading)
{
    using Setter = void (*)(int, int, bool);
    // The tables are held by reference, so the same checks read the live pan, reverb and chorus
    // state after each setter call.
    struct {
        const char *what;
        Setter set;
        ChannelTable<quint8> &value;
        ChannelTable<bool> &lock;
    } const cases[] = {
        {"pan", &MixerSetPan, ChannelPan, ChannelPanLocked},
        {"reverb", &MixerSetReverb, ChannelReverb, ChannelReverbLocked},
        {"chorus", &MixerSetChorus, ChannelChorus, ChannelChorusLocked},
    };
    for (const auto &c : cases) {
        // The loading call must come first: after the user's change below the channel is locked,
        // and the check for an open lock could no longer hold.
        c.set(4, 30, true);
        EXPECT_EQ(c.value.get(4), 30) << c.what;
        EXPECT_FALSE(c.lock.get(4)) << c.what;
        c.set(4, 200, false); // clamped to a MIDI value
        EXPECT_EQ(c.value.get(4), 127) << c.what;
        EXPECT_TRUE(c.lock.get(4)) << c.what;
        c.set(16, 10, false); // no such channel
        // Reading a channel past the last one gives false here, so the table getter takes an
        // out-of-range channel too.
        EXPECT_FALSE(c.lock.get(16)) << c.what;
    }
    MixerLockValue(6, MixerLock::Chorus);
    EXPECT_TRUE(ChannelChorusLocked.get(6));
    EXPECT_FALSE(ChannelPanLocked.get(6));
}

// On the MIDI port the chosen row is itself the program number, valid from 0 to 127, and a choice
// that succeeds also locks the program.
TEST_F(MixerRules, ChoosingAnInstrumentOnTheMidiPort)
{
    EXPECT_TRUE(MixerChooseInstrument(2, 40, 0));
    EXPECT_EQ(ChannelProgram.get(2), 40);
    EXPECT_TRUE(ChannelProgramLocked.get(2));
    // No chosen row, or a row past the list: nothing changes.
    ChannelProgramLocked.set(3, false);
    EXPECT_FALSE(MixerChooseInstrument(3, -1, 0));
    EXPECT_FALSE(MixerChooseInstrument(3, 128, 0));
    EXPECT_EQ(ChannelProgram.get(3), 255);
    EXPECT_FALSE(ChannelProgramLocked.get(3));
}

// With the synthesiser on, row and family column pick an entry of InstrumentTable, and its program
// and bank go to the channel, the bank as MSB. Row 0 of family 5 gives program 40, bank 3.
TEST_F(MixerRules, ChoosingAnInstrumentWithTheBuiltInSynthesiser)
{
    USE_VSE = true;
    tableWith({{0, 5, 40, 3}, {1, 5, 41, 0}, {0, kDrumKitColumn, 25, 0}});
    EXPECT_TRUE(MixerChooseInstrument(0, 0, 5));
    EXPECT_EQ(ChannelProgram.get(0), 40);
    EXPECT_EQ(ChannelBankMsb.get(0), 3);
    // Channel 10 picks from the kits whatever the family list shows.
    EXPECT_TRUE(MixerChooseInstrument(9, 0, 5));
    EXPECT_EQ(ChannelProgram.get(9), 25);
    EXPECT_EQ(ChannelBankMsb.get(9), 0);
    // An empty entry names no sound.
    ChannelBankMsb.set(1, 9);
    EXPECT_FALSE(MixerChooseInstrument(1, 2, 5));
    EXPECT_FALSE(MixerChooseInstrument(1, 0, 99));
    EXPECT_EQ(ChannelProgram.get(1), 255);
    // The MSB was set to 9 beforehand so that a refused choice which still wrote the bank would
    // show up here.
    EXPECT_EQ(ChannelBankMsb.get(1), 9);
    EXPECT_FALSE(ChannelProgramLocked.get(1));
}

// Each list writes its own part of the channel's sound and leaves the other two as they were. The
// refresh button sends program, MSB and LSB together, and a program of -1 makes it refuse without
// locking.
TEST_F(MixerRules, ProgramAndBankListsAndTheRefreshButton)
{
    EXPECT_TRUE(MixerChooseProgramPart(1, MixerProgramPart::BankMsb, 8));
    EXPECT_TRUE(MixerChooseProgramPart(1, MixerProgramPart::BankLsb, 2));
    EXPECT_TRUE(MixerChooseProgramPart(1, MixerProgramPart::Program, 19));
    EXPECT_EQ(ChannelBankMsb.get(1), 8);
    EXPECT_EQ(ChannelBankLsb.get(1), 2);
    EXPECT_EQ(ChannelProgram.get(1), 19);
    EXPECT_TRUE(ChannelProgramLocked.get(1));
    EXPECT_FALSE(MixerChooseProgramPart(1, MixerProgramPart::Program, 128));
    EXPECT_FALSE(MixerChooseProgramPart(1, MixerProgramPart::Program, -1));
    EXPECT_EQ(ChannelProgram.get(1), 19);
    EXPECT_TRUE(MixerRefreshChannel(7, 1, 2, 3));
    EXPECT_EQ(ChannelProgram.get(7), 1);
    EXPECT_EQ(ChannelBankMsb.get(7), 2);
    EXPECT_EQ(ChannelBankLsb.get(7), 3);
    EXPECT_FALSE(MixerRefreshChannel(8, -1, 0, 0));
    EXPECT_FALSE(ChannelProgramLocked.get(8));
}

TEST_F(MixerRules, InstrumentListItems)
{
    // With the second argument true the list is plain program numbers, whatever the family.
    const QStringList numbers = InstrumentListItems(3, true);
    ASSERT_EQ(numbers.size(), 128);
    EXPECT_EQ(numbers.front(), QStringLiteral("0"));
    EXPECT_EQ(numbers.back(), QStringLiteral("127"));
    // The MIDI port: General MIDI and drum-set names by program.
    const QStringList kits = InstrumentListItems(-128, false);
    ASSERT_EQ(kits.size(), 128);
    EXPECT_EQ(kits[25], QStringLiteral("TR 808 Kit"));
    EXPECT_EQ(InstrumentListItems(0, false)[21], QStringLiteral("Accordian"));
    // The synthesiser: the family's used entries, "-" before a bank-0 sound.
    USE_VSE = true;
    InstrumentNames[40 * 256 + 3] = QStringLiteral("Violin Solo");
    // Row 2 of family 5 is left blank on purpose. The list ends at the first blank entry, so
    // program 42 in row 3 does not appear, and a position in the list stays equal to the table row
    // that MixerChooseInstrument expects.
    tableWith({{0, 5, 40, 3}, {1, 5, 41, 0}, {3, 5, 42, 0}, {0, kDrumKitColumn, 25, 0}});
    EXPECT_EQ(InstrumentListItems(5, false),
              (QStringList{QStringLiteral("Violin Solo"), QStringLiteral("-Viola")}));
    EXPECT_EQ(InstrumentListItems(-128, false), QStringList{QStringLiteral("TR 808 Kit")});
    // A family past the table's columns gives an empty list.
    EXPECT_TRUE(InstrumentListItems(200, false).isEmpty());
}

TEST_F(MixerRules, VolumesAndTheSecondTrackLabel)
{
    MixerSetMainVolume(70);
    EXPECT_EQ(MAIN_VOLUME, 70u);
    // The mix-time syncs see the new main volume.
    EXPECT_EQ(MixOptionsNow().mainVolume, 70u);
    MixerSetSecondTrackVolume(0);
    Have2ndLook look = Have2ndLookNow();
    // The label follows the second track's volume: 0 reads OFF, and 35 reads ON in the other
    // colour.
    EXPECT_EQ(look.text, QStringLiteral("+2nd Track OFF"));
    EXPECT_EQ(look.colour, kHave2ndOffColour);
    EXPECT_EQ(look.fontSize, 12);
    MixerSetSecondTrackVolume(35);
    look = Have2ndLookNow();
    EXPECT_EQ(look.text, QStringLiteral("+2nd Track ON"));
    EXPECT_EQ(look.colour, kHave2ndOnColour);
    MixerSetLevel(3, 0);
    EXPECT_EQ(ChannelLevel.get(3), 0);
    // Unlike pan, reverb and chorus, a level is not clamped to 127; 150 is kept as given.
    MixerSetLevel(3, 150);
    EXPECT_EQ(ChannelLevel.get(3), 150);
}

// The toggle flips the switch and returns the style name for the new state, so a caller can apply
// the result directly.
TEST_F(MixerRules, MetronomeButtonStyleFollowsTheSwitch)
{
    MetronomeOn = false;
    EXPECT_EQ(ToggleMetronome(), QStringLiteral("buttonstyleMetronomeOn"));
    EXPECT_TRUE(MetronomeOn.load());
    EXPECT_EQ(ToggleMetronome(), QStringLiteral("buttonstyleMetronome"));
    EXPECT_FALSE(MetronomeOn.load());
}

TEST_F(MixerRules, EffectNamesTreatUnknownTypesAsNone)
{
    EXPECT_EQ(MixerEffectName(3), MfxNames(3));
    EXPECT_EQ(MixerEffectName(24), MfxNames(24));
    // Makes sure type 3 has a name of its own; otherwise the fallback to type 0 below would prove
    // nothing.
    EXPECT_NE(MixerEffectName(3), MixerEffectName(0));
    for (int bad : {-1, 25, 255})
        EXPECT_EQ(MixerEffectName(bad), MfxNames(0)) << bad;
}

// Answers every question with the scripted answer and records it.
class AnsweringPrompter : public Prompter {
public:
    // The callback is kept, not called, so a test can change the song between question and answer.
    // A new question replaces the one still waiting.
    void askYesNo(const QString &text, std::function<void(bool)> answer) override
    {
        asked << text;
        pending = std::move(answer);
    }
    void pickFolder(const QString &, const QString &, std::function<void(const QString &)> answer) override
    {
        // An empty path is how a cancelled pick is reported.
        answer(QString());
    }
    void pickOpenFile(const QString &, const QString &, const QString &filter,
                      std::function<void(const QString &)> answer) override
    {
        filters << filter;
        pendingPick = std::move(answer);
    }
    QStringList asked, filters;
    std::function<void(bool)> pending;
    std::function<void(const QString &)> pendingPick;
};

TEST_F(MixerRules, RemovingTheSideFileAsksAndKeepsTheFileOnDisk)
{
    AnsweringPrompter prompter;
    SetPrompter(&prompter);
    AskRemoveExtraFile(); // no side file: no question
    EXPECT_TRUE(prompter.asked.isEmpty());

    SongExtraFile = QStringLiteral("/songs/a.txt");
    CurrentMedia.ExtraType = efText;
    AskRemoveExtraFile();
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0], QStringLiteral("Remove extra-file ?\r\n/songs/a.txt"));
    prompter.pending(false);
    EXPECT_EQ(SongExtraFile, QStringLiteral("/songs/a.txt"));

    bool done = false;
    // The optional callback runs once the user has agreed and the side file is detached from the
    // song.
    AskRemoveExtraFile([&done] { done = true; });
    prompter.pending(true);
    EXPECT_TRUE(SongExtraFile.isEmpty());
    EXPECT_EQ(CurrentMedia.ExtraType, efNone);
    EXPECT_TRUE(done);

    // The answer comes after another song brought its own side file.
    SongExtraFile = QStringLiteral("/songs/b.txt");
    AskRemoveExtraFile();
    SongExtraFile = QStringLiteral("/songs/c.txt");
    // A yes counts only for the file named in the question. The song now has c.txt, so the late
    // answer about b.txt must not remove it.
    prompter.pending(true);
    EXPECT_EQ(SongExtraFile, QStringLiteral("/songs/c.txt"));
    SetPrompter(nullptr);
}

// A pick is checked twice: the media kind before the dialog opens, and the current song when the
// answer arrives.
TEST_F(MixerRules, PickingASideFile)
{
    AnsweringPrompter prompter;
    SetPrompter(&prompter);
    // The test notifier is shared, so earlier messages are cleared before the exact comparison of
    // its list.
    testenv::notifier().clear();
    CurrentMedia.tipo = mftPdf;
    PickExtraFile();
    EXPECT_EQ(testenv::notifier().infos,
              QStringList{QStringLiteral("Extra_file is available only for Audio and Midi!")});
    EXPECT_TRUE(prompter.filters.isEmpty());

    QTemporaryDir dir;
    const QString words = dir.filePath(QStringLiteral("words.txt"));
    QFile f(words);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("la la la\n");
    f.close();
    for (TMediaFileType kind : {mftMidi, mftAudio, mftVideo, mftVMK})
        EXPECT_TRUE(ExtraFileAllowed(kind)) << int(kind);
    CurrentMedia.tipo = mftMidi;
    CurrentMedia.filename = dir.filePath(QStringLiteral("song.kar"));
    PickExtraFile();
    ASSERT_EQ(prompter.filters.size(), 1);
    prompter.pendingPick(QString()); // cancelled
    EXPECT_TRUE(SongExtraFile.isEmpty());
    PickExtraFile();
    prompter.pendingPick(words);
    EXPECT_EQ(SongExtraFile, words);
    EXPECT_EQ(CurrentMedia.ExtraType, efText);

    // A pick that comes back after another song started is dropped.
    SongExtraFile.clear();
    PickExtraFile();
    // The changed file name is what marks another song. Without that check, words.txt would be
    // attached to other.kar although it was picked for song.kar.
    CurrentMedia.filename = dir.filePath(QStringLiteral("other.kar"));
    prompter.pendingPick(words);
    EXPECT_TRUE(SongExtraFile.isEmpty());
    SetPrompter(nullptr);
}

} // namespace
