// The main window's creation and first showing in a private HOME: the
// start-up initialisation inside it, the file named on the command line, and
// the hand-over from a second start.

#include "engine_window_world.h"
#include "loading_form_run.h"

#include "audio/audio_api.h"
#include "common/options.h"
#include "common/paths.h"
#include "common/player_state.h"
#include "engine/routing/audio_routing.h"
#include "library/song_database.h"
#include "shell/startup/command_line.h"
#include "shell/startup/single_instance.h"
#include "shell/startup/startup.h"
#include "shell/widgets/loading_form.h"
#include "shell/widgets/main_window.h"
#include "test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// MAIN_VOLUME as the saved options file holds it.
void readSavedVolume(int &volume)
{
    // The result goes out through a reference because ASSERT macros need a function returning
    // void.
    QFile f(OptionsFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    // A UTF-8 byte order mark is three bytes in front of the JSON text and not part of it.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // A missing key or unreadable JSON gives 0 here, so callers save a value other than 0 to tell
    // a real read from a failed one.
    volume = QJsonDocument::fromJson(bytes).object().value("MAIN_VOLUME").toInt();
}

class StartupMainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both folders start empty, so whatever a test finds in them was made during that test.
        docs_ = testenv::emptyHomeFolder(QStringLiteral("Documents"));
        folder_ = testenv::emptyHomeFolder(QStringLiteral("run"));
        audio::setManualClock(true);
        audio::setSimulatedDevices({QStringLiteral("Card A")});
        // The command line is global state; an empty one removes the file or mode an earlier test
        // applied. Tests that need their own apply it after this and before creating the window.
        ApplyCommandLine(CommandLine());
        calls_.clear();
        // These hooks record the calls in order instead of playing anything. They hold this, and
        // the test framework builds a new fixture for each test, so they must be set again every
        // time. The bool is written as 0 or 1, which gives "reset 0" for false.
        SongOpenHooks &h = GlobalSongOpenHooks();
        h.stopSong = [this] { calls_ << QStringLiteral("stop"); };
        h.resetInterface = [this](bool keep) { calls_ << QStringLiteral("reset %1").arg(keep); };
        h.startSongByPath = [this](int mode, const QString &p) {
            calls_ << QStringLiteral("start %1 ").arg(mode) + p;
        };
    }
    void TearDown() override
    {
        // The window is destroyed first, while the engine it was created with is still up; the
        // tear-down of the engine follows.
        window_.reset();
        // A test's hook may refer to its local variables, as connectRemote does in the embedded
        // mode test, so it must not stay set for the next window.
        TwMainW::creationHooks() = TwMainW::CreationHooks();
        enginewindow::tearDown();
        audio::setSimulatedDevices({});
        RemoteConnectFailed = false;
    }

    QString makeFile(const QString &name)
    {
        // The file is left empty: the recording hooks do not read it, so it just has to exist.
        const QString path = testenv::privateHome() + '/' + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return path;
    }

    static QStringList startPlay(const QString &path)
    {
        // Opening one file gives exactly these three entries: stop, reset with false, then start
        // with mode 0 and the path.
        return {QStringLiteral("stop"), QStringLiteral("reset 0"), QStringLiteral("start 0 ") + path};
    }

    QString docs_;
    QString folder_;
    QStringList calls_;
    std::unique_ptr<TwMainW> window_;
};

TEST_F(StartupMainWindow, CreationRunsStartupAndTheKaraokeScreenFactory)
{
    QWidget *made = nullptr;
    // The factory is called inside the constructor of the window, so it must be set before the
    // window is made.
    TwMainW::setKaraokeScreenFactory([&](QWidget *parent) { return made = new QLabel(parent); });
    window_ = std::make_unique<TwMainW>();
    EXPECT_TRUE(StartupDone);
    EXPECT_TRUE(ConfirmExit);
    EXPECT_EQ(wMainW, window_.get());
    EXPECT_EQ(window_->windowTitle(), "Vonlira Gold Desk");
    EXPECT_FALSE(window_->isVisible());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(window_->karaokeScreen(), made);
    EXPECT_EQ(made->parentWidget(), window_->karaokePanel());
    EXPECT_EQ(DateEpoch, QDate(1970, 1, 1));
    // The form of the code is checked, two letters in upper case, and not which language was
    // chosen.
    EXPECT_EQ(UiLanguageCode.size(), 2);
    EXPECT_EQ(UiLanguageCode, UiLanguageCode.toUpper());
    EXPECT_TRUE(window_->sysInfo().contains("Screen ="));
    // The Documents folder was emptied in SetUp, so this folder can come just from the creation
    // above.
    EXPECT_TRUE(QFileInfo(docs_ + QStringLiteral("/Vonlira Gold/Database")).isDir());
}

