// The main window's stage and next-song box on the real engine (audio
// device 0, manual clock): drops on the next-song box and on the stage, the
// box's click, the mode button, the warning callout through the notifier,
// the text zoom, the full-screen toggle and the loop image.

#include "engine_window_world.h"

#include "common/options.h"
#include "common/player_state.h"
#include "engine/player/player_core.h"
#include "engine/player/song_start.h"
#include "library/songlist_view.h"
#include "shell/mainwindow/demo_songs.h"
#include "shell/mainwindow/main_timer.h"
#include "shell/mainwindow/stage_controls.h"
#include "shell/widgets/main_window_overlays.h"
#include "shell/widgets/main_window_stage.h"
#include "shell/widgets/message_box_notifier.h"
#include "test_env.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRect>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Adds to the engine window fixture what the stage tests share: a private folder for dropped
// files, mouse and drag events sent straight to a widget, and a hand-driven clock for the warning
// callout. That clock is now_ with the queue pending_, moved by advance(), and it is separate from
// the playing time that play() moves.
class StageWindow : public enginewindow::EngineWindowTest {
protected:
    void SetUp() override
    {
        EngineWindowTest::SetUp();
        // The base SetUp may have skipped or failed, and a return inside it does not stop this
        // one, so the window is not touched in that case.
        if (IsSkipped() || HasFatalFailure())
            return;
        folder_ = testenv::privateHome() + QStringLiteral("/DROPS");
        QDir().mkpath(folder_);
        // Instead of starting a timer, each delayed step is queued with its due time on the test's
        // clock. A step asked for at 2000 with a delay of 3000 is stored with 5000 and runs from
        // advance().
        window_->stage().setWarningScheduler([this](int ms, std::function<void()> step) {
            pending_.push_back({now_ + ms, std::move(step)});
        });
    }
    void TearDown() override
    {
        // Both flags are globals that tests here switch on. They are cleared even when a test
        // stopped halfway, so that they do not leak into the next one.
        BrowserImportRunning = false;
        FadeStopActive = false;
        EngineWindowTest::TearDown();
    }

    // Makes a file with one byte of content and returns its path. It holds no real media, so it
    // serves tests that depend on the name; playing needs demoKar().
    QString file(const char *name)
    {
        const QString path = QDir(folder_).filePath(QString::fromLatin1(name));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("x");
        return path;
    }
    // Looks a child widget up by its object name. The helper returns a value, so it cannot use a
    // fatal assertion: a wrong name is recorded as a failure and null is returned.
    template <typename T = QLabel> T *widget(const char *name) const
    {
        T *w = window_->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Drags `path` over `target`: whether it was accepted; with drop, drops it.
    bool drag(QWidget *target, const QString &path, bool drop)
    {
        // The events keep only a pointer to this object, so it has to outlive both sendEvent
        // calls.
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        const QPoint at(2, 2);
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Starting from ignored means that a true result can only come from code that accepted the
        // event while it was delivered.
        enter.ignore();
        QApplication::sendEvent(target, &enter);
        // The drop is sent even after a refused enter event, and the returned value speaks of the
        // enter event alone. What the drop did has to be checked through the window's state.
        if (drop) {
            QDropEvent dropEvent(QPointF(at), Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton,
                                 Qt::NoModifier);
            dropEvent.ignore();
            QApplication::sendEvent(target, &dropEvent);
        }
        return enter.isAccepted();
    }
    void click(QWidget *target)
    {
        const QPointF at(2, 2);
        QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        // A release names the left button as the one that changed but lists no button as still
        // held, which is how Qt reports the last button going up.
        QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
    }
    // Sends the double-click event alone, without the presses and releases that surround it in
    // real use, so only the double-click handler is exercised.
    void doubleClick(QWidget *target)
    {
        const QPointF at(5, 5);
        QMouseEvent dbl(QEvent::MouseButtonDblClick, at, target->mapToGlobal(at), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dbl);
    }
    // Moves the warning clock and runs each step that is due. A step stored with 5000 stays queued
    // at 4999 and runs at 5000. Steps run in the order they were queued, not by due time.
    void advance(qint64 ms)
    {
        now_ += ms;
        for (size_t i = 0; i < pending_.size();) {
            if (pending_[i].first <= now_) {
                // The step is moved out and erased before it runs, because it may queue another
                // step and so reallocate pending_. The index stays where it is after the erase,
                // since the next entry has slid into that place.
                auto step = std::move(pending_[i].second);
                pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
                step();
            } else {
                ++i;
            }
        }
    }
    // Writes the built-in demo song as a .kar file into the drop folder and returns its path, for
    // the tests that need a song the engine can really play.
    QString demoKar()
    {
        DemoSong song;
        EXPECT_TRUE(ParseDemoSong(DemoSongSource(), song));
        const QString kar = QDir(folder_).filePath(DemoSongBaseName(song) + QStringLiteral(".kar"));
        EXPECT_TRUE(WriteDemoKar(song, kar));
        return kar;
    }

    QString folder_;
    qint64 now_ = 0;
    // Due time on the now_ clock, paired with the step to run then.
    std::vector<std::pair<qint64, std::function<void()>>> pending_;
};

} // namespace

