// The program's composition as main() makes it, offscreen in a private HOME
// on the manual clock: once the loading form has made the windows, every
// hook table the composition fills has every entry set, in the normal and
// in the embedded mode, except the entries listed here with the reason they
// stay empty; and the multitrack tool's probe is the song start's check.
//
// Not checked, for want of a query: the song start's settings loader and
// chord detector and the CD+G reader's closer (their slots sit in the song
// start and the lyric loaders, which are being reworked).

#include "../shell/engine_window_world.h"
#include "../shell/loading_form_run.h"

#include "app/program_composition.h"
#include "audio/pcm_files.h"
#include "engine/mixer/midi_out_ports.h"
#include "engine/mixer/midi_out_recording.h"
#include "engine/multitrack/vmk_package.h"
#include "library/db_window_hooks.h"
#include "scripted_prompter.h"
#include "shell/mainwindow/editor_player_wiring.h"
#include "shell/mainwindow/shutdown_flow.h"
#include "shell/mainwindow/song_grid.h"
#include "shell/mainwindow/window_commands.h"
#include "shell/startup/signal_close.h"
#include "shell/startup/single_instance.h"
#include "shell/widgets/form_vmk.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/message_box_notifier.h"
#include "shell/widgets/message_box_prompter.h"
#include "test_sound.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTimer>

#include <csignal>
#include <functional>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <span>

namespace {

// A hook the composition leaves empty on purpose, and why.
struct Unset {
    const char *hook;
    const char *reason;
};

// Empty in every mode.
constexpr Unset kUnsetInEveryMode[] = {
    {"WindowCommands.hideWebSearch",
     "the hardware Back key would hide the main window's web-search panel, which is not built: the "
     "online-video search has a window of its own"},
};

// The embedded karaoke-screen mode makes only the main window, the options
// dialog and the file browser: what the other windows fill stays empty.
constexpr Unset kUnsetInEmbeddedMode[] = {
    {"MainWindowPlayerHooks.enableBackSongsTimer", "no background songs window"},
    {"WindowCommands.stopBackSongs", "no background songs window"},
    {"WindowCommands.showBackSongsWindow", "no background songs window"},
    {"WindowCommands.showSongSettings", "no song settings window"},
    {"WindowCommands.quickSave", "no song settings window"},
    {"WindowCommands.showSongEvents", "no song settings window"},
    {"WindowCommands.showMetronome", "no metronome window"},
    {"WindowCommands.showMultitrackTool", "no multitrack tool"},
};

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(path);
    ASSERT_EQ(f.write(bytes), bytes.size());
}

class ProgramCompositionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        enginewindow::prepareWorld();
        previousPrompter_ = CurrentPrompter();
    }
    void TearDown() override
    {
        program_.reset();
        ResetGlobalShutdownFlow(ProgramShutdownActions());
        SetMidiOutSystem({});
        SetPrompter(previousPrompter_);
        instance_.reset();
        // The tables outlive the composition: the next test starts empty.
        GlobalWindowCommands() = WindowCommands();
        DatabaseWindowServices() = DbWindowServices();
        TwMainW::creationHooks() = TwMainW::CreationHooks();
        GlobalSongListOrderHooks() = SongListOrderHooks();
        GlobalSongTitleFinder() = nullptr;
        GlobalSongLetterFinder() = nullptr;
        ResetEditorPlayerWiring();
        RemoteConnectFailed = false;
        enginewindow::tearDown();
    }

    // Makes the composition as main() does and runs its loading form.
    void start(bool embedded)
    {
        if (!embedded) {
            instance_ = std::make_unique<SingleInstance>(testenv::emptyHomeFolder(QStringLiteral("run")));
            ASSERT_EQ(instance_->claim(), SingleInstance::Role::First);
        }
        program_ = std::make_unique<ProgramComposition>(embedded, instance_.get(), nullptr);
        ASSERT_TRUE(RunLoadingForm(program_->loading()));
        ASSERT_NE(program_->mainWindow(), nullptr);
        ASSERT_TRUE(StartupDone);
    }

    // The composition's empty hooks are the listed ones, no more, no fewer.
    void expectEmptyExactly(std::initializer_list<std::span<const Unset>> lists)
    {
        QStringList left = program_->missingHooks();
        for (const std::span<const Unset> &list : lists) {
            for (const Unset &u : list) {
                EXPECT_EQ(left.removeAll(QString::fromLatin1(u.hook)), 1)
                    << u.hook << " is filled now: take it off the list (" << u.reason << ")";
            }
        }
        EXPECT_TRUE(left.isEmpty()) << "hooks the composition leaves empty:\n  "
                                    << qPrintable(left.join(QStringLiteral("\n  ")));
    }

    // The embedded mode's host, kept until the program is gone.
    QTcpServer host_;
    ScriptedPrompter prompter_;
    Prompter *previousPrompter_ = nullptr;
    std::unique_ptr<SingleInstance> instance_;
    std::unique_ptr<ProgramComposition> program_;
};

