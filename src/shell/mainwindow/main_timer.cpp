/*
 * Turns one periodic tick into a view description for the window: the tick reads the stream state
 * and position, fills labels, lyrics, chords and panel hints into a TimerViewState, and asks the
 * host to seek, change speed or start songs. The position globals are refreshed first, because
 * lyrics, chords, markers and events of the same tick all work from them. A pending end of song
 * hands over to the countdown, which runs on scheduled callbacks instead of ticks and finally
 * starts the next song. Small label builders and a shared lyric cursor carry text and place from
 * tick to tick.
 */
#include "shell/mainwindow/main_timer.h"

#include "chords/chord_marks.h"
#include "common/helpers.h"
#include "common/log.h"
#include "common/options.h"
#include "common/ui_thread.h"
#include "engine/player/playing_song.h"
#include "engine/player/preview_player.h"
#include "karaoke/lyric_model.h"
#include "karaoke/monitor/karaoke_monitor_logic.h"
#include "karaoke/screen/lyric_timing_log.h"
#include "library/songlist_view.h"
#include "shell/startup/startup.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>

// Last position read from the song stream. showTime() writes both only while the channel state
// allows a read and songStarted() zeroes them, so a stalled or ended song keeps its last value
// here.
qint64 PlayPositionMs = 0;
double PlayPositionSec = 0;

namespace {

// Bounds the chord table index when the upcoming chords are collected; a slot past it is shown
// empty.
constexpr int kChordLookahead = 4094;

quint32 lyricPosition()
{
    // Signed arithmetic, because the gap can exceed the position: 100 ms with a gap of 0.25 s
    // gives -150, which the clamp turns into 0 instead of a huge unsigned time.
    const qint64 p = PlayPositionMs - std::llround(TempoGapSec * 1000.0);
    return static_cast<quint32>(std::clamp<qint64>(p, 0, std::numeric_limits<quint32>::max()));
}

// CDG songs are left out because followSong() asks for their picture through renderCdg instead.
bool hasScreenLyrics()
{
    return CurrentMedia.KarType != ktNoKar && CurrentMedia.KarType != ktCDG;
}

} // namespace

// MIDI shows beats per minute as they are, other media the speed factor in percent: a factor of
// 1.25 gives "T:125".
QString TempoLabelText(const MEDIA_FILE &media, qint32 tempoBpm, double tempoFactor)
{
    if (media.tipo == mftMidi)
        return QStringLiteral("T:") + QString::number(tempoBpm);
    return QStringLiteral("T:") + QString::number(std::llround(tempoFactor * 100.0));
}

QString ToneLabelText(qint32 keyShift)
{
    return QStringLiteral("Key ") + QString::number(keyShift);
}

QString NextToneLabelText(const MEDIA_FILE &next)
{
    // 255 marks a next song without a key of its own, so 0 can still be shown as a real setting.
    if (next.OvTone == 255)
        return QStringLiteral("Key -");
    return QStringLiteral("Key ") + QString::number(next.OvTone);
}

QString NextTempoLabelText(const MEDIA_FILE &next)
{
    if (next.OvTempo == 0)
        return QStringLiteral("T: -");
    // OvTempo is a percentage. With a known original tempo a MIDI song shows the resulting beats:
    // 120 at 110 % gives "T: 132". Without one the division has no base, so the percentage itself
    // is shown.
    if (next.tipo == mftMidi && next.OrigTempo != 0)
        return QStringLiteral("T: ") +
               QString::number(std::llround(static_cast<double>(next.OrigTempo) * next.OvTempo / 100.0));
    return QStringLiteral("T: ") + QString::number(next.OvTempo) + QStringLiteral(" %");
}

// A control counts as held or by its presses, whichever is more, not as the sum: held with 3
// presses gives 3 steps, held without a press gives 1. The presses keep a tap that was released
// before the tick from being lost.
int HeldControlSteps(bool held, int presses)
{
    return std::max(held ? 1 : 0, std::max(presses, 0));
}

QString WaitLabelText(int secondsLeft)
{
    return QStringLiteral("Wait seconds : -") + QString::number(secondsLeft);
}

