// The options dialog on its real widgets, offscreen: showing it fills the
// controls from the options and hides the main window, clicks set the
// change marks that Apply follows, the developer-log and reset switches,
// the picture browser that hides the dialog and brings it back as it was,
// the MIDI port refresh, and the page buttons.

#include "common/notifier.h"
#include "common/options.h"
#include "library/browser/browser_purpose.h"
#include "shell/mainwindow/browser_opener.h"
#include "shell/mainwindow/options_dialog_colours.h"
#include "shell/mainwindow/window_commands.h"
#include "shell/widgets/form_options.h"
#include "test_env.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

#include "scripted_prompter.h"

namespace {

// Each test gets fresh default options and a new dialog whose hooks append their names to calls,
// so a test can check both which hooks ran and in what order. The options, the prompter, the
// browser opener and the window commands are global, so what SetUp or a test body changes there is
// undone in TearDown.
class OptionsDialogWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDefaultOptions();
        testenv::notifier().clear();
        SetPrompter(&prompter);
        // Some tests replace single commands in this global, so the whole struct is copied first
        // and put back in TearDown.
        savedCommands = GlobalWindowCommands();
        main = std::make_unique<QWidget>();
        main->show();
        // environment() takes main.get(), so main has to exist by now; built earlier, the dialog
        // would be handed a null main window.
        dialog = std::make_unique<TForm2>(hooks(), environment());
    }
    void TearDown() override
    {
        // The dialog goes before main because its environment holds only a raw pointer to that
        // window.
        dialog.reset();
        main.reset();
        // The openers set by the tests capture locals of the test body by reference. Those are
        // gone by now, so no opener may stay installed.
        SetBrowserWindowOpener({});
        GlobalWindowCommands() = savedCommands;
        // The prompter is a member of this fixture and dies with it, so the global pointer must be
        // cleared before that.
        SetPrompter(nullptr);
        SetDefaultOptions();
    }

    // The page's button, and its slide run to its end.
    void showPage(int page)
    {
        // Pages count from 1 and the arrays from 0, so page 3 clicks button 2. Page 0 would wrap
        // round to a huge index.
        QTest::mouseClick(dialog->ButtonOptionsPanel[static_cast<size_t>(page - 1)], Qt::LeftButton);
        QPropertyAnimation *slide = dialog->ScrollAnimation[static_cast<size_t>(page - 1)];
        // Jumping to the full duration ends the slide without waiting for the event loop, so the
        // next click meets the page at its final place.
        slide->setCurrentTime(slide->duration());
    }

    // A click on a check box's indicator, as a user clicks it (the box is
    // as wide as its page; its middle lies past the caption).
    static void clickBox(QCheckBox *box)
    {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }

    // Hooks that take a value worth checking add it to their entry, as in "openMidiOut 1". The
    // lambdas capture the fixture, which therefore has to outlive the dialog.
    OptionsApplyHooks hooks()
    {
        OptionsApplyHooks h;
        h.stopSong = [this] { calls << QStringLiteral("stopSong"); };
        h.midiAllNotesOff = [this] { calls << QStringLiteral("allNotesOff"); };
        h.loadSoundBanks = [this] { calls << QStringLiteral("loadSoundBanks"); };
        h.reinitAudio = [this] { calls << QStringLiteral("reinitAudio"); };
        // Returning true reports a successful save, so the tests here follow the dialog's path
        // after a save that worked.
        h.saveOptions = [this] {
            calls << QStringLiteral("saveOptions");
            return true;
        };
        // The flag is dropped, so the log shows that the call happened but not with which value.
        h.applyVisualOptions = [this](bool) { calls << QStringLiteral("applyVisualOptions"); };
        // A bool is formatted as a number here, so true is logged as "setVideoLegacyMode 1" and
        // false as "setVideoLegacyMode 0".
        h.setVideoLegacyMode = [this](bool legacy) {
            calls << QStringLiteral("setVideoLegacyMode %1").arg(legacy);
        };
        h.openMidiOut = [this](int index) { calls << QStringLiteral("openMidiOut %1").arg(index); };
        h.deleteOptionsFile = [this] { calls << QStringLiteral("deleteOptionsFile"); };
        // Unlike the other hooks this one also does the real work, since the reset test checks
        // that the option values are back at their defaults.
        h.setDefaultOptions = [this] {
            SetDefaultOptions();
            calls << QStringLiteral("setDefaultOptions");
        };
        return h;
    }
    // The lambdas read the fixture's members when they are called, not when the dialog is built. A
    // test can therefore change ports or banks after SetUp and still have the dialog see it.
    OptionsDialogEnvironment environment()
    {
        OptionsDialogEnvironment e;
        // The order matters: "Default" is entry 1 and "Card B" entry 2, and Apply stores that
        // position in ID_AUDIODEVICE.
        e.audioDevices = [] {
            return QStringList{QStringLiteral("No sound"), QStringLiteral("Default"),
                               QStringLiteral("Card B")};
        };
        // The flag says whether the user should be told when no port is found. It is recorded on
        // each listing so that tests can tell a silent listing from one that would speak up.
        e.listMidiPorts = [this](bool tellUser) {
            portListings << tellUser;
            return ports;
        };
        e.soundBankCount = [this] { return banks; };
        e.liveRouting = [] { return AUDIO_OUTPUTS; };
        // The address is only noted, so no real web browser starts during a test.
        e.openUrl = [this](const QUrl &url) { opened << url.toString(); };
        e.mainWindow = main.get();
        return e;
    }

    ScriptedPrompter prompter;
    WindowCommands savedCommands;
    std::unique_ptr<QWidget> main;
    // Declared after main, so that even without TearDown the dialog would be destroyed first.
    std::unique_ptr<TForm2> dialog;
    QStringList calls;
    QStringList ports{QStringLiteral("MidiOut 0 : Synth A"), QStringLiteral("MidiOut 1 : Synth B")};
    QList<bool> portListings;
    QStringList opened;
    int banks = 2;
};

