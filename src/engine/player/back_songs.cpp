/*
 * Plays a list of background songs in the gaps between main songs. The start timer leads to
 * Load_Backtrack, which opens the selected entry and sets an end sync; that sync posts back to the
 * UI thread, where OnBackTrackEnd picks the next entry and loads again. BackSongChannel,
 * BackSongNowPlaying and BackSongPositionMs are shared globals holding the stream, its state and
 * the resume point. Two flags steer the choice of entry: selectedStarted_ says the selected entry
 * has had its turn, lastLoadFailed_ that the last attempt did not play.
 */
#include "engine/player/back_songs.h"

#include "audio/audio_api.h"
#include "common/helpers.h"
#include "common/log.h"
#include "common/notifier.h"
#include "common/options.h"
#include "common/paths.h"
#include "common/texts.h"
#include "common/ui_thread.h"
#include "engine/player/player_core.h"
#include "engine/routing/audio_routing.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

namespace {

// The audio layer's end sync: runs on its sync thread, hands the end to the
// UI thread with the stream that ended.
void backTrackEndSync(AudioHandle, AudioHandle channel, quint32, void *)
{
    // The handle is captured by value because another stream may be current when the posted call
    // runs; OnBackTrackEnd compares the two.
    PostToPlayer([channel] { TheBackSongs().OnBackTrackEnd(channel); });
}

qint32 positionMsOf(AudioHandle h)
{
    const qint64 bytes = audio::channelGetPosition(h, audio::PosByte);
    if (bytes < 0)
        return 0;
    const double seconds = audio::channelBytes2Seconds(h, bytes);
    // Written as a negation so that a NaN also gives 0.
    if (!(seconds > 0))
        return 0;
    // The cap is the largest qint32; casting a greater double would be undefined.
    return static_cast<qint32>(std::min(seconds * 1000.0, 2147483647.0));
}

} // namespace

float BackSongsVolume()
{
    // The two percentages multiply: a main volume of 80 and a background volume of 50 give 0.8 *
    // 0.5 = 0.4.
    return static_cast<float>(MAIN_VOLUME / 100.0 * (BACK_VOLUME / 100.0));
}

BackSongsPlayer &TheBackSongs()
{
    static BackSongsPlayer player;
    return player;
}

void BackSongsPlayer::setView(BackSongsView *view)
{
    // Null is allowed: each use tests the pointer first, and the player then runs without display
    // or timers.
    view_ = view;
}

void BackSongsPlayer::setIdleCheck(std::function<bool()> idleLogoShown)
{
    idleLogoShown_ = std::move(idleLogoShown);
}

void BackSongsPlayer::refill()
{
    if (view_)
        view_->fillSongGrid();
}

void BackSongsPlayer::showCurrent(const QString &text, bool warning)
{
    if (view_)
        view_->showCurrent(text, warning);
}

// ---- the list

void BackSongsPlayer::selectRow(int row)
{
    VONLIRA_ASSERT_UI_THREAD();
    // Choosing the row already selected changes nothing, so an entry that is playing keeps its
    // started mark.
    if (row < 0 || row >= count() || row == selected_)
        return;
    // The current stream plays on. As the new entry is marked not started, the end of that stream
    // plays this entry itself and not the one after it.
    selected_ = row;
    selectedStarted_ = false;
    lastLoadFailed_ = false;
    // A resume point belongs to the entry it was taken on.
    if (!BackSongNowPlaying)
        BackSongPositionMs = 0;
    refill();
}

void BackSongsPlayer::addSongs(const QStringList &paths)
{
    VONLIRA_ASSERT_UI_THREAD();
    QStringList refused;
    for (const QString &path : paths) {
        // A refused path does not stop the others; it is cut to 120 characters for the message
        // shown at the end.
        if (!BackSongPathFits(path)) {
            refused << path.left(120) + QStringLiteral("...");
            continue;
        }
        list_.append(MakeBackSong(path));
    }
    if (selected_ < 0 && !list_.isEmpty()) {
        selected_ = 0;
        selectedStarted_ = false;
    }
    refill();
    if (!refused.isEmpty())
        ShowInfoMessage(LngText("LngBackSongPathTooLong",
                                "These files were not added: their path is longer than 1,024 characters.") +
                        QLatin1Char('\n') + refused.join(QLatin1Char('\n')));
}

