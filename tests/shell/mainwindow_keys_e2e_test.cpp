// An evening from the keyboard, on the real engine and audio device 0 with
// the manual clock: the demo KAR plays, "+" twice raises the key by two
// semitones with the chords, F seeks 3 s, Space pauses and resumes, and End
// leaves nothing to follow the song. Keys arrive as key events through the
// window's event filter. From the start the keys belong to the karaoke view.

#include "engine_window_world.h"

#include "audio/audio_api.h"
#include "chords/chord_marks.h"
#include "common/options.h"
#include "common/player_state.h"
#include "engine/player/player_core.h"
#include "engine/player/playing_song.h"
#include "engine/player/transport.h"
#include "library/songlist_view.h"
#include "shell/mainwindow/demo_songs.h"
#include "shell/mainwindow/player_hooks.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/main_window_keys.h"
#include "shell/widgets/song_grid_view.h"
#include "test_env.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

class MainWindowKeysE2E : public enginewindow::EngineWindowTest {
};

TEST_F(MainWindowKeysE2E, TheDemoKarFromTheKeyboard)
{
    const QString kar = writeDemoKar();
    ASSERT_FALSE(kar.isEmpty());
    ListFolders.set(kDemoList, QFileInfo(kar).path() + QLatin1Char('/'));
    QApplication::setActiveWindow(window_.get());

    CurrentSongList = kDemoList;
    OPEN_SONGLIST(QString(), false);
    ASSERT_TRUE(window_->songGrid()->isVisible());
    window_->songGrid()->setFocus();
    window_->songGrid()->selectGridCell(GridCell{0, 0});
    tap(Qt::Key_Space, " "); // books the song as the next one
    EXPECT_EQ(label("LabelNext"), "Twinkle Twinkle Little Star.kar");
    tap(Qt::Key_Return, "\r");
    ASSERT_EQ(CurrentMedia.tipo, mftMidi);
    ASSERT_TRUE(CurrentMedia.HaveChords);
    ASSERT_FALSE(window_->songGrid()->isVisible()); // the karaoke view
    const AudioHandle stream = ActiveSongStream();
    play(2000);
    EXPECT_EQ(audio::channelIsActive(stream), audio::StatePlaying);

    // "+" twice: key +2, the chords with it.
    const ChordMarkTable &chords = SongOnStage().lyrics().ChordMarks;
    ASSERT_EQ(chords[0].text, "C");
    tap(Qt::Key_Plus, "+");
    tap(Qt::Key_Plus, "+");
    EXPECT_EQ(KeyShift, 2);
    EXPECT_EQ(chords[0].text, "D");
    EXPECT_EQ(chords[2].text, "G"); // F + 2
    play(200);
    EXPECT_EQ(label("LabelTone"), "Key 2");

    // F: 3 s forward.
    const double before = ActivePositionSeconds();
    tap(Qt::Key_F, "f");
    EXPECT_NEAR(ActivePositionSeconds(), before + 3.0, 0.05);

    // Space pauses, Space resumes.
    tap(Qt::Key_Space, " ");
    EXPECT_EQ(audio::channelIsActive(stream), audio::StatePaused);
    const double pausedAt = ActivePositionSeconds();
    play(1000);
    EXPECT_DOUBLE_EQ(ActivePositionSeconds(), pausedAt);
    tap(Qt::Key_Space, " ");
    EXPECT_EQ(audio::channelIsActive(stream), audio::StatePlaying);
    play(1000);
    EXPECT_NEAR(ActivePositionSeconds(), pausedAt + 1.0, 0.15);

    // End: nothing follows the song.
    tap(Qt::Key_End, QString());
    EXPECT_EQ(label("LabelNext"), "STOP");
    EXPECT_TRUE(NextIsStop);
    for (int ms = 0; ms < 60000 && !SongEnded; ms += 100)
        play(100);
    ASSERT_TRUE(SongEnded);
    play(200);
    while (!steps_.empty()) {
        steps_.front().second();
        steps_.pop_front();
    }
    play(500);
    EXPECT_NE(audio::channelIsActive(ActiveSongStream()), audio::StatePlaying);
    EXPECT_EQ(CurrentMedia.filename, kar);
}

// No edit holds the keys when the window first shows: the karaoke view's
// Backspace opens the current song list and puts the focus into its search
// box, where a focused search box would have taken it as an edit key.
TEST_F(MainWindowKeysE2E, TheKaraokeViewHasTheKeysFromTheStart)
{
    const QString kar = writeDemoKar();
    ASSERT_FALSE(kar.isEmpty());
    ListFolders.set(kDemoList, QFileInfo(kar).path() + QLatin1Char('/'));
    CurrentSongList = kDemoList;
    QApplication::setActiveWindow(window_.get());
    ASSERT_FALSE(window_->songGrid()->isVisible());
    EXPECT_FALSE(window_->keys().IN_EDITCONTROL());

    tap(Qt::Key_Backspace, "\b");
    EXPECT_TRUE(window_->songGrid()->isVisible());
    auto *search = window_->findChild<QLineEdit *>(QStringLiteral("EditSearch"));
    ASSERT_TRUE(search);
    EXPECT_EQ(QApplication::focusWidget(), search);
}

} // namespace
