// The song book and the karaoke monitor on the real main window and engine,
// audio device 0 on the manual clock. The user's options file turns song-book
// mode on before the window starts: the song book takes the lyrics screen's
// place, follows the demo KAR as it plays and shows its chords transposed
// after "+" twice; Ctrl+K opens the karaoke monitor, whose own lyrics follow
// the song too; a second Ctrl+K hides it and gives the focus back; Stop
// empties the book.

#include "engine_window_world.h"

#include "audio/audio_api.h"
#include "chords/chord_marks.h"
#include "common/atomic_write.h"
#include "common/options.h"
#include "common/paths.h"
#include "common/player_state.h"
#include "engine/player/transport.h"
#include "karaoke/monitor/karaoke_monitor_logic.h"
#include "karaoke/screen/karaoke_screen.h"
#include "karaoke/songbook/song_book.h"
#include "karaoke/widgets/karaoke_monitor.h"
#include "shell/mainwindow/demo_songs.h"
#include "shell/mainwindow/main_timer.h"
#include "shell/startup/startup.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/main_window_monitor.h"
#include "test_env.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using enginewindow::EngineWindowTest;

// The text of the lowest row of a lyrics screen that has sung characters;
// empty when nothing is sung.
QString sungRow(const TKaraokeScreen &screen)
{
    QString text;
    for (const KaraokeTextRun &run : screen.TextRuns())
        if (run.SungChars > 0)
            text = run.Text;
    return text;
}

QStringList bookChords(const TSongBook &book)
{
    QStringList names;
    for (const TChordPlace &chord : book.Chords())
        names << chord.Text;
    return names;
}

class SongBookMonitorE2E : public EngineWindowTest {
protected:
    // As the base fixture, with song-book mode on in the options file the
    // window's start-up reads.
    void SetUp() override
    {
        if (!enginewindow::haveGmFont())
            GTEST_SKIP() << "no General MIDI SoundFont (timgm6mb-soundfont)";
        enginewindow::prepare(CreateMainKaraokeScreen);
        const QString data =
            testenv::privateHome() + QStringLiteral("/Documents/") + QString::fromLatin1(kDataFolderName);
        ASSERT_TRUE(QDir().mkpath(data));
        ASSERT_TRUE(WriteFileAtomic(QDir(data).filePath(QStringLiteral("vlopt.ini")),
                                    QByteArray("\xEF\xBB\xBF{\"SONGBOOKMODE_MAINSCREEN\": true}")));
        window_ = std::make_unique<TwMainW>();
        ASSERT_TRUE(StartupDone);
        ASSERT_TRUE(SONGBOOKMODE_MAINSCREEN);
        window_->timerEvent().stop();
        window_->setCountdownScheduler(
            [this](int ms, std::function<void()> step) { steps_.emplace_back(ms, std::move(step)); });
        window_->resize(1280, 720);
        window_->show();
        QApplication::setActiveWindow(window_.get());
    }

    void ctrlK() { tap(Qt::Key_K, QStringLiteral("\x0b"), Qt::ControlModifier); }

    // The demo KAR, started as the command line starts a file.
    void startDemoKar()
    {
        const QString kar = writeDemoKar();
        ASSERT_FALSE(kar.isEmpty());
        ASSERT_TRUE(OpenSongFile(kar, GlobalSongOpenHooks()));
        ASSERT_EQ(CurrentMedia.tipo, mftMidi);
        ASSERT_TRUE(CurrentMedia.HaveChords);
    }
};

