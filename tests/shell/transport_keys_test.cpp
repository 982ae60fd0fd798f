// The main window's keys and transport controls with the engine calls
// recorded: keys arrive as key events through the window's event filter.
// A held Space toggles once, a held Page Up holds the tempo until its real
// release, the next song's key steps from unset, the key buttons stop at
// +/-12, a right click on "T +" resets the tempo, the seek bar clamps a
// release outside it and a bar without width seeks nothing, a focused edit
// keeps its characters, and the embedded mode ignores every key.

#include "engine_window_world.h"

#include "common/options.h"
#include "common/player_state.h"
#include "shell/mainwindow/player_hooks.h"
#include "shell/startup/startup.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/main_window_keys.h"
#include "shell/widgets/main_window_stage.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Sends key and mouse events to a real main window and looks at what reaches the engine, whose
// calls are replaced by hooks that count and list them. The base fixture builds the window first;
// then the hooks are set and the focus is put on a panel that takes no text, so that keys act as
// shortcuts. Play, seek and key shortcuts reach the hooks during the event itself. Held tempo
// controls leave flags and press counts for the timer tick, which the tests call by hand.
class TransportKeys : public enginewindow::EngineWindowTest {
protected:
    void SetUp() override
    {
        EngineWindowTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns here and does not stop this one, and
        // the window may then not exist.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Qt gives the keyboard focus to a widget of the active window, and the key helper below
        // sends to the widget that has it.
        QApplication::setActiveWindow(window_.get());
        window_->karaokePanel()->setFocus();
        // The hooks are global, while the functions put into them point to this fixture, so they
        // may be called only while it lives.
        MainWindowPlayerHooks &h = GlobalPlayerHooks();
        h.channelState = [] { return 1; };
        // Answers 3, the state the tick tests use for a paused song.
        h.togglePlayPause = [this] {
            ++toggles;
            return 3;
        };
        h.seekRelative = [this](double s) { seeks << s; };
        h.setPlaybackSpeed = [this](double f) { speeds << f; };
        h.setSongKey = [this](int k) { keys << k; };
        h.seekPercent = [this](double p) { percents << p; };
        // The key shortcuts step the key of a song that has one. With a document as the current
        // file they would do nothing.
        CurrentMedia.tipo = mftMidi;
    }

