// The main timer's tick as a plain computation: labels, position, lyrics,
// chords, the function-key panel, the end-of-song countdown and the pace.

#include "chords/chord_marks.h"
#include "common/log.h"
#include "common/options.h"
#include "common/player_state.h"
#include "engine/player/playing_song.h"
#include "karaoke/lyric_model.h"
#include "karaoke/screen/lyric_timing_log.h"
#include "library/songlist_view.h"
#include "shell/mainwindow/main_timer.h"
#include "shell/mainwindow/tick_pace.h"
#include "shell/startup/startup.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <cmath>
#include <deque>
#include <functional>

namespace {

// Runs the main timer's tick against a recording host and a scheduler cranked by hand, so that no
// window, audio engine or real time is needed. A test sets the global player state, the window
// flags and the host's fields, calls the tick, and then compares the returned view state, the
// changed globals and the calls the host recorded. The player state is global and shared by the
// tests, so the fixture resets it before and after each one. Delayed steps of the countdown wait
// in a queue until the test runs them. The last test checks the choice between the fast and the
// resting tick interval, which is a separate object without globals.
class FakeHost : public MainTimerHost {
public:
    int channelState() override { return state; }
    double positionSeconds() override { return position; }
    void seekRelative(double s) override { seeks << s; }
    void setPlaybackSpeed(double f) override { speeds << f; }
    void alignMetronome() override { ++aligned; }
    void runDueEvents(qint64 ms) override { events << ms; }
    bool melodyChannelOff() override { return melodyOff; }
    void stopVideo() override { log << "stopVideo"; }
    void enableBackSongsTimer() override { log << "backSongs"; }
    // The call is recorded first, then the test's own change of song runs inside it. A start made
    // during a tick therefore changes the globals while that tick is still at work, as the test of
    // the tick that starts the next song needs.
    void startNextSong() override
    {
        log << "start";
        if (onStart)
            onStart();
    }
    void showWait(const QString &text) override { log << text; }
    void hideWait() override { log << "hide"; }
    std::array<quint32, 16> markerPositions() override { return markers; }
    int pendingMarkerJump() override { return pending; }

    // The tests use 0 for a stopped channel, 1 for a playing one, 2 for a stalled one and 3 for a
    // paused one. It begins at 1, so a test that sets nothing has a playing song.
    int state = 1;
    double position = 0;
    bool melodyOff = false;
    int aligned = 0;
    int pending = 0;
    std::array<quint32, 16> markers{};
    QList<double> seeks, speeds;
    QList<qint64> events;
    // Wait texts and plain words for the other calls share one list, so a single comparison checks
    // their order too, for example that the wait text is hidden before the next song starts.
    QStringList log;
    std::function<void()> onStart; // what the song start changes
};

// Steps scheduled by the countdown, run by the test in order.
struct ManualScheduler {
    // Each entry is the delay asked for in milliseconds and the step itself. Nothing waits for the
    // delay; it is kept to be compared.
    std::deque<std::pair<int, std::function<void()>>> steps;
    // The returned function holds a pointer to this scheduler, so the scheduler must stay where it
    // is and outlive whoever was given the function.
    TimerScheduler fn()
    {
        return [this](int ms, std::function<void()> step) { steps.emplace_back(ms, std::move(step)); };
    }
    // Runs the oldest step and returns the delay it was scheduled with. The queue must not be
    // empty. The step is moved out and removed before it is called, because a countdown step may
    // schedule the next one, and the queue should then hold just what is still due.
    int runNext()
    {
        auto [ms, step] = std::move(steps.front());
        steps.pop_front();
        step();
        return ms;
    }
};

class TimerTickTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDefaultOptions();
        ResetPlayerState();
        StageStreams() = SongStreams();
        SongOnStage().clearLyrics();
        ResetSongListView();
        // Until this is set the tick returns an inactive view and does nothing else, so the tests
        // below would have nothing to look at.
        StartupDone = true;
        PlayPositionMs = 0;
        PlayPositionSec = 0;
    }
    void TearDown() override
    {
        // The sink and the log switch are put back here rather than at the end of the logging
        // test, since a failed ASSERT leaves a test early but TearDown still runs.
        SetLogSink(nullptr);
        LOG_ON = false;
        StartupDone = false;
        ResetPlayerState();
        StageStreams() = SongStreams();
        SongOnStage().clearLyrics();
    }
    FakeHost host;
    ManualScheduler scheduler;
    // Declared after the host and the scheduler because members are built in order and destroyed
    // in reverse: the timer works with both, so they have to exist before it and go after it.
    MainTimerTick timer{host, scheduler.fn()};
    // The flags are kept between ticks of one test, as a held button would be. A test that needs
    // them all released assigns a fresh TimerWindowFlags.
    TimerWindowFlags flags;
};

TEST_F(TimerTickTest, NothingBeforeTheStartUpFinished)
{
    StartupDone = false;
    EndOfSongPending = true;
    EXPECT_FALSE(timer.tick(flags).active);
    // The end of the song is still pending after the ignored tick, so an event that comes during
    // the start-up is handled later and not lost.
    EXPECT_TRUE(EndOfSongPending);
    EXPECT_TRUE(host.log.isEmpty());
}

