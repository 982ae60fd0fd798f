// The main window's close on the real engine: with ConfirmExit set the exit
// confirmation asks; NO leaves the song playing and nothing saved, YES runs
// the end once and closes the window without a second question. A close
// without ConfirmExit, and one in the embedded mode, never ask.

#include "engine_window_world.h"

#include "common/texts.h"
#include "shell/mainwindow/shutdown_flow.h"
#include "shell/widgets/close_form.h"
#include "shell/widgets/main_window_shutdown.h"

#include <QLabel>
#include <QPushButton>

namespace {

class ShutdownWindow : public enginewindow::EngineWindowTest {
protected:
    void SetUp() override
    {
        EngineWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        InstallShutdown();
        ResetGlobalShutdownFlow(actions());
    }
    void TearDown() override
    {
        TwMainW::creationHooks().closeQuery = nullptr;
        ResetGlobalShutdownFlow(ProgramShutdownActions());
        EngineWindowTest::TearDown();
    }

    // Counting fakes; the song really plays on, so NO can be seen to keep it.
    ShutdownActions actions()
    {
        ShutdownActions a;
        const auto count = [this](const char *name) { return [this, name] { log_ << name; }; };
        a.stopWorkers = [this](std::chrono::milliseconds) {
            log_ << "workers";
            return QStringList();
        };
        a.saveOptions = count("options");
        a.saveSongLists = count("songlists");
        a.stopSong = count("stopSong");
        a.deleteTempFolder = [this] {
            log_ << "temp";
            return true;
        };
        a.usesBuiltInSynth = [] { return false; };
        a.closeMidiOut = count("midiOut");
        a.browserIsMainView = [] { return false; };
        a.closeBrowser = count("browser");
        a.hostConnected = [] { return false; };
        a.sendFinish = count("finish");
        a.quit = count("quit");
        return a;
    }

    void startDemoKar()
    {
        const QString kar = writeDemoKar();
        ASSERT_FALSE(kar.isEmpty());
        ASSERT_TRUE(OpenSongFile(kar, GlobalSongOpenHooks()));
        play(500);
        ASSERT_EQ(MainChannelState, 1);
    }

    QStringList log_;
};

TEST_F(ShutdownWindow, NoKeepsTheSongPlayingAndYesEndsOnceWithoutASecondQuestion)
{
    startDemoKar();
    ConfirmExit = true;

    // The close box asks.
    EXPECT_FALSE(window_->close());
    TCloseForm *form = ExitConfirmation(*window_);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->isModal());
    EXPECT_EQ(form->size(), QSize(240, 110));
    EXPECT_EQ(form->findChild<QLabel *>("LabelPexit")->text(), LngText("LngConfirmExitApp", ""));
    EXPECT_EQ(form->yesButton()->text(), "YES");
    EXPECT_EQ(form->noButton()->text(), "NO");

    // NO: nothing changes, the song goes on.
    form->noButton()->click();
    EXPECT_FALSE(form->isVisible());
    play(300);
    EXPECT_TRUE(window_->isVisible());
    EXPECT_TRUE(ConfirmExit);
    EXPECT_EQ(MainChannelState, 1);
    EXPECT_TRUE(log_.isEmpty()) << log_.join(',').toStdString();

    // Asked again; YES runs every step once, workers first.
    EXPECT_FALSE(window_->close());
    ASSERT_EQ(ExitConfirmation(*window_), form);
    EXPECT_TRUE(form->isVisible());
    form->yesButton()->click();
    EXPECT_FALSE(ConfirmExit);
    EXPECT_FALSE(window_->isVisible());
    EXPECT_EQ(log_, QStringList({"workers", "options", "songlists", "stopSong", "temp", "midiOut", "quit"}));

    // Any later close ends at once and runs nothing again.
    window_->show();
    EXPECT_TRUE(window_->close());
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(log_.count("options"), 1);
}

TEST_F(ShutdownWindow, ACloseWithoutTheQuestionStillStopsTheSong)
{
    startDemoKar();
    ConfirmExit = true;
    // A signal: no question, even with ConfirmExit set.
    EndProgramWithoutQuestion(window_.get());
    EXPECT_EQ(ExitConfirmation(*window_), nullptr);
    EXPECT_FALSE(window_->isVisible());
    EXPECT_EQ(log_, QStringList({"workers", "options", "songlists", "stopSong", "quit"}));
}

TEST_F(ShutdownWindow, ASignalWhileTheQuestionIsOpenAnswersItAndEnds)
{
    ConfirmExit = true;
    EXPECT_FALSE(window_->close());
    TCloseForm *form = ExitConfirmation(*window_);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->isVisible());
    EndProgramWithoutQuestion(window_.get());
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(window_->isVisible());
    EXPECT_EQ(log_.count("options"), 1);
    EXPECT_EQ(log_.count("temp"), 0); // the way without the question
}

} // namespace
