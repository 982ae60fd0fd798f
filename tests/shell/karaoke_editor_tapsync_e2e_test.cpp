// Tap synchronisation through the karaoke editor on the real main window and
// engine (audio device 0 on the manual clock): a new lyrics synchronisation
// on the demo KAR, Enter taps at pumped positions that become the blocks'
// times, the song saved under a new name, and the copy started with those
// lyrics at those times.

#include "engine_window_world.h"

#include "common/notifier.h"
#include "common/paths.h"
#include "common/player_state.h"
#include "engine/player/playing_song.h"
#include "engine/player/song_start.h"
#include "karaoke/lyric_model.h"
#include "karaoke/widgets/karaoke_editor.h"
#include "karaoke/widgets/karaoke_editor_opener.h"
#include "scripted_prompter.h"
#include "shell/mainwindow/editor_player_wiring.h"
#include "shell/mainwindow/window_commands.h"
#include "shell/widgets/karaoke_editor_wiring.h"
#include "test_env.h"

#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <deque>

namespace {

using enginewindow::EngineWindowTest;

class KaraokeEditorTapSyncE2E : public EngineWindowTest {
protected:
    void SetUp() override
    {
        EngineWindowTest::SetUp();
        if (IsSkipped() || !window_)
            return;
        WireKaraokeEditor(window_.get());
        // Yes to every yes/no question, a new name at the three-way one.
        prompter_.nextAnswer = true;
        prompter_.nextChoice = Prompter::Choice::No;
        SetPrompter(&prompter_);
        testenv::notifier().clear();
    }
    void TearDown() override
    {
        delete FormKaraokeEditor.data();
        GlobalWindowCommands().showKaraokeEditor = nullptr;
        ResetEditorPlayerWiring();
        SetPrompter(nullptr);
        testenv::notifier().clear();
        EngineWindowTest::TearDown();
    }
    ScriptedPrompter prompter_;
};

TEST_F(KaraokeEditorTapSyncE2E, TapsAtTheEnginePositionAreSavedAndTheCopyStartsWithThem)
{
    const QString kar = writeDemoKar();
    ASSERT_FALSE(kar.isEmpty());
    ASSERT_TRUE(OpenSongFile(kar, GlobalSongOpenHooks()));
    ASSERT_EQ(CurrentMedia.tipo, mftMidi);
    play(500);

    window_->findChild<QPushButton *>(QStringLiteral("ButtonKarEditor"))->click();
    TFormKaraokeEditor *editor = FormKaraokeEditor;
    ASSERT_NE(editor, nullptr);
    editor->setLeftButtonHeld([] { return false; });

    // A new lyrics synchronisation stops the song; the memo takes the text.
    editor->findChild<QPushButton *>(QStringLiteral("BtnNewSyncroLyrics"))->click();
    play(100);
    EXPECT_EQ(MainChannelState, 0);
    auto *memo = editor->findChild<QPlainTextEdit *>(QStringLiteral("MemoLyricsInput"));
    ASSERT_TRUE(memo->isVisible());
    const QStringList words{QStringLiteral("uno due tre quattro cinque sei"),
                            QStringLiteral("sette otto nove dieci undici dodici")};
    memo->setPlainText(words.join(u'\n'));
    editor->findChild<QRadioButton *>(QStringLiteral("RadioModeWord"))->click();

    // Rec arms and starts the song from its start; Enter taps.
    QTest::mousePress(editor->findChild<QPushButton *>(QStringLiteral("BtnRec")), Qt::LeftButton);
    ASSERT_TRUE(editor->syncRecorder().Armed());
    ASSERT_EQ(QApplication::focusWidget(), editor);
    play(100);
    ASSERT_EQ(MainChannelState, 1);
    std::vector<quint32> taps;
    while (editor->syncRecorder().Armed()) {
        play(230);
        taps.push_back(static_cast<quint32>(std::llround(GlobalPlayerHooks().positionSeconds() * 1000.0)));
        tap(Qt::Key_Return, QStringLiteral("\r"));
        ASSERT_LE(taps.size(), 12u);
    }
    ASSERT_EQ(taps.size(), 12u);
    EXPECT_GT(taps[0], 0u);
    EXPECT_TRUE(testenv::notifier().infos.contains("Synchronization completed"));

    // The taps are the lyric blocks' times (a line break takes its word's).
    QStringList texts;
    std::vector<quint32> times;
    for (const TSylBlock &b : editor->doc().Blocks()) {
        if (b.Kind != bkSyllable)
            continue;
        texts << b.Text.trimmed();
        times.push_back(b.Pos);
    }
    EXPECT_EQ(texts, words.join(u' ').split(u' '));
    EXPECT_EQ(times, taps);

    // Saved under a new name in the exported-songs folder.
    const QString copy = QDir(ExportedSongsFolder).filePath(QStringLiteral("copy.kar"));
    ASSERT_TRUE(QDir().mkpath(ExportedSongsFolder));
    prompter_.saveAs = copy;
    testenv::notifier().clear();
    editor->findChild<QPushButton *>(QStringLiteral("BtnSave"))->click();
    EXPECT_EQ(testenv::notifier().infos, QStringList{"Saved"});
    EXPECT_EQ(prompter_.saveStarts.last(), QDir(ExportedSongsFolder).filePath(QFileInfo(kar).fileName()));
    EXPECT_FALSE(editor->doc().IsDirty());
    EXPECT_TRUE(editor->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The copy starts with the tapped lyrics.
    ASSERT_TRUE(OpenSongFile(copy, GlobalSongOpenHooks()));
    ASSERT_EQ(CurrentMedia.filename, copy);
    EXPECT_EQ(CurrentMedia.KarType, ktLyrics);
    QStringList loaded;
    std::vector<quint32> loadedTimes;
    for (const AUDIO_MARK &m : SongOnStage().lyrics().AudioMarks) {
        if (m.text.trimmed().isEmpty())
            continue;
        loaded << m.text.trimmed();
        loadedTimes.push_back(m.pos);
    }
    ASSERT_EQ(loaded, texts);
    for (size_t i = 0; i < taps.size(); ++i)
        EXPECT_LE(std::abs(static_cast<int>(loadedTimes[i]) - static_cast<int>(taps[i])), 2) << i;
}

} // namespace