TEST_F(OptionsDialogWindow, ShowingFillsTheControlsAndClosingLeavesTheOptions)
{
    // SetUp has already built the dialog, so these values can reach the controls only if showing
    // it reads the options again. Three lines reveal the scroll speed list, while the single line
    // set for the monitor keeps its list hidden.
    KAR_MODE_LINES = 3;
    KAR_SCROLL_TIME = 750;
    KARMONITOR_MODE_LINES = 1;
    USE_VSE = false;
    MIDIOUTINDEX = 1;
    SONGLIST_BOTTOM = true;
    SONGLIST_ROWS = 7;
    FINE_PITCH = -32;
    CHANGE_CHORD_NOTATION = -1;
    VIDEO_LEGACY_MODE = true;
    // The frame rate list has no entry for 33, so it shows the fallback entry. The option itself
    // must still be 33 after closing.
    VIDEO_MAX_FPS = 33;
    dialog->show();
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Vonlira Options"));
    EXPECT_EQ(dialog->ComboKarDisplay->currentIndex(), 3);
    EXPECT_FALSE(dialog->ComboScrollSpeed->isHidden());
    EXPECT_EQ(dialog->ComboScrollSpeed->currentText(), QStringLiteral("VerySlow"));
    EXPECT_TRUE(dialog->ComboScrollSpeedMon->isHidden());
    EXPECT_TRUE(dialog->CheckBoxUseCoreMidi->isChecked());
    EXPECT_FALSE(dialog->CheckBoxUseVor->isChecked());
    EXPECT_TRUE(dialog->ComboMidiOut->isEnabled());
    EXPECT_EQ(dialog->ComboMidiOut->currentText(), QStringLiteral("MidiOut 1 : Synth B"));
    // With the port in use, finding no port would be said.
    ASSERT_FALSE(portListings.isEmpty());
    // Only the latest listing counts, as the dialog may list the ports more than once.
    EXPECT_TRUE(portListings.last());
    EXPECT_EQ(dialog->NumberBoxRow->value(), 7);
    EXPECT_TRUE(dialog->NumberBoxRow->isEnabled());
    EXPECT_EQ(dialog->ComboBoxFineTune->currentText(), QStringLiteral("-32 (432Hz)"));
    EXPECT_EQ(dialog->ComboChordNotation->currentIndex(), 2);
    EXPECT_FALSE(dialog->LayoutVideoSettings->isEnabled());
    EXPECT_EQ(dialog->ComboVideoFps->currentIndex(), kVideoFpsFallbackIndex);
    EXPECT_EQ(dialog->ComboAudioOut->currentText(), QStringLiteral("Default"));
    EXPECT_EQ(dialog->ComboOut[0]->currentText(), QStringLiteral("Default"));
    EXPECT_EQ(dialog->ComboControlsSize->currentText(), QStringLiteral("Standard view"));
    EXPECT_TRUE(dialog->LabelVersion->text().startsWith(
        QStringLiteral("Vonlira Gold v.") + QString::fromLatin1(kProgramVersion) + QStringLiteral(" 64bit")));
    EXPECT_FALSE(dialog->LabelVersion->text().contains(QStringLiteral("LOG ON")));

    // A change without Apply stores nothing.
    showPage(3);
    // Bold is on by default, so this click turns it off in the control alone; KAR_BOLD is checked
    // to be still true after closing.
    clickBox(dialog->CheckBold);
    EXPECT_FALSE(dialog->CheckBold->isChecked());
    QTest::mouseClick(dialog->ButtonClose, Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(KAR_BOLD);
    EXPECT_EQ(VIDEO_MAX_FPS, 33);
    EXPECT_TRUE(calls.isEmpty());
}

// The program's dialog builds its pages at its first showing: the same
// controls, filled from the options the same way, and its buttons work.
TEST_F(OptionsDialogWindow, PagesBuiltAtTheFirstShowShowWhatPagesBuiltAtOnceShow)
{
    KAR_MODE_LINES = 3;
    SONGLIST_ROWS = 7;
    FINE_PITCH = -32;
    // With this mode the control pointers stay null until the first showing, so nothing may use
    // them before show().
    TForm2 later(hooks(), environment(), nullptr, TForm2::Pages::AtFirstShow);
    EXPECT_EQ(later.ComboKarDisplay, nullptr);
    later.show();
    // Stops the test here if the pages were not built, since the lines below dereference their
    // controls.
    ASSERT_NE(later.ComboKarDisplay, nullptr);
    dialog->show();
    // Both dialogs were filled from the same options, so any difference comes from when the pages
    // were built.
    EXPECT_EQ(later.controlValues(), dialog->controlValues());
    EXPECT_EQ(later.ComboBoxFineTune->currentText(), QStringLiteral("-32 (432Hz)"));
    EXPECT_EQ(later.windowTitle(), dialog->windowTitle());
    QTest::mouseClick(later.ButtonClose, Qt::LeftButton);
    EXPECT_FALSE(later.isVisible());
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(OptionsDialogWindow, ApplyStoresTheControlsAndFollowsTheClickedMarks)
{
    // A value without an entry leaves the list at index -1, and Apply must then keep the stored
    // 200 instead of writing something for "nothing selected".
    KAR_SCROLL_TIME = 200; // no entry shows it
    MIDIOUTINDEX = 1;
    dialog->show();
    EXPECT_EQ(dialog->ComboScrollSpeed->currentIndex(), -1);
    // Filling the controls set no mark.
    EXPECT_FALSE(dialog->changeMarks().midi);
    EXPECT_FALSE(dialog->changeMarks().audio);

    showPage(2);
    // The synthesiser is in use by default, so this click moves the choice to the MIDI port: the
    // other box is cleared and the port list becomes usable.
    clickBox(dialog->CheckBoxUseCoreMidi);
    EXPECT_FALSE(dialog->CheckBoxUseVor->isChecked());
    EXPECT_TRUE(dialog->ComboMidiOut->isEnabled());
    EXPECT_TRUE(dialog->changeMarks().midi);
    EXPECT_FALSE(dialog->changeMarks().audio);
    showPage(5);
    dialog->ComboAudioOut->setFocus();
    // A key press changes the entry as a user would, from "Default" at 1 to "Card B" at 2, and
    // sets the audio mark.
    QTest::keyClick(dialog->ComboAudioOut, Qt::Key_Down);
    EXPECT_EQ(dialog->ComboAudioOut->currentIndex(), 2);
    EXPECT_TRUE(dialog->changeMarks().audio);
    dialog->ComboKarSize->setCurrentIndex(8);

    QTest::mouseClick(dialog->ButtonApply, Qt::LeftButton);
    // The last three calls also come from the unmarked Apply further down, so the five before them
    // are due to the MIDI and audio marks. The song stops and the notes go off before anything is
    // reloaded, and the banks are loaded again once the audio has been reinitialised.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("stopSong"), QStringLiteral("allNotesOff"),
                                  QStringLiteral("loadSoundBanks"), QStringLiteral("reinitAudio"),
                                  QStringLiteral("loadSoundBanks"), QStringLiteral("saveOptions"),
                                  QStringLiteral("applyVisualOptions"), QStringLiteral("openMidiOut 1")}));
    EXPECT_FALSE(USE_VSE);
    EXPECT_EQ(MIDIOUTINDEX, 1);
    EXPECT_EQ(ID_AUDIODEVICE, 2);
    EXPECT_EQ(KARAOKE_SIZE_MAIN, 8u);
    EXPECT_EQ(KAR_SCROLL_TIME, 200u);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(main->isVisible());

    // The next showing starts without the MIDI and audio marks.
    calls.clear();
    // Nothing is clicked in this showing, so a MIDI or audio mark left over from the first would
    // bring back the stop and reload calls.
    dialog->show();
    QTest::mouseClick(dialog->ButtonApply, Qt::LeftButton);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("saveOptions"), QStringLiteral("applyVisualOptions"),
                                  QStringLiteral("openMidiOut 1")}));
}