TEST_F(StartupMainWindow, CommandLineFileOpensOnceAtTheFirstShowing)
{
    const QString file = makeFile(QStringLiteral("first.kar"));
    ApplyCommandLine(ParseCommandLine({file}));
    window_ = std::make_unique<TwMainW>();
    // Creating the window does not open the file yet; the first show() below does.
    EXPECT_TRUE(calls_.isEmpty());
    window_->show();
    EXPECT_EQ(calls_, startPlay(file));
    // A second showing must add nothing: the list still holds three entries, not six.
    window_->hide();
    window_->show();
    EXPECT_EQ(calls_, startPlay(file));
}

// On a screen narrower than all the bars' texts the window opens as wide as
// the screen (or as narrow as the bars allow), not wider, and every button of
// the bars lies inside it; the test's screen (800 pixels) is narrower than
// the bars allow, so the window is exactly at its narrowest.
TEST_F(StartupMainWindow, TheWindowFitsANarrowScreenWithEveryButtonInside)
{
    TwMainW::setKaraokeScreenFactory([](QWidget *parent) { return new QLabel(parent); });
    window_ = std::make_unique<TwMainW>();
    // The preferred width is taken before showing, so it can be compared with the width the window
    // really gets.
    const int natural = window_->sizeHint().width();
    window_->show();
    QCoreApplication::processEvents();
    const QRect room = window_->screen()->availableGeometry();
    ASSERT_LT(room.width(), natural) << "the test needs a screen narrower than the window's bars";
    EXPECT_LT(window_->width(), natural);
    // With 800 pixels of room, bars that could shrink to 700 would give a window of 800, while
    // bars that need 900 would give 900.
    EXPECT_EQ(window_->width(), std::max(room.width(), window_->minimumSizeHint().width()));
    for (const char *bar : {"PanelTop", "StatusBar1"}) {
        const auto *panel = window_->findChild<QWidget *>(QString::fromLatin1(bar));
        ASSERT_NE(panel, nullptr) << bar;
        for (const QPushButton *b : panel->findChildren<QPushButton *>()) {
            if (!b->isVisible())
                continue;
            // A button's position is relative to its parent, so it is mapped to the window before
            // the edges are compared.
            const QRect r(b->mapTo(window_.get(), QPoint(0, 0)), b->size());
            // QRect::right() is the last pixel inside, left + width - 1: a button at 900 that is
            // 100 wide ends at 999 and just fits a window 1000 wide.
            EXPECT_LE(r.right(), window_->width() - 1) << qPrintable(b->objectName());
            EXPECT_GT(b->width(), 0) << qPrintable(b->objectName());
        }
    }
}

// A missing file on the command line is not opened, but said in words.
TEST_F(StartupMainWindow, MissingCommandLineFileIsReportedNotOpened)
{
    testenv::notifier().clear();
    ApplyCommandLine(ParseCommandLine({testenv::privateHome() + QStringLiteral("/gone.kar")}));
    window_ = std::make_unique<TwMainW>();
    window_->show();
    EXPECT_TRUE(calls_.isEmpty());
    // The start-up file counts as dealt with even though it was refused.
    EXPECT_TRUE(window_->FStartupFileDone);
    // One message names the file (a first-start notice may come before it).
    EXPECT_EQ(testenv::notifier().infos.filter(QStringLiteral("gone.kar")).size(), 1);
}

TEST_F(StartupMainWindow, HandOverWaitsForTheFirstShowingThenPlays)
{
    const QString startupFile = makeFile(QStringLiteral("startup.kar"));
    const QString handed = makeFile(QStringLiteral("Любовь.mid"));
    ApplyCommandLine(ParseCommandLine({startupFile}));
    SingleInstance first(folder_);
    ASSERT_EQ(first.claim(), SingleInstance::Role::First);
    window_ = std::make_unique<TwMainW>();
    window_->setSingleInstance(&first);

    // Both instances live in this process and share one folder; the claim on that folder decides
    // which is first, so the order of the two claims matters.
    SingleInstance second(folder_);
    ASSERT_EQ(second.claim(), SingleInstance::Role::Second);
    EXPECT_TRUE(second.handOver(HandOverPathFor(handed)));
    // Events get a turn here, so the empty list below shows that the request is really held back
    // while the window is hidden, and not merely undelivered.
    QCoreApplication::processEvents();
    EXPECT_TRUE(calls_.isEmpty());

    QSignalSpy requests(&first, &SingleInstance::activationRequested);
    window_->show();
    // The signal may already have come during show(), and wait() would then sit out its time
    // waiting for another one, so the spy is looked at first.
    ASSERT_TRUE(!requests.isEmpty() || requests.wait(5000));
    // Six entries in this order: the file of the command line plays first, then the handed one.
    EXPECT_EQ(calls_, startPlay(startupFile) + startPlay(handed));
}