TEST_F(StageWindow, ADroppedMp3IsAnnouncedByItsNameAndAClickOnTheBoxLeavesStop)
{
    QLabel *next = widget("LabelNext");
    ASSERT_EQ(next->text(), "STOP");
    const QString mp3 = file("Evening Song.mp3");
    EXPECT_TRUE(drag(next, mp3, true));
    EXPECT_EQ(next->text(), "Evening Song");
    // The label is only the visible half: the globals NextIsStop and NextMedia have to change
    // together with it.
    EXPECT_FALSE(NextIsStop);
    EXPECT_EQ(NextMedia.filename, mp3);
    EXPECT_EQ(NextMedia.tipo, mftAudio);
    EXPECT_EQ(widget("LabelNextMime")->text(), "Audio");

    // The click goes to the singer label and not to the title, so it shows that another part of
    // the box clears the choice too.
    click(widget("LabelNextSinger"));
    EXPECT_EQ(next->text(), "STOP");
    EXPECT_TRUE(NextIsStop);
    EXPECT_TRUE(NextMedia.filename.isEmpty());
    EXPECT_EQ(widget("LabelNextSinger")->text(), "-");
    EXPECT_TRUE(widget("LabelNextFullScreen")->text().isEmpty());
}

TEST_F(StageWindow, ADocumentDropIsRefusedOnTheNextBoxAndOnTheStage)
{
    const QString doc = file("letter.doc");
    EXPECT_FALSE(drag(widget("LabelNext"), doc, true));
    EXPECT_EQ(widget("LabelNext")->text(), "STOP");
    EXPECT_TRUE(NextIsStop);
    EXPECT_FALSE(drag(widget<QWidget>("PanelKaraoke"), doc, true));
    // The panel and the current-song label are separate drop targets, so each is tried, and
    // neither may change the current song.
    EXPECT_FALSE(drag(widget("LabelCurrent"), doc, true));
    EXPECT_EQ(CurrentMedia.filename, QString());
}

TEST_F(StageWindow, ASongDroppedOnTheStageStartsAtOnceButNotInTheEmbeddedMode)
{
    const QString kar = demoKar();
    // The same file and the same panel are used before and after the switch, so the mode alone
    // makes the difference.
    EmbeddedMode = true;
    EXPECT_FALSE(drag(widget<QWidget>("PanelKaraoke"), kar, true));
    EXPECT_TRUE(CurrentMedia.filename.isEmpty());
    EmbeddedMode = false;
    EXPECT_TRUE(drag(widget<QWidget>("PanelKaraoke"), kar, true));
    EXPECT_EQ(CurrentMedia.filename, kar);
    EXPECT_EQ(CurrentMedia.tipo, mftMidi);
    play(500);
    EXPECT_EQ(GlobalPlayerHooks().channelState(), 1);
}