TEST_F(ProgramCompositionTest, NormalModeFillsEveryHook)
{
    ASSERT_NO_FATAL_FAILURE(start(false));
    expectEmptyExactly({kUnsetInEveryMode});
}

// The windows made at their first show: the start makes the metronome, the
// song settings window and the multitrack tool bare and no online-video
// window at all; their window commands show them whole.
TEST_F(ProgramCompositionTest, WindowsBuiltAtTheFirstShowAreBareUntilTheirCommands)
{
    ASSERT_NO_FATAL_FAILURE(start(false));
    const auto topLevel = [](const char *name) -> QWidget * {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String(name))
                return w;
        return nullptr;
    };
    EXPECT_EQ(topLevel("FormYoutube"), nullptr);
    const WindowCommands &cmd = GlobalWindowCommands();
    const struct {
        const char *name;
        std::function<void()> show;
        bool madeAtStart;
    } windows[] = {{"FormMetronome", cmd.showMetronome, true},
                   {"FormSave", cmd.showSongSettings, true},
                   {"FormVmk", cmd.showMultitrackTool, true},
                   {"FormYoutube", cmd.showOnlineVideoSearch, false}};
    for (const auto &w : windows) {
        SCOPED_TRACE(w.name);
        if (w.madeAtStart) {
            QWidget *bare = topLevel(w.name);
            ASSERT_NE(bare, nullptr);
            EXPECT_FALSE(bare->isVisible());
            EXPECT_TRUE(bare->findChildren<QWidget *>().isEmpty());
        }
        ASSERT_TRUE(static_cast<bool>(w.show));
        w.show();
        QWidget *shown = topLevel(w.name);
        ASSERT_NE(shown, nullptr);
        EXPECT_FALSE(shown->findChildren<QWidget *>().isEmpty());
        shown->hide();
    }
}

