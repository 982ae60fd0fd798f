// The cue panel from the keyboard, on the real engine and the manual clock:
// J opens the panel on the announced song (no cue yet), the main timer shows
// the running pre-listening position, Ctrl+F moves the cue by 50 ms, F and R
// seek the pre-listening stream, Enter sets the cue at the position and
// closes the panel, which frees the stream; Esc closes without a new cue.

#include "engine_window_world.h"

#include "audio/audio_api.h"
#include "audio/pcm_files.h"
#include "common/player_state.h"
#include "shell/mainwindow/player_hooks.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/main_window_stage.h"
#include "shell/widgets/preview_panel.h"
#include "shell/widgets/song_grid_view.h"
#include "test_env.h"
#include "test_sound.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

class PreviewPanelE2E : public enginewindow::EngineWindowTest {
protected:
    double previewSeconds() const
    {
        return audio::channelBytes2Seconds(PreviewChannel,
                                           audio::channelGetPosition(PreviewChannel, audio::PosByte));
    }
};

TEST_F(PreviewPanelE2E, TheCuePointFromTheKeyboard)
{
    const QString path = testenv::privateHome() + QStringLiteral("/next.wav");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(audio::wavFile(testsound::sine(440, kRate, 2, kRate * 10, 0.3), kRate, 2));
    }
    // Announced as the next song, which enables the cue button.
    ASSERT_TRUE(GlobalPlayerHooks().setNextSongPath);
    GlobalPlayerHooks().setNextSongPath(path);
    ASSERT_EQ(NextMedia.tipo, mftAudio);
    QApplication::setActiveWindow(window_.get());
    ASSERT_FALSE(window_->songGrid()->isVisible());
    EXPECT_EQ(label("LabelCueTime"), QStringLiteral("NO CUE"));

    tap(Qt::Key_J, QStringLiteral("j"));
    ASSERT_TRUE(window_->stage().cuePanelShown());
    ASSERT_NE(PreviewChannel, 0u);
    EXPECT_EQ(CueStartMs, 0);
    play(1000);
    EXPECT_EQ(label("LabelPreTime"), QStringLiteral("00:01:000"));

    tap(Qt::Key_F, QStringLiteral("\x06"), Qt::ControlModifier);
    EXPECT_EQ(CueStartMs, 50);
    EXPECT_EQ(label("LabelCueTime"), QStringLiteral("00:00:050"));
    EXPECT_NEAR(previewSeconds(), 0.05, 0.001);

    tap(Qt::Key_F, QStringLiteral("f")); // +3 s in the panel, not on the song
    EXPECT_NEAR(previewSeconds(), 3.05, 0.001);
    tap(Qt::Key_R, QStringLiteral("r"));
    EXPECT_NEAR(previewSeconds(), 0.05, 0.001);
    play(500);

    tap(Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_FALSE(window_->stage().cuePanelShown());
    EXPECT_EQ(PreviewChannel, 0u);
    EXPECT_NEAR(CueStartMs, 550, 2);
    EXPECT_EQ(label("LabelCueTime"), QStringLiteral("00:00:550"));

    // Opened again: it plays from the cue; Esc closes and keeps the cue.
    tap(Qt::Key_J, QStringLiteral("j"));
    ASSERT_TRUE(window_->stage().cuePanelShown());
    EXPECT_NEAR(previewSeconds(), 0.55, 0.001);
    tap(Qt::Key_Escape, QString());
    EXPECT_FALSE(window_->stage().cuePanelShown());
    EXPECT_EQ(PreviewChannel, 0u);
    EXPECT_NEAR(CueStartMs, 550, 2);
}

} // namespace