TEST_F(SongBookMonitorE2E, TheBookAndTheMonitorFollowTheDemoKar)
{
    ASSERT_NE(SongBookView, nullptr);
    // Song-book mode from the start: the book holds the lyrics screen's place.
    EXPECT_TRUE(window_->monitor().songBookLayout()->isVisible());
    ASSERT_NE(window_->karaokeScreen(), nullptr);
    EXPECT_FALSE(window_->karaokeScreen()->isVisible());

    startDemoKar();
    const TSongBook &book = *SongBookView;
    ASSERT_GE(book.Lines().size(), 6u);
    EXPECT_TRUE(window_->monitor().songBookLayout()->isVisible());
    EXPECT_FALSE(window_->karaokeScreen()->isVisible());

    // The book follows the pumped position: sung syllables and the line.
    play(3000);
    const qint32 lineEarly = book.CurrentLine();
    const qint32 sungEarly = book.HighlightIndex();
    EXPECT_GE(sungEarly, 0);
    EXPECT_NEAR(static_cast<double>(book.CurrentPos()), static_cast<double>(PlayPositionMs), 1.0);
    play(6000);
    EXPECT_GT(book.HighlightIndex(), sungEarly);
    EXPECT_GT(book.CurrentLine(), lineEarly);
    EXPECT_NEAR(static_cast<double>(book.CurrentPos()), static_cast<double>(PlayPositionMs), 1.0);
    // Sung syllables are painted in the "over" colour.
    int sungBoxes = 0;
    for (const SongBookTextBox &box : SongBookView->Paint())
        if (!box.Chord && box.Color == book.FontColorOver())
            ++sungBoxes;
    EXPECT_GT(sungBoxes, 0);

    // "+" twice: key +2, and the book's chords with it.
    const QStringList before = bookChords(book);
    ASSERT_FALSE(before.isEmpty());
    ASSERT_EQ(before.first(), "C");
    tap(Qt::Key_Plus, QStringLiteral("+"));
    tap(Qt::Key_Plus, QStringLiteral("+"));
    EXPECT_EQ(KeyShift, 2);
    const QStringList after = bookChords(book);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.first(), "D");
    EXPECT_TRUE(after.contains(QStringLiteral("G"))); // F + 2
    EXPECT_FALSE(after.contains(QStringLiteral("C")));
    play(200);
    bool paintedD = false;
    for (const SongBookTextBox &box : SongBookView->Paint())
        paintedD = paintedD || (box.Chord && box.Text == "D");
    EXPECT_TRUE(paintedD);

    // Ctrl+K: the monitor shows, and its own lyrics follow the song.
    ctrlK();
    TFormKaraokeMonitor *monitor = window_->karaokeMonitor();
    ASSERT_NE(monitor, nullptr);
    EXPECT_TRUE(monitor->isVisible());
    EXPECT_TRUE(KaraokeMonitorVisible);
    play(300);
    const QString rowEarly = sungRow(monitor->MonitorKaraokeScreen());
    EXPECT_FALSE(rowEarly.isEmpty());
    play(5000);
    const QString rowLater = sungRow(monitor->MonitorKaraokeScreen());
    EXPECT_FALSE(rowLater.isEmpty());
    EXPECT_NE(rowLater, rowEarly);
    // The main screen's lyrics screen stays out of sight in song-book mode.
    EXPECT_FALSE(window_->karaokeScreen()->isVisible());
}

TEST_F(SongBookMonitorE2E, TheMonitorTogglesAndStopEmptiesTheBook)
{
    // With no song the monitor's rows stay hidden.
    ctrlK();
    TFormKaraokeMonitor *monitor = window_->karaokeMonitor();
    ASSERT_NE(monitor, nullptr);
    EXPECT_TRUE(monitor->isVisible());
    EXPECT_TRUE(monitor->MonitorKaraokeScreen().TextRuns().empty());
    auto *button = window_->findChild<QPushButton *>(QStringLiteral("ButtonKarMon"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isChecked());

    // The second use hides it and the main window has the focus again.
    ctrlK();
    QCoreApplication::processEvents();
    EXPECT_FALSE(monitor->isVisible());
    EXPECT_FALSE(KaraokeMonitorVisible);
    EXPECT_FALSE(button->isChecked());
    EXPECT_EQ(window_->karaokeMonitor(), monitor); // made once, kept
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        EXPECT_EQ(QApplication::activeWindow(), window_.get());
    }

    // The button does what Ctrl+K does; the monitor's lyrics start with a song.
    button->click();
    EXPECT_TRUE(monitor->isVisible());
    startDemoKar();
    play(3000);
    EXPECT_FALSE(sungRow(monitor->MonitorKaraokeScreen()).isEmpty());
    ASSERT_NE(SongBookView, nullptr);
    EXPECT_FALSE(SongBookView->Lines().empty());

    // Stop: the view reset empties the book and the monitor's screen.
    window_->ButtonStopClick();
    EXPECT_TRUE(SongBookView->Lines().empty());
    EXPECT_EQ(SongBookView->CurrentLine(), -1);
    EXPECT_TRUE(sungRow(monitor->MonitorKaraokeScreen()).isEmpty());
    // A monitor the user closes by its own window reads as hidden at the next tick.
    monitor->close();
    play(100);
    EXPECT_FALSE(KaraokeMonitorVisible);
    EXPECT_FALSE(button->isChecked());
}

// The monitor opened just after a song started, before the window's next
// tick read the song's state, still starts its lyrics with the song.
TEST_F(SongBookMonitorE2E, AMonitorOpenedBeforeTheFirstTickOfASongFollowsIt)
{
    startDemoKar();
    ctrlK();
    TFormKaraokeMonitor *monitor = window_->karaokeMonitor();
    ASSERT_NE(monitor, nullptr);
    ASSERT_TRUE(monitor->isVisible());
    play(3000);
    EXPECT_FALSE(sungRow(monitor->MonitorKaraokeScreen()).isEmpty());
}

} // namespace
