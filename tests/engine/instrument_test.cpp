// Instrument and drum-kit names: the GM list for the MIDI port, the tables
// built from the loaded banks.

#include "../audio/midi_test_support.h"

#include "common/options.h"
#include "engine/instruments/instrument_names.h"
#include "engine/soundbanks/sound_banks.h"

#include <QTemporaryDir>

#include <cstddef>
#include <utility>

namespace {

// Checks the name tables and the lookup that finds an instrument by column, program and bank.
// InstrumentNames is addressed as program * 256 + bank, so program 21 in bank 0 sits at 5376. The
// first two tests load no sound bank; the fixture's tests point the bank search at a temporary
// directory, load, and then examine the tables built from the fonts. Teardown unloads the banks
// and resets the global settings.
TEST(InstrumentNames, GeneralMidiNamesForTheMidiPort)
{
    InitInstrumentNames();
    EXPECT_EQ(InstrumentNames[0], QStringLiteral("Grand Piano"));
    EXPECT_EQ(InstrumentNames[21 * 256], QStringLiteral("Accordian"));
    EXPECT_EQ(InstrumentNames[116 * 256], QStringLiteral("Taiko Drum;"));
    EXPECT_EQ(InstrumentNames[127 * 256], QStringLiteral("Gun Shot"));
    EXPECT_EQ(DrumKitNames[25], QStringLiteral("TR 808 Kit"));
    EXPECT_EQ(DrumKitNames[127], QStringLiteral("CM 64/CM 32L"));
    EXPECT_EQ(DrumKitNames[9], QStringLiteral("* UNKNOWN KIT"));
}

// Each (program, bank) with both under 128 has its own name; the rest of the
// index reads empty and keeps nothing written to it.
TEST(InstrumentNames, EveryProgramAndBankHasItsOwnEntry)
{
    InstrumentNameTable names;
    EXPECT_EQ(names.size(), 65536u);
    struct Case {
        std::size_t index;
        bool kept;
    };
    const Case cases[] = {
        {0, true},          {127, true},
        {1 * 256, true},    {5 * 256 + 127, true},
        {127 * 256, true},  {127 * 256 + 127, true},
        {128, false},       {5 * 256 + 255, false},
        {128 * 256, false}, {255 * 256 + 3, false},
        {65535, false},
    };
    // Everything is written before anything is read, so entries sharing storage would show: if
    // index 128 landed on the slot of 1 * 256, its later write would replace "name 256".
    for (const Case &c : cases)
        names[c.index] = QStringLiteral("name %1").arg(c.index);
    for (const Case &c : cases) {
        const QString expected = c.kept ? QStringLiteral("name %1").arg(c.index) : QString();
        EXPECT_EQ(names[c.index], expected) << c.index;
        EXPECT_EQ(std::as_const(names)[c.index], expected) << c.index;
    }
    // The neighbours of the entries written were left alone.
    for (std::size_t index : {1u, 126u, 2u * 256, 5u * 256 + 126, 6u * 256, 126u * 256 + 127})
        EXPECT_TRUE(names[index].isEmpty()) << index;
}

class InstrumentTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_GM_FONT();
        USE_VSE = true;
        EmbeddedMode = true; // no download question
        SetSoundBankSearchForTests({dir_.path()}, QString::fromLatin1(miditest::kGmFont));
    }
    void TearDown() override
    {
        UnloadSoundBanks();
        SetSoundBankSearchForTests({}, QString());
        SetSoundBanksLoadedHook({});
        EmbeddedMode = false;
        USE_VSE = false;
    }
    // A new directory for each test, as googletest builds a fresh fixture object; it is removed
    // only after TearDown has unloaded the banks.
    QTemporaryDir dir_;
};

TEST_F(InstrumentTableTest, TwoBanksListFontZeroAndTheDrumKitsOfFontOne)
{
    // Has to precede the load: the tables checked below are filled without a direct call to
    // BuildInstrumentTables.
    InstallInstrumentTableBuilder();
    ASSERT_TRUE(LoadSoundBanks());
    ASSERT_EQ(SoundBankCount, 2);
    EXPECT_EQ(InstrumentNames[0], audio::midiFontGetPreset(SoundBankFonts[0].font, 0, 0));
    EXPECT_FALSE(InstrumentNames[0].isEmpty());
    for (size_t i = 0; i < InstrumentNames.size(); ++i)
        ASSERT_FALSE(InstrumentNames[i].startsWith(QLatin1Char('*'))) << i;
    EXPECT_EQ(InstrumentTable[0][0], (TInstrumentEntry{0, 0}));
    EXPECT_EQ(InstrumentTable[0][1], (TInstrumentEntry{8, 0})); // program 8 starts the second family
    // The first argument is the column and the result is the row: program 8 stands at row 0 of
    // column 1, so asking for it in column 0 gives -1.
    EXPECT_EQ(FindInstrumentIndex(1, 8, 0), 0);
    EXPECT_EQ(FindInstrumentIndex(0, 8, 0), -1);
    EXPECT_EQ(FindInstrumentIndex(0, 3, 40), -1);
    EXPECT_EQ(FindInstrumentIndex(200, 0, 0), -1);
    EXPECT_FALSE(DrumKitNames[0].isEmpty());
    EXPECT_EQ(InstrumentTable[0][kDrumKitColumn], (TInstrumentEntry{0, 0}));
    EXPECT_EQ(FindInstrumentIndex(kDrumKitColumn, 0, 0), 0);
}

TEST_F(InstrumentTableTest, FourBanksAddStarredNamesOfFontThree)
{
    QByteArray gm;
    ASSERT_TRUE(ReadBankFile(QString::fromLatin1(miditest::kGmFont), gm));
    // Each bank file gets the same GM bytes, which makes four banks to load; each QFile closes at
    // the end of its turn, before the banks are read.
    for (const char *name : kSoundBankFiles) {
        QFile f(dir_.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(gm);
    }
    ASSERT_TRUE(LoadSoundBanks());
    ASSERT_EQ(SoundBankCount, 4);
    // Called directly here, since this test installs no builder.
    BuildInstrumentTables();
    EXPECT_EQ(InstrumentNames[0 * 256 + 64], QStringLiteral("*")); // font 3 has no bank 64
    EXPECT_EQ(DrumKitNames[100], QStringLiteral("*"));
    // "*" alone is too short to be listed.
    EXPECT_EQ(FindInstrumentIndex(0, 0, 64), -1);
}

} // namespace
