// The program's sound banks: the search order, the GM font in the place of
// missing banks, the message for a broken bank, the optional pack question.

#include "../audio/midi_test_support.h"

#include "common/options.h"
#include "engine/soundbanks/sound_banks.h"
#include "scripted_prompter.h"
#include "test_env.h"

#include <QSaveFile>
#include <QTemporaryDir>

namespace {

// Runs the sound bank loader against a temporary folder, so a test decides which banks exist by
// writing files there before it calls LoadSoundBanks. SetUp makes that folder the search path with
// the GM font as the fallback, and a scripted prompter and the test notifier record what the
// loader asks and reports. The loader works on globals (SoundBankFonts, SoundBankCount,
// USE_SOUND_REMAP and the hooks), so SetUp gives them known values and TearDown unloads the banks
// and clears the search, the hooks and the prompter.
class SoundBankTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_GM_FONT();
        SetPrompter(&prompter_);
        testenv::notifier().clear();
        USE_VSE = true;
        USE_SOUND_REMAP = true;
        EmbeddedMode = false;
        SetSoundBankSearchForTests({dir_.path()}, QString::fromLatin1(miditest::kGmFont));
    }
    void TearDown() override
    {
        UnloadSoundBanks();
        SetSoundBankSearchForTests({}, QString());
        SetSoundBanksLoadedHook({});
        SetSoundPackDownloadHook({});
        // The prompter is a member of the fixture, so the global pointer must be cleared before
        // the fixture is destroyed.
        SetPrompter(nullptr);
    }
    void putBank(const char *name, const QByteArray &bytes)
    {
        QFile f(dir_.filePath(QString::fromLatin1(name)));
        // In a helper, ASSERT only returns from the helper: after a failed open the calling test
        // still goes on, already marked as failed.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray gmBytes()
    {
        QByteArray b;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and so does not
        // compile in a function that returns one.
        EXPECT_TRUE(ReadBankFile(QString::fromLatin1(miditest::kGmFont), b));
        return b;
    }
    QTemporaryDir dir_;
    ScriptedPrompter prompter_;
};

TEST_F(SoundBankTest, OnlyTheGmFontServesAsFontZeroAndOne)
{
    int built = 0;
    // The hook lambda captures nothing and reaches the local counter through this static pointer.
    static int *builtCount = nullptr;
    builtCount = &built;
    SetSoundBanksLoadedHook([] { ++*builtCount; });
    ASSERT_TRUE(LoadSoundBanks());
    EXPECT_EQ(SoundBankCount, 2);
    EXPECT_NE(SoundBankFonts[0].font, 0u);
    EXPECT_EQ(SoundBankFonts[1].font, SoundBankFonts[0].font);
    EXPECT_FALSE(audio::midiFontGetPreset(SoundBankFonts[1].font, 0, 128).isEmpty()); // drum kits listed
    EXPECT_EQ(audio::midiStreamGetFonts(0).size(), 2u);
    EXPECT_TRUE(testenv::notifier().infos.isEmpty());
    // SetUp switched this on, so false here means the load itself turned it off.
    EXPECT_FALSE(USE_SOUND_REMAP);
    EXPECT_TRUE(prompter_.questions.isEmpty()); // no download here to offer the optional pack
    EXPECT_EQ(built, 1);
    UnloadSoundBanks();
    EXPECT_EQ(SoundBankFonts[0].font, 0u);
    EXPECT_TRUE(audio::midiStreamGetFonts(0).empty());
}

TEST_F(SoundBankTest, ABrokenBankIsReportedAndTheGmFontTakesItsPlace)
{
    // The file is found but is no bank. That case is reported, while a bank that is simply absent
    // is replaced by the GM font without a message.
    putBank("H_dataI.gsf2", "not a sound bank");
    ASSERT_TRUE(LoadSoundBanks());
    ASSERT_EQ(testenv::notifier().infos.size(), 1);
    EXPECT_EQ(testenv::notifier().infos[0],
              QStringLiteral("Error loading internal sounds. Reinstall the app"));
    EXPECT_NE(SoundBankFonts[0].font, 0u);
    // Streams still play with the fallback.
    const QString path =
        miditest::writeSong("bank.mid", smf::Track().noteOn(0, 0, 60, 100).noteOff(480, 0, 60).end());
    const AudioHandle h = audio::midiStreamCreateFile(path, audio::StreamDecode, 0);
    ASSERT_NE(h, 0u);
    EXPECT_GT(miditest::peak(miditest::render(h, 22050), 0, 22050), 0.01f);
    audio::streamFree(h);
}

