// The main window on the real engine, audio device 0 with the manual clock:
// the Demo Songs list in the grid, a double click starts the demo KAR, and
// the main timer moves the lyrics screen's sung text with the song; the view
// reset with and without the mixer; lyrics in step at another tempo; the
// countdown at the end of a song.
//
// With VONLIRA_SCREENSHOT set, the playing window is saved there as a PNG.

#include "engine_window_world.h"

#include "audio/audio_api.h"
#include "common/helpers.h"
#include "common/options.h"
#include "common/paths.h"
#include "common/player_state.h"
#include "engine/mixer/midi_mixer.h"
#include "engine/player/player_core.h"
#include "engine/player/playing_song.h"
#include "engine/player/transport.h"
#include "engine/soundbanks/sound_banks.h"
#include "karaoke/lyric_model.h"
#include "karaoke/screen/karaoke_screen.h"
#include "karaoke/widgets/karaoke_screen_widget.h"
#include "library/songlist_view.h"
#include "shell/mainwindow/demo_songs.h"
#include "shell/mainwindow/engine_wiring.h"
#include "shell/mainwindow/player_hooks.h"
#include "shell/startup/command_line.h"
#include "shell/startup/startup.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/main_window_overlays.h"
#include "shell/widgets/song_grid_view.h"
#include "test_env.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace {

class MainWindowPlay : public enginewindow::EngineWindowTest {
protected:
    void SetUp() override
    {
        EngineWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        DONT_HIDE_SONGLIST = true;

        DemoSong song;
        ASSERT_TRUE(ParseDemoSong(DemoSongSource(), song));
        demoFolder_ = testenv::privateHome() + QStringLiteral("/SONGS");
        QDir().mkpath(demoFolder_);
        kar_ = QDir(demoFolder_).filePath(DemoSongBaseName(song) + QStringLiteral(".kar"));
        ASSERT_TRUE(WriteDemoKar(song, kar_));
        ListFolders.set(kDemoList, demoFolder_ + QLatin1Char('/'));
    }

    void openDemoListAndStart()
    {
        CurrentSongList = kDemoList;
        OPEN_SONGLIST(QString(), false);
        ASSERT_TRUE(window_->songGrid()->isVisible());
        ASSERT_EQ(SongListSongs.size(), 1);
        window_->songGrid()->selectGridCell(GridCell{0, 0});
        window_->StringGrid1CellDblClick();
        ASSERT_EQ(CurrentMedia.tipo, mftMidi);
        ASSERT_EQ(CurrentMedia.KarType, ktLyrics);
    }

    // Plays on to the song's real end (the demo lasts about 32 s, then the
    // synthesiser's decay), as the engine's end sync reports it.
    void endSong()
    {
        for (int ms = 0; ms < 60000; ms += 100) {
            audio::pump(static_cast<quint32>(100 * kRate / 1000));
            QCoreApplication::processEvents();
            if (SongEnded)
                break;
            window_->TimerEventTimer();
        }
        ASSERT_TRUE(SongEnded);
        ASSERT_TRUE(EndOfSongPending);
        window_->TimerEventTimer();
    }


    QString demoFolder_;
    QString kar_;
};

// The sung part of the screen's current line.
QString screenSungText()
{
    QString sung;
    if (!KaraokeScreen)
        return sung;
    for (const KaraokeTextRun &run : KaraokeScreen->TextRuns())
        sung += run.Text.left(run.SungChars);
    return sung;
}

TEST_F(MainWindowPlay, TheDemoListStartsTheKarAndTheSungTextGrows)
{
    openDemoListAndStart();
    EXPECT_TRUE(window_->songGrid()->isVisible()); // DONT_HIDE_SONGLIST
    EXPECT_EQ(label("LabelCurrent"), CurrentSongCaption);
    play(2000); // the count-in: nothing sung yet
    EXPECT_TRUE(screenSungText().isEmpty());
    QStringList sung;
    for (int i = 0; i < 6; ++i) {
        play(600);
        sung << screenSungText();
    }
    for (int i = 1; i < sung.size(); ++i)
        EXPECT_GE(sung[i].size(), sung[i - 1].size()) << sung.join('|').toStdString();
    EXPECT_TRUE(sung.front().startsWith("Twin")) << sung.front().toStdString();
    EXPECT_GT(sung.back().size(), sung.front().size());
    EXPECT_EQ(label("LabelTime"), "00:05");
    EXPECT_EQ(label("LabelTempo"), "T:96");
    EXPECT_EQ(label("LabelTimeSig"), "4/4");

    const QByteArray shot = qgetenv("VONLIRA_SCREENSHOT");
    if (!shot.isEmpty()) {
        play(7000);
        QApplication::processEvents();
        window_->grab().save(QString::fromLocal8Bit(shot));
    }
}

TEST_F(MainWindowPlay, LyricsStayInStepAtTempo12)
{
    openDemoListAndStart();
    GlobalPlayerHooks().setPlaybackSpeed(1.2);
    for (int i = 0; i < 50; ++i) {
        play(100);
        window_->TimerTempoGapTimer();
        const qint64 streamMs = static_cast<qint64>(ActivePositionSeconds() * 1000.0);
        ASSERT_LE(std::abs(PlayPositionMs - streamMs), 1) << i;
    }
    EXPECT_EQ(TempoGapSec, 0.0);
    // 5 s of output at tempo 1.2 are 6 s of the song.
    EXPECT_NEAR(PlayPositionMs, 6000, 150);
    LyricCursor at;
    SungTextAt(SongOnStage().lyrics(), static_cast<quint32>(PlayPositionMs), at);
    const QString expected = at.SungText;
    EXPECT_EQ(window_->mainTimer().lyricCursor().SungText, expected);
    // A line too long for the screen's width is wrapped into rows at a
    // space, which no row keeps: compare the sung characters without spaces.
    const QString onScreen = screenSungText();
    EXPECT_EQ(QString(onScreen).remove(' '), QString(expected).remove(' '))
        << onScreen.toStdString() << " | " << expected.toStdString();
}