TEST_F(StartupMainWindow, SecondStartWithoutAFileOnlyRaisesTheWindow)
{
    SingleInstance first(folder_);
    ASSERT_EQ(first.claim(), SingleInstance::Role::First);
    window_ = std::make_unique<TwMainW>();
    window_->setSingleInstance(&first);
    window_->show();
    window_->showMinimized();
    ASSERT_TRUE(window_->isMinimized());

    QSignalSpy requests(&first, &SingleInstance::activationRequested);
    SingleInstance second(folder_);
    ASSERT_EQ(second.claim(), SingleInstance::Role::Second);
    // An empty path stands for a second start without a file: the request still arrives, but leads
    // to no stop, reset or start.
    EXPECT_TRUE(second.handOver(HandOverPathFor(QString())));
    ASSERT_TRUE(!requests.isEmpty() || requests.wait(5000));
    EXPECT_TRUE(calls_.isEmpty());
    EXPECT_FALSE(window_->isMinimized());
    EXPECT_TRUE(window_->isVisible());
}

TEST_F(StartupMainWindow, HandOverOfAFileThatIsGoneOnlyRaises)
{
    window_ = std::make_unique<TwMainW>();
    window_->show();
    // The window's own method is called directly, so no second instance or event loop is needed.
    window_->handOver(testenv::privateHome() + QStringLiteral("/deleted.kar"));
    EXPECT_TRUE(calls_.isEmpty());
    EXPECT_TRUE(window_->isVisible());
}

TEST_F(StartupMainWindow, EmbeddedModeShowsItsArgumentsAndKeepsThePort)
{
    ApplyCommandLine(ParseCommandLine({"-refvldjai", "6123"}));
    bool asked = false;
    // The hook is called during construction, so it is set first. The port must already be parsed
    // by then, and returning false plays the part of a connection that failed, which sets
    // RemoteConnectFailed.
    TwMainW::creationHooks().connectRemote = [&](TwMainW &w) {
        asked = true;
        EXPECT_EQ(w.VlDjAiPort, 6123);
        return false;
    };
    window_ = std::make_unique<TwMainW>();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(RemoteConnectFailed);
    EXPECT_EQ(window_->windowTitle(), "VonliraDjAi Karaoke window");
    const QList<QLabel *> labels = window_->findChildren<QLabel *>();
    QStringList texts;
    for (const QLabel *l : labels)
        texts << l->text();
    EXPECT_TRUE(texts.contains("-refvldjai"));
    EXPECT_TRUE(texts.contains("6123"));
    // The embedded mode keeps its data in a folder of its own, beside the "Vonlira Gold" one of
    // the normal mode.
    EXPECT_EQ(DataFolder, docs_ + QStringLiteral("/VonliraDjAi"));
}

TEST_F(StartupMainWindow, ClosingSavesTheOptions)
{
    window_ = std::make_unique<TwMainW>();
    window_->show();
    // The value is changed after start-up, so finding it in the file proves that closing wrote it.
    MAIN_VOLUME = 37;
    EXPECT_TRUE(window_->close());
    int volume = -1;
    // A failed ASSERT inside the helper leaves just the helper; this wrapper makes it end the test
    // too.
    ASSERT_NO_FATAL_FAILURE(readSavedVolume(volume));
    EXPECT_EQ(volume, 37);
}

TEST_F(StartupMainWindow, ProgramRunsThroughTheLoadingFormAndEndsCleanly)
{
    SingleInstance instance(folder_);
    ASSERT_EQ(instance.claim(), SingleInstance::Role::First);
    {
        // The block destroys the loading form before FinalizeAll runs below.
        TFormLoading loading(false);
        loading.setWindowFactory(LoadingWindow::MainWindow, [&]() -> QWidget * {
            // The window is made by the factory and handed to the form, so the fixture's window_
            // stays empty. The instance is attached before the form shows the window.
            auto *w = new TwMainW;
            w->setSingleInstance(&instance);
            return w;
        });
        RunLoadingForm(loading);
        ASSERT_TRUE(loading.isDone());
        // The form keeps plain widgets; the cast gives null if the window is absent or of another
        // type.
        auto *main = qobject_cast<TwMainW *>(loading.window(LoadingWindow::MainWindow));
        ASSERT_NE(main, nullptr);
        EXPECT_TRUE(main->isVisible());
        EXPECT_FALSE(loading.isVisible());
        EXPECT_TRUE(StartupDone);
        EXPECT_TRUE(instance.isReady());
        MAIN_VOLUME = 21;
        EXPECT_TRUE(main->close());
    }
    FinalizeAll();
    EXPECT_FALSE(StartupDone);
    EXPECT_EQ(PlayedSongBits, nullptr);
    EXPECT_EQ(AudioRoutingObj, nullptr);
    EXPECT_FALSE(SongDbConnected());
    // The file is read after FinalizeAll, so 21 must have been saved by the closing and not been
    // overwritten by the finalisation.
    int volume = -1;
    ASSERT_NO_FATAL_FAILURE(readSavedVolume(volume));
    EXPECT_EQ(volume, 21);
}

} // namespace