TEST_F(SoundBankTest, OwnBanksComeFirstAndTheFullPackGivesFourBanks)
{
    const QByteArray gm = gmBytes();
    // Each name gets the same bytes, so the different handles checked at the end come from
    // separate files and not from different contents.
    for (const char *name : kSoundBankFiles)
        putBank(name, gm);
    ASSERT_TRUE(LoadSoundBanks());
    EXPECT_EQ(SoundBankCount, 4);
    EXPECT_TRUE(prompter_.questions.isEmpty());
    EXPECT_TRUE(USE_SOUND_REMAP);
    for (const audio::MidiFont &f : SoundBankFonts)
        EXPECT_NE(f.font, 0u);
    EXPECT_NE(SoundBankFonts[0].font, SoundBankFonts[1].font); // each read from its own file
}

TEST_F(SoundBankTest, HalfThePackOffersTheDownloadOnlyWhenItCanRunAndKeepsTwoBanks)
{
    putBank("H_dataB.gsf2", gmBytes());
    // In each row the question is expected just when a hook is installed and its service is
    // configured.
    struct Case {
        const char *what;
        bool hookInstalled;
        bool serviceConfigured;
        bool asked;
    };
    const Case cases[] = {
        {"service configured", true, true, true},
        {"no web service", true, false, false},
        {"no download at all", false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The lambdas below capture nothing, so they need statics. Statics keep their values from
        // one case to the next, hence both are set again in each round.
        static bool configured = false;
        static bool downloadOpened = false;
        configured = c.serviceConfigured;
        downloadOpened = false;
        prompter_.questions.clear();
        SetSoundPackDownloadHook(
            c.hookInstalled ? SoundPackOffer{[] { return configured; }, [] { downloadOpened = true; }}
                            : SoundPackOffer{});
        // The answer is yes, so the download should open in exactly the cases where the question
        // is asked.
        prompter_.nextAnswer = true;
        ASSERT_TRUE(LoadSoundBanks());
        // Still two after a yes: opening the download adds no banks to this load.
        EXPECT_EQ(SoundBankCount, 2);
        ASSERT_EQ(prompter_.questions.size(), c.asked ? 1 : 0);
        if (c.asked) {
            EXPECT_TRUE(prompter_.questions[0].startsWith(QStringLiteral("Download OPAL GOLD sound bank?")));
        }
        EXPECT_EQ(downloadOpened, c.asked);
    }
}

TEST_F(SoundBankTest, EmbeddedModeAsksNothing)
{
    // The offer is installed and reports itself configured, so a missing service cannot be why no
    // question comes.
    SetSoundPackDownloadHook({[] { return true; }, [] {}});
    EmbeddedMode = true;
    ASSERT_TRUE(LoadSoundBanks());
    EmbeddedMode = false;
    EXPECT_TRUE(prompter_.questions.isEmpty());
}

// The GM font read ahead at the start: its bytes are those of the file when
// the read is taken, whether or not the file changed since the read began.
TEST_F(SoundBankTest, AGmFontReadAheadGivesTheFileAsItIsWhenTaken)
{
    const QString gm = dir_.filePath(QStringLiteral("gm.sf2"));
    const QByteArray original = gmBytes();
    QByteArray changed = original;
    // The extra 4096 bytes change both size and content, yet the load at the end of the round
    // still has to accept the file as a font.
    changed.append(QByteArray(4096, '\0'));
    struct Case {
        const char *name;
        const QByteArray *written; // rewritten after the read ahead began; null: unchanged
    };
    for (const Case &c : {Case{"unchanged", nullptr}, Case{"rewritten", &changed}}) {
        SCOPED_TRACE(c.name);
        {
            // The inner scope closes the file, which writes out its buffer before the read ahead
            // starts.
            QFile f(gm);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(original);
        }
        SetSoundBankSearchForTests({dir_.path()}, gm);
        PrefetchGmSoundFont();
        if (c.written) {
            // QSaveFile writes to a temporary file and puts it in place on commit, so a read ahead
            // still running does not meet a half-written font under this name.
            QSaveFile f(gm);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(*c.written);
            ASSERT_TRUE(f.commit());
        }
        QByteArray bytes;
        ASSERT_TRUE(ReadBankFile(gm, bytes));
        EXPECT_TRUE(bytes == (c.written ? *c.written : original));
        // The banks load from it as from a file read here.
        ASSERT_TRUE(LoadSoundBanks());
        EXPECT_NE(SoundBankFonts[0].font, 0u);
        EXPECT_TRUE(testenv::notifier().infos.isEmpty());
    }
}

TEST_F(SoundBankTest, NoFontAnywhereIsReportedAndLeavesNoDefaultFonts)
{
    // The temporary folder is empty and the fallback path does not exist, so neither source can
    // give a font.
    SetSoundBankSearchForTests({dir_.path()}, QStringLiteral("/nonexistent/gm.sf2"));
    EXPECT_FALSE(LoadSoundBanks());
    EXPECT_EQ(testenv::notifier().infos.size(), 1);
    EXPECT_TRUE(audio::midiStreamGetFonts(0).empty());
    QByteArray bytes;
    EXPECT_FALSE(ReadBankFile(QStringLiteral("/nonexistent/gm.sf2"), bytes));
    EXPECT_TRUE(bytes.isEmpty());
}

} // namespace