TEST_F(OptionsDialogWindow, TheLegacyVideoMarkStaysForLaterShowings)
{
    dialog->show();
    showPage(6);
    clickBox(dialog->CheckVideoLegacyMode);
    EXPECT_TRUE(dialog->changeMarks().video);
    EXPECT_FALSE(dialog->LayoutVideoSettings->isEnabled());
    QTest::mouseClick(dialog->ButtonApply, Qt::LeftButton);
    EXPECT_TRUE(calls.contains(QStringLiteral("setVideoLegacyMode 1")));
    calls.clear();
    dialog->show();
    // No box is clicked this time, yet the legacy hook runs again, because the video mark outlives
    // the showing while the MIDI and audio marks do not.
    QTest::mouseClick(dialog->ButtonApply, Qt::LeftButton);
    EXPECT_TRUE(calls.contains(QStringLiteral("setVideoLegacyMode 0")));
}

TEST_F(OptionsDialogWindow, ElevenClicksOnControlsSizeTurnTheLogOn)
{
    LOG_ON = false;
    dialog->show();
    // Ten clicks are one short: the log must still be off here, and the eleventh turns it on.
    for (int i = 0; i < 10; ++i)
        QTest::mouseClick(dialog->LabelControlsSize, Qt::LeftButton);
    EXPECT_FALSE(LOG_ON);
    QTest::mouseClick(dialog->LabelControlsSize, Qt::LeftButton);
    EXPECT_TRUE(LOG_ON);
    EXPECT_EQ(testenv::notifier().infos, QStringList{QStringLiteral("Dev log active")});
    // The version label takes up the log state at the next showing, which also sets the click
    // count back to 0.
    dialog->close();
    dialog->show();
    EXPECT_TRUE(dialog->LabelVersion->text().contains(QStringLiteral(" 64bit LOG ON")));
    EXPECT_EQ(dialog->clickCounter().clicks(), 0);
    // LOG_ON is global, so it is switched off again for the tests that follow.
    LOG_ON = false;
}

