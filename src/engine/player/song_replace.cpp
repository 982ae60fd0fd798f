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

#include <QThreadPool>

#include <chrono>
#include <memory>
#include <utility>

namespace {

SongBuildMode g_mode = SongBuildMode::Inline;
// Counts the requests: a build whose number is no longer the last one's
// was replaced, and its start never runs.
quint64 g_requests = 0;
quint64 g_pending = 0;

QThreadPool &worker()
{
    // One thread: builds run in the order asked, never two at once (a
    // played ZIP song unpacks into the files of its slot).
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *pool;
}

// The song that plays or is paused on the song stream.
bool songIsSounding()
{
    const AudioHandle stream = ActiveSongStream();
    return stream && audio::channelIsActive(stream) != audio::StateStopped;
}

void finish(std::unique_ptr<SongBuild> build, const std::function<void()> &start)
{
    if (!build->ok()) {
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
    if (!songIsSounding()) {
        g_pending = 0;
        start();
        return;
    }
    const SongBuildRequest build = PlayBuildRequest(path, kind, NextSongSlot());
    if (g_mode == SongBuildMode::Inline) {
        g_pending = 0;
        finish(BuildSong(build), start);
        return;
    }
    g_pending = request;
    InitPlayerEvents();
    worker().start([build, request, start = std::move(start)]() mutable {
        // A build cannot be interrupted; the program's end waits for it.
        const WorkerStopRegistration registration(StoppableWorker{
            QStringLiteral("song build"), [] {},
            [](std::chrono::milliseconds limit) { return worker().waitForDone(int(limit.count())); }});
        // Held by the posted step; freed with it when a later request
        // replaced this one.
        auto built = std::make_shared<std::unique_ptr<SongBuild>>(BuildSong(build));
        PostToPlayer([built, request, start = std::move(start)] {
            if (request != g_pending) {
                LogText(QStringLiteral("Song start replaced"), (*built)->request.file);
                return;
            }
            g_pending = 0;
            finish(std::move(*built), start);
        });
    });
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
    worker().waitForDone();
}
