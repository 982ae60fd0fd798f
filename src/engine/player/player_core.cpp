#include "engine/player/player_core.h"

#include "audio/audio_api.h"
#include "audio/underruns.h"
#include "common/log.h"
#include "common/options.h"
#include "common/ui_thread.h"
#include "engine/mixer/midi_mixer.h"
#include "engine/player/back_songs.h"
#include "engine/player/player_view.h"
#include "engine/player/playing_song.h"
#include "engine/player/sync_callbacks.h"
#include "karaoke/lyric_model.h"
#include "library/play_history.h"
#include "library/songlist_view.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <algorithm>
#include <atomic>

AudioHandle FadingOutStream = 0;
QString CurrentSongCaption;
QString NextSongCaption = QString::fromLatin1(kStopText);

namespace {

std::atomic<QObject *> g_eventTarget{nullptr};
// Counts the steps posted to the player's thread. Qt's event queue already
// orders a step's making before its run, but under a mutex the thread
// sanitizer cannot see (the Qt library is not built with it); this release
// and acquire pair states that order where it can, so what a step reaches
// through its captures (a worker's finished song build) is not reported.
std::atomic<quint64> g_postedSteps{0};

int clampMode(int mode)
{
    return std::clamp(mode, 0, static_cast<int>(kFadeOutTable.size()) - 1);
}

} // namespace

void AssignFadeTables()
{
    FadeOutMs = kFadeOutTable;
    FadeInMs = kFadeInTable;
}

qint32 FadeOutTime(int mode)
{
    return FadeOutMs[static_cast<size_t>(clampMode(mode))];
}
qint32 FadeInTime(int mode)
{
    return FadeInMs[static_cast<size_t>(clampMode(mode))];
}

AudioHandle ActiveSongStream()
{
    return StageStreams().active();
}

void SetActiveSongStream(AudioHandle stream)
{
    VONLIRA_ASSERT_UI_THREAD();
    StageStreams().SongChannels[static_cast<size_t>(StageStreams().SongChannelIndex & 1)] = stream;
    PublishActiveStream();
}

void PublishActiveStream()
{
    ActiveStreamForCallbacks.store(ActiveSongStream());
}

void ShowCurrentSongCaption(const QString &caption)
{
    VONLIRA_ASSERT_UI_THREAD();
    CurrentSongCaption = caption;
    PlayerView &view = CurrentPlayerView();
    view.setCurrentSongLabel(caption);
    view.setFullScreenName(caption.left(40));
}

void ShowNextSongCaption(const QString &caption, bool stop)
{
    VONLIRA_ASSERT_UI_THREAD();
    NextIsStop = stop;
    NextSongCaption = stop ? QString::fromLatin1(kStopText) : caption;
    CurrentPlayerView().setNextSongLabel(NextSongCaption);
}

void InitPlayerEvents()
{
    VONLIRA_ASSERT_UI_THREAD();
    if (g_eventTarget.load())
        return;
    SetTimeSignatureSyncHandler(&TimeSignatureSync);
    auto *target = new QObject;
    target->setObjectName(QStringLiteral("PlayerEvents"));
    g_eventTarget.store(target);
}

void FreePlayerEvents()
{
    VONLIRA_ASSERT_UI_THREAD();
    QObject *target = g_eventTarget.exchange(nullptr);
    delete target;
}

void PostToPlayer(std::function<void()> step)
{
    // Posting allocates: mix-time callbacks hand over with audio::deferToSyncThread.
    Q_ASSERT(!audio::isRendering());
    QObject *target = g_eventTarget.load();
    if (!target) {
        LogLine(QStringLiteral("player step dropped: no event target"));
        return;
    }
    g_postedSteps.fetch_add(1, std::memory_order_release);
    QMetaObject::invokeMethod(
        target,
        [step = std::move(step)] {
            g_postedSteps.load(std::memory_order_acquire);
            try {
                step();
            } catch (const std::exception &e) {
                LogText(QStringLiteral("player step failed"), QString::fromLocal8Bit(e.what()));
            }
        },
        Qt::QueuedConnection);
}

void ResetInterface(bool keep)
{
    VONLIRA_ASSERT_UI_THREAD();
    // A song leaves the stage: the outputs' underrun totals so far go to the
    // log, where a benchmark of a whole evening reads them.
    if (ActiveSongStream() != 0)
        LogLine(audio::UnderrunLogText(audio::UnderrunCounts()));
    SongOnStage().editLyrics().AudioMarkCount = 0;
    SongOnStage().resetCursor();
    OriginalTempoBpm = 120;
    PlayerView &view = CurrentPlayerView();
    view.setTempoGapTimerEnabled(false);
    TempoGapSec = 0;
    ExtraDrumChannel = -1;
    if (!keep) {
        for (int ch = 0; ch < 16; ++ch) {
            ChannelProgramLocked.set(ch, false);
            ChannelLevel.set(ch, 100);
            ChannelVolume.set(ch, 127);
            ChannelMfx.set(ch, 0);
        }
        SongVolume = 100;
        SecondTrackVolume = 100;
        KeyShift = 0;
        TempoFactor = 1.0;
        CurrentMedia.id = 0;
        StartPoint = 0;
    } else if (BackSongsEnabled) {
        BackSongsRestartPending = true;
    }
    view.showBackgroundPicture(QString(), 1.0);
    view.resetView(keep);
    CloseHistoryPending();
}

void PrepareSongScreen()
{
    VONLIRA_ASSERT_UI_THREAD();
    if (!DONT_HIDE_SONGLIST)
        CLOSE_SONGLIST();
    SongEnded = false;
    CurrentPlayerView().prepareSongScreen();
    // The background song gives way to the karaoke song.
    TheBackSongs().songStarts();
}

bool PlaysSoundOnSongStream(TMediaFileType kind)
{
    switch (kind) {
    case mftMidi:
    case mftAudio:
    case mftVideo:
    case mftVMK:
        return true;
    default:
        return false;
    }
}

void AddCurrentSongToHistory()
{
    VONLIRA_ASSERT_UI_THREAD();
    if (StartPaused || !PlaysSoundOnSongStream(CurrentMedia.tipo))
        return;
    if (CurrentMedia.title.size() < 3)
        AddHistoryEntry(BareSongName(CurrentMedia.filename));
    else
        AddHistoryEntry();
}

void MarkSongPlayed()
{
    VONLIRA_ASSERT_UI_THREAD();
    const qint32 id = CurrentMedia.id;
    if (id < 1 || id > 19999999 || !PlayedSongBits)
        return;
    // A sound song started paused is not played yet; other kinds count at once.
    if (StartPaused && PlaysSoundOnSongStream(CurrentMedia.tipo))
        return;
    PlayedSongBits->mark(id);
}

QString BareSongName(const QString &path)
{
    return QFileInfo(path).completeBaseName();
}

void ResetPlayerCore()
{
    ActiveStreamForCallbacks = 0;
    FadingOutStream = 0;
    CurrentSongCaption.clear();
    NextSongCaption = QString::fromLatin1(kStopText);
}