TEST_F(StageWindow, FiveModePressesReturnToStartAndNoneActsDuringAFade)
{
    auto *button = widget<QPushButton>("ButtonModeNext");
    PLAYNEXT_MODE = 0;
    // The mode was written straight into the global, so the button's text is brought into line by
    // the window's timer handler.
    window_->TimerEventTimer();
    EXPECT_EQ(button->text(), "NextMode : START");
    QStringList seen;
    // There are five modes, 0 to 4, so the fifth press wraps round to 0.
    for (int i = 0; i < 5; ++i) {
        button->click();
        seen << button->text();
    }
    EXPECT_EQ(seen.join('|'), "NextMode : FADE OUT|NextMode : MIX1 (STD)|NextMode : MIX2 (FAST)|"
                              "NextMode : MIX3 (LONG)|NextMode : START");
    EXPECT_EQ(PLAYNEXT_MODE, 0);

    FadeStopActive = true;
    // These calls go straight to the stage. They show that the mode is held during a fade by the
    // stage itself and not just by a disabled button, which is switched off only at the next timer
    // event.
    window_->stage().CycleMixTypes(-1);
    window_->stage().CycleMixTypes(3);
    EXPECT_EQ(PLAYNEXT_MODE, 0);
    EXPECT_EQ(button->text(), "NextMode : START");
    window_->TimerEventTimer();
    EXPECT_FALSE(button->isEnabled());
    FadeStopActive = false;
    window_->TimerEventTimer();
    EXPECT_TRUE(button->isEnabled());
}

TEST_F(StageWindow, TwoWarningsTwoSecondsApartThroughTheNotifierHideThreeSecondsAfterTheSecond)
{
    MessageBoxNotifier notifier(window_.get());
    notifier.showWarning(QStringLiteral("Inserted in F10"));
    EXPECT_TRUE(window_->stage().warningShown());
    advance(2000);
    notifier.showWarning(QStringLiteral("Quick save done"));
    // The clock now stands at 3000, when the first warning's time is up. The second began at 2000,
    // so the first one's leftover step must not hide it.
    advance(1000);
    EXPECT_TRUE(window_->stage().warningShown());
    EXPECT_EQ(window_->stage().warningText(), "Quick save done");
    // Brings the clock to 4999, one millisecond short of 2000 + 3000; the next advance reaches
    // 5000 and hides the callout.
    advance(1999);
    EXPECT_TRUE(window_->stage().warningShown());
    advance(1);
    EXPECT_FALSE(window_->stage().warningShown());

    // While an import runs, a warning is not shown at all.
    BrowserImportRunning = true;
    window_->Warning(QStringLiteral("Imported"));
    EXPECT_FALSE(window_->stage().warningShown());
}

TEST_F(StageWindow, ZoomClicksStopAtTheLimitsAndShowTheCutPercentage)
{
    // One step of 0.1 below the upper limit: the first click reaches 2.0 and the second has to
    // leave it there.
    TEXT_ZOOM = 1.9f;
    QLabel *plus = widget("LabelZoomP");
    QLabel *minus = widget("LabelZoomM");
    click(plus);
    EXPECT_FLOAT_EQ(TEXT_ZOOM, 2.0f);
    click(plus);
    EXPECT_FLOAT_EQ(TEXT_ZOOM, 2.0f);
    EXPECT_EQ(widget("LabelZoomText")->text(), "Zoom 200%");
    // From 2.0 down to 0.3 takes 17 steps of 0.1, so the remaining 13 clicks press against the
    // lower limit.
    for (int i = 0; i < 30; ++i)
        click(minus);
    EXPECT_FLOAT_EQ(TEXT_ZOOM, 0.3f);
    EXPECT_EQ(widget("LabelZoomText")->text(), "Zoom 30%");
    // A single click has to lead from 30% to 40% at once: the clicks beyond the limit must not
    // have been stored up.
    click(plus);
    EXPECT_EQ(widget("LabelZoomText")->text(), "Zoom 40%");
}

TEST_F(StageWindow, ADoubleClickTogglesFullScreenAndTheExtendedPanelComesBack)
{
    auto *stage = widget<QWidget>("PanelKaraoke");
    auto *top = widget<QWidget>("PanelTop");
    auto *status = widget<QWidget>("StatusBar1");
    auto *extended = widget<QWidget>("PanelExtended");
    // The extended panel is opened first, so that leaving full screen has something to bring back.
    click(widget("ImageExt"));
    EXPECT_TRUE(extended->isVisible());
    // This option lets the time label appear in full screen; it is hidden again on the way out.
    SHOW_TIMEFLSCR = true;

    doubleClick(stage);
    EXPECT_TRUE(window_->karaokeFullScreen());
    EXPECT_FALSE(top->isVisible());
    EXPECT_FALSE(status->isVisible());
    EXPECT_FALSE(extended->isVisible());
    EXPECT_TRUE(widget("LabelFullScreenTime")->isVisible());

    doubleClick(stage);
    EXPECT_FALSE(window_->karaokeFullScreen());
    EXPECT_TRUE(top->isVisible());
    EXPECT_TRUE(status->isVisible());
    EXPECT_TRUE(extended->isVisible());
    EXPECT_FALSE(widget("LabelFullScreenTime")->isVisible());
}

