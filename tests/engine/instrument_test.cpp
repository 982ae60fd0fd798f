// Instrument and drum-kit names: the GM list for the MIDI port, the tables
// built from the loaded banks.

#include "../audio/midi_test_support.h"

#include "common/options.h"
#include "engine/instruments/instrument_names.h"
#include "engine/soundbanks/sound_banks.h"

#include <QTemporaryDir>

namespace {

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
    QTemporaryDir dir_;
};

TEST_F(InstrumentTableTest, TwoBanksListFontZeroAndTheDrumKitsOfFontOne)
{
    InstallInstrumentTableBuilder();
    ASSERT_TRUE(LoadSoundBanks());
    ASSERT_EQ(SoundBankCount, 2);
    EXPECT_EQ(InstrumentNames[0], audio::midiFontGetPreset(SoundBankFonts[0].font, 0, 0));
    EXPECT_FALSE(InstrumentNames[0].isEmpty());
    for (size_t i = 0; i < InstrumentNames.size(); ++i)
        ASSERT_FALSE(InstrumentNames[i].startsWith(QLatin1Char('*'))) << i;
    EXPECT_EQ(InstrumentTable[0][0], (TInstrumentEntry{0, 0}));
    EXPECT_EQ(InstrumentTable[0][1], (TInstrumentEntry{8, 0})); // program 8 starts the second family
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
    for (const char *name : kSoundBankFiles) {
        QFile f(dir_.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(gm);
    }
    ASSERT_TRUE(LoadSoundBanks());
    ASSERT_EQ(SoundBankCount, 4);
    BuildInstrumentTables();
    EXPECT_EQ(InstrumentNames[0 * 256 + 64], QStringLiteral("*")); // font 3 has no bank 64
    EXPECT_EQ(DrumKitNames[100], QStringLiteral("*"));
    // "*" alone is too short to be listed.
    EXPECT_EQ(FindInstrumentIndex(0, 0, 64), -1);
}

} // namespace