// ---- countdown

EndOfSongCountdown::EndOfSongCountdown(MainTimerHost &host, TimerScheduler scheduler)
    : host_(host), scheduler_(std::move(scheduler))
{
}

// Starts a new countdown and makes an older one void. Without a video and with a wait of 0,
// count() goes straight to finish(), so the next song has been started and running_ is false again
// before this returns; tick() relies on that.
void EndOfSongCountdown::start(bool videoSong, int waitSeconds)
{
    // Each callback carries the number it was scheduled under. Raising it here turns callbacks of
    // an earlier countdown into no-ops, so two countdowns cannot both start a song.
    const quint64 generation = ++generation_;
    running_ = true;
    const int wait = std::max(waitSeconds, 0);
    if (videoSong) {
        host_.stopVideo();
        // A video is stopped first and gets half a second before the count begins, even when the
        // wait is 0. The callback captures this, so the countdown must still exist when the
        // scheduler runs it.
        scheduler_(500, [this, wait, generation] { count(wait, generation); });
        return;
    }
    count(wait, generation);
}

// Shows the seconds left and schedules itself again for one less. A wait of 2 shows 2, then 1, and
// finishes on the third call, about two seconds after the first.
void EndOfSongCountdown::count(int left, quint64 generation)
{
    if (generation != generation_)
        return;
    if (left <= 0) {
        finish(generation);
        return;
    }
    host_.showWait(WaitLabelText(left));
    scheduler_(1000, [this, left, generation] { count(left - 1, generation); });
}

void EndOfSongCountdown::finish(quint64 generation)
{
    if (generation != generation_)
        return;
    // Cleared before the host is called, so whatever startNextSong() triggers finds no running
    // countdown.
    running_ = false;
    host_.hideWait();
    // Background songs get their timer only if they are switched on and either no song is to
    // follow or the wait applies in every case.
    if (BackSongsEnabled && (NextIsStop || WAIT_ALWAYS))
        host_.enableBackSongsTimer();
    host_.startNextSong();
}

// Queued callbacks are not removed from the scheduler; the raised number makes them return at
// once. The wait label is hidden only if a countdown was running, so calling this when idle is
// harmless to the view.
void EndOfSongCountdown::cancel()
{
    ++generation_;
    if (running_) {
        running_ = false;
        host_.hideWait();
    }
}

// ---- tick

MainTimerTick::MainTimerTick(MainTimerHost &host, TimerScheduler scheduler)
    : host_(host), countdown_(host, std::move(scheduler))
{
}

void MainTimerTick::tempoGapTick()
{
    // The audio layer reports song time at any tempo: no gap accrues.
    TempoGapSec = 0;
}

// Clears what the previous song left behind, so that lyrics and labels do not start from its last
// position.
void MainTimerTick::songStarted()
{
    PlayPositionMs = 0;
    PlayPositionSec = 0;
    syllables_.reset();
    // The song's stream plays already: a window opened before the next tick
    // (the karaoke monitor starts its lyrics only for a playing song) sees it.
    MainChannelState = host_.channelState();
}

void MainTimerTick::logSyllableChange(quint32 positionMs)
{
    // Stamped here, in the tick whose view shows the syllable.
    const int syllable = SungSyllableAt(SongOnStage().lyrics(), positionMs);
    // The change test stands before the log switch so that it runs for each tick's syllable; with
    // the order swapped, the tracker would miss the syllables sung while logging is off.
    if (syllables_.changed(syllable) && LOG_ON)
        LogLine(SyllableLogText(syllable, positionMs, MonotonicMicros()));
}

