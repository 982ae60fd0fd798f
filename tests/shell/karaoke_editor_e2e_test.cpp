// The karaoke editor on the real main window and engine, audio device 0 on
// the manual clock: the editor button opens it on the demo KAR (and refuses
// other kinds), its cursor follows the pumped position, Space pauses and
// resumes the song, a click on empty timeline seeks the song there, a
// dragged block lands on the 10 ms grid, Esc stops the song and leaves the
// editor open, and closing with changes asks Save / Discard / Cancel.

#include "engine_window_world.h"

#include "common/notifier.h"
#include "common/player_state.h"
#include "karaoke/widgets/karaoke_editor.h"
#include "karaoke/widgets/karaoke_editor_opener.h"
#include "karaoke/widgets/karaoke_editor_timeline.h"
#include "shell/mainwindow/demo_songs.h"
#include "shell/mainwindow/editor_player_wiring.h"
#include "shell/mainwindow/main_timer.h"
#include "shell/mainwindow/window_commands.h"
#include "shell/startup/startup.h"
#include "shell/widgets/karaoke_editor_wiring.h"
#include "scripted_prompter.h"
#include "test_env.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using enginewindow::EngineWindowTest;

class KaraokeEditorE2E : public EngineWindowTest {
protected:
    void SetUp() override
    {
        EngineWindowTest::SetUp();
        if (IsSkipped() || !window_)
            return;
        WireKaraokeEditor(window_.get());
        SetPrompter(&prompter_);
        testenv::notifier().infos.clear();
    }
    void TearDown() override
    {
        delete FormKaraokeEditor.data();
        GlobalWindowCommands().showKaraokeEditor = nullptr;
        ResetEditorPlayerWiring();
        SetPrompter(nullptr);
        EngineWindowTest::TearDown();
    }

    void startDemoKar()
    {
        const QString kar = writeDemoKar();
        ASSERT_FALSE(kar.isEmpty());
        ASSERT_TRUE(OpenSongFile(kar, GlobalSongOpenHooks()));
        ASSERT_EQ(CurrentMedia.tipo, mftMidi);
    }

    ScriptedPrompter prompter_;
};

TEST_F(KaraokeEditorE2E, OtherKindsAreRefused)
{
    CurrentMedia.tipo = mftPdf;
    ASSERT_TRUE(GlobalWindowCommands().showKaraokeEditor);
    GlobalWindowCommands().showKaraokeEditor();
    EXPECT_TRUE(FormKaraokeEditor.isNull());
    EXPECT_TRUE(testenv::notifier().infos.contains("Lyrics and Chords Editor not supported for this file"));
}

TEST_F(KaraokeEditorE2E, EditsTheDemoKarWhileItPlays)
{
    startDemoKar();
    auto *editorButton = window_->findChild<QPushButton *>(QStringLiteral("ButtonKarEditor"));
    ASSERT_NE(editorButton, nullptr);
    editorButton->click();
    TFormKaraokeEditor *editor = FormKaraokeEditor;
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(editor->isModal());
    EXPECT_EQ(label("LabelNext"), "STOP");
    ASSERT_GT(editor->doc().BlockCount(), 10);
    EXPECT_EQ(editor->doc().EditorLengthMs(), (SongSeconds + 1) * 1000);
    editor->setLeftButtonHeld([] { return false; });

    // The cursor follows the pumped position; the transport is mirrored.
    play(3000);
    ASSERT_EQ(MainChannelState, 1);
    EXPECT_NEAR(static_cast<double>(editor->doc().CurrentPos()), static_cast<double>(PlayPositionMs), 1.0);
    EXPECT_GT(editor->doc().CurrentPos(), 2000u);
    editor->TimerKaraokeEditorTimer();
    EXPECT_EQ(editor->findChild<QLabel *>(QStringLiteral("LabelTime"))->text(), label("LabelTime"));
    EXPECT_EQ(editor->findChild<QPushButton *>(QStringLiteral("ButtonPlay"))->text(), "||");

    // Space pauses and resumes the song through the main window.
    QTest::keyClick(editor, Qt::Key_Space);
    play(100);
    EXPECT_EQ(MainChannelState, 3);
    QTest::keyClick(editor, Qt::Key_Space);
    play(100);
    EXPECT_EQ(MainChannelState, 1);

    // A click on empty timeline seeks the song there.
    KaraokeEditorTimeline *timeline = editor->timeline();
    const TEditorGeometry &geo = editor->doc().Geometry();
    const int emptyY =
        static_cast<int>(kEditorRulerHeight + kEditorChordLaneH + geo.LaneCount() * kEditorLaneHeight + 5);
    ASSERT_LT(emptyY, timeline->height());
    QTest::mouseClick(timeline, Qt::LeftButton, {}, QPoint(static_cast<int>(geo.TimeToX(20000)), emptyY));
    play(200);
    EXPECT_GE(PlayPositionMs, 19900);
    EXPECT_LE(PlayPositionMs, 20600);
    EXPECT_NEAR(static_cast<double>(editor->doc().CurrentPos()), static_cast<double>(PlayPositionMs), 1.0);

    // A dragged syllable lands on the 10 ms grid.
    int index = -1;
    for (int i = 0; i < editor->doc().BlockCount(); ++i)
        if (editor->doc().Block(i)->Kind == bkSyllable) {
            index = i;
            break;
        }
    ASSERT_GE(index, 0);
    const TSylBlock before = *editor->doc().Block(index);
    timeline->setViewportLeft(before.X - 100);
    const QPoint from = TEditorGeometry::BlockRect(before).center().toPoint();
    QTest::mousePress(timeline, Qt::LeftButton, {}, from);
    QTest::mouseMove(timeline, from + QPoint(33, 0));
    QTest::mouseRelease(timeline, Qt::LeftButton, {}, from + QPoint(33, 0));
    const TSylBlock *after = editor->doc().Block(editor->doc().SelectedIdx());
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->Text, before.Text);
    EXPECT_EQ(after->Pos % 10, 0u);
    EXPECT_GT(after->Pos, before.Pos);
    EXPECT_TRUE(editor->doc().IsDirty());

    // Esc stops the song; the editor stays open.
    QTest::keyClick(editor, Qt::Key_Escape);
    play(100);
    EXPECT_EQ(MainChannelState, 0);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->doc().CurrentPos(), 0u);

    // Closing with the change asks; Cancel keeps it, No discards and closes.
    prompter_.nextChoice = Prompter::Choice::Cancel;
    editor->close();
    QCoreApplication::processEvents();
    ASSERT_EQ(prompter_.threeWay.size(), 1);
    EXPECT_TRUE(editor->isVisible());
    prompter_.nextChoice = Prompter::Choice::No;
    editor->close();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(FormKaraokeEditor.isNull());
    EXPECT_EQ(prompter_.threeWay.size(), 2);
}

} // namespace