// What the running copy answers a handed-over file with: the disk's view.
TEST(HandedOverFile, RefusalsSayWhy)
{
    const QString folder = testenv::emptyHomeFolder(QStringLiteral("handed"));
    ASSERT_FALSE(folder.isEmpty());
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(folder + '/' + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    struct Case {
        QString path;
        const char *reason; // "": taken
    };
    const Case cases[] = {
        {write("song.kar", "MThd"), ""},
        {folder + "/missing.kar", "The file does not exist."},
        {folder, "It is a folder, not a song file."},
        {write("empty.kar", ""), "The file is empty."},
        {write("notes.xyz", "text"), "It is not a song this player can open."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QString said = HandedOverFileProblem(c.path);
        if (*c.reason == 0) {
            EXPECT_TRUE(said.isEmpty()) << said.toStdString();
        } else {
            EXPECT_TRUE(said.contains(QString::fromUtf8(c.reason))) << said.toStdString();
            EXPECT_TRUE(said.contains(c.path)) << said.toStdString();
        }
    }
}

// The running copy checks a handed-over file before it answers: a second
// start learns why it is refused.
TEST_F(ProgramCompositionTest, TheRunningCopyTellsASecondStartWhyItsFileIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(start(false));
    SingleInstance second(QFileInfo(instance_->socketPath()).absolutePath());
    ASSERT_EQ(second.claim(), SingleInstance::Role::Second);
    const HandOverAnswer answer = second.send(testenv::privateHome() + QStringLiteral("/missing.kar"));
    EXPECT_EQ(answer.outcome, HandOverAnswer::Outcome::Refused);
    EXPECT_TRUE(answer.reason.contains(QStringLiteral("The file does not exist.")))
        << answer.reason.toStdString();
}

TEST_F(ProgramCompositionTest, EmbeddedModeLeavesOnlyTheHooksOfTheWindowsItDoesNotMake)
{
    ASSERT_TRUE(host_.listen(QHostAddress::LocalHost, 0));
    ApplyCommandLine(ParseCommandLine({"-refvldjai", QString::number(host_.serverPort())}));
    ASSERT_NO_FATAL_FAILURE(start(true));
    EXPECT_FALSE(RemoteConnectFailed);
    expectEmptyExactly({kUnsetInEveryMode, kUnsetInEmbeddedMode});
}

// The header of a package made by the composition's multitrack tool says it
// carries lyrics exactly when the song start finds some with its main
// track: here an LRC file beside it.
TEST_F(ProgramCompositionTest, MultitrackToolAsksTheSongStartAboutItsMainTrack)
{
    ASSERT_NO_FATAL_FAILURE(start(false));
    auto *form = dynamic_cast<TFormVmk *>(program_->loading().window(LoadingWindow::Multitrack));
    ASSERT_NE(form, nullptr);
    SetPrompter(&prompter_);

    const QString folder = testenv::emptyHomeFolder(QStringLiteral("Tracks"));
    const QByteArray wav = audio::wavFile(testsound::sine(440.0, 8000, 1, 8000), 8000, 1);
    ASSERT_NO_FATAL_FAILURE(writeFile(folder + QStringLiteral("/main.wav"), wav));
    ASSERT_NO_FATAL_FAILURE(writeFile(folder + QStringLiteral("/band.wav"), wav));
    for (const bool lrc : {false, true}) {
        SCOPED_TRACE(lrc ? "with lyrics" : "without lyrics");
        if (lrc) {
            ASSERT_NO_FATAL_FAILURE(writeFile(folder + QStringLiteral("/main.lrc"),
                                              "[00:00.20]First line of the song\r\n"
                                              "[00:00.60]Second line of the song\r\n"));
        }
        form->mainTrackPicked(folder + QStringLiteral("/main.wav"));
        prompter_.saveAs = folder + (lrc ? QStringLiteral("/with.vmk") : QStringLiteral("/without.vmk"));
        QSignalSpy finished(&form->tool(), &VmkTool::saveFinished);
        form->ButtonSaveClick();
        ASSERT_TRUE(finished.count() > 0 || finished.wait(30'000));
        ASSERT_TRUE(finished.at(0).at(0).toBool());
        VMK_HEADER header;
        ASSERT_TRUE(ReadVmkHeader(form->tool().LastCreatedVmk, header));
        EXPECT_EQ(header.HasSyncLyrics, lrc);
    }
}

// MIDI songs set to the port: with no port at all the program says so once,
// in front of the main window; with ports, the one saved last time opens
// even when it moved to another number, and the option follows it.
TEST_F(ProgramCompositionTest, TheMidiPortChosenLastTimeOpensOrItsAbsenceIsSaid)
{
    std::vector<AlsaMidiDestination> destinations;
    SetMidiOutSystem({[&](std::vector<AlsaMidiDestination> &out, QString *) {
                          out = destinations;
                          return true;
                      },
                      [](int, int, QString *) -> std::unique_ptr<MidiOutSink> {
                          return std::make_unique<MidiOutRecordingSink>(
                              std::make_shared<MidiOutRecordingSink::Record>());
                      }});
    const QString data =
        testenv::emptyHomeFolder(QStringLiteral("Documents")) + QStringLiteral("/Vonlira Gold");
    ASSERT_TRUE(QDir().mkpath(data));
    ASSERT_NO_FATAL_FAILURE(
        writeFile(data + QStringLiteral("/vlopt.ini"), "{\"USE_VSE\":false,\"MIDIOUTINDEX\":0}"));
    const QString notice = QStringLiteral("No MIDI output port found.");

    testenv::notifier().clear();
    ASSERT_NO_FATAL_FAILURE(start(false));
    EXPECT_EQ(testenv::notifier().infos.count(notice), 1);
    EXPECT_FALSE(MidiOutIsOpen());
    program_.reset();

    destinations = {{20, 0, QStringLiteral("New D")}, {24, 0, QStringLiteral("Piano B")}};
    ASSERT_NO_FATAL_FAILURE(
        writeFile(data + QStringLiteral("/audiodevices.json"), "{\"midiOut\":\"Piano B\"}"));
    testenv::notifier().clear();
    instance_.reset();
    ASSERT_NO_FATAL_FAILURE(start(false));
    EXPECT_EQ(testenv::notifier().infos.count(notice), 0);
    EXPECT_TRUE(MidiOutIsOpen());
    EXPECT_EQ(OpenMidiOutIndex(), 1);
    EXPECT_EQ(MIDIOUTINDEX, 1);
}

// A signal that comes while the user is asked something ends the program
// at once: the question is answered No and the modal message it waits
// behind returns before the end runs, while everything is still there.
TEST_F(ProgramCompositionTest, ASignalAnswersTheWaitingBoxesAndEnds)
{
    ASSERT_NO_FATAL_FAILURE(start(false));
    MessageBoxNotifier boxes(program_->mainWindow());
    MessageBoxPrompter questions(boxes);
    SignalClose signalClose;
    ASSERT_TRUE(signalClose.install({SIGTERM}));
    QObject::connect(&signalClose, &SignalClose::closeRequested, &signalClose,
                     [this] { program_->closeForExit(); });

    std::optional<bool> answer;
    bool endedBeforeTheAnswer = false;
    questions.askYesNo(QStringLiteral("Keep going?"), [&](bool yes) {
        answer = yes;
        endedBeforeTheAnswer = GlobalShutdownFlow().started();
    });
    // The guard only ends a test that would otherwise hang: the end must
    // come well within it.
    bool guardFired = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        guardFired = true;
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
    guard.start(2000);
    QTimer::singleShot(0, [] { std::raise(SIGTERM); });
    boxes.showInfo(QStringLiteral("A message that waits for OK"));

    EXPECT_FALSE(guardFired) << "the message waited for its OK";
    ASSERT_TRUE(answer.has_value()) << "the question was left open";
    EXPECT_FALSE(*answer);
    EXPECT_FALSE(endedBeforeTheAnswer);
    EXPECT_TRUE(GlobalShutdownFlow().started());
    EXPECT_FALSE(program_->mainWindow()->isVisible());
}

} // namespace