// Fills time, length and seek bar and returns the seconds shown: the position read from the
// stream, 0 for a stopped or ended song, or nothing when the state permits neither, in which case
// the view's time fields stay unfilled.
std::optional<double> MainTimerTick::showTime(const TimerWindowFlags &flags, TimerViewState &v)
{
    double seconds = 0;
    if (!SongEnded && (MainChannelState == 1 || MainChannelState == 3)) {
        // A negative position is shown as 0.
        seconds = std::max(host_.positionSeconds(), 0.0);
        PlayPositionSec = seconds;
        PlayPositionMs = static_cast<qint64>(seconds * 1000.0);
        v.positionRead = true;
    } else if (!SongEnded && MainChannelState != 0) {
        return std::nullopt; // stalled: the labels stay
    }
    // A stopped or ended song shows as it would start again, at 00:00 with
    // its length. Its channel is not read: a stopped stream still reports
    // where it stopped.
    v.timeShown = true;
    v.lengthText = lengthText_.get(SongSeconds, [] { return FormatMinSec(SongSeconds); });
    const qint64 whole = static_cast<qint64>(seconds);
    if (flags.showRemainingTime) {
        // Counted from the whole second: at 65.9 s of a 200 s song, 65 are played and 135 left. A
        // position past the end gives 0 rather than a negative rest.
        const qint64 left = std::max<qint64>(SongSeconds - whole, 0);
        v.timeTitle = QStringLiteral("Remaining");
        // The flag in the key separates the two modes; 65 seconds left and 65 seconds played need
        // different texts.
        v.timeText = timeText_.get({true, left}, [left] { return QStringLiteral("-") + FormatMinSec(left); });
    } else {
        v.timeTitle = QStringLiteral("Current");
        v.timeText = timeText_.get({false, whole}, [whole] { return FormatMinSec(whole); });
    }
    // While the mouse is over the seek bar no new percentage is given. Otherwise 50 s of 200 s
    // gives 25; an unknown length of 0 gives 0 and avoids the division.
    if (!flags.seekBarHover)
        v.seekPercent = SongSeconds > 0 ? std::min(seconds / SongSeconds * 100.0, 100.0) : 0.0;
    return seconds;
}

// Needs a position read in this tick. Fills the melody and chord progress and, when the chord has
// changed, the row of chords around it.
void MainTimerTick::followPosition(TimerViewState &v)
{
    const quint32 pos = lyricPosition();
    const LyricModel &lyrics = SongOnStage().lyrics();
    LyricCursor &cursor = cursor_.get();
    if (USE_PROGRESS_MELODY && lyrics.SyllableTimes.size() > 1) {
        // A result of 1 resets the progress to 0, and 1000 to 120000 is passed on. Other values
        // leave the field unfilled; the chord progress below follows the same rule.
        const quint32 t = MelodyProgressTime(lyrics, pos, cursor);
        if (t == 1)
            v.melodyProgress = 0;
        else if (t >= 1000 && t <= 120000)
            v.melodyProgress = t;
    }
    if (USE_PROGRESS_CHORDS) {
        const quint32 t = ChordProgressTime(lyrics, pos, cursor);
        if (t == 1)
            v.chordProgress = 0;
        else if (t >= 1000 && t <= 120000)
            v.chordProgress = t;
    }
    if (CurrentMedia.HaveChords) {
        const int idx = ChordIndexAt(lyrics, pos);
        // The row is rebuilt only for a new chord, or when none is shown yet after resetChords().
        if (idx != ShownChordIndex || ShownChordIndex < 0) {
            const ChordMarkTable &marks = lyrics.ChordMarks;
            // Slot 0 holds the previous chord, slot 1 the current one and slots 2 to 8 the next
            // seven. At index 0 there is no previous chord, so slot 0 is empty and slots 2 to 8
            // take marks 1 to 7.
            chords_[0] = idx > 0 ? marks[idx - 1].text.trimmed() : QString();
            chords_[1] = marks[idx].text.trimmed();
            for (int k = 1; k <= 7; ++k)
                chords_[1 + k] = idx + k < kChordLookahead ? marks[idx + k].text.trimmed() : QString();
            v.chordsChanged = true;
            // The first chord after a reset has nothing to slide from, so it appears without
            // animation.
            v.chordsSlide = USE_CHORD_ANIMATION && ShownChordIndex >= 0;
            v.chords = chords_;
            ShownChordIndex = idx;
        }
    }
}