    // Delivers the event to the widget with the focus, or to the window when none has it. It is
    // handled before the call returns, so its effects can be checked on the next line.
    void key(QEvent::Type type, int code, const QString &text, Qt::KeyboardModifiers mods = Qt::NoModifier,
             bool autoRepeat = false)
    {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : window_.get();
        QKeyEvent e(type, code, mods, text, autoRepeat);
        QApplication::sendEvent(target, &e);
    }
    // The release matters as much as the press: without it the window takes the key as still held
    // and swallows the next Space.
    void tap(int code, const QString &text, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        key(QEvent::KeyPress, code, text, mods);
        key(QEvent::KeyRelease, code, text, mods);
    }
    template <typename W> W *child(const char *name)
    {
        W *w = window_->findChild<W *>(QString::fromLatin1(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    void mouse(QWidget *w, QEvent::Type type, Qt::MouseButton button, QPointF at)
    {
        // Follows Qt's rule for the buttons that are down: a press includes its own button, a
        // release does not, so nothing is down after it.
        QMouseEvent e(type, at, w->mapToGlobal(at), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }

    int toggles = 0;
    QList<double> seeks, speeds, percents;
    QList<int> keys;
};

TEST_F(TransportKeys, AKeyReleasedInAnotherWindowDoesNotSwallowTheNextKey)
{
    // A key that opens a question: its release goes to the question's box,
    // and the main window is deactivated meanwhile.
    key(QEvent::KeyPress, Qt::Key_Space, " ");
    EXPECT_EQ(toggles, 1);
    EXPECT_TRUE(window_->keys().stopKey());
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(window_.get(), &deactivate);
    // Losing the window's activation clears the held key, since its release will not arrive here.
    // Otherwise the second Space would count as a repeat of the first.
    EXPECT_FALSE(window_->keys().stopKey());
    key(QEvent::KeyPress, Qt::Key_Space, " ");
    EXPECT_EQ(toggles, 2);
}

TEST_F(TransportKeys, HeldSpaceTogglesOnceAndEachKeyRearmsTheExitQuestion)
{
    // Set to false by hand so that the key press can be seen to turn it on again.
    ConfirmExit = false;
    key(QEvent::KeyPress, Qt::Key_Space, " ");
    EXPECT_TRUE(ConfirmExit);
    for (int i = 0; i < 5; ++i) {
        // A held key can arrive as pairs of release and press, both marked as repeats. Neither may
        // end the hold or toggle again; only the unmarked release below does end it.
        key(QEvent::KeyRelease, Qt::Key_Space, " ", Qt::NoModifier, true);
        key(QEvent::KeyPress, Qt::Key_Space, " ", Qt::NoModifier, true);
    }
    EXPECT_TRUE(window_->keys().stopKey());
    key(QEvent::KeyRelease, Qt::Key_Space, " ");
    EXPECT_EQ(toggles, 1);
    EXPECT_FALSE(window_->keys().stopKey());
    tap(Qt::Key_Space, " ");
    EXPECT_EQ(toggles, 2);

    // Holding F keeps seeking.
    key(QEvent::KeyPress, Qt::Key_F, "f");
    key(QEvent::KeyPress, Qt::Key_F, "f", Qt::NoModifier, true);
    key(QEvent::KeyPress, Qt::Key_F, "f", Qt::NoModifier, true);
    key(QEvent::KeyRelease, Qt::Key_F, "f");
    EXPECT_EQ(seeks, (QList<double>{3, 3, 3}));
}

TEST_F(TransportKeys, HeldTempoKeysLastUntilTheRealRelease)
{
    key(QEvent::KeyPress, Qt::Key_PageUp, QString());
    EXPECT_TRUE(window_->controlFlags().tempoUpHeld);
    key(QEvent::KeyRelease, Qt::Key_PageUp, QString(), Qt::NoModifier, true);
    // The release marked as a repeat comes while the key is still down, so the tempo has to go on
    // changing.
    EXPECT_TRUE(window_->controlFlags().tempoUpHeld);
    key(QEvent::KeyRelease, Qt::Key_PageUp, QString());
    EXPECT_FALSE(window_->controlFlags().tempoUpHeld);

    key(QEvent::KeyPress, Qt::Key_PageDown, QString(), Qt::ControlModifier);
    EXPECT_TRUE(window_->controlFlags().nextTempoDownHeld);
    key(QEvent::KeyRelease, Qt::Key_PageDown, QString(), Qt::ControlModifier);
    EXPECT_FALSE(window_->controlFlags().nextTempoDownHeld);

    // "T +": the left button holds, any other button resets the tempo.
    auto *tempoUp = child<QPushButton>("ButtonTempoPiu");
    mouse(tempoUp, QEvent::MouseButtonPress, Qt::LeftButton, QPointF(2, 2));
    EXPECT_TRUE(window_->controlFlags().tempoUpHeld);
    mouse(tempoUp, QEvent::MouseButtonRelease, Qt::LeftButton, QPointF(2, 2));
    EXPECT_FALSE(window_->controlFlags().tempoUpHeld);
    mouse(tempoUp, QEvent::MouseButtonPress, Qt::RightButton, QPointF(2, 2));
    EXPECT_FALSE(window_->controlFlags().tempoUpHeld);
    // The reset is sent with the press itself, without waiting for a tick.
    EXPECT_EQ(speeds, QList<double>{1.0});
}

// Taps released before the 100 ms tick saw them held: every press still
// steps once, and a press held across ticks steps on each of them.
TEST_F(TransportKeys, EveryTapStepsTheTempoEvenBeforeTheTick)
{
    TempoFactor = 1.0;
    tap(Qt::Key_PageUp, QString());
    tap(Qt::Key_PageUp, QString());
    auto *tempoUp = child<QPushButton>("ButtonTempoPiu");
    for (int i = 0; i < 2; ++i) {
        mouse(tempoUp, QEvent::MouseButtonPress, Qt::LeftButton, QPointF(2, 2));
        mouse(tempoUp, QEvent::MouseButtonRelease, Qt::LeftButton, QPointF(2, 2));
    }
    // Two key taps and two clicks make four steps of 0.01, sent as one speed of 1.04.
    window_->TimerEventTimer();
    ASSERT_EQ(speeds.size(), 1);
    EXPECT_NEAR(speeds[0], 1.04, 1e-9);
    window_->TimerEventTimer(); // the taps are spent
    EXPECT_EQ(speeds.size(), 1);

    // Held across three ticks: three steps, the press not counted twice.
    speeds.clear();
    auto *tempoDown = child<QPushButton>("ButtonTempoMeno");
    mouse(tempoDown, QEvent::MouseButtonPress, Qt::LeftButton, QPointF(2, 2));
    // The hook does not change the tempo factor, so it stays at 1.0 and each tick sends 0.99
    // again. The tick after the release adds no fourth entry, as the press was already used up
    // while it was held.
    for (int i = 0; i < 3; ++i)
        window_->TimerEventTimer();
    mouse(tempoDown, QEvent::MouseButtonRelease, Qt::LeftButton, QPointF(2, 2));
    window_->TimerEventTimer();
    EXPECT_EQ(speeds, QList<double>(3, 0.99));

    // The next song's tempo: a Ctrl+Page Down tap, its key repeats held.
    NextMedia.tipo = mftMidi;
    NextMedia.OvTempo = 0;
    key(QEvent::KeyPress, Qt::Key_PageDown, QString(), Qt::ControlModifier);
    key(QEvent::KeyPress, Qt::Key_PageDown, QString(), Qt::ControlModifier, true);
    key(QEvent::KeyRelease, Qt::Key_PageDown, QString(), Qt::ControlModifier);
    window_->TimerEventTimer();
    // Unset counts as 100, and one step down gives 99. Had the repeat been counted as a press of
    // its own, this would be 98.
    EXPECT_EQ(NextMedia.OvTempo, 99);
}

TEST_F(TransportKeys, ShiftedPlusAndKeypadPlusStepTheKey)
{
    KeyShift = 0;
    tap(Qt::Key_Plus, "+", Qt::ShiftModifier); // US: Shift and "="
    tap(Qt::Key_Equal, "=");
    tap(Qt::Key_Plus, "+", Qt::KeypadModifier);
    // The hook receives the new key and not the step. It only records it, so the rising values
    // show that the window keeps the sum in KeyShift itself.
    EXPECT_EQ(keys, (QList<int>{1, 2, 3}));
    tap(Qt::Key_Minus, "-");
    EXPECT_EQ(KeyShift, 2);
}

TEST_F(TransportKeys, NextSongKeyStepsFromUnset)
{
    NextMedia.tipo = mftMidi;
    NextMedia.OvTone = 255;
    tap(Qt::Key_Minus, QString(), Qt::ControlModifier);
    // 255 stands for unset and counts as 0, so the first step down gives -1 and, below, the first
    // step up gives 1.
    EXPECT_EQ(NextMedia.OvTone, -1);
    EXPECT_EQ(child<QLabel>("LabelToneNext")->text(), "Key -1");

    NextMedia.OvTone = 255;
    child<QPushButton>("ButtonNextTonePiu")->click();
    EXPECT_EQ(NextMedia.OvTone, 1);
    NextMedia.OvTone = 12;
    child<QPushButton>("ButtonNextTonePiu")->click();
    EXPECT_EQ(NextMedia.OvTone, 12);
    NextMedia.tipo = mftPdf;
    NextMedia.OvTone = 255;
    child<QPushButton>("ButtonNextToneMeno")->click();
    EXPECT_EQ(NextMedia.OvTone, 255); // a document has no key
}

TEST_F(TransportKeys, TheSongsKeyStopsAtTwelve)
{
    KeyShift = 11;
    tap(Qt::Key_Plus, "+");
    tap(Qt::Key_Plus, "+");
    tap(Qt::Key_Plus, "+", Qt::ShiftModifier); // "+" typed with Shift is not the key
    EXPECT_EQ(KeyShift, 12);
    // The first press goes from 11 to 12. The others are at the limit and do not call the engine
    // at all.
    EXPECT_EQ(keys, QList<int>{12});
    EXPECT_EQ(child<QLabel>("LabelTone")->text(), "Key 12");
    KeyShift = -12;
    child<QPushButton>("ButtonToneMeno")->click();
    EXPECT_EQ(KeyShift, -12);
    CurrentMedia.tipo = mftPdf;
    KeyShift = 0;
    tap(Qt::Key_Minus, "-");
    EXPECT_EQ(KeyShift, 0);
}

TEST_F(TransportKeys, SeekBarReleaseIsClampedAndABarWithoutWidthSeeksNothing)
{
    auto *bar = child<QProgressBar>("ProgressSeek");
    ASSERT_GT(bar->width(), 0);
    // Pressing in the middle moves the bar to 500 as a preview. The song is not touched until the
    // button is released.
    mouse(bar, QEvent::MouseButtonPress, Qt::LeftButton, QPointF(bar->width() / 2.0, 2));
    EXPECT_TRUE(percents.isEmpty());
    EXPECT_EQ(bar->value(), 500);
    mouse(bar, QEvent::MouseButtonRelease, Qt::LeftButton, QPointF(bar->width() * 3.0, 2));
    mouse(bar, QEvent::MouseButtonRelease, Qt::LeftButton, QPointF(-40, 2));
    // Three widths to the right is cut to 100 and 40 pixels left of the bar to 0, so dragging past
    // an end seeks to that end.
    EXPECT_EQ(percents, (QList<double>{100.0, 0.0}));

    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(bar, &enter);
    EXPECT_TRUE(window_->controlFlags().seekBarHover);
    EXPECT_TRUE(window_->StopGesture);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(bar, &leave);
    EXPECT_FALSE(window_->controlFlags().seekBarHover);
    EXPECT_FALSE(window_->StopGesture);

    // The fixed width keeps a layout from widening the bar again. The percentage is a share of the
    // width, and with none there is nothing to work it out from.
    bar->setFixedWidth(0);
    bar->resize(0, bar->height());
    percents.clear();
    mouse(bar, QEvent::MouseButtonRelease, Qt::LeftButton, QPointF(0, 2));
    EXPECT_TRUE(percents.isEmpty());
}

TEST_F(TransportKeys, AFocusedEditKeepsItsCharacters)
{
    auto *search = child<QLineEdit>("EditSearch");
    search->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), search);
    EXPECT_TRUE(window_->keys().IN_EDITCONTROL());
    // With the focus elsewhere these three would seek, toggle play and raise the key, which is why
    // the lists and counters are checked below.
    tap(Qt::Key_F, "f");
    tap(Qt::Key_Space, " ");
    tap(Qt::Key_Plus, "+");
    EXPECT_EQ(search->text(), "f +");
    EXPECT_TRUE(seeks.isEmpty());
    EXPECT_EQ(toggles, 0);
    EXPECT_EQ(KeyShift, 0);
    tap(Qt::Key_Backspace, "\b");
    EXPECT_EQ(search->text(), "f ");
}

TEST_F(TransportKeys, TheStartPointEditHasItsOwnKeys)
{
    SongSeconds = 10;
    StartPoint = 0;
    auto *edit = child<QLineEdit>("EditStartPoint");
    // The panel is opened first because a hidden edit does not take the focus, and the keys would
    // then go to the window.
    window_->stage().ShowExtendedPanel(true);
    edit->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), edit);
    tap(Qt::Key_F, "f");
    tap(Qt::Key_F, "f");
    // Each F adds 50 to the start point and each R takes 50 away, so two F give 100 and one R goes
    // back to 50. The song itself is not moved.
    EXPECT_EQ(StartPoint, 100);
    EXPECT_EQ(edit->text(), "100");
    tap(Qt::Key_R, "r");
    EXPECT_EQ(StartPoint, 50);
    tap(Qt::Key_A, "a"); // swallowed
    EXPECT_EQ(edit->text(), "50");
    EXPECT_TRUE(seeks.isEmpty());
    edit->setText("99999");
    tap(Qt::Key_Return, "\r");
    // Return takes the typed number and limits it by the song: for a length of 10 s the 99999
    // becomes 9000.
    EXPECT_EQ(StartPoint, 9000);
}

TEST_F(TransportKeys, TheEmbeddedModeIgnoresEveryKey)
{
    EmbeddedMode = true;
    ConfirmExit = false;
    tap(Qt::Key_Space, " ");
    tap(Qt::Key_F, "f");
    tap(Qt::Key_F1, QString());
    // Switched back before the checks, as the mode is global and would make later tests lose their
    // keys.
    EmbeddedMode = false;
    EXPECT_EQ(toggles, 0);
    EXPECT_TRUE(seeks.isEmpty());
    // In the normal mode a key press sets this to true, so the key was dropped before even that
    // step.
    EXPECT_FALSE(ConfirmExit);
}

} // namespace
