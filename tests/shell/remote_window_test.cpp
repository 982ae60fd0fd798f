// The main window in the embedded mode on the real engine, connected to a
// host in the test (a QTcpServer on 127.0.0.1): the karaoke-screen layout,
// a host's start plays the song at its key with the identifier in the
// caption, the song end reaches the host, the host's "close" ends with a
// finish line, and the loss of the host ends the program without one.

#include "engine_window_world.h"

#include "engine/player/player_view.h"
#include "shell/mainwindow/remote_link.h"
#include "shell/mainwindow/shutdown_flow.h"
#include "shell/widgets/main_window_remote.h"
#include "shell/widgets/main_window_shutdown.h"
#include "shell/widgets/main_window_stage.h"

#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

using enginewindow::EngineWindowTest;

class RemoteWindow : public EngineWindowTest {
protected:
    void SetUp() override
    {
        if (!enginewindow::haveGmFont())
            GTEST_SKIP() << "no General MIDI SoundFont (timgm6mb-soundfont)";
        ASSERT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
        enginewindow::prepare(CreateMainKaraokeScreen);
        ApplyCommandLine(ParseCommandLine({"-refvldjai", QString::number(server_.serverPort())}));
        InstallRemoteControl();
        InstallShutdown();
        ShutdownActions a = ProgramShutdownActions();
        a.stopWorkers = [this](std::chrono::milliseconds) {
            log_ << "workers";
            return QStringList();
        };
        a.saveOptions = [this] { log_ << "options"; };
        a.schedule = [this](int ms, std::function<void()> step) {
            log_ << "wait " + QString::number(ms);
            step();
        };
        a.quit = [this] { log_ << "quit"; };
        ResetGlobalShutdownFlow(a);

        window_ = std::make_unique<TwMainW>();
        ASSERT_TRUE(StartupDone);
        ASSERT_FALSE(RemoteConnectFailed);
        ASSERT_TRUE(server_.waitForNewConnection(5000));
        host_.reset(server_.nextPendingConnection());
        ASSERT_NE(host_, nullptr);
        window_->timerEvent().stop();
        window_->resize(1280, 720);
        window_->show();
    }
    void TearDown() override
    {
        window_.reset();
        host_.reset();
        TwMainW::creationHooks() = TwMainW::CreationHooks();
        ResetGlobalShutdownFlow(ProgramShutdownActions());
        RemoteClientPrefix.clear();
        RemoteConnectFailed = false;
        if (!IsSkipped())
            enginewindow::tearDown();
    }

    // Sends bytes to the window (handled as events are processed).
    void send(const QByteArray &bytes)
    {
        host_->write(bytes);
        host_->flush();
    }
    // The next line the program sent ("" when none within 5 s).
    QString received()
    {
        QDeadlineTimer deadline(5000);
        while (!host_->canReadLine() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            host_->waitForReadyRead(20);
        }
        return host_->canReadLine() ? QString::fromUtf8(host_->readLine()).chopped(1) : QString();
    }
    bool waitFor(const std::function<bool()> &done)
    {
        QDeadlineTimer deadline(5000);
        while (!done() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            host_->waitForReadyRead(10);
        }
        return done();
    }

    QTcpServer server_;
    std::unique_ptr<QTcpSocket> host_;
    QStringList log_;
};

TEST_F(RemoteWindow, TheHostStartsTheSongAtItsKeyAndHearsOfItsEnd)
{
    EXPECT_EQ(window_->windowTitle(), "VonliraDjAi Karaoke window");
    for (const char *bar : {"StatusBar1", "PanelTop", "PanelExtended"})
        EXPECT_FALSE(window_->findChild<QWidget *>(bar)->isVisible()) << bar;
    EXPECT_TRUE(RemoteHostConnected());

    const QString kar = writeDemoKar();
    ASSERT_FALSE(kar.isEmpty());
    send("s1|start|" + kar.toUtf8() + "|2\r\n");
    EXPECT_EQ(received(), "|finish");
    EXPECT_EQ(RemoteClientPrefix, "s1");
    EXPECT_EQ(CurrentMedia.filename, kar);
    EXPECT_EQ(KeyShift, 2);
    play(1000);
    EXPECT_EQ(MainChannelState, 1);
    // The caption names the host's song and the position.
    EXPECT_TRUE(window_->windowTitle().startsWith("s1 " + QFileInfo(kar).fileName().left(48) + " : 00:0"))
        << window_->windowTitle().toStdString();

    // Bad lines in between change nothing; lines run in order, so the info
    // reply comes after all of them have.
    send("s2|start|" + kar.toUtf8() + "|x\n" + "s1|tone|y\n" + "s1|start\n");
    send("s1|tone|-3\n");
    send("s1|info\n");
    const QStringList info = received().split('|');
    EXPECT_EQ(KeyShift, -3);
    ASSERT_EQ(info.size(), 6) << info.join('|').toStdString();
    EXPECT_EQ(info[0], "s1");
    EXPECT_EQ(info[4], "-3");
    EXPECT_EQ(info[5], "1");

    // The engine's song end goes to the host as the finish line.
    CurrentPlayerView().notifyHostSongFinished();
    EXPECT_EQ(received(), "s1|finish");
    EXPECT_TRUE(log_.isEmpty());
}

// Leaving and entering the full screen (Esc, a double click on the panel)
// never brings the player's bars into the host's karaoke screen.
TEST_F(RemoteWindow, TheBarsStayHiddenThroughTheFullScreenToggles)
{
    for (bool restore : {true, false, true}) {
        window_->stage().SetKaraokeFullScreen(restore);
        for (const char *bar : {"StatusBar1", "PanelTop", "PanelExtended"})
            EXPECT_FALSE(window_->findChild<QWidget *>(bar)->isVisible()) << bar << " restore " << restore;
    }
}

TEST_F(RemoteWindow, TheHostsCloseEndsWithAFinishLine)
{
    send("k9|start|/nowhere/missing.kar|0\n");
    EXPECT_EQ(received(), "|finish");
    EXPECT_EQ(received(), "k9|finish"); // nothing plays: said at once
    send("whatever|close\n");
    ASSERT_TRUE(waitFor([&] { return log_.contains("quit"); }));
    EXPECT_EQ(received(), "k9|finish");
    EXPECT_FALSE(window_->isVisible());
    EXPECT_EQ(log_, QStringList({"workers", "options", "wait 400", "quit"}));
}

TEST_F(RemoteWindow, LosingTheHostEndsTheProgram)
{
    host_->disconnectFromHost();
    ASSERT_TRUE(waitFor([&] { return log_.contains("quit"); }));
    EXPECT_FALSE(RemoteHostConnected());
    EXPECT_FALSE(window_->isVisible());
    EXPECT_EQ(log_, QStringList({"workers", "options", "wait 400", "quit"}));
}

} // namespace