// Applies held or pressed controls once per tick. In each pair the forward or faster side wins if
// both are active.
void MainTimerTick::runHeldControls(const TimerWindowFlags &flags)
{
    const int forward = HeldControlSteps(flags.seekForwardHeld, flags.seekForwardPresses);
    const int back = HeldControlSteps(flags.seekBackHeld, flags.seekBackPresses);
    // Three seconds a step: two presses collected since the last tick seek by 6 s in one call.
    if (forward > 0)
        host_.seekRelative(3.0 * forward);
    else if (back > 0)
        host_.seekRelative(-3.0 * back);

    const int faster = HeldControlSteps(flags.tempoUpHeld, flags.tempoUpPresses);
    const int slower = HeldControlSteps(flags.tempoDownHeld, flags.tempoDownPresses);
    // Steps of 0.01 between 0.5 and 2.0; the sums of hundredths are not
    // exact, so the limits are reached within a millionth.
    constexpr double kEpsilon = 1e-6;
    double factor = TempoFactor;
    for (int i = 0; i < faster && factor < 2.0 - kEpsilon; ++i)
        factor = std::min(2.0, factor + 0.01);
    for (int i = 0; faster == 0 && i < slower && factor > 0.5 + kEpsilon; ++i)
        factor = std::max(0.5, factor - 0.01);
    // The exact comparison works because factor began as a copy: at a limit no step is taken, it
    // stays equal and the host is not called.
    if (factor != TempoFactor)
        host_.setPlaybackSpeed(factor);

    // An unset next tempo (0) is the song's own tempo, 100 %: the first
    // step gives 101 or 99.
    const int nextFaster = HeldControlSteps(flags.nextTempoUpHeld, flags.nextTempoUpPresses);
    const int nextSlower = HeldControlSteps(flags.nextTempoDownHeld, flags.nextTempoDownPresses);
    if (nextFaster == 0 && nextSlower == 0)
        return;
    // Works in whole percent between 50 and 200. Stepping from 99 back up stores 100, not the
    // unset 0, so the label then shows a tempo instead of a dash.
    qint32 tempo = NextMedia.OvTempo == 0 ? 100 : NextMedia.OvTempo;
    for (int i = 0; i < nextFaster && tempo < 200; ++i)
        ++tempo;
    for (int i = 0; nextFaster == 0 && i < nextSlower && tempo > 50; ++i)
        --tempo;
    if (tempo != (NextMedia.OvTempo == 0 ? 100 : NextMedia.OvTempo))
        NextMedia.OvTempo = tempo;
}

void MainTimerTick::fillTransportLabels(TimerViewState &v)
{
    const bool midi = CurrentMedia.tipo == mftMidi;
    const qint32 bpm = CurrentTempoBpm;
    const double factor = TempoFactor;
    // The key zeroes the value the label does not use, so a change in beats does not touch the
    // text of an audio song, nor the factor that of a MIDI song.
    v.tempo = tempoText_.get({midi ? 1 : 0, midi ? bpm : 0, midi ? 0.0 : factor},
                             [&] { return TempoLabelText(CurrentMedia, bpm, factor); });
    if (midi) {
        const qint32 bar = MetronomeBar;
        const qint32 beat = MetronomeBeat;
        v.timeSig = TimeSignatureText;
        v.met = metText_.get({bar, beat}, [bar, beat] {
            return QString::number(bar) + QLatin1Char(':') + QString::number(beat);
        });
    } else {
        v.timeSig = QStringLiteral("-");
        v.met = QStringLiteral("-");
    }
    v.tone = toneText_.get(KeyShift, [] { return ToneLabelText(KeyShift); });
    v.toneNext = toneNextText_.get(NextMedia.OvTone, [] { return NextToneLabelText(NextMedia); });
    // The key lists the three fields NextTempoLabelText() reads; a field added there must be added
    // here too.
    v.tempoNext =
        tempoNextText_.get({NextMedia.tipo == mftMidi ? 1 : 0, NextMedia.OvTempo, NextMedia.OrigTempo},
                           [] { return NextTempoLabelText(NextMedia); });
}