TEST_F(MainWindowPlay, ResetInterfaceKeepsOrResetsTheMixer)
{
    openDemoListAndStart();
    play(3000);
    ChannelLevel.set(3, 0);
    ChannelVolume.set(5, 90);
    KeyShift = 2;
    TempoFactor = 1.2;
    StartPoint = 1500;
    window_->ButtonStopClick(); // StopSong, ResetInterface(true)
    EXPECT_EQ(ChannelLevel.get(3), 0);
    EXPECT_EQ(ChannelVolume.get(5), 90);
    EXPECT_EQ(KeyShift, 2);
    EXPECT_EQ(TempoFactor, 1.2);
    EXPECT_EQ(StartPoint, 1500);
    EXPECT_TRUE(window_->mainTimer().lyricCursor().SungText.isEmpty());
    EXPECT_TRUE(window_->findChild<QLabel *>("ImageLogo")->isVisible());
    EXPECT_EQ(label("LabelTime"), "00:00");
    EXPECT_EQ(label("LabelDuration"), FormatMinSec(SongSeconds)); // the stopped song's length

    ResetInterface(false);
    for (int ch = 0; ch < 16; ++ch) {
        EXPECT_EQ(ChannelLevel.get(ch), 100) << ch;
        EXPECT_EQ(ChannelVolume.get(ch), 127) << ch;
    }
    EXPECT_EQ(KeyShift, 0);
    EXPECT_EQ(TempoFactor, 1.0);
    EXPECT_EQ(StartPoint, 0);
    EXPECT_FALSE(window_->findChild<QPlainTextEdit *>("PanelTEXT")->isVisible());
}

TEST_F(MainWindowPlay, ThePlayButtonPausesAndResumesAndStartNextFadesOut)
{
    openDemoListAndStart();
    play(3000);
    auto *playButton = window_->findChild<QPushButton *>("ButtonPlay");
    ASSERT_TRUE(playButton);
    EXPECT_EQ(playButton->text(), "||");
    const AudioHandle song = ActiveSongStream();

    playButton->click();
    EXPECT_EQ(audio::channelIsActive(song), audio::StatePaused);
    EXPECT_EQ(playButton->text(), ">");
    const qint64 pausedAt = PlayPositionMs;
    play(1000);
    EXPECT_EQ(PlayPositionMs, pausedAt);

    playButton->click();
    EXPECT_EQ(audio::channelIsActive(song), audio::StatePlaying);
    EXPECT_EQ(playButton->text(), "||");
    play(1000);
    EXPECT_NEAR(PlayPositionMs, pausedAt + 1000, 150);

    // Nothing follows: START / NEXT fades the song out and stops it.
    ASSERT_EQ(PLAYNEXT_MODE, 2);
    ASSERT_TRUE(NextIsStop);
    window_->findChild<QPushButton *>("ButtonStartPlay")->click();
    EXPECT_EQ(ActiveSongStream(), song);
    EXPECT_TRUE(FadeStopActive);
    for (int ms = 0; ms < 10000 && FadeStopActive; ms += 100)
        play(100);
    EXPECT_FALSE(FadeStopActive);
    EXPECT_EQ(audio::channelIsActive(ActiveSongStream()), audio::StateStopped);
    EXPECT_TRUE(SongEnded);
}

TEST_F(MainWindowPlay, TheEndOfTheSongCountsDownThenTheNextStarts)
{
    openDemoListAndStart();
    WAIT_BEFORE = 3;
    ASSERT_TRUE(GlobalPlayerHooks().selectNextSong);
    EXPECT_EQ(GlobalPlayerHooks().selectNextSong(0), "Twinkle Twinkle Little Star.kar");
    EXPECT_EQ(label("LabelNext"), "Twinkle Twinkle Little Star.kar");
    endSong();
    ASSERT_TRUE(window_->overlays().waitShown());
    EXPECT_EQ(window_->overlays().waitText(), "Wait seconds : -3");
    steps_.front().second();
    steps_.pop_front();
    EXPECT_EQ(window_->overlays().waitText(), "Wait seconds : -2");
    steps_.front().second();
    steps_.pop_front();
    EXPECT_EQ(window_->overlays().waitText(), "Wait seconds : -1");
    steps_.front().second();
    steps_.pop_front();
    EXPECT_FALSE(window_->overlays().waitShown());
    EXPECT_EQ(audio::channelIsActive(ActiveSongStream()), 1); // the next song plays
    EXPECT_FALSE(SongEnded);
}

TEST_F(MainWindowPlay, StopCancelsTheCountdown)
{
    openDemoListAndStart();
    WAIT_BEFORE = 2;
    GlobalPlayerHooks().selectNextSong(0);
    endSong();
    ASSERT_TRUE(window_->overlays().waitShown());
    window_->ButtonStopClick();
    EXPECT_FALSE(window_->overlays().waitShown());
    while (!steps_.empty()) {
        steps_.front().second();
        steps_.pop_front();
    }
    EXPECT_NE(audio::channelIsActive(ActiveSongStream()), 1);
    EXPECT_FALSE(window_->overlays().waitShown());
}

} // namespace