TEST_F(OptionsDialogWindow, ColourListsKeepAColourWithoutName)
{
    // No named colour has this value, so the list gains one extra entry. The named ones fill 0 to
    // named - 1, which puts the extra at index named.
    FORESYNCCOLOR = 0x7F123456;
    dialog->show();
    const int named = static_cast<int>(NamedColourChoices().size());
    EXPECT_EQ(dialog->ColorComboBoxFore->count(), named + 1);
    EXPECT_EQ(dialog->ColorComboBoxFore->currentIndex(), named);
    EXPECT_FALSE(dialog->ColorComboBoxFore->itemIcon(named).isNull());
    EXPECT_EQ(dialog->ColorComboBoxBack->count(), named);
    EXPECT_EQ(dialog->ColorComboBoxBack->currentText(), QStringLiteral("Snow"));
    dialog->ColorComboBoxBack->setCurrentIndex(dialog->ColorComboBoxBack->findText(QStringLiteral("Gold")));
    QTest::mouseClick(dialog->ButtonApply, Qt::LeftButton);
    // The unnamed colour survives Apply in full, including its 7F alpha, while the chosen Gold is
    // stored as opaque FFD700.
    EXPECT_EQ(FORESYNCCOLOR, 0x7F123456u);
    EXPECT_EQ(BACKCOLORACTIVE, 0xFFFFD700u);
}