TEST_F(TimerTickTest, LabelsOfTheCurrentAndTheNextSong)
{
    CurrentTempoBpm = 96;
    TimeSignatureText = "3/4";
    MetronomeBar = 7;
    MetronomeBeat = 2;
    KeyShift = -2;
    TempoFactor = 1.0;
    // The next song's tempo is a percentage. With an original tempo of 120, 110 % reads as 132
    // beats; with no original tempo (0) the percentage itself is shown, and an audio file shows
    // the percentage even when an original tempo is set. A key of 255 and a tempo of 0 mean unset
    // and give a dash.
    const struct {
        TMediaFileType current;
        TMediaFileType next;
        qint32 ovTone, ovTempo, origTempo;
        const char *tempo, *met, *timeSig, *toneNext, *tempoNext;
    } table[] = {
        {mftMidi, mftMidi, 255, 0, 0, "T:96", "7:2", "3/4", "Key -", "T: -"},
        {mftMidi, mftMidi, 3, 110, 120, "T:96", "7:2", "3/4", "Key 3", "T: 132"},
        {mftMidi, mftMidi, -1, 90, 0, "T:96", "7:2", "3/4", "Key -1", "T: 90 %"},
        {mftAudio, mftAudio, 0, 105, 120, "T:100", "-", "-", "Key 0", "T: 105 %"},
    };
    for (const auto &row : table) {
        CurrentMedia.tipo = row.current;
        NextMedia.tipo = row.next;
        NextMedia.OvTone = row.ovTone;
        NextMedia.OvTempo = row.ovTempo;
        NextMedia.OrigTempo = row.origTempo;
        const TimerViewState v = timer.tick(flags);
        // A MIDI song shows the current beats per minute, 96 here. An audio file ignores that
        // number and shows the tempo factor as a percentage, so a factor of 1.0 gives 100, and it
        // has neither a bar and beat nor a time signature.
        EXPECT_EQ(v.tempo, row.tempo);
        EXPECT_EQ(v.met, row.met);
        EXPECT_EQ(v.timeSig, row.timeSig);
        // The current song's key does not depend on the row: it is shown for MIDI and audio alike.
        EXPECT_EQ(v.tone, "Key -2");
        EXPECT_EQ(v.toneNext, row.toneNext);
        EXPECT_EQ(v.tempoNext, row.tempoNext);
    }
    CurrentMedia.tipo = mftAudio;
    TempoFactor = 1.2;
    EXPECT_EQ(timer.tick(flags).tempo, "T:120");
    // The texts are kept from tick to tick: each shows what changed since.
    CurrentMedia.tipo = mftMidi;
    CurrentTempoBpm = 100;
    MetronomeBeat = 3;
    KeyShift = 1;
    NextMedia.OvTone = 4;
    const TimerViewState v = timer.tick(flags);
    EXPECT_EQ(v.tempo, "T:100");
    EXPECT_EQ(v.met, "7:3");
    EXPECT_EQ(v.tone, "Key 1");
    EXPECT_EQ(v.toneNext, "Key 4");
}

TEST_F(TimerTickTest, TimeSeekBarAndAZeroLengthSong)
{
    // 65.4 s is stored as 65400 ms and shown as 01:05, the fraction dropped. On the seek bar it is
    // 65.4 / 200, or 32.7 %.
    host.position = 65.4;
    SongSeconds = 200;
    TimerViewState v = timer.tick(flags);
    EXPECT_EQ(PlayPositionMs, 65400);
    EXPECT_EQ(v.timeTitle, "Current");
    EXPECT_EQ(v.timeText, "01:05");
    // The percentage is optional, and an empty one must not be dereferenced, so the test ends here
    // if it is missing.
    ASSERT_TRUE(v.seekPercent);
    EXPECT_NEAR(*v.seekPercent, 32.7, 1e-9);
    flags.showRemainingTime = true;
    flags.seekBarHover = true;
    v = timer.tick(flags);
    EXPECT_EQ(v.timeTitle, "Remaining");
    // 134.6 s are left and the label reads 2:15, which is 135 s: together with the 65 s of the
    // elapsed label that makes the full 200 s.
    EXPECT_EQ(v.timeText, "-02:15");
    EXPECT_FALSE(v.seekPercent); // the bar keeps still under the pointer
    // No length: nothing is divided by it; a negative position reads 0.
    SongSeconds = 0;
    host.position = -3;
    flags = TimerWindowFlags();
    v = timer.tick(flags);
    EXPECT_EQ(PlayPositionMs, 0);
    ASSERT_TRUE(v.seekPercent);
    EXPECT_EQ(*v.seekPercent, 0.0);
    // A stopped channel is not read.
    host.state = 0;
    host.position = 30;
    // The host would answer 30 s, so a position that stays at 0 shows that the value was not taken
    // over from a stopped channel.
    EXPECT_FALSE(timer.tick(flags).positionRead);
    EXPECT_EQ(PlayPositionMs, 0);
}

