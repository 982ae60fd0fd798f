#pragma once
// The karaoke editor's save button: from the press to the message.
//
// At the press the edited marks (blocks up to the song's editable length,
// chords cut to the most the tables hold) replace the player's lyric model
// whole, so the playing song shows them whether or not the user goes on to
// save. Then the questions, through the installed Prompter:
//  - a WAV song too large to rewrite: the warning that the lyrics go to a
//    side file (yes saves the side file, no ends);
//  - otherwise "Save to the same file?" Yes (the song file), No (a file name
//    picked in the exported-songs folder; cancelling the pick ends), Cancel;
//  - when a text holds characters Windows-1252 cannot hold (MIDI events and
//    the audio file's blocks), once: yes writes UTF-8, no writes nothing.
// The writer of the song's kind runs; its result is shown as "Saved" or the
// error code (nothing for the user's own no). A multitrack package is packed
// on a worker thread with its percentage reported; while it runs the flow is
// busy (the editor refuses closing and saving again), song starts are held
// through the player port, and the worker is in the program's stop list.
//
// Thread: UI thread (the packing worker reports back to it).

#include "common/worker_stop_list.h"
#include "karaoke/editor/lyrics_save.h"

#include <QObject>

#include <functional>
#include <memory>
#include <thread>

class EditorPlayerPort;
class TKaraokeEditorDoc;

class TLyricsSaveFlow {
public:
    // `port` must outlive the flow.
    explicit TLyricsSaveFlow(EditorPlayerPort &port);
    // A packing still running is told to stop and waited for.
    ~TLyricsSaveFlow();
    TLyricsSaveFlow(const TLyricsSaveFlow &) = delete;
    TLyricsSaveFlow &operator=(const TLyricsSaveFlow &) = delete;

    // Called once per flow: true when the song file was written.
    using Done = std::function<void(bool saved)>;
    // Starts the flow for the document's blocks. False (and nothing done)
    // while another flow runs.
    bool start(const TKaraokeEditorDoc &doc, Done done);

    // A flow is between its press and its result (questions open, writing
    // or packing).
    bool busy() const { return state_ != nullptr; }
    // The multitrack package is being packed on the worker.
    bool packing() const { return worker_.joinable(); }
    // The packing percentage as it grows (UI thread).
    void setProgress(std::function<void(int percent)> progress) { progress_ = std::move(progress); }

    // The result of the last flow: kSaveOk, a failure code, or kSaveDeclined
    // when the user ended it (1 before the first).
    int lastCode() const { return lastCode_; }

    // True when some text cannot be written in Windows-1252.
    static bool NeedsUtf8Question(const TLyricsSaveInput &input);

private:
    struct State;
    struct PackJob;
    void askTarget();
    void pickNewName();
    void write(const QString &target);
    void runWriter(const QString &target);
    void startPacking(const QString &target);
    void packingFinished();
    void finish(int code);
    void waitForWorker();

    EditorPlayerPort &port_;
    std::shared_ptr<State> state_;
    std::shared_ptr<PackJob> job_;
    std::thread worker_;
    WorkerStopRegistration registration_;
    bool startsHeld_ = false;
    std::function<void(int)> progress_;
    int lastCode_ = 1;
    // Receives the worker's reports on the UI thread; outlives the worker.
    std::unique_ptr<QObject> context_;
};