TEST_F(OptionsDialogWindow, ThePictureBrowserHidesTheDialogAndBringsItBackAsItWas)
{
    BrowserOpenRequest asked;
    bool opened = false;
    // The request is kept instead of opening a window, so the test can play the browser's part and
    // call done itself.
    SetBrowserWindowOpener([&](BrowserOpenRequest r) {
        asked = std::move(r);
        opened = true;
    });
    BACK_STYLE = 6;
    dialog->show();
    EXPECT_TRUE(dialog->ButtonImageSel->isEnabled());
    showPage(3);
    clickBox(dialog->CheckBold); // not applied yet
    EXPECT_FALSE(dialog->CheckBold->isChecked());
    showPage(4);
    QTest::mouseClick(dialog->ButtonImageSel, Qt::LeftButton);
    ASSERT_TRUE(opened);
    EXPECT_EQ(asked.purpose, BrowserPurposes::Picture);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(main->isVisible());
    asked.done(QStringLiteral("/pictures/stage.png"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->Labelpict->text(), QStringLiteral("/pictures/stage.png"));
    // The picked path reaches the option at once, without Apply.
    EXPECT_EQ(IMAGE_PERC, QStringLiteral("/pictures/stage.png"));
    // KAR_BOLD is still true, so a dialog that refilled its controls on coming back would show the
    // box ticked and lose the pending change.
    EXPECT_FALSE(dialog->CheckBold->isChecked());

    // A folder for the random style; a plain style has no picture.
    dialog->ComboBackStyle->setCurrentIndex(7);
    // Cleared so that the next check proves a new opening and not the earlier one.
    opened = false;
    QTest::mouseClick(dialog->ButtonImageSel, Qt::LeftButton);
    ASSERT_TRUE(opened);
    EXPECT_EQ(asked.purpose, BrowserPurposes::PictureFolder);
    // An empty path means that nothing was picked, and the picture chosen before stays.
    asked.done(QString());
    EXPECT_EQ(IMAGE_PERC, QStringLiteral("/pictures/stage.png"));
    dialog->ComboBackStyle->setCurrentIndex(2);
    EXPECT_FALSE(dialog->ButtonImageSel->isEnabled());
    EXPECT_FALSE(dialog->ComboPicMode->isEnabled());
    // The button is disabled now and would ignore a mouse click, so the handler is called
    // directly. With a plain style it clears the picture and opens nothing.
    dialog->ButtonImageSelClick();
    EXPECT_EQ(dialog->Labelpict->text(), QStringLiteral("[no picture/s]"));
    EXPECT_TRUE(IMAGE_PERC.isEmpty());
}

// The songs' own settings go to and come from a folder the browser picks
// (it copies them); the dialog steps aside meanwhile and comes back as it
// was.
TEST_F(OptionsDialogWindow, SongSettingsExportAndImportOpenTheBrowserForTheirFolder)
{
    BrowserOpenRequest asked;
    int openings = 0;
    SetBrowserWindowOpener([&](BrowserOpenRequest r) {
        asked = std::move(r);
        ++openings;
    });
    dialog->show();
    showPage(3);
    clickBox(dialog->CheckBold); // not applied yet
    const bool bold = dialog->CheckBold->isChecked();
    showPage(4);
    const std::pair<QPushButton *, int> buttons[] = {
        {dialog->ButtonExportSongSettings, BrowserPurposes::ExportSettingsInto},
        {dialog->ButtonImportSongSettings, BrowserPurposes::ImportSettingsFrom},
    };
    for (const auto &[button, purpose] : buttons) {
        SCOPED_TRACE(purpose);
        ASSERT_TRUE(button->isVisible());
        // Counting the openings shows that each click opens the browser exactly once.
        const int before = openings;
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_EQ(openings, before + 1);
        EXPECT_EQ(asked.purpose, purpose);
        EXPECT_FALSE(asked.modal);
        EXPECT_FALSE(dialog->isVisible());
        // The main window is already visible again when done runs, so the returning dialog has to
        // hide it once more.
        main->show(); // as the browser leaves
        asked.done(QStringLiteral("/backup"));
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_FALSE(main->isVisible());
        EXPECT_EQ(dialog->CheckBold->isChecked(), bold);
    }
}

TEST_F(OptionsDialogWindow, PortRefreshAndTheSynthesiserBoxes)
{
    MIDIOUTINDEX = 5; // no such port: nothing selected
    banks = 4;
    dialog->show();
    EXPECT_EQ(dialog->ComboMidiOut->currentIndex(), -1);
    EXPECT_FALSE(dialog->ComboMidiOut->isEnabled());
    EXPECT_TRUE(dialog->CheckBoxOpalRemap->isEnabled());
    // The synthesiser is in use, so the listing at showing stays silent; the refresh button below
    // asks for the user to be told.
    EXPECT_FALSE(portListings.last());
    ports << QStringLiteral("MidiOut 2 : Synth C");
    QTest::mouseClick(dialog->ButtonMidiRefresh, Qt::LeftButton);
    EXPECT_TRUE(portListings.last());
    EXPECT_EQ(dialog->ComboMidiOut->count(), 3);
    // The stored index 5 still has no entry among the three ports, and after a refresh the first
    // one is selected.
    EXPECT_EQ(dialog->ComboMidiOut->currentIndex(), 0);

    showPage(2);
    // The two boxes exclude each other, and clearing one ticks the other, so one is always chosen.
    // The remap box follows the synthesiser box.
    clickBox(dialog->CheckBoxUseVor);
    EXPECT_TRUE(dialog->CheckBoxUseCoreMidi->isChecked());
    EXPECT_FALSE(dialog->CheckBoxOpalRemap->isEnabled());
    EXPECT_TRUE(dialog->ComboMidiOut->isEnabled());
    clickBox(dialog->CheckBoxUseCoreMidi);
    EXPECT_TRUE(dialog->CheckBoxUseVor->isChecked());
    EXPECT_TRUE(dialog->CheckBoxOpalRemap->isEnabled());
}

TEST_F(OptionsDialogWindow, ResetButtonAsksAndResets)
{
    // Set away from its default so that the reset has something visible to undo.
    KAR_BOLD = false;
    dialog->show();
    prompter.nextAnswer = false;
    QTest::mouseClick(dialog->ButtonReset, Qt::LeftButton);
    EXPECT_EQ(prompter.questions, QStringList{QStringLiteral("Reset options to default values?")});
    EXPECT_TRUE(calls.isEmpty());
    prompter.nextAnswer = true;
    QTest::mouseClick(dialog->ButtonReset, Qt::LeftButton);
    // The file is deleted before the defaults are set and saved, so the save writes the new values
    // last.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("deleteOptionsFile"), QStringLiteral("setDefaultOptions"),
                                  QStringLiteral("saveOptions"), QStringLiteral("applyVisualOptions")}));
    EXPECT_TRUE(KAR_BOLD);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(testenv::notifier().infos, QStringList{QStringLiteral("OPTION RESET")});
}

