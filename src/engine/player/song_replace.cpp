#include "engine/player/song_replace.h"

#include "audio/audio_api.h"
#include "common/log.h"
#include "common/notifier.h"
#include "common/texts.h"
#include "common/ui_thread.h"
#include "common/worker_stop_list.h"
#include "engine/player/player_core.h"
#include "engine/player/song_build.h"
#include "engine/player/song_start.h"
#include "engine/player/song_start_internal.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

SongBuildMode g_mode = SongBuildMode::Inline;
// Counts the requests: a build whose number is no longer the last one's
// was replaced, and its start never runs.
quint64 g_requests = 0;
quint64 g_pending = 0;

// The builds asked for on the worker. A build waits for the one before it
// to end, and one that is no longer the last asked for does not run: a
// played ZIP song unpacks into the files of its slot, which two builds
// must never write at once.
std::mutex g_buildTurn;
std::atomic<quint64> g_lastAsked{0};
struct BuildThread {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
};
// Joined as the program ends, at the latest.
struct BuildThreads : std::vector<BuildThread> {
    ~BuildThreads()
    {
        for (BuildThread &t : *this)
            t.thread.join();
    }
};
BuildThreads g_threads;

// Joins the build threads that have ended (all of them with `all`).
void joinBuildThreads(bool all)
{
    for (auto it = g_threads.begin(); it != g_threads.end();) {
        if (all || it->done->load()) {
            it->thread.join();
            it = g_threads.erase(it);
        } else {
            ++it;
        }
    }
}

// The song that plays or is paused on the song stream.
bool songIsSounding()
{
    const AudioHandle stream = ActiveSongStream();
    return stream && audio::channelIsActive(stream) != audio::StateStopped;
}

// With a song sounding, one that did not build is refused; with none, the
// start takes the build and reports the file itself, as a start does.
void finish(std::unique_ptr<SongBuild> build, const std::function<void()> &start)
{
    if (!build->ok() && songIsSounding()) {
        const QString &path = build->request.file;
        LogText(QStringLiteral("Song start refused"), path);
        ShowInfoMessage(SongFileProblemText(path, build->verdict));
        return;
    }
    OfferBuiltSong(std::move(build));
    start();
}

} // namespace

void SetSongBuildMode(SongBuildMode mode)
{
    g_mode = mode;
}

void ReplacePlayingSong(const QString &path, TMediaFileType kind, std::function<void()> start)
{
    VONLIRA_ASSERT_UI_THREAD();
    if (SongStartsHeld()) {
        ShowWarning(LngText("LngSongStartHeldSaving",
                            "The karaoke editor is saving the song: start it when the save has ended."));
        return;
    }
    const quint64 request = ++g_requests;
    if (g_mode == SongBuildMode::Inline) {
        g_pending = 0;
        if (songIsSounding())
            finish(BuildSong(PlayBuildRequest(path, kind, NextSongSlot())), start);
        else
            start();
        return;
    }
    // Built on the worker even with nothing sounding: a package unpacks its
    // tracks there, which takes seconds the window must not freeze for.
    const SongBuildRequest build = PlayBuildRequest(path, kind, NextSongSlot());
    AnnounceSongBuild(build);
    g_pending = request;
    g_lastAsked = request;
    InitPlayerEvents();
    joinBuildThreads(false);
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([build, request, done, start = std::move(start)]() mutable {
        // A build cannot be interrupted; the program's end waits for it.
        const WorkerStopRegistration registration(
            StoppableWorker{QStringLiteral("song build"), [] {}, [done](std::chrono::milliseconds limit) {
                                const auto until = std::chrono::steady_clock::now() + limit;
                                while (!done->load() && std::chrono::steady_clock::now() < until)
                                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                return done->load();
                            }});
        {
            const std::lock_guard turn(g_buildTurn);
            if (request == g_lastAsked.load()) {
                // Held by the posted step alone (this thread keeps no
                // reference), so it is freed with the step on the player's
                // thread, also when a later request replaced this one.
                auto built = std::make_shared<std::unique_ptr<SongBuild>>(BuildSong(build));
                PostToPlayer([built = std::move(built), request, start = std::move(start)] {
                    if (request != g_pending) {
                        LogText(QStringLiteral("Song start replaced"), (*built)->request.file);
                        return;
                    }
                    g_pending = 0;
                    finish(std::move(*built), start);
                });
            }
        }
        done->store(true);
    });
    g_threads.push_back(BuildThread{std::move(thread), std::move(done)});
}

bool SongReplacementPending()
{
    return g_pending != 0;
}

void CancelSongReplacement()
{
    g_pending = 0;
}

void WaitForSongBuildWorker()
{
    VONLIRA_ASSERT_UI_THREAD();
    joinBuildThreads(true);
}