void BackSongsPlayer::deleteSelected()
{
    VONLIRA_ASSERT_UI_THREAD();
    if (selected_ < 0 || selected_ >= count())
        return;
    DeleteBackSong(list_, selected_);
    // The entry that takes the row has not played: the next start or end
    // plays it rather than passing over it.
    selectedStarted_ = false;
    lastLoadFailed_ = false;
    if (!BackSongNowPlaying)
        BackSongPositionMs = 0;
    // With three entries and row 2 deleted, two remain and the selection falls back to row 1.
    // Deleting row 0 keeps row 0, which now holds the following entry.
    if (list_.isEmpty())
        selected_ = -1;
    else if (selected_ >= count())
        selected_ = count() - 1;
    refill();
}

void BackSongsPlayer::moveUp()
{
    VONLIRA_ASSERT_UI_THREAD();
    if (selected_ <= 0 || selected_ >= count())
        return;
    list_.swapItemsAt(selected_, selected_ - 1);
    // The selection moves along with its entry, so the started and failed marks still describe the
    // right one.
    --selected_;
    refill();
}

void BackSongsPlayer::moveDown()
{
    VONLIRA_ASSERT_UI_THREAD();
    if (selected_ < 0 || selected_ >= count() - 1)
        return;
    list_.swapItemsAt(selected_, selected_ + 1);
    ++selected_;
    refill();
}

void BackSongsPlayer::clear()
{
    VONLIRA_ASSERT_UI_THREAD();
    list_.clear();
    selected_ = -1;
    selectedStarted_ = false;
    lastLoadFailed_ = false;
    refill();
}

void BackSongsPlayer::shuffle(const std::function<int(int k)> &pick)
{
    VONLIRA_ASSERT_UI_THREAD();
    if (pick) {
        ShuffleBackSongs(list_, pick, &selected_);
    } else {
        // bounded(k) gives 0 to k - 1. The selection is passed by address so that the shuffle can
        // update it; a caller's own pick makes the order repeatable.
        QRandomGenerator random = QRandomGenerator::securelySeeded();
        ShuffleBackSongs(
            list_, [&random](int k) { return static_cast<int>(random.bounded(k)); }, &selected_);
    }
    refill();
}

void BackSongsPlayer::loadList(const QString &file)
{
    VONLIRA_ASSERT_UI_THREAD();
    list_.clear();
    selected_ = -1;
    selectedStarted_ = false;
    if (!file.isEmpty() && QFileInfo::exists(file)) {
        QString error;
        TABackSongs read;
        // Reading into a separate list keeps a failed read from leaving half its entries in list_.
        if (LoadBackSongs(file, read, &error)) {
            list_ = std::move(read);
        } else {
            LogText(QStringLiteral("LoadBackSongs"), error);
            // Kept aside, never deleted: the user may still want what it holds.
            const QString bad = file + QStringLiteral(".bad");
            // QFile::rename does not overwrite, so an earlier .bad file has to go first.
            QFile::remove(bad);
            const bool kept = QFile::rename(file, bad);
            ShowInfoMessage(LngText("LngBackSongListUnreadable",
                                    "The background song list could not be read and starts empty:") +
                            QLatin1Char(' ') + error + (kept ? QStringLiteral("\n") + bad : QString()));
        }
    }
    if (!list_.isEmpty())
        selected_ = 0;
    refill();
}

bool BackSongsPlayer::saveList(const QString &file, QString *error) const
{
    if (file.isEmpty()) {
        if (error)
            *error = QStringLiteral("no list file");
        return false;
    }
    return SaveBackSongs(file, list_, error);
}

// ---- playing

bool BackSongsPlayer::mainSongPlaying() const
{
    const AudioHandle song = ActiveSongStream();
    return song && audio::channelIsActive(song) == audio::StatePlaying;
}

// Not the opposite of mainSongPlaying: a paused song is neither playing nor stopped, while having
// no stream counts as stopped.
bool BackSongsPlayer::mainSongStopped() const
{
    const AudioHandle song = ActiveSongStream();
    if (!song)
        return true;
    const int state = audio::channelIsActive(song);
    return state != audio::StatePlaying && state != audio::StatePaused;
}

void BackSongsPlayer::freeStream()
{
    // The sync belongs to the channel and is removed while the handle is still valid. Zeroing both
    // handles makes a second call do nothing.
    if (endSync_) {
        audio::channelRemoveSync(BackSongChannel, endSync_);
        endSync_ = 0;
    }
    if (BackSongChannel) {
        audio::channelStop(BackSongChannel);
        audio::streamFree(BackSongChannel);
        BackSongChannel = 0;
    }
}