TEST_F(StageWindow, AClickOnTheTimeLabelShowsTheRemainingTime)
{
    const QString kar = demoKar();
    StartSongByPath(0, kar);
    play(1000);
    EXPECT_EQ(widget("LabelTimeTitle")->text(), "Current");
    click(widget("LabelTime"));
    play(100);
    EXPECT_EQ(widget("LabelTimeTitle")->text(), "Remaining");
    EXPECT_TRUE(widget("LabelTime")->text().startsWith('-'));
    // The first click was on the time and this one is on its title: either label switches the
    // display over.
    click(widget("LabelTimeTitle"));
    play(100);
    EXPECT_EQ(widget("LabelTimeTitle")->text(), "Current");
}

TEST_F(StageWindow, TheLoopImageClickLetsTheSongEnd)
{
    const QString kar = demoKar();
    // The loop is set for the current song list before the start, because the song picks it up
    // from there when it begins, as the check on LoopSong shows.
    ListLoop.set(CurrentSongList, true);
    StartSongByPath(0, kar);
    ASSERT_TRUE(LoopSong);
    QLabel *loop = widget("ImageLoop");
    EXPECT_TRUE(loop->isVisible());
    play(1000);
    click(loop);
    EXPECT_FALSE(LoopSong);
    EXPECT_FALSE(loop->isVisible());
    // Plays in steps of 100 up to 60000, at most 600 rounds, and stops early once the song has
    // ended. A song that kept looping would fail the check below and not hang the test.
    for (int ms = 0; ms < 60000 && !SongEnded; ms += 100)
        play(100);
    EXPECT_TRUE(SongEnded);
}

// The beat bar shows and hides at every syllable, the bar of the chords at
// every chord: the lyrics screen stays where it is meanwhile, so it is never
// laid out and painted whole again for them.
TEST_F(StageWindow, TheLyricsScreenKeepsItsPlaceWhileTheBeatAndChordBarsComeAndGo)
{
    QWidget *lyrics = window_->karaokeScreen();
    ASSERT_NE(lyrics, nullptr);
    MainWindowOverlays &bars = window_->overlays();
    // The window's own layout settles first (slowly under the thread
    // sanitizer): the place is taken once it stays put.
    QRect place;
    // Wants three equal readings in a row, and a change sets the count back to 0. The place starts
    // as an empty rectangle, so the first reading normally counts as a change. After 100 rounds
    // the last reading is taken as it is.
    for (int still = 0, round = 0; still < 3 && round < 100; ++round) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        still = lyrics->geometry() == place ? still + 1 : 0;
        place = lyrics->geometry();
    }
    // The order passes through each combination of the two bars: beat alone, both, chord alone,
    // none.
    const std::vector<std::pair<const char *, std::function<void()>>> steps{
        {"beat bar shown", [&] { bars.setProgressMelody(1500); }},
        {"chord bar shown", [&] { bars.setProgressChord(2000); }},
        {"beat bar hidden", [&] { bars.setProgressMelody(0); }},
        {"chord bar hidden", [&] { bars.setProgressChord(0); }},
    };
    for (const auto &[what, step] : steps) {
        step();
        // Qt applies a changed layout through posted events, so without this the geometry read
        // below could still be the old one.
        QCoreApplication::processEvents();
        // Where the bars are: above the lyrics, which neither move down
        // nor lose height for them.
        EXPECT_EQ(lyrics->geometry().top(), place.top()) << what;
        EXPECT_EQ(lyrics->geometry().height(), place.height()) << what;
    }
    // The bars still show where they are, above the lyrics.
    bars.setProgressMelody(1500);
    bars.setProgressChord(2000);
    QCoreApplication::processEvents();
    for (QProgressBar *bar : {bars.ProgressMelody, bars.Progresschord}) {
        EXPECT_TRUE(bar->isVisible()) << bar->objectName().toStdString();
        EXPECT_GT(bar->height(), 0) << bar->objectName().toStdString();
        // QRect::bottom() is top + height - 1, so a bar of height 10 at 30 that touches lyrics
        // starting at 40 reports 39.
        EXPECT_LE(bar->geometry().bottom(), place.top()) << bar->objectName().toStdString();
    }
}