void MainTimerTick::followLyrics(TimerViewState &v)
{
    LyricCursor &cursor = cursor_.get();
    const quint32 at = lyricPosition();
    // Moves the cursor to the text sung at this position; the line checks below depend on it
    // having run.
    SungTextAt(SongOnStage().lyrics(), at, cursor);
    logSyllableChange(at);
    if (cursor.CurrentLine >= 8000)
        return;
    // Remembering the line here makes the scroll request appear in just one tick per line change,
    // while drawLyrics is set each time.
    if (cursor.CurrentLine != cursor.LastDrawnLine) {
        cursor.LastDrawnLine = cursor.CurrentLine;
        v.scrollLyrics = true;
    }
    v.drawLyrics = true;
    // The view gets pointers to the live lyrics and cursor, not copies, so it must use them while
    // this song is still on stage.
    v.lyrics = &SongOnStage().lyrics();
    v.cursor = &cursor;
    if (SONGBOOKMODE_MAINSCREEN)
        v.songBookPosMs = lyricPosition();
}

void MainTimerTick::followSong(const TimerWindowFlags &flags, TimerViewState &v,
                               std::optional<double> shownSeconds)
{
    // Without a fresh position, chords and progress stay as they are, while the lyrics below are
    // still followed from the last stored position.
    if (v.positionRead)
        followPosition(v);
    if (hasScreenLyrics())
        followLyrics(v);
    if (CurrentMedia.KarType == ktCDG)
        v.renderCdg = true;
    if (flags.karaokeFullScreen) {
        if (CurrentMedia.tipo == mftMidi)
            v.melodyIndicatorOpacity = host_.melodyChannelOff() ? 0.15 : 0.6;
        else
            v.hideMelodyIndicator = true;
    }
    if (EventsFileLoaded)
        host_.runDueEvents(PlayPositionMs);
    // Uses the first 48 characters of the file name. In a stalled tick showTime() returned
    // nothing, so the last known position stands in.
    if (flags.embedded)
        v.caption = flags.captionPrefix + QLatin1Char(' ') +
                    QFileInfo(CurrentMedia.filename).fileName().left(48) + QStringLiteral(" : ") +
                    FormatMinSec(static_cast<qint64>(shownSeconds.value_or(PlayPositionSec)));
}

void MainTimerTick::fnPanelState(const TimerWindowFlags &flags, TimerViewState &v)
{
    if (!flags.fnPanelVisible)
        return;
    if (flags.fnPanelMode == 0) {
        if (host_.pendingMarkerJump() == 0) {
            const std::array<quint32, 16> marks = host_.markerPositions();
            // The highest-numbered marker already passed wins, and 0 means unset: with markers at
            // 10000 and 30000 ms, position 20000 gives index 0. Before the first marker the result
            // is -1. A pending jump suspends the search.
            int current = -1;
            for (int i = 0; i < 16; ++i)
                if (marks[static_cast<size_t>(i)] != 0 && marks[static_cast<size_t>(i)] <= PlayPositionMs)
                    current = i;
            v.currentMarker = current;
        }
    } else if (tag_ % 5 == 0) {
        if (flags.fnPanelBlink) {
            v.fnBlinkToggle = true;
        } else if (flags.fnPanelMode == 2) {
            v.fnBlinkToggle = true;
            v.fnBlinkModeKey = true;
        }
    }
}

// Each counter goes up once per tick while its panel is visible and the mouse is away, and falls
// back to 0 otherwise. The lists are told to hide from the 22nd such tick in a row, the function
// key panel from the 27th.
void MainTimerTick::autoHidePanels(const TimerWindowFlags &flags, TimerViewState &v)
{
    if (!flags.panelListsHover && flags.panelListsVisible && flags.panelListsVisited) {
        if (listsTag_ > 20)
            v.hidePanelLists = true;
        ++listsTag_;
    } else {
        listsTag_ = 0;
    }
    if (!flags.fnPanelHover && flags.fnPanelVisible && flags.fnPanelAutoHide) {
        if (fnTag_ > 25)
            v.hideFnPanel = true;
        ++fnTag_;
    } else {
        fnTag_ = 0;
    }
}