TEST_F(OptionsDialogWindow, PagesSiteLinkAndSongListEditor)
{
    dialog->show();
    EXPECT_EQ(dialog->currentPage(), 1);
    showPage(3);
    EXPECT_EQ(dialog->currentPage(), 3);
    // The open page's button turns gold and the others stay grey; page 3 is entry 2 here, yet its
    // scroll box is named with the 3.
    EXPECT_TRUE(dialog->ButtonOptionsPanel[2]->styleSheet().contains(QStringLiteral("#FFD700")));
    EXPECT_TRUE(dialog->ButtonOptionsPanel[0]->styleSheet().contains(QStringLiteral("#DCDCDC")));
    EXPECT_EQ(dialog->VertScrollBox[2]->objectName(), QStringLiteral("VertScrollBox3"));

    // The commands are replaced after the dialog was built, so they have to be looked up at the
    // click and not stored earlier.
    GlobalWindowCommands().sitePagesAddress = [] { return QStringLiteral("https://example.invalid/pages"); };
    QTest::mouseClick(dialog->labelpmsweb, Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://example.invalid/pages")});

    QList<int> editors;
    GlobalWindowCommands().showSongListEditor = [&editors](int list) { editors << list; };
    QTest::mouseClick(dialog->ButtonOpenBrowser, Qt::LeftButton);
    EXPECT_EQ(editors, QList<int>{-1});

    // Double clicks put the buffer and the sync back to their usual values.
    dialog->TrackBarBuffer->setValue(300);
    QTest::mouseDClick(dialog->TrackBarBuffer, Qt::LeftButton);
    EXPECT_EQ(dialog->TrackBarBuffer->value(), kBufferDoubleClick);
}

} // namespace