void BackSongsPlayer::Load_Backtrack(bool newSong)
{
    VONLIRA_ASSERT_UI_THREAD();
    // Passing false keeps the stored position, from which the entry resumes below.
    if (newSong)
        BackSongPositionMs = 0;
    if (list_.isEmpty())
        return;
    if (selected_ < 0 || selected_ >= count()) {
        selected_ = 0;
        refill();
    }
    const TBackSongs entry = list_.at(selected_);
    // The stream that played (and its end sync) goes before another opens.
    freeStream();
    BackSongNowPlaying = false;
    // Both marks are set before anything can fail, and the failure mark is cleared only once the
    // stream plays. Each early return below therefore leaves the entry marked as tried and failed,
    // and the next timer start moves past it instead of retrying it.
    selectedStarted_ = true;
    lastLoadFailed_ = true;
    try {
        const QString path = NativePath(entry.filepath);
        if (path.isEmpty() || !QFileInfo::exists(path)) {
            showCurrent(QStringLiteral(" !") + entry.filename, true);
            return;
        }
        const AudioHandle stream = audio::streamCreateFile(path, 0, 0, audio::StreamUnicode);
        // A failed open, an unknown length and a length under one second all end as wholeSeconds
        // 0, so a single check refuses them; 0.9 seconds truncates to 0.
        const qint64 bytes = stream ? audio::channelGetLength(stream, audio::PosByte) : -1;
        const double seconds = bytes > 0 ? audio::channelBytes2Seconds(stream, bytes) : 0.0;
        const qint64 wholeSeconds = seconds > 0 ? static_cast<qint64>(seconds) : 0;
        if (wholeSeconds <= 0) {
            LogInt(QStringLiteral("background song not playable"), audio::errorCode());
            if (stream)
                audio::streamFree(stream);
            showCurrent(LngText("LngBackSongInvalid", "Invalid:") + entry.filename, true);
            return;
        }
        // From here freeStream releases the stream; until now it was a local handle that the
        // refusal above had to free itself.
        BackSongChannel = stream;
        if (AudioRoutingObj)
            AudioRoutingObj->ApplyMasterAudioRouting();
        // A stored 90500 ms seeks to 90.5 seconds. A point at or past the end is ignored and the
        // entry plays from its start.
        if (BackSongPositionMs > 0) {
            const qint64 pos = audio::channelSeconds2Bytes(stream, BackSongPositionMs / 1000.0);
            if (pos >= 0 && pos < bytes)
                audio::channelSetPosition(stream, pos, audio::PosByte);
        }
        audio::channelSetAttribute(stream, audio::AttribVolume, BackSongsVolume());
        // The sync is set before the stream plays, so no end can slip by.
        endSync_ = audio::channelSetSync(stream, audio::SyncEnd, 0, &backTrackEndSync, nullptr);
        audio::channelPlay(stream, false);
        lastLoadFailed_ = false;
        if (view_) {
            view_->showTotal(FormatMinSec(wholeSeconds));
            view_->setGraphicsTimerEnabled(true);
        }
        showCurrent(entry.filename, false);
        BackSongNowPlaying = true;
    } catch (const std::exception &e) {
        LogText(QStringLiteral("Load_Backtrack"), QString::fromLocal8Bit(e.what()));
        freeStream();
        BackSongNowPlaying = false;
        showCurrent(LngText("LngBackSongError", "Error:") + entry.filename, true);
    }
}

void BackSongsPlayer::Select_Next_BackTrack()
{
    VONLIRA_ASSERT_UI_THREAD();
    if (list_.isEmpty())
        return;
    // Wraps around: with three entries row 2 is followed by row 0, and no selection also gives row
    // 0.
    selected_ = selected_ < 0 || selected_ + 1 >= count() ? 0 : selected_ + 1;
    selectedStarted_ = false;
    refill();
}

void BackSongsPlayer::Stop_BackTrack()
{
    VONLIRA_ASSERT_UI_THREAD();
    if (view_) {
        view_->setStartTimerEnabled(false);
        view_->setGraphicsTimerEnabled(false);
    }
    // The exact point it stopped at, for a resume.
    if (BackSongNowPlaying && BackSongChannel)
        BackSongPositionMs = positionMsOf(BackSongChannel);
    // The position has to be read before this, as freeing zeroes the handle. An end already posted
    // for this stream then fails the handle check in OnBackTrackEnd.
    freeStream();
    BackSongNowPlaying = false;
    // A song that ended just before this stop may have asked for the
    // restart the main timer has not taken yet: the stop holds for that
    // pause too.
    BackSongsRestartPending = false;
    // With resume on, the elapsed time stays on display, matching the kept position.
    if (!BACKTRACK_RESUME && view_)
        view_->showElapsed(QStringLiteral("00:00"));
}

