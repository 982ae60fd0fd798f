// The end of the program without a window: each way's calls in order, once
// only, and the workers stopped before anything else happens.

#include "common/worker_stop_list.h"
#include "shell/mainwindow/shutdown_flow.h"
#include "shell/startup/startup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Actions that write their names into one log.
struct RecordedActions {
    QStringList log;
    bool connected = true;
    bool builtInSynth = false;
    bool browserShown = false;
    bool settingsLoaded = true;
    // The step handed to schedule, kept until the test runs it; it stays empty on paths that do
    // not wait.
    std::function<void()> pendingStep;

    ShutdownActions make()
    {
        // The functions capture `this`, so the object must stay in place and outlive the flow that
        // uses them.
        ShutdownActions a;
        a.stopWorkers = [this](std::chrono::milliseconds) {
            log << "workers";
            return QStringList();
        };
        a.stopMainTimer = [this] { log << "timer"; };
        a.saveOptions = [this] { log << "options"; };
        a.saveSongLists = [this] { log << "songlists"; };
        a.stopSong = [this] { log << "stopSong"; };
        a.deleteTempFolder = [this] {
            log << "temp";
            return true;
        };
        // The questions to the program are answered from the fields and not logged, so the log
        // holds only steps that do something.
        a.usesBuiltInSynth = [this] { return builtInSynth; };
        a.closeMidiOut = [this] { log << "midiOut"; };
        a.browserIsMainView = [this] { return browserShown; };
        a.closeBrowser = [this] { log << "browser"; };
        a.hostConnected = [this] { return connected; };
        a.sendFinish = [this] { log << "finish"; };
        // Does not run the step, so that a test can look at the flow while the wait is still
        // pending.
        a.schedule = [this](int ms, std::function<void()> step) {
            log << "wait " + QString::number(ms);
            pendingStep = std::move(step);
        };
        a.settingsLoaded = [this] { return settingsLoaded; };
        a.quit = [this] { log << "quit"; };
        return a;
    }
};

struct PathCase {
    const char *name;
    ShutdownPath path;
    // Rows give these four as bare true and false values, so their order here matters.
    bool connected, builtInSynth, browserShown, settingsLoaded;
    QStringList expected; // the log, the embedded wait's step run at the end
};

class ShutdownPaths : public ::testing::TestWithParam<PathCase> {
protected:
    // ConfirmExit is global; a case that stops early must not leave it set for the next test.
    void TearDown() override { ConfirmExit = false; }
};

TEST_P(ShutdownPaths, RunTheirStepsOnceInOrder)
{
    const PathCase &c = GetParam();
    RecordedActions rec;
    rec.connected = c.connected;
    rec.builtInSynth = c.builtInSynth;
    rec.browserShown = c.browserShown;
    rec.settingsLoaded = c.settingsLoaded;
    ShutdownFlow flow(rec.make());
    // Set so that the check after the run shows that the flow itself clears it.
    ConfirmExit = true;

    // True means that this call carried out the shutdown; later calls return false, whichever path
    // they name.
    EXPECT_TRUE(flow.run(c.path));
    EXPECT_FALSE(ConfirmExit);
    // Only the embedded rows get here, with "wait 400" in the log and "quit" still to come. On the
    // other paths closing is allowed as soon as run returns.
    if (rec.pendingStep) {
        EXPECT_FALSE(flow.closeAllowed()); // not before the wait
        rec.pendingStep();
    }
    EXPECT_TRUE(flow.closeAllowed());
    EXPECT_EQ(rec.log, c.expected);

    // Any second way, later, changes nothing.
    for (ShutdownPath again : {ShutdownPath::Confirmed, ShutdownPath::Unconfirmed, ShutdownPath::Embedded})
        EXPECT_FALSE(flow.run(again));
    // The log is compared again because a refused run must also call no action.
    EXPECT_EQ(rec.log, c.expected);
}

// Only the confirmed path logs "temp" and "midiOut", the latter only without the built-in synth.
// The embedded path stops the timer and does not save the song lists. With settings not loaded,
// both "options" and "songlists" are left out, while the song is still stopped.
const PathCase kPathCases[] = {
    {"ConfirmedSavesStopsCleansAndClosesThePort",
     ShutdownPath::Confirmed,
     false,
     false,
     false,
     true,
     {"workers", "options", "songlists", "stopSong", "temp", "midiOut", "quit"}},
    {"ConfirmedWithTheBuiltInSynthLeavesThePort",
     ShutdownPath::Confirmed,
     false,
     true,
     false,
     true,
     {"workers", "options", "songlists", "stopSong", "temp", "quit"}},
    {"UnconfirmedStillStopsTheSong",
     ShutdownPath::Unconfirmed,
     false,
     false,
     false,
     true,
     {"workers", "options", "songlists", "stopSong", "quit"}},
    {"UnconfirmedClosesTheBrowserWhenItIsTheMainView",
     ShutdownPath::Unconfirmed,
     false,
     false,
     true,
     true,
     {"workers", "options", "songlists", "stopSong", "browser", "quit"}},
    {"EmbeddedSendsTheFinishLineAndWaits",
     ShutdownPath::Embedded,
     true,
     false,
     false,
     true,
     {"workers", "timer", "options", "stopSong", "finish", "wait 400", "quit"}},
    {"EmbeddedWithoutAHostSendsNothing",
     ShutdownPath::Embedded,
     false,
     false,
     false,
     true,
     {"workers", "timer", "options", "stopSong", "wait 400", "quit"}},
    {"SettingsThatWereNeverLoadedAreNotOverwritten",
     ShutdownPath::Unconfirmed,
     false,
     false,
     false,
     false,
     {"workers", "stopSong", "quit"}},
};

