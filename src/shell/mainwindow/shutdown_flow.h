#pragma once
// How the program ends, without a window: the three ways the main window's
// close can go (after the exit confirmation's YES, without a question, and
// in the embedded mode) as one flow that runs at most once, whichever way
// comes first. Each way first stops the registered workers (waiting for each
// up to a limit), and every way stops the song, so no note hangs on a MIDI
// port. What the ways free (audio routing, the MIDI file model, the played
// set) is freed by FinalizeAll after the message loop, once the audio layer
// has joined its threads.
//
// Thread: UI thread.

#include <QStringList>

#include <chrono>
#include <functional>

// The program's calls; tests install counting fakes. Unset calls are
// skipped.
struct ShutdownActions {
    // Asks every registered worker to stop and waits for each up to the
    // limit; the names of those still running.
    std::function<QStringList(std::chrono::milliseconds limitEach)> stopWorkers;
    std::function<void()> stopMainTimer;
    std::function<void()> saveOptions;   // SAVE_OPTIONS
    std::function<void()> saveSongLists; // SAVE_SONGLISTS
    std::function<void()> stopSong;      // StopSong
    std::function<bool()> deleteTempFolder;
    // Only without the built-in synthesiser: the MIDI output port closes.
    std::function<bool()> usesBuiltInSynth;
    std::function<void()> closeMidiOut;
    // The file browser, when it is the main view, is closed.
    std::function<bool()> browserIsMainView;
    std::function<void()> closeBrowser;
    // The embedded mode's host connection.
    std::function<bool()> hostConnected;
    std::function<void()> sendFinish;
    // Runs `step` after `ms` (a single-shot timer).
    std::function<void(int ms, std::function<void()> step)> schedule;
    // The settings may be saved: start-up loaded them.
    std::function<bool()> settingsLoaded;
    // Ends the message loop.
    std::function<void()> quit;
};

// The program's own calls (SAVE_OPTIONS, StopSong, the worker list, ...).
ShutdownActions ProgramShutdownActions();

enum class ShutdownPath {
    Confirmed,   // the exit confirmation's YES
    Unconfirmed, // no question: a signal, leaving the desktop, ConfirmExit clear
    Embedded,    // the embedded mode's close: finish line, 400 ms, end
};

// The wait before an embedded close ends, so that the last line leaves.
inline constexpr int kEmbeddedCloseDelayMs = 400;
// How long the end waits for each running worker.
inline constexpr std::chrono::milliseconds kWorkerStopLimit{3000};

class ShutdownFlow {
public:
    explicit ShutdownFlow(ShutdownActions actions) : actions_(std::move(actions)) {}

    // Runs the path; a second call, by any path, does nothing and returns
    // false. The embedded path ends the loop only after its delay.
    bool run(ShutdownPath path);
    bool started() const { return started_; }
    // The flow ran and the window may close (at once, or after the
    // embedded delay).
    bool closeAllowed() const { return closeAllowed_; }

private:
    void finish();

    ShutdownActions actions_;
    bool started_ = false;
    bool closeAllowed_ = false;
};

// The one flow of the program; replaced by tests (with fakes) and reset
// between them.
ShutdownFlow &GlobalShutdownFlow();
void ResetGlobalShutdownFlow(ShutdownActions actions);
