// Applying the options dialog on a fake engine that records its calls: what
// each change mark re-initialises and in which order, the hidden reset, the
// developer-log switch, and the states and texts that follow the controls.

#include "common/log.h"
#include "common/options.h"
#include "shell/mainwindow/options_dialog_apply.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

// Options are global variables, and the code under test reads and writes them directly while it
// reaches the engine through a set of callbacks. The fake behind those callbacks turns a call into
// a line of text, so a test can compare one list of strings and check which steps ran and in what
// order. A typical test fills the control values, passes them with change marks and the fake's
// hooks to the apply function, then looks at both the recorded list and the options. The click
// counter, the state rules and the label texts need no engine and are checked by their return
// values.
constexpr std::array<TOutRouting, 4> kDefaultRouting{};

// Records each call by name, with the option values the call saw where
// they matter.
struct FakeEngine {
    // Grows until someone clears it, so a test that applies more than once must empty it between
    // runs or the earlier steps show up in the next comparison.
    QStringList calls;
    // Copy of the table last handed over; the recorded text holds just the call's name, so the
    // contents are checked here.
    std::array<TOutRouting, 4> routing{};

    // The callbacks capture this object's address, so the returned hooks must not be used after
    // the fake is gone or has been moved.
    OptionsApplyHooks hooks()
    {
        OptionsApplyHooks h;
        // FINE_PITCH is read when the hook runs, not when it is built. The recorded number
        // therefore proves that the control was already stored at that moment: entry 93 must
        // appear as -7.
        h.publishMixOptions = [this] {
            calls << QStringLiteral("publishMixOptions fineTune=%1").arg(FINE_PITCH);
        };
        h.stopSong = [this] { calls << QStringLiteral("stopSong"); };
        h.midiAllNotesOff = [this] { calls << QStringLiteral("allNotesOff"); };
        h.loadSoundBanks = [this] { calls << QStringLiteral("loadSoundBanks"); };
        h.setAudioRouting = [this](const std::array<TOutRouting, 4> &r) {
            routing = r;
            calls << QStringLiteral("setAudioRouting");
        };
        // Like the fine tune above, the device is read at call time, so a reinitialisation that
        // ran before the options were stored would record the old device.
        h.reinitAudio = [this] { calls << QStringLiteral("reinitAudio device=%1").arg(ID_AUDIODEVICE); };
        h.clearCurrentSong = [this] { calls << QStringLiteral("clearCurrentSong"); };
        h.listOutputDevices = [this] { calls << QStringLiteral("listOutputDevices"); };
        h.resetInterface = [this](bool keep) { calls << QStringLiteral("resetInterface %1").arg(keep); };
        h.setVideoLegacyMode = [this](bool legacy) {
            calls << QStringLiteral("setVideoLegacyMode %1").arg(legacy);
        };
        // Reports a successful save, so the apply and reset sequences run here on their success
        // path.
        h.saveOptions = [this] {
            calls << QStringLiteral("saveOptions");
            return true;
        };
        h.saveSongLists = [this] { calls << QStringLiteral("saveSongLists"); };
        h.applyVisualOptions = [this](bool keep) {
            calls << QStringLiteral("applyVisualOptions %1").arg(keep);
        };
        h.openMidiOut = [this](int index) { calls << QStringLiteral("openMidiOut %1").arg(index); };
        h.closeDialog = [this] { calls << QStringLiteral("closeDialog"); };
        h.deleteOptionsFile = [this] { calls << QStringLiteral("deleteOptionsFile"); };
        // Really restores the defaults instead of just recording, because later steps depend on
        // it: the publish that follows must see a fine tune of 0.
        h.setDefaultOptions = [this] {
            SetDefaultOptions();
            calls << QStringLiteral("setDefaultOptions");
        };
        h.showMessage = [this](const QString &text) { calls << QStringLiteral("message ") + text; };
        return h;
    }
};

// The test framework builds a new fixture for each test, so the recorded calls start empty, but
// the options are globals and outlive it. They are reset before a test to give a known start and
// after it so that nothing leaks into the next.
class OptionsDialogApplyTest : public ::testing::Test {
protected:
    void SetUp() override { SetDefaultOptions(); }
    void TearDown() override { SetDefaultOptions(); }
    FakeEngine engine;
};

// Closing steps shared by the apply sequences, with the dialog closed last. The port case takes
// the first three with mid(0, 3) to slip the port opening in before the close.
const QStringList kTail{QStringLiteral("saveOptions"), QStringLiteral("saveSongLists"),
                        QStringLiteral("applyVisualOptions 0"), QStringLiteral("closeDialog")};

