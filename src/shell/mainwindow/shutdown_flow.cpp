/*
 * Takes the program down in a fixed order: workers stop first, then settings are saved and the
 * song stops, then come the chosen path's own steps and the end of the message loop. The steps are
 * replaceable calls in a ShutdownActions. One flow object is shared through GlobalShutdownFlow,
 * and its started flag lets just the first run through.
 */
#include "shell/mainwindow/shutdown_flow.h"

#include "common/helpers.h"
#include "common/log.h"
#include "common/options.h"
#include "common/ui_thread.h"
#include "common/worker_stop_list.h"
#include "engine/mixer/midi_out_ports.h"
#include "engine/player/transport.h"
#include "library/browser/browser_purpose.h"
#include "library/songlist_view.h"
#include "shell/mainwindow/remote_link.h"
#include "shell/startup/startup.h"

#include <QCoreApplication>
#include <QTimer>

#include <memory>

namespace {

// Runs an optional step; calling an empty std::function would throw std::bad_function_call.
template <typename F, typename... A> void call(const F &f, A &&...args)
{
    if (f)
        f(std::forward<A>(args)...);
}

std::unique_ptr<ShutdownFlow> &globalFlow()
{
    static std::unique_ptr<ShutdownFlow> flow;
    return flow;
}

} // namespace

ShutdownActions ProgramShutdownActions()
{
    ShutdownActions a;
    a.stopWorkers = [](std::chrono::milliseconds limit) { return GlobalWorkerStopList().stopAll(limit); };
    a.saveOptions = [] { SAVE_OPTIONS(); };
    a.saveSongLists = [] { SAVE_SONGLISTS(); };
    a.stopSong = [] { StopSong(); };
    a.deleteTempFolder = [] { return DeleteTempFolder(); };
    a.usesBuiltInSynth = [] { return USE_VSE; };
    a.closeMidiOut = [] { CloseMidiOut(); };
    a.browserIsMainView = [] { return BrowserIosMode; };
    a.hostConnected = [] { return RemoteHostConnected(); };
    a.sendFinish = [] { SendRemoteFinish(); };
    a.schedule = [](int ms, std::function<void()> step) { QTimer::singleShot(ms, std::move(step)); };
    a.settingsLoaded = [] { return StartupDone; };
    a.quit = [] { QCoreApplication::quit(); };
    return a;
}

bool ShutdownFlow::run(ShutdownPath path)
{
    VONLIRA_ASSERT_UI_THREAD();
    if (started_)
        return false;
    // Set before the first action, so an action that leads back into run() gets false instead of a
    // second shutdown.
    started_ = true;
    // No later close asks again, whatever windows still do.
    ConfirmExit = false;
    LogInt(QStringLiteral("Shutdown path"), static_cast<int>(path));

    // Workers first: nothing they use may go before they have stopped.
    if (actions_.stopWorkers) {
        const QStringList running = actions_.stopWorkers(kWorkerStopLimit);
        if (!running.isEmpty())
            LogText(QStringLiteral("Workers still running at the end"), running.join(QStringLiteral(", ")));
    }
    // Without a settingsLoaded call the settings count as loaded. When it answers false nothing is
    // saved, so values that were never loaded do not replace the stored ones.
    const bool saveSettings = !actions_.settingsLoaded || actions_.settingsLoaded();

    if (path == ShutdownPath::Embedded) {
        call(actions_.stopMainTimer);
        if (saveSettings)
            call(actions_.saveOptions);
        call(actions_.stopSong);
        if (actions_.hostConnected && actions_.hostConnected())
            call(actions_.sendFinish);
        // The step keeps a pointer to this flow, so the flow must still exist when the delay is
        // over. Until then closeAllowed() stays false although run() has returned true.
        if (actions_.schedule)
            actions_.schedule(kEmbeddedCloseDelayMs, [this] { finish(); });
        else
            finish();
        return true;
    }

    if (saveSettings) {
        call(actions_.saveOptions);
        call(actions_.saveSongLists);
    }
    call(actions_.stopSong);
    if (path == ShutdownPath::Confirmed) {
        if (actions_.deleteTempFolder && !actions_.deleteTempFolder())
            LogLine(QStringLiteral("The temporary folder could not be deleted"));
        if (!actions_.usesBuiltInSynth || !actions_.usesBuiltInSynth())
            call(actions_.closeMidiOut);
    } else if (actions_.browserIsMainView && actions_.browserIsMainView()) {
        call(actions_.closeBrowser);
    }
    finish();
    return true;
}

void ShutdownFlow::finish()
{
    // Raised before quit, so a window asked to close on the way out already finds it set.
    closeAllowed_ = true;
    call(actions_.quit);
}

ShutdownFlow &GlobalShutdownFlow()
{
    std::unique_ptr<ShutdownFlow> &flow = globalFlow();
    if (!flow)
        flow = std::make_unique<ShutdownFlow>(ProgramShutdownActions());
    return *flow;
}

void ResetGlobalShutdownFlow(ShutdownActions actions)
{
    // The old flow is destroyed here, so a reference taken earlier from GlobalShutdownFlow must
    // not be used afterwards.
    globalFlow() = std::make_unique<ShutdownFlow>(std::move(actions));
}
