/*
 * Runs one lyrics save as a chain of prompts: start collects the marks and the song, askTarget and
 * pickNewName settle the target, write settles the encoding, and runWriter saves. MIDI and audio
 * songs are written directly on the calling thread; a package is packed on a worker thread, whose
 * end is queued back to packingFinished. Unless the flow is destroyed first, a started save ends
 * in finish, which empties state_ and calls done. Prompt callbacks hold a weak pointer to state_,
 * so an answer that comes after the end does nothing.
 */
#include "karaoke/editor/lyrics_save_flow.h"

#include "common/ansi_codec.h"
#include "common/log.h"
#include "common/notifier.h"
#include "common/paths.h"
#include "common/player_state.h"
#include "common/texts.h"
#include "karaoke/editor/editor_document.h"
#include "karaoke/editor/editor_player_port.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>

#include <condition_variable>
#include <mutex>

struct TLyricsSaveFlow::State {
    TMediaFileType kind = mftnone;
    TLyricsSaveInput input;
    Done done;
};

// What the packing worker shares with the UI thread and the stop list.
struct TLyricsSaveFlow::PackJob {
    std::atomic<bool> cancel{false};
    std::mutex mutex;
    std::condition_variable finishedChanged;
    bool finished = false;
    // Stays kSaveFailed until the worker stores its result together with finished.
    int code = kSaveFailed;

    bool waitFinished(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(mutex);
        // Returns at once when finished is already set; false means that the limit ran out with
        // the worker still busy.
        return finishedChanged.wait_for(lock, limit, [this] { return finished; });
    }
};

TLyricsSaveFlow::TLyricsSaveFlow(EditorPlayerPort &port) : port_(port), context_(std::make_unique<QObject>())
{
}

TLyricsSaveFlow::~TLyricsSaveFlow()
{
    // The packer was given this flag, so it is raised before the join, which blocks until the
    // worker ends. A save cut off here does not call done.
    if (job_)
        job_->cancel = true;
    waitForWorker();
    registration_.reset();
    if (startsHeld_)
        port_.holdSongStarts(false);
}

bool TLyricsSaveFlow::NeedsUtf8Question(const TLyricsSaveInput &input)
{
    for (const TLyricMark &m : input.lyrics)
        if (!FitsAnsi(m.text))
            return true;
    for (const TLyricMark &m : input.chords)
        if (!FitsAnsi(m.text))
            return true;
    return false;
}

bool TLyricsSaveFlow::start(const TKaraokeEditorDoc &doc, Done done)
{
    if (busy())
        return false;
    auto state = std::make_shared<State>();
    state->kind = CurrentMedia.tipo;
    state->done = std::move(done);
    std::vector<TLyricMark> lyrics, chords;
    doc.ToMarks(lyrics, chords, doc.EditorLengthMs());
    // Copied now, so that the later steps keep to this song even if CurrentMedia changes while a
    // prompt is open.
    state->input.songFile = CurrentMedia.filename;
    state->input.mp3PlusLoaded = Mp3PlusLoaded.load();
    EditorMarksForSave(lyrics, chords, state->input);
    // The playing song shows the edited lyrics from now on, saved or not.
    port_.replaceLyrics([&](LyricModel &model) {
        StoreEditorMarksInLyricModel(model, state->input.lyrics, state->input.chords);
    });
    state_ = std::move(state);
    // Without a prompter this reaches finish, and so done, before start returns; start still
    // returns true.
    askTarget();
    return true;
}

void TLyricsSaveFlow::askTarget()
{
    Prompter *prompter = CurrentPrompter();
    if (!prompter) {
        finish(kSaveDeclined);
        return;
    }
    const std::weak_ptr<State> alive = state_;
    const QString song = state_->input.songFile;
    if (state_->kind == mftAudio && IsLargeWavSong(song)) {
        // Too large to rewrite: only the side file can take the lyrics.
        prompter->askYesNo(
            LngText("LngFormatDoesNotSupport",
                    "This format does not support embedded tags: the synchronization will be "
                    "saved to an external file next to the original audio file. Confirm save?"),
            [this, alive, song](bool ok) {
                // This test comes before any use of the flow: state_ dies with the flow, so an
                // expired pointer can mean that this is gone too.
                if (alive.expired())
                    return;
                if (ok)
                    write(song);
                else
                    finish(kSaveDeclined);
            });
        return;
    }
    prompter->askYesNoCancel(
        LngText("LngSaveSameFileChoose", "Save to the same file? Choose \"No\" to save with a new name."),
        [this, alive, song](Prompter::Choice choice) {
            if (alive.expired())
                return;
            switch (choice) {
            case Prompter::Choice::Yes:
                write(song);
                break;
            case Prompter::Choice::No:
                pickNewName();
                break;
            case Prompter::Choice::Cancel:
                finish(kSaveDeclined);
                break;
            }
        });
}

void TLyricsSaveFlow::pickNewName()
{
    Prompter *prompter = CurrentPrompter();
    if (!prompter) {
        finish(kSaveDeclined);
        return;
    }
    const std::weak_ptr<State> alive = state_;
    const QFileInfo song(state_->input.songFile);
    const QString ext = song.suffix();
    const QString folder = ExportedSongsFolder.isEmpty() ? song.absolutePath() : ExportedSongsFolder;
    // For an MP3 the filter reads "*.mp3 (*.mp3)"; a song without an extension gets "* (*)".
    const QString pattern = ext.isEmpty() ? QStringLiteral("*") : QStringLiteral("*.") + ext;
    prompter->pickSaveFile(LngText("LngKarEdSaveAsTitle", "Save the song as"),
                           QDir(folder).filePath(song.fileName()), QStringLiteral("%1 (%1)").arg(pattern),
                           [this, alive, ext](const QString &path) {
                               if (alive.expired())
                                   return;
                               if (path.isEmpty()) {
                                   finish(kSaveDeclined);
                                   return;
                               }
                               // The kind's extension when the name has none.
                               QString target = path;
                               // For a song ending in .mid, "tune" becomes "tune.mid". A name that
                               // already has a suffix is kept, and the writers go by the song's
                               // own kind, not by the target's name.
                               if (QFileInfo(target).suffix().isEmpty() && !ext.isEmpty())
                                   target += QLatin1Char('.') + ext;
                               write(target);
                           });
}