TEST_F(TimerTickTest, AStoppedOrEndedSongShowsZeroAndItsLength)
{
    const struct {
        const char *what;
        int state;
        bool ended;
        bool remaining;
        const char *title, *text;
    } table[] = {
        {"after Stop", 0, false, false, "Current", "00:00"},
        {"after Stop, remaining time", 0, false, true, "Remaining", "-01:35"},
        {"after the end", 0, true, false, "Current", "00:00"},
        {"ended, the channel not yet stopped", 1, true, false, "Current", "00:00"},
    };
    // Each row first plays to 32.4 s. The zero expected afterwards can then come only from the
    // stop or the end, not from labels that were at zero anyway.
    for (const auto &row : table) {
        SCOPED_TRACE(row.what);
        SongEnded = false;
        SongSeconds = 95;
        host.state = 1;
        host.position = 32.4;
        flags.showRemainingTime = false;
        TimerViewState v = timer.tick(flags);
        EXPECT_EQ(v.timeText, "00:32");
        EXPECT_EQ(v.lengthText, "01:35");

        host.state = row.state;
        SongEnded = row.ended;
        flags.showRemainingTime = row.remaining;
        // Several ticks are needed because the position of the song that was playing must not come
        // back on a later one.
        for (int i = 0; i < 3; ++i) { // and it stays so
            v = timer.tick(flags);
            // In the last row the channel still reports that it plays at 32.4 s, yet the ended
            // song wins and the position is not read.
            EXPECT_FALSE(v.positionRead);
            ASSERT_TRUE(v.timeShown);
            EXPECT_EQ(v.timeTitle, row.title);
            // With the remaining time shown, a song at zero has its whole length ahead of it: 95 s
            // gives -01:35.
            EXPECT_EQ(v.timeText, row.text);
            EXPECT_EQ(v.lengthText, "01:35");
            ASSERT_TRUE(v.seekPercent);
            EXPECT_EQ(*v.seekPercent, 0.0);
        }
    }
    // A stalled channel leaves the labels as they are.
    SongEnded = false;
    host.state = 2;
    // No time is offered at all, which tells the window to keep its texts. That differs from the
    // stopped song above, where a zero is shown.
    EXPECT_FALSE(timer.tick(flags).timeShown);
}

TEST_F(TimerTickTest, TheFirstTickOfASongAfterAnotherShowsItsOwnTime)
{
    EventsFileLoaded = true;
    const struct {
        const char *what;
        int state; // of the new song's channel
        double position;
        qint64 positionMs;
    } table[] = {
        {"playing", 1, 0.2, 200},
        {"loaded paused, its channel not started", 0, 0, 0},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.what);
        SongEnded = false;
        SongSeconds = 95;
        host.state = 1;
        host.position = 32.4;
        // This tick leaves 32400 ms behind as the last known position, the value that must not
        // leak into the next song.
        timer.tick(flags);
        SongEnded = true; // the song ends
        host.state = 0;
        timer.tick(flags);

        // The timer is told of the new song before its first tick. That tick then shows the new
        // song's time even in the paused row, whose channel has state 0 and gives no position to
        // read.
        timer.songStarted(); // the next song
        SongEnded = false;
        SongSeconds = 20;
        host.state = row.state;
        host.position = row.position;
        // The ticks of the old song may have recorded positions, so the list is emptied to hold
        // only what the new song's first tick asks for.
        host.events.clear();
        const TimerViewState v = timer.tick(flags);
        ASSERT_TRUE(v.timeShown);
        EXPECT_EQ(v.timeText, "00:00");
        EXPECT_EQ(v.lengthText, "00:20");
        EXPECT_EQ(PlayPositionMs, row.positionMs);
        // Comparing the whole list also checks the count: the tick runs the due events once, at
        // 200 ms in the playing row and at 0 in the paused one.
        EXPECT_EQ(host.events, QList<qint64>{row.positionMs}); // never at the old song's position
    }
}

TEST_F(TimerTickTest, TheTickThatStartsTheNextSongShowsItsTime)
{
    // Without a wait the song starts inside the tick; with a wait of one second the start is left
    // to a scheduled step, and the tick returns while the old song is still the ended one.
    for (const quint32 wait : {0u, 1u}) {
        SCOPED_TRACE(wait);
        WAIT_BEFORE = wait;
        SongEnded = false;
        SongSeconds = 95;
        host.state = 1;
        host.position = 32.4;
        timer.tick(flags);

        SongEnded = true;
        EndOfSongPending = true;
        host.state = 0;
        // Does what a start changes for the tick: the timer is told, the end is cleared, and
        // length, channel state and position become those of the new song.
        host.onStart = [this] {
            timer.songStarted();
            SongEnded = false;
            SongSeconds = 20;
            host.state = 1;
            host.position = 0.1;
        };
        TimerViewState v = timer.tick(flags);
        EXPECT_TRUE(v.endOfSong);
        ASSERT_TRUE(v.timeShown);
        EXPECT_EQ(v.timeText, "00:00");
        if (wait == 0) { // started inside the tick
            EXPECT_TRUE(v.positionRead);
            EXPECT_EQ(v.lengthText, "00:20");
            EXPECT_EQ(PlayPositionMs, 100);
            // The host reported 0 when this tick began, so a 1 here means the channel state was
            // read again after the start. The position of 0.1 s, stored as 100 ms, comes from the
            // same second look.
            EXPECT_EQ(MainChannelState, 1);
        } else { // the ended song while the wait runs
            EXPECT_FALSE(v.positionRead);
            EXPECT_EQ(v.lengthText, "01:35");
            // A wait of 1 queues a single step, and running it starts the song. The labels follow
            // with the next tick.
            scheduler.runNext();
            v = timer.tick(flags);
            EXPECT_EQ(v.timeText, "00:00");
            EXPECT_EQ(v.lengthText, "00:20");
        }
        host.onStart = nullptr;
    }
}