// The control values are the same in all cases apart from useSynth, and several differ from the
// defaults. What is re-initialised must therefore follow from the marks: with no marks, device 2
// is stored but the audio is not opened again.
TEST_F(OptionsDialogApplyTest, EachMarkRunsItsStepsInOrder)
{
    struct Case {
        const char *name;
        // Positional: the cases below set MIDI first, then audio, then video.
        OptionsChangeMarks marks;
        bool useSynth;
        QStringList expected;
    };
    // Stopping the song is left out of this list because the combined case already gets it from
    // the MIDI steps. There the song stops once, while the sound banks load twice: before the
    // devices are reopened and again after.
    const QStringList audio{QStringLiteral("setAudioRouting"),   QStringLiteral("reinitAudio device=2"),
                            QStringLiteral("loadSoundBanks"),    QStringLiteral("clearCurrentSong"),
                            QStringLiteral("listOutputDevices"), QStringLiteral("resetInterface 0")};
    // The stored values reach the mix-time readers first.
    const QStringList first{QStringLiteral("publishMixOptions fineTune=-7")};
    const QStringList midi{QStringLiteral("stopSong"), QStringLiteral("allNotesOff"),
                           QStringLiteral("loadSoundBanks")};
    const Case cases[] = {
        // Nothing touched: saved and applied, no audio or MIDI work.
        {"no marks", {}, true, first + kTail},
        {"midi", {true, false, false}, true, first + midi + kTail},
        // The song stops before the devices are opened again.
        {"audio",
         {false, true, false},
         true,
         first + QStringList{QStringLiteral("stopSong")} + audio + kTail},
        {"midi and audio", {true, true, false}, true, first + midi + audio + kTail},
        {"video",
         {false, false, true},
         true,
         first + QStringList{QStringLiteral("setVideoLegacyMode 1")} + kTail},
        // With the MIDI port chosen the port opens before the dialog closes.
        {"port",
         {true, false, false},
         false,
         first + midi + kTail.mid(0, 3) +
             QStringList{QStringLiteral("openMidiOut 1"), QStringLiteral("closeDialog")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case stored its controls in the global options, so both they and the
        // recorded calls have to be reset before the next one.
        SetDefaultOptions();
        engine.calls.clear();
        OptionsDialogValues v = OptionsToControls(kDefaultRouting, 3, 2);
        v.useSynth = c.useSynth;
        v.midiOut = 1;
        v.audioOut = 2;
        v.videoLegacy = true;
        // Entries count up from -100, so 93 is stored as 93 - 100 = -7, the value expected in the
        // first recorded step.
        v.fineTune = 93;
        ApplyOptionsDialog(v, c.marks, engine.hooks());
        EXPECT_EQ(engine.calls, c.expected);
        // The controls are stored before anything else runs.
        EXPECT_EQ(ID_AUDIODEVICE, 2);
        EXPECT_EQ(USE_VSE, c.useSynth);
    }
}

// Devices and modes sit in two parallel arrays in the dialog and are paired by position: device 2
// with mode 1 gives {2, 1} for the first output, device 0 with mode 2 gives {0, 2} for the second.
// The stored option and the table given to the engine must both hold the pairs.
TEST_F(OptionsDialogApplyTest, TheAudioMarkHandsTheStoredRoutingToTheLiveTable)
{
    OptionsDialogValues v = OptionsToControls(kDefaultRouting, 3, 0);
    v.outDevice = {2, 0, 1, 2};
    v.outMode = {1, 2, 0, 0};
    ApplyOptionsDialog(v, {false, true, false}, engine.hooks());
    const std::array<TOutRouting, 4> expected{{{2, 1}, {0, 2}, {1, 0}, {2, 0}}};
    EXPECT_EQ(AUDIO_OUTPUTS, expected);
    EXPECT_EQ(engine.routing, expected);
}

TEST_F(OptionsDialogApplyTest, HiddenResetAfterElevenVersionClicks)
{
    OptionsClickCounter counter;
    // Ten clicks do nothing visible; the eleventh reports the reset and sets the count back to 0,
    // so a further reset needs a full new run.
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(counter.versionClick()) << i;
    EXPECT_TRUE(counter.versionClick());
    EXPECT_EQ(counter.clicks(), 0);
    // The reset button's Yes makes the next click the one that resets.
    counter.armReset();
    // Arming has the effect of ten clicks already made, so a single one is enough.
    EXPECT_TRUE(counter.versionClick());

    // Both options are moved off their defaults first, otherwise the checks at the end would pass
    // even if the reset changed nothing. The counter merely reports that a reset is due; the reset
    // itself is a separate call.
    KAR_BOLD = false;
    LOG_ON = true;
    ResetOptionsToDefaults(engine.hooks());
    // The defaults must be in place before they are published and saved, or the old values would
    // reach the mixer and the new file. Visual options are applied with 1 here, against 0 in a
    // normal apply. The outer parentheses keep the macro from splitting the list at its commas.
    EXPECT_EQ(engine.calls,
              (QStringList{QStringLiteral("deleteOptionsFile"), QStringLiteral("setDefaultOptions"),
                           QStringLiteral("publishMixOptions fineTune=0"), QStringLiteral("saveOptions"),
                           QStringLiteral("applyVisualOptions 1"), QStringLiteral("closeDialog"),
                           QStringLiteral("message OPTION RESET")}));
    EXPECT_TRUE(KAR_BOLD);
    EXPECT_FALSE(LOG_ON);
}

// Switching on takes eleven clicks, but with the log on a single click switches it off and returns
// the count to 0. An empty text means that the click changed nothing worth showing.
TEST_F(OptionsDialogApplyTest, ElevenClicksTurnTheLogOnAndOneMoreOff)
{
    OptionsClickCounter counter;
    LOG_ON = false;
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(counter.logLabelClick().isEmpty()) << i;
    EXPECT_FALSE(LOG_ON);
    EXPECT_EQ(counter.logLabelClick(), QStringLiteral("Dev log active"));
    EXPECT_TRUE(LOG_ON);
    EXPECT_EQ(counter.logLabelClick(), QStringLiteral("Dev log disabled"));
    EXPECT_FALSE(LOG_ON);
    EXPECT_EQ(counter.clicks(), 0);

    // The counter is shared with the version label: clicks there count.
    for (int i = 0; i < 6; ++i)
        counter.versionClick();
    // Six version clicks and these four make ten, so the next one is the eleventh and turns the
    // log on. The fixture's TearDown turns it off again.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(counter.logLabelClick().isEmpty());
    EXPECT_EQ(counter.logLabelClick(), QStringLiteral("Dev log active"));
    counter.clear();
    EXPECT_EQ(counter.clicks(), 0);
}

// The debug log reads its flag on every thread (the sync thread, the stream
// readers, the workers) while the hidden switch and the options' defaults
// change it on this one: the thread sanitizer reports any plain access.
TEST_F(OptionsDialogApplyTest, TheLogSwitchedWhileAnotherThreadLogs)
{
    // Static, so the sink's lambda can use it without a capture, and atomic because the sink runs
    // on the logging thread. Being static it survives a repeated run, hence the explicit zero.
    static std::atomic<int> lines{0};
    lines = 0;
    SetLogSink([](const QString &) { lines.fetch_add(1, std::memory_order_relaxed); });
    LOG_ON = false;
    // The thread holds a reference to this local, so it must be joined before the test returns.
    std::atomic<bool> done{false};
    std::thread logger([&] {
        while (!done.load())
            LogLine(QStringLiteral("worker"));
    });
    OptionsClickCounter counter;
    // One round writes the flag in three ways: eleven clicks switch it on, the twelfth switches it
    // off, and the defaults write it once more. Repeating this 200 times gives the two threads
    // many chances to overlap.
    for (int round = 0; round < 200; ++round) {
        for (int i = 0; i < 11; ++i)
            counter.logLabelClick();
        // A non-fatal check on purpose of control flow: a fatal one would return early and destroy
        // a thread that is still joinable, which ends the program.
        EXPECT_EQ(counter.logLabelClick(), QStringLiteral("Dev log disabled"));
        SetDefaultOptions();
    }
    done = true;
    // Joined before the sink is removed, so no log call of that thread can still be using it.
    logger.join();
    SetLogSink(nullptr);
    EXPECT_FALSE(LOG_ON);
}

TEST_F(OptionsDialogApplyTest, VersionText)
{
    EXPECT_EQ(OptionsVersionText(QStringLiteral("1.0.0"), 64, false, QString()),
              QStringLiteral("Vonlira Gold v.1.0.0 64bit"));
    EXPECT_EQ(OptionsVersionText(QStringLiteral("1.0.0"), 64, true, QStringLiteral("12")),
              QStringLiteral("Vonlira Gold v.1.0.0 64bit LOG ON OSv.12"));
}

// With the base values and two banks just the video settings are enabled, and a case changes one
// thing from there. Remapping needs both the synth and enough banks: four banks enable it with the
// synth, two do not, and four with the MIDI port do not either.
TEST_F(OptionsDialogApplyTest, StatesFollowTheControls)
{
    struct Case {
        const char *name;
        std::function<void(OptionsDialogValues &)> set;
        int banks;
        // The seven flags are in the order in which the loop below compares them.
        OptionsControlStates expected;
    };
    auto base = [](OptionsDialogValues &v) {
        v.useSynth = true;
        v.karDisplay = 1;
        v.karDisplayMonitor = 1;
        v.backStyle = 5;
        v.songListPosition = 0;
        v.videoLegacy = false;
    };
    const Case cases[] = {
        {"synth, two banks",
         [](OptionsDialogValues &) {},
         2,
         {false, false, false, false, false, false, true}},
        {"synth, four banks",
         [](OptionsDialogValues &) {},
         4,
         {true, false, false, false, false, false, true}},
        {"port",
         [](OptionsDialogValues &v) { v.useSynth = false; },
         4,
         {false, true, false, false, false, false, true}},
        {"scrolling",
         [](OptionsDialogValues &v) { v.karDisplay = 3; },
         2,
         {false, false, true, false, false, false, true}},
        {"monitor scrolling",
         [](OptionsDialogValues &v) { v.karDisplayMonitor = 3; },
         2,
         {false, false, false, true, false, false, true}},
        {"custom picture",
         [](OptionsDialogValues &v) { v.backStyle = 6; },
         2,
         {false, false, false, false, true, false, true}},
        {"picture folder",
         [](OptionsDialogValues &v) { v.backStyle = 7; },
         2,
         {false, false, false, false, true, false, true}},
        {"list below",
         [](OptionsDialogValues &v) { v.songListPosition = 1; },
         2,
         {false, false, false, false, false, true, true}},
        {"legacy video",
         [](OptionsDialogValues &v) { v.videoLegacy = true; },
         2,
         {false, false, false, false, false, false, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OptionsDialogValues v;
        base(v);
        c.set(v);
        const OptionsControlStates s = OptionsStatesFor(v, c.banks);
        // Compared field by field, so a failure names the control that is wrong.
        EXPECT_EQ(s.remapEnabled, c.expected.remapEnabled);
        EXPECT_EQ(s.midiPortEnabled, c.expected.midiPortEnabled);
        EXPECT_EQ(s.scrollSpeedVisible, c.expected.scrollSpeedVisible);
        EXPECT_EQ(s.scrollSpeedMonitorVisible, c.expected.scrollSpeedMonitorVisible);
        EXPECT_EQ(s.pictureEnabled, c.expected.pictureEnabled);
        EXPECT_EQ(s.gridSizeEnabled, c.expected.gridSizeEnabled);
        EXPECT_EQ(s.videoSettingsEnabled, c.expected.videoSettingsEnabled);
    }
}

TEST_F(OptionsDialogApplyTest, SliderLabelsAndFineTuneEntries)
{
    EXPECT_EQ(BufferLabelText(100), QStringLiteral("Audio Buffer 100ms"));
    EXPECT_EQ(OpacityLabelText(60), QStringLiteral("Picture Opacity 60%"));
    EXPECT_EQ(AvSyncLabelText(-150), QStringLiteral("Audio/Video Sync\n(-150 ms)"));
    const QStringList tune = FineTuneEntries();
    // Fatal, because the lookups below would run past the end of a shorter list. An entry's number
    // is its index minus 100, so index 68 is -32 and index 200 is 100.
    ASSERT_EQ(tune.size(), kFineTuneEntries);
    EXPECT_EQ(tune.at(0), QStringLiteral("-100 (-1Tone)"));
    EXPECT_EQ(tune.at(68), QStringLiteral("-32 (432Hz)"));
    EXPECT_EQ(tune.at(100), QStringLiteral("0 (440Hz)"));
    EXPECT_EQ(tune.at(200), QStringLiteral("100 (+1Tone)"));
    EXPECT_EQ(tune.at(101), QStringLiteral("1"));
    EXPECT_EQ(tune.at(1), QStringLiteral("-99"));
}

} // namespace