INSTANTIATE_TEST_SUITE_P(Table, ShutdownPaths, ::testing::ValuesIn(kPathCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A worker of the global stop list: runs until asked to stop.
struct LoopWorker {
    // Both flags are shared pointers that the lambdas copy, so they stay valid for the thread and
    // the stop list whatever happens to this object.
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> finished = std::make_shared<std::atomic<bool>>(false);
    std::thread thread;
    WorkerStopRegistration registration;

    LoopWorker()
    {
        thread = std::thread([stop = stop, finished = finished] {
            while (!stop->load())
                std::this_thread::yield();
            // Set after the loop has ended, so true means that the worker has no more work to do.
            finished->store(true);
        });
        // The registration takes a name, a function that only asks the worker to stop, and one
        // that waits for it up to a limit.
        registration = WorkerStopRegistration(
            StoppableWorker{QStringLiteral("loop"), [stop = stop] { stop->store(true); },
                            [finished = finished](std::chrono::milliseconds limit) {
                                // The steady clock is not moved by changes to the system time, so
                                // the limit holds.
                                const auto until = std::chrono::steady_clock::now() + limit;
                                while (!finished->load() && std::chrono::steady_clock::now() < until)
                                    std::this_thread::yield();
                                // Reads the flag once more, so a worker that finishes right at the
                                // limit still counts as stopped.
                                return finished->load();
                            }});
    }
    ~LoopWorker()
    {
        // Must come before join: if nothing has asked the worker to stop, join would wait forever,
        // and destroying a thread that is not joined ends the whole test program.
        stop->store(true);
        thread.join();
    }
};

TEST(ShutdownWorkers, ARunningWorkerHasStoppedBeforeAnythingIsSavedOrStopped)
{
    for (ShutdownPath path : {ShutdownPath::Confirmed, ShutdownPath::Unconfirmed, ShutdownPath::Embedded}) {
        SCOPED_TRACE(static_cast<int>(path));
        LoopWorker worker;
        RecordedActions rec;
        ShutdownActions actions = rec.make();
        // Puts the real global list in place of the recording action, so the flow reaches the
        // worker through its registration.
        actions.stopWorkers = [](std::chrono::milliseconds limit) {
            return GlobalWorkerStopList().stopAll(limit);
        };
        QStringList finishedAt;
        // Notes a step only if the worker has already finished. A step that runs too early is
        // therefore missing from the list and fails its check below.
        const auto check = [&](const char *step) {
            if (worker.finished->load())
                finishedAt << step;
        };
        actions.saveOptions = [&] { check("options"); };
        actions.stopSong = [&] { check("stopSong"); };
        actions.stopMainTimer = [&] { check("timer"); };
        actions.quit = [&] { check("quit"); };
        // Runs the step at once, so the embedded path also reaches quit before run returns.
        actions.schedule = [](int, std::function<void()> step) { step(); };
        ShutdownFlow flow(std::move(actions));
        flow.run(path);
        EXPECT_TRUE(worker.finished->load());
        // Every step after the worker list found the worker finished.
        EXPECT_TRUE(finishedAt.contains("stopSong"));
        EXPECT_TRUE(finishedAt.contains("quit"));
        // Expected on all three paths, because settingsLoaded keeps its default of true.
        EXPECT_TRUE(finishedAt.contains("options"));
    }
    ConfirmExit = false;
}

TEST(ShutdownWorkers, FinalizeStopsAWorkerThatIsStillRunningFirst)
{
    LoopWorker worker;
    // Serves as the marker: FinalizeAll clears it, so its value inside the probe tells whether
    // finalizing had already got that far.
    StartupDone = true;
    // Starts as true so that the test also fails if the probe is never asked to stop.
    bool finalizedBeforeStop = true;
    // Registered after the loop worker: asked to stop in the same call, and
    // it sees what FinalizeAll has done so far.
    WorkerStopRegistration probe(StoppableWorker{QStringLiteral("probe"),
                                                 [&] { finalizedBeforeStop = !StartupDone; },
                                                 [](std::chrono::milliseconds) { return true; }});
    FinalizeAll();
    EXPECT_TRUE(worker.finished->load());
    EXPECT_FALSE(finalizedBeforeStop);
    EXPECT_FALSE(StartupDone);
}

} // namespace