TEST_F(TimerTickTest, LyricsAreDrawnAndScrolledOnlyForScreenLyrics)
{
    CurrentMedia.KarType = ktLyrics;
    // A reset cursor makes the next tick treat its line as a new one. Without it the scroll
    // expected below would depend on where the cursor was left.
    SongOnStage().resetCursor();
    TimerViewState v = timer.tick(flags);
    EXPECT_TRUE(v.drawLyrics);
    EXPECT_TRUE(v.scrollLyrics);
    // The screens draw the lyrics on stage at the tick's cursor.
    EXPECT_EQ(v.lyrics, &SongOnStage().lyrics());
    EXPECT_EQ(v.cursor, &timer.lyricCursor());
    v = timer.tick(flags);
    EXPECT_TRUE(v.drawLyrics);
    EXPECT_FALSE(v.scrollLyrics); // same line
    CurrentMedia.KarType = ktCDG;
    v = timer.tick(flags);
    EXPECT_FALSE(v.drawLyrics);
    EXPECT_TRUE(v.renderCdg);
    CurrentMedia.KarType = ktNoKar;
    v = timer.tick(flags);
    EXPECT_FALSE(v.drawLyrics);
    EXPECT_FALSE(v.renderCdg);
    // While the song has ended nothing moves.
    CurrentMedia.KarType = ktLyrics;
    SongEnded = true;
    // The channel still counts as playing and has a new position, so the end of the song alone
    // keeps the tick from reading it.
    host.position = 12;
    v = timer.tick(flags);
    EXPECT_FALSE(v.drawLyrics);
    EXPECT_FALSE(v.positionRead);
}

// The sink lambda below captures nothing, so the lines it receives go to a variable at namespace
// scope.
QStringList gLogged;