void TLyricsSaveFlow::write(const QString &target)
{
    TLyricsSaveInput &input = state_->input;
    // Lyric events and the audio file's blocks are written in Windows-1252;
    // the side file of a large WAV and the package's text are UTF-8 anyway.
    const bool ansiWriter =
        state_->kind == mftMidi || (state_->kind == mftAudio && !IsLargeWavSong(input.songFile));
    // When no question is needed askUtf8 stays unset, which the writers treat as a no.
    if (!ansiWriter || !NeedsUtf8Question(input)) {
        runWriter(target);
        return;
    }
    Prompter *prompter = CurrentPrompter();
    if (!prompter) {
        finish(kSaveDeclined);
        return;
    }
    const std::weak_ptr<State> alive = state_;
    prompter->askYesNo(LngText("LngKarEdAskUtf8",
                               "Some lyrics or chords hold characters that Windows-1252 "
                               "cannot store. Save them as UTF-8?\r\n(No: nothing is saved)"),
                       [this, alive, target](bool yes) {
                           if (alive.expired())
                               return;
                           if (!yes) {
                               finish(kSaveDeclined);
                               return;
                           }
                           // Asked once: the writer takes the answer as given.
                           state_->input.askUtf8 = [] { return true; };
                           runWriter(target);
                       });
}

void TLyricsSaveFlow::runWriter(const QString &target)
{
    if (state_->kind == mftVMK) {
        startPacking(target);
        return;
    }
    finish(SaveLyricsForKind(state_->kind, target, state_->input, QString(), nullptr));
}

void TLyricsSaveFlow::startPacking(const QString &target)
{
    auto job = std::make_shared<PackJob>();
    std::unique_ptr<TLyricsPackagePort> packer = port_.makeLyricsPacker(&job->cancel);
    if (!packer) {
        finish(kSaveFailed);
        return;
    }
    job_ = job;
    // startsHeld_ records the hold, so that packingFinished or the destructor releases it, but not
    // both.
    port_.holdSongStarts(true);
    startsHeld_ = true;
    // Both callbacks share ownership of the job, so its flag and mutex stay valid for the stop
    // list even after job_ is dropped.
    registration_ = WorkerStopRegistration(
        StoppableWorker{QStringLiteral("Karaoke editor: multitrack save"), [job] { job->cancel = true; },
                        [job](std::chrono::milliseconds limit) { return job->waitFinished(limit); }});
    if (progress_)
        progress_(0);

    QObject *context = context_.get();
    // The worker gets its own copies of the target, folder and input, and so does not read state_,
    // which belongs to the UI thread.
    worker_ = std::thread([this, job, context, target, workFolder = port_.loadedPackageFolder(),
                           input = state_->input, packer = std::move(packer)]() mutable {
        // Reports run on the UI thread through the context, which the flow
        // deletes (dropping what is still queued) only after the worker ended.
        auto report = [this, context](int percent) {
            QMetaObject::invokeMethod(
                context,
                [this, percent] {
                    if (progress_)
                        progress_(percent);
                },
                Qt::QueuedConnection);
        };
        int code = kSaveFailed;
        // An exception leaving the thread function would end the program. Caught here, it becomes
        // kSaveFailed, and finished is still set for those who wait.
        try {
            code = SaveVmkText(target, workFolder, input, *packer, report);
        } catch (...) {
            code = kSaveFailed;
        }
        // The packer goes before finished is reported, so whoever waited for the end does not meet
        // it still open.
        packer.reset();
        {
            // Set under the mutex, so that a waiter that has just tested finished and is about to
            // sleep cannot miss the notification.
            std::lock_guard lock(job->mutex);
            job->code = code;
            job->finished = true;
        }
        job->finishedChanged.notify_all();
        QMetaObject::invokeMethod(
            context, [this] { packingFinished(); }, Qt::QueuedConnection);
    });
}

void TLyricsSaveFlow::packingFinished()
{
    if (!job_)
        return;
    // The queued call can arrive before the thread function has returned. The join waits for that,
    // and it makes the worker's code readable here without the mutex.
    waitForWorker();
    const int code = job_->code;
    job_.reset();
    registration_.reset();
    if (startsHeld_) {
        // Song starts are released before finish, so that done already runs without the hold.
        startsHeld_ = false;
        port_.holdSongStarts(false);
    }
    finish(code);
}

void TLyricsSaveFlow::waitForWorker()
{
    if (worker_.joinable())
        worker_.join();
}

void TLyricsSaveFlow::finish(int code)
{
    // state_ is emptied and lastCode_ set before done runs, so done sees this save as ended and
    // cleanup cannot wipe a new one it starts. The local pointer keeps done itself alive during
    // the call.
    std::shared_ptr<State> state = std::move(state_);
    state_.reset();
    lastCode_ = code;
    if (code != kSaveDeclined)
        ShowInfoMessage(LyricsSaveMessage(code));
    // done gets false both for a failure and for a refusal; only lastCode_ tells them apart, and a
    // refusal shows no message.
    if (state && state->done)
        state->done(code == kSaveOk);
}