// Says whether anything still depends on further ticks. Visible panels count even with no song
// playing, since the hide counters above advance only there.
bool MainTimerTick::somethingMoves(const TimerWindowFlags &flags) const
{
    const bool controlHeld = flags.seekForwardHeld || flags.seekBackHeld || flags.tempoUpHeld ||
                             flags.tempoDownHeld || flags.nextTempoUpHeld || flags.nextTempoDownHeld ||
                             flags.seekForwardPresses > 0 || flags.seekBackPresses > 0 ||
                             flags.tempoUpPresses > 0 || flags.tempoDownPresses > 0 ||
                             flags.nextTempoUpPresses > 0 || flags.nextTempoDownPresses > 0;
    // An online video's time and seek bar come from its player, not from a
    // song stream whose state the tick reads.
    return MainChannelState != 0 || CurrentSongIsOnlineVideo() || countdown_.running() ||
           PreviewChannel != 0 || BackSongNowPlaying || controlHeld || flags.tabDown ||
           flags.panelListsVisible || flags.fnPanelVisible || flags.mixerVisible || flags.cuePanelVisible;
}

// Builds the view for one tick. Until start-up is done it returns an inactive view and touches
// nothing else. The channel state is read before the time, which depends on it, and the time
// before followSong(), which uses the stored position.
TimerViewState MainTimerTick::tick(const TimerWindowFlags &flags)
{
    VONLIRA_ASSERT_UI_THREAD();
    TimerViewState v;
    if (!StartupDone)
        return v;
    v.active = true;

    fillTransportLabels(v);
    v.songListName = ListNames.get(CurrentSongList);

    MainChannelState = host_.channelState();
    const std::optional<double> shownSeconds = showTime(flags, v);
    if (!SongEnded)
        followSong(flags, v, shownSeconds);

    // Runs for an ended song too, since the next song's tempo can still be changed. It comes after
    // the time was shown, so a seek becomes visible in the next tick.
    runHeldControls(flags);

    if (PreviewChannel != 0 && flags.cuePanelVisible)
        v.preListenTime = PreviewTimeText();

    v.modeNextEnabled = !(FadeStopActive || NO_AUTOSTART);

    if (EndOfSongPending) {
        // Cleared first: a tick during the countdown does not start another.
        EndOfSongPending = false;
        v.endOfSong = true;
        v.moving = true;
        // The wait is capped at 3600 seconds, which also keeps the conversion to int in range.
        countdown_.start(CurrentMedia.tipo == mftVideo,
                         static_cast<int>(std::min<quint32>(WAIT_BEFORE, 3600)));
        if (!countdown_.running()) {
            // Without a wait the next song started inside this tick: the
            // labels show its time and length, not those of the ended song.
            MainChannelState = host_.channelState();
            showTime(flags, v);
        }
        // Leaves early, so panel counters, the metronome check and the search request rest for
        // this one tick.
        return v;
    }

    fnPanelState(flags, v);
    // Tried on each fifth tick only, once a MIDI song is past 4 seconds and the metronome still
    // stands at bar 0, beat 1.
    if (tag_ % 5 == 0 && CurrentMedia.tipo == mftMidi && PlayPositionSec > 4.0 && MetronomeBar == 0 &&
        MetronomeBeat == 1)
        host_.alignMetronome();
    tag_ = tag_ < 1000 ? tag_ + 1 : 0;

    autoHidePanels(flags, v);
    // A restart asked for before the user switched the background songs off
    // starts nothing.
    if (BackSongsRestartPending) {
        BackSongsRestartPending = false;
        if (BackSongsEnabled)
            host_.enableBackSongsTimer();
    }
    v.repaintBackSongsButton = BackSongNowPlaying;
    v.runSearch = flags.tabDown;
    v.moving = somethingMoves(flags);
    return v;
}

void MainTimerTick::resetChords()
{
    // A negative index makes followPosition() rebuild the row at the next read position, without
    // the slide.
    ShownChordIndex = -1;
    chords_.fill(QString());
}