TEST_F(TimerTickTest, EachChangeOfTheSungSyllableIsLoggedOnceWithTheMonotonicClock)
{
    LyricModel &lyrics = SongOnStage().editLyrics();
    // A mark is a time in milliseconds and a text; a line break at the front of the text begins a
    // new line of lyrics.
    lyrics.AudioMarks = {{1000, "\nHel"}, {1500, "lo"}, {3000, "\nworld"}};
    CurrentMedia.KarType = ktLyrics;
    SongSeconds = 10;
    LOG_ON = true;
    gLogged.clear();
    SetLogSink([](const QString &line) { gLogged << line; });
    // Anchored at the end only, so whatever the log puts before the message does not matter. The
    // three groups are the syllable, the position and the clock.
    const QRegularExpression shape(QStringLiteral("lyric syllable (\\d+) at_ms (\\d+) mono_us (\\d+)$"));
    // Ticks in order: the syllable each one logs, -1 for none.
    const struct {
        double seconds;
        bool newSong;
        int logged;
    } ticks[] = {
        {0.5, false, -1}, // nothing sung yet
        {1.0, false, -1}, // a mark at exactly the position is not sung yet
        {1.2, false, 1},  {1.3, false, -1}, {1.4, false, -1}, // the same syllable stays shown
        {3.5, false, 3},                                      // two marks in one tick: one line
        {1.6, false, 2},                                      // a seek back shows another syllable
        {1.7, true, 2},                                       // a new song logs its first one anew
        {0.2, false, 0},                                      // back before the first
    };
    qint64 lastStamp = 0;
    for (const auto &t : ticks) {
        SCOPED_TRACE(t.seconds);
        if (t.newSong)
            timer.songStarted();
        gLogged.clear();
        host.position = t.seconds;
        // The clock is read on both sides of the tick, so the stamp in the line can be bounded
        // without knowing its exact value.
        const qint64 before = MonotonicMicros();
        timer.tick(flags);
        const qint64 after = MonotonicMicros();
        // Keeps the syllable lines alone, so other lines the tick may log do not disturb the
        // count.
        const QStringList lines = gLogged.filter(QStringLiteral("lyric syllable"));
        if (t.logged < 0) {
            EXPECT_TRUE(lines.isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();
            continue;
        }
        ASSERT_EQ(lines.size(), 1);
        const QRegularExpressionMatch m = shape.match(lines.first());
        ASSERT_TRUE(m.hasMatch()) << lines.first().toStdString();
        EXPECT_EQ(m.captured(1).toInt(), t.logged);
        // The product is rounded and not cut off, as a decimal such as 1.6 has no exact binary
        // value and could fall just below the whole millisecond.
        EXPECT_EQ(m.captured(2).toLongLong(), std::llround(t.seconds * 1000));
        const qint64 stamp = m.captured(3).toLongLong();
        EXPECT_GE(stamp, before);
        EXPECT_LE(stamp, after);
        // The stamps keep rising although the song position jumps back at 1.6 s and 0.2 s: they
        // follow the clock, not the song.
        EXPECT_GE(stamp, lastStamp);
        lastStamp = stamp;
    }
    // With the developer log off nothing is written.
    LOG_ON = false;
    gLogged.clear();
    // The last tick was before the first mark, so this position changes the syllable and would be
    // logged. The silence comes from the switch.
    host.position = 3.5;
    timer.tick(flags);
    EXPECT_TRUE(gLogged.isEmpty());
}

TEST_F(TimerTickTest, SongBookModeGivesTheBookThePositionAndKeepsTheMonitorsLyrics)
{
    CurrentMedia.KarType = ktLyrics;
    host.position = 2.5;
    SongOnStage().resetCursor();
    TimerViewState v = timer.tick(flags);
    EXPECT_FALSE(v.songBookPosMs.has_value()); // the lyrics screen's mode
    EXPECT_TRUE(v.drawLyrics);
    SONGBOOKMODE_MAINSCREEN = true;
    // Without this the second tick would find the same line as the first and report no scroll,
    // whatever the mode.
    SongOnStage().resetCursor();
    v = timer.tick(flags);
    ASSERT_TRUE(v.songBookPosMs.has_value());
    EXPECT_EQ(*v.songBookPosMs, 2500u);
    // The monitor still draws and scrolls its own lyrics screen.
    EXPECT_TRUE(v.drawLyrics);
    EXPECT_TRUE(v.scrollLyrics);
    // No lyrics on screen (CD+G), no position for the book.
    CurrentMedia.KarType = ktCDG;
    v = timer.tick(flags);
    EXPECT_FALSE(v.songBookPosMs.has_value());
    SONGBOOKMODE_MAINSCREEN = false;
}

TEST_F(TimerTickTest, ChordListShowsPreviousCurrentAndNextSeven)
{
    CurrentMedia.HaveChords = true;
    const char *names[] = {"C", "F", "G", "Am", "Dm", "E7", "C", "G", "F", "C"};
    LyricModel &lyrics = SongOnStage().editLyrics();
    // The chords lie one second apart, from 1000 ms for the first to 10000 ms for the tenth.
    for (int i = 0; i < 10; ++i)
        lyrics.ChordMarks.set(i, AUDIO_MARK{quint32(1000 * (i + 1)), names[i]});
    lyrics.ChordMarkCount = 10;
    // With -1 no chord has been shown yet, so the first fill has nothing to slide from.
    ShownChordIndex = -1;
    host.position = 2.5;
    TimerViewState v = timer.tick(flags);
    ASSERT_TRUE(v.chordsChanged);
    EXPECT_FALSE(v.chordsSlide); // first fill: no slide
    // The neighbours are checked relative to the index the tick chose. Slot n of the nine holds
    // chord idx + n - 1, so slot 0 is the previous chord, or blank before the first one, slot 1
    // the current and slot 8 the seventh after it. The position is early enough for idx + 7 to
    // stay within the ten marks.
    const int idx = ShownChordIndex;
    EXPECT_EQ(v.chords[1], lyrics.ChordMarks[idx].text);
    EXPECT_EQ(v.chords[0], idx > 0 ? lyrics.ChordMarks[idx - 1].text : QString());
    EXPECT_EQ(v.chords[8], lyrics.ChordMarks[idx + 7].text);
    EXPECT_FALSE(timer.tick(flags).chordsChanged); // same chord
    USE_CHORD_ANIMATION = true;
    // Four seconds further another chord is current. The list was filled before and the animation
    // is on, so this change slides.
    host.position = 6.5;
    v = timer.tick(flags);
    EXPECT_TRUE(v.chordsChanged);
    EXPECT_TRUE(v.chordsSlide);
}

TEST_F(TimerTickTest, HeldButtonsAndTheMetronomeRealign)
{
    CurrentMedia.tipo = mftMidi;
    flags.seekForwardHeld = true;
    flags.tempoUpHeld = true;
    NextMedia.OvTempo = 200;
    flags.nextTempoUpHeld = true;
    TempoFactor = 1.0;
    timer.tick(flags);
    // A held seek button moves 3 s per tick, and a held tempo button adds 0.01 to the factor, from
    // 1.0 to 1.01.
    EXPECT_EQ(host.seeks, QList<double>{3});
    ASSERT_EQ(host.speeds.size(), 1);
    EXPECT_NEAR(host.speeds[0], 1.01, 1e-9);
    EXPECT_EQ(NextMedia.OvTempo, 200); // at its top
    // The fake host records the speed without changing the factor, so the test sets the upper
    // limit itself. At 2.0 no speed is sent at all, not even the same one again.
    TempoFactor = 2.0;
    host.speeds.clear();
    timer.tick(flags);
    EXPECT_TRUE(host.speeds.isEmpty());

    // Every fifth tick, past 4 s while the metronome is still at bar 0.
    flags = TimerWindowFlags();
    host.position = 5;
    MetronomeBar = 0;
    MetronomeBeat = 1;
    // Ten ticks in a row contain two fifth ones wherever the count stands, so the two ticks above
    // do not matter.
    for (int i = 0; i < 10; ++i)
        timer.tick(flags);
    EXPECT_EQ(host.aligned, 2);
}

// Presses counted since the last tick step at least once each; a held
// control steps once a tick; the limits still hold for several steps.
TEST_F(TimerTickTest, PressesReleasedBeforeTheTickStillStep)
{
    struct Steps {
        bool held;
        int presses;
        int steps;
    };
    // The result is the larger of the press count and one for a held control. Held with one press
    // gives 1 and not 2, since the press is the one that is being held, and a negative count gives
    // 0.
    for (const Steps &row : {Steps{false, 0, 0}, Steps{true, 0, 1}, Steps{false, 1, 1}, Steps{true, 1, 1},
                             Steps{false, 3, 3}, Steps{false, -1, 0}})
        EXPECT_EQ(HeldControlSteps(row.held, row.presses), row.steps) << row.held << " " << row.presses;

    CurrentMedia.tipo = mftMidi;
    // Five steps from 1.98 would give 2.03, so the factor stops at 2.0. The speed is sent once
    // with the final value, not once per step.
    TempoFactor = 1.98;
    flags.tempoUpPresses = 5;
    flags.seekBackPresses = 2;
    NextMedia.OvTempo = 52;
    flags.nextTempoDownPresses = 4;
    timer.tick(flags);
    ASSERT_EQ(host.speeds.size(), 1);
    EXPECT_NEAR(host.speeds[0], 2.0, 1e-9);
    // Two presses back are joined into one seek of twice 3 s.
    EXPECT_EQ(host.seeks, QList<double>{-6});
    // Four steps down from 52 would give 48; the lower limit is 50.
    EXPECT_EQ(NextMedia.OvTempo, 50);
}

// An unset next tempo (0) counts as 100 %: the first step of either button
// gives 101 or 99, then the steps go on from there.
TEST_F(TimerTickTest, HeldNextTempoStartsFromTheSongsOwnTempo)
{
    struct Row {
        bool up;
        qint32 start;
        qint32 after;
    };
    // The row from 50 downwards is already at the lower limit and stays there. The other rows move
    // by one per tick.
    for (const Row &row : {Row{true, 0, 101}, Row{false, 0, 99}, Row{true, 120, 121}, Row{false, 50, 50},
                           Row{false, 120, 119}}) {
        flags = TimerWindowFlags();
        flags.nextTempoUpHeld = row.up;
        flags.nextTempoDownHeld = !row.up;
        NextMedia.OvTempo = row.start;
        timer.tick(flags);
        EXPECT_EQ(NextMedia.OvTempo, row.after) << row.up << " from " << row.start;
    }
    flags = TimerWindowFlags();
    NextMedia.OvTempo = 0;
    timer.tick(flags);
    EXPECT_EQ(NextMedia.OvTempo, 0); // nothing held: still unset
}

TEST_F(TimerTickTest, FunctionKeyPanelMarkerAndAutoHide)
{
    flags.fnPanelVisible = true;
    flags.fnPanelAutoHide = true;
    // The slots not set here stay at 0. They lie before the position too, yet must not be taken
    // for the current marker: at 6 s that is index 1, set at 5000 ms.
    host.markers[0] = 1000;
    host.markers[1] = 5000;
    host.markers[2] = 9000;
    host.position = 6;
    TimerViewState v = timer.tick(flags);
    ASSERT_TRUE(v.currentMarker);
    EXPECT_EQ(*v.currentMarker, 1);
    host.pending = 3; // a jump waits for the bar: colours stay
    EXPECT_FALSE(timer.tick(flags).currentMarker);
    host.pending = 0;
    // Stays at -1 if the panel does not hide within the 40 ticks, so a panel that remains open
    // fails the comparison and does not loop on.
    int hiddenAt = -1;
    for (int i = 0; i < 40 && hiddenAt < 0; ++i)
        if (timer.tick(flags).hideFnPanel)
            hiddenAt = i;
    EXPECT_EQ(hiddenAt, 24); // 26 ticks without the pointer, counting the two above
    flags.fnPanelHover = true;
    EXPECT_FALSE(timer.tick(flags).hideFnPanel);
}

// The list panel waits for the host: it does not hide before the pointer
// has been on it (the host reading the names, on the way to a button), and
// hides about 2.1 s after the pointer left it.
TEST_F(TimerTickTest, ListPanelHidesOnlyAfterThePointerLeftIt)
{
    flags.panelListsVisible = true;
    for (int i = 0; i < 60; ++i)
        EXPECT_FALSE(timer.tick(flags).hidePanelLists) << i;
    flags.panelListsHover = true;
    // The host reports two things: whether the pointer is on the panel now, and whether it has
    // ever been there. The second stays set after the pointer leaves and is what allows the
    // hiding.
    flags.panelListsVisited = true;
    EXPECT_FALSE(timer.tick(flags).hidePanelLists);
    flags.panelListsHover = false;
    int hiddenAt = -1;
    for (int i = 0; i < 40 && hiddenAt < 0; ++i)
        if (timer.tick(flags).hidePanelLists)
            hiddenAt = i;
    // Counted from 0, this is the 22nd tick after the pointer left.
    EXPECT_EQ(hiddenAt, 21);
}

TEST_F(TimerTickTest, BlinkEveryFifthTickInTheListModes)
{
    flags.fnPanelVisible = true;
    flags.fnPanelMode = 1;
    flags.fnPanelBlink = true;
    int toggles = 0;
    for (int i = 0; i < 10; ++i)
        toggles += timer.tick(flags).fnBlinkToggle ? 1 : 0;
    EXPECT_EQ(toggles, 2);
    flags.fnPanelBlink = false;
    EXPECT_FALSE(timer.tick(flags).fnBlinkToggle); // mode 1 without delete mode
}

TEST_F(TimerTickTest, CountdownShowsThreeTextsThenStarts)
{
    WAIT_BEFORE = 3;
    EndOfSongPending = true;
    TimerViewState v = timer.tick(flags);
    EXPECT_TRUE(v.endOfSong);
    // The pending end is cleared by the tick that handles it. Otherwise each later tick would
    // handle the same end again.
    EXPECT_FALSE(EndOfSongPending);
    // The first text appears within the tick itself. The steps then follow one second apart: -2,
    // then -1, and after the third second the text is hidden and the song starts.
    EXPECT_EQ(host.log, QStringList{"Wait seconds : -3"});
    // Ticks keep running during the countdown without starting another.
    timer.tick(flags);
    // A step puts its successor into the queue when it runs, so one entry is all there is at a
    // time, and a second countdown would show up as a second entry.
    EXPECT_EQ(scheduler.steps.size(), 1u);
    EXPECT_EQ(scheduler.runNext(), 1000);
    EXPECT_EQ(scheduler.runNext(), 1000);
    EXPECT_EQ(scheduler.runNext(), 1000);
    EXPECT_EQ(host.log,
              (QStringList{"Wait seconds : -3", "Wait seconds : -2", "Wait seconds : -1", "hide", "start"}));
    EXPECT_FALSE(timer.countdown().running());
    EXPECT_TRUE(scheduler.steps.empty());
}

TEST_F(TimerTickTest, NoWaitStartsAtOnceAndAVideoWaitsHalfASecond)
{
    WAIT_BEFORE = 0;
    EndOfSongPending = true;
    timer.tick(flags);
    // The wait text is hidden even though none was shown.
    EXPECT_EQ(host.log, (QStringList{"hide", "start"}));
    host.log.clear();
    CurrentMedia.tipo = mftVideo;
    EndOfSongPending = true;
    timer.tick(flags);
    // The video is stopped within the tick, and the start is left to the scheduled step.
    EXPECT_EQ(host.log, QStringList{"stopVideo"});
    EXPECT_EQ(scheduler.runNext(), 500);
    EXPECT_EQ(host.log, (QStringList{"stopVideo", "hide", "start"}));
}

TEST_F(TimerTickTest, StopCancelsTheCountdown)
{
    WAIT_BEFORE = 3;
    EndOfSongPending = true;
    timer.tick(flags);
    scheduler.runNext();
    // A step already handed to the scheduler cannot be taken back. The cancel hides the text at
    // once, and the step still in the queue has to find out by itself that the countdown is over.
    timer.countdown().cancel();
    EXPECT_FALSE(timer.countdown().running());
    while (!scheduler.steps.empty())
        scheduler.runNext();
    // After the cancel there is one hide and neither the text for -1 nor a start, although the
    // queue was run until it was empty.
    EXPECT_EQ(host.log, (QStringList{"Wait seconds : -3", "Wait seconds : -2", "hide"}));
}

TEST_F(TimerTickTest, BackgroundSongsFollowWhenNothingIsNext)
{
    WAIT_BEFORE = 0;
    BackSongsEnabled = true;
    NextIsStop = true;
    EndOfSongPending = true;
    timer.tick(flags);
    // The timer for the background songs is enabled before the start is called, and the start is
    // called even when nothing is next.
    EXPECT_EQ(host.log, (QStringList{"hide", "backSongs", "start"}));
    host.log.clear();
    BackSongsRestartPending = true;
    timer.tick(flags);
    // The request is good for one tick. It is also used up below, where the background songs are
    // switched off, so switching them on later does not bring back an old request.
    EXPECT_FALSE(BackSongsRestartPending);
    EXPECT_EQ(host.log, QStringList{"backSongs"});

    // Switched off between the song's end and the tick: nothing starts.
    host.log.clear();
    BackSongsRestartPending = true;
    BackSongsEnabled = false;
    timer.tick(flags);
    EXPECT_FALSE(BackSongsRestartPending);
    EXPECT_TRUE(host.log.isEmpty());
}

TEST_F(TimerTickTest, TheTempoGapStaysZero)
{
    TempoFactor = 1.2;
    TempoGapSec = 0;
    // This tick is called directly and apart from the main one. A tempo factor other than 1.0 must
    // not let a gap build up over repeated calls.
    for (int i = 0; i < 8; ++i)
        timer.tempoGapTick();
    EXPECT_EQ(TempoGapSec, 0.0);
}

TEST_F(TimerTickTest, WhatMovesKeepsTheTickAtItsFastPace)
{
    struct Case {
        const char *what;
        // Makes one thing move. Rows about the channel or the flags use the arguments, the others
        // set the globals.
        std::function<void(FakeHost &, TimerWindowFlags &)> set;
        bool moving;
    };
    const Case cases[] = {
        {"nothing: a stopped song", [](FakeHost &, TimerWindowFlags &) {}, false},
        {"a playing song", [](FakeHost &h, TimerWindowFlags &) { h.state = 1; }, true},
        {"a stalled song", [](FakeHost &h, TimerWindowFlags &) { h.state = 2; }, true},
        {"a paused song", [](FakeHost &h, TimerWindowFlags &) { h.state = 3; }, true},
        {"an online video", [](FakeHost &, TimerWindowFlags &) { CurrentMedia.tipo = mftYTB; }, true},
        {"the pre-listening stream", [](FakeHost &, TimerWindowFlags &) { PreviewChannel = 7; }, true},
        {"background songs", [](FakeHost &, TimerWindowFlags &) { BackSongNowPlaying = true; }, true},
        {"a held seek key", [](FakeHost &, TimerWindowFlags &f) { f.seekBackHeld = true; }, true},
        {"a tempo key tapped", [](FakeHost &, TimerWindowFlags &f) { f.tempoUpPresses = 1; }, true},
        {"a held next-tempo key", [](FakeHost &, TimerWindowFlags &f) { f.nextTempoDownHeld = true; }, true},
        {"Tab down", [](FakeHost &, TimerWindowFlags &f) { f.tabDown = true; }, true},
        {"the lists panel", [](FakeHost &, TimerWindowFlags &f) { f.panelListsVisible = true; }, true},
        {"the function-key panel", [](FakeHost &, TimerWindowFlags &f) { f.fnPanelVisible = true; }, true},
        {"the mixer", [](FakeHost &, TimerWindowFlags &f) { f.mixerVisible = true; }, true},
        {"the pre-listening panel", [](FakeHost &, TimerWindowFlags &f) { f.cuePanelVisible = true; }, true},
        {"the karaoke monitor alone", [](FakeHost &, TimerWindowFlags &f) { f.karaokeMonitorVisible = true; },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Some rows set globals, such as the pre-listening channel, which would make the following
        // rows move as well.
        ResetPlayerState();
        host.state = 0;
        flags = TimerWindowFlags{};
        c.set(host, flags);
        EXPECT_EQ(timer.tick(flags).moving, c.moving);
    }
    ResetPlayerState();

    // The countdown moves from the tick that starts it to the next song.
    host.state = 0;
    flags = TimerWindowFlags{};
    WAIT_BEFORE = 2;
    EndOfSongPending = true;
    // This tick starts the countdown and must already count as moving, with the channel stopped
    // and no flag set. The next one finds it running.
    EXPECT_TRUE(timer.tick(flags).moving);
    EXPECT_TRUE(timer.tick(flags).moving);
    while (!scheduler.steps.empty())
        scheduler.runNext();
    // The recorded start changes nothing in the fake host, so the channel is still at 0 and
    // nothing is left to move.
    EXPECT_FALSE(timer.tick(flags).moving);
}

TEST(TickPace, SlowsDownAfterQuietTicksAndWakesAtOnce)
{
    TickPace pace;
    EXPECT_EQ(pace.intervalMs(), TickPace::kFastMs);
    // One quiet tick fewer than the limit keeps the fast interval, and the tick that reaches the
    // limit is the first to return the slow one.
    for (int i = 1; i < TickPace::kQuietTicks; ++i)
        ASSERT_EQ(pace.afterTick(false), TickPace::kFastMs) << i;
    EXPECT_EQ(pace.afterTick(false), TickPace::kRestMs);
    EXPECT_EQ(pace.afterTick(false), TickPace::kRestMs);
    EXPECT_TRUE(pace.resting());

    // A wake at rest is reported; one at the fast pace is not, but it counts
    // the quiet ticks again.
    EXPECT_TRUE(pace.wake());
    EXPECT_EQ(pace.intervalMs(), TickPace::kFastMs);
    // Two ticks short of the limit, so the pace is still fast when it is woken.
    for (int i = 1; i < TickPace::kQuietTicks - 1; ++i)
        pace.afterTick(false);
    EXPECT_FALSE(pace.wake());
    EXPECT_EQ(pace.afterTick(false), TickPace::kFastMs);

    // Anything moving keeps it fast however long it lasts.
    for (int i = 0; i < 3 * TickPace::kQuietTicks; ++i)
        ASSERT_EQ(pace.afterTick(true), TickPace::kFastMs) << i;
    // The quiet ticks are counted from the last movement on, so the full number is needed again
    // before it rests.
    for (int i = 1; i < TickPace::kQuietTicks; ++i)
        pace.afterTick(false);
    EXPECT_EQ(pace.afterTick(false), TickPace::kRestMs);
    // A single moving tick at rest brings back the fast interval in the value it returns.
    EXPECT_EQ(pace.afterTick(true), TickPace::kFastMs);
}

} // namespace