void BackSongsPlayer::TimerBackGroundTimer()
{
    VONLIRA_ASSERT_UI_THREAD();
    // Switched off on each firing, so the timer acts once until enableStartTimer arms it again.
    if (view_)
        view_->setStartTimerEnabled(false);
    // Without an installed check the player counts as idle.
    const bool idle = !idleLogoShown_ || idleLogoShown_();
    if (idle && mainSongStopped() && !BackSongNowPlaying) {
        if (BACKTRACK_RESUME && !lastLoadFailed_) {
            // The interrupted entry goes on where it stopped.
            Load_Backtrack(false);
        } else {
            // An entry that had its turn is passed over; one just selected, or moved into a
            // deleted row, plays first.
            if (selectedStarted_)
                Select_Next_BackTrack();
            Load_Backtrack(true);
        }
    } else if (BackSongNowPlaying) {
        // Reached whenever a background song plays, idle or not, so a firing then stops it. With a
        // paused main song and no background song, neither branch acts.
        Stop_BackTrack();
    }
}

void BackSongsPlayer::TimerGraphicsTimer()
{
    VONLIRA_ASSERT_UI_THREAD();
    if (!BackSongNowPlaying || !BackSongChannel)
        return;
    const AudioHandle song = ActiveSongStream();
    const bool songPaused = song && audio::channelIsActive(song) == audio::StatePaused;
    // A background stream that is not playing normally leaves the stored position alone, but a
    // paused main song lets the update through.
    if (audio::channelIsActive(BackSongChannel) != audio::StatePlaying && !songPaused)
        return;
    BackSongPositionMs = positionMsOf(BackSongChannel);
    if (view_)
        view_->showElapsed(FormatMinSec(BackSongPositionMs / 1000));
}

void BackSongsPlayer::StartBackTrackIfIdle()
{
    VONLIRA_ASSERT_UI_THREAD();
    if (mainSongPlaying())
        return;
    // Only a playing main song blocks this; a paused one does not. The switch below goes on even
    // when the load fails or the list is empty.
    Load_Backtrack(true);
    BackSongsEnabled = true;
}

void BackSongsPlayer::stopAndSwitchOff()
{
    VONLIRA_ASSERT_UI_THREAD();
    BackSongsEnabled = false;
    Stop_BackTrack();
}

void BackSongsPlayer::setVolume(int percent)
{
    VONLIRA_ASSERT_UI_THREAD();
    // Out-of-range values are clamped, so 130 becomes 100. With no stream open the new value takes
    // effect in the next Load_Backtrack.
    BACK_VOLUME = static_cast<quint32>(std::clamp(percent, 0, 100));
    if (BackSongChannel)
        audio::channelSetAttribute(BackSongChannel, audio::AttribVolume, BackSongsVolume());
}

void BackSongsPlayer::enableStartTimer()
{
    VONLIRA_ASSERT_UI_THREAD();
    if (view_)
        view_->setStartTimerEnabled(true);
}

void BackSongsPlayer::songStarts()
{
    VONLIRA_ASSERT_UI_THREAD();
    // Stop_BackTrack also switches the start timer off. With nothing to stop, the timer alone is
    // switched off, so a pending start cannot fire into the song.
    if (BackSongNowPlaying || BackSongChannel)
        Stop_BackTrack();
    else if (view_)
        view_->setStartTimerEnabled(false);
}

void BackSongsPlayer::OnBackTrackEnd(AudioHandle channel)
{
    VONLIRA_ASSERT_UI_THREAD();
    // A stream that was replaced or stopped since its end was raised.
    if (channel == 0 || channel != BackSongChannel)
        return;
    LogLine(QStringLiteral("ended backtrack song"));
    // The stream ended while marked as not playing: it is released and no next entry starts.
    if (!BackSongNowPlaying) {
        freeStream();
        return;
    }
    if (selectedStarted_)
        Select_Next_BackTrack();
    // A list of one entry wraps to itself and repeats. If the load fails, no stream remains to
    // raise another end, so the chain rests until the next start.
    Load_Backtrack(true);
}

void BackSongsPlayer::reset()
{
    // Freed first, while the handle is still known. The view is dropped without a refresh, so
    // setView and setIdleCheck are needed again before further use with a display.
    freeStream();
    BackSongNowPlaying = false;
    list_.clear();
    selected_ = -1;
    selectedStarted_ = false;
    lastLoadFailed_ = false;
    BackSongPositionMs = 0;
    view_ = nullptr;
    idleLogoShown_ = nullptr;
}
