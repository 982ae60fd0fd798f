// The mixer panel in the real main window on the real engine (device 0,
// manual clock): opened by its button and the X and I keys, filling the
// window with FULLSCREEN_MIXER, strips that follow a playing KAR, the
// channel detail, and the window's whole-look routines.

#include "engine_window_world.h"

#include "common/options.h"
#include "common/player_state.h"
#include "engine/mixer/midi_mixer.h"
#include "library/songlist_view.h"
#include "shell/mainwindow/demo_songs.h"
#include "shell/mainwindow/mixer_controller.h"
#include "shell/widgets/main_window_mixer.h"
#include "shell/widgets/main_window_overlays.h"
#include "shell/widgets/main_window_song_lists.h"
#include "shell/widgets/mixer_panel.h"
#include "test_env.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

namespace {

QString colourOf(quint32 argb)
{
    return QStringLiteral("color: %1;").arg(QColor::fromRgba(argb).name(QColor::HexArgb));
}

class MixerWindow : public enginewindow::EngineWindowTest {
protected:
    void SetUp() override
    {
        EngineWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        panel_ = window_->mixerPanel();
        ASSERT_NE(panel_, nullptr);
    }
    template <typename T = QWidget> T *child(QWidget *in, const char *name) const
    {
        T *w = in->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    MixerPanel *panel_ = nullptr;
};

TEST_F(MixerWindow, ButtonAndKeysOpenAndCloseThePanel)
{
    QApplication::setActiveWindow(window_.get());
    window_->karaokePanel()->setFocus(); // letters typed in an edit box are text
    EXPECT_FALSE(panel_->isVisible());
    auto *button = child<QPushButton>(window_.get(), "ButtonMixer");
    button->click();
    EXPECT_TRUE(panel_->isVisible());
    EXPECT_EQ(panel_->width(), kMixerStripWidth);
    EXPECT_TRUE(button->isChecked());
    panel_->findChild<QPushButton *>(QStringLiteral("ButtonMixerClose"))->click();
    EXPECT_FALSE(panel_->isVisible());

    // I: the panel in its instrument mode, where the digits switch channels.
    tap(Qt::Key_I, QStringLiteral("i"));
    ASSERT_TRUE(panel_->isVisible());
    EXPECT_TRUE(window_->mixer().FMixerInstrumentMode);
    window_->TimerEventTimer();
    EXPECT_TRUE(child<QLabel>(panel_, "LabelMixerInstrumentMode")->isVisible());
    tap(Qt::Key_3, QStringLiteral("3"));
    EXPECT_EQ(ChannelLevel.get(2), 0);
    // X closes it and leaves the instrument mode.
    tap(Qt::Key_X, QStringLiteral("x"));
    EXPECT_FALSE(panel_->isVisible());
    EXPECT_FALSE(window_->mixer().FMixerInstrumentMode);
}

TEST_F(MixerWindow, FullScreenMixerFillsTheWindowAndGivesTheBarsBack)
{
    FULLSCREEN_MIXER = true;
    QWidget *top = child(window_.get(), "PanelTop");
    QWidget *status = child(window_.get(), "StatusBar1");
    window_->mixer().ButtonMixerClick();
    QCoreApplication::processEvents();
    ASSERT_TRUE(panel_->isVisible());
    EXPECT_EQ(panel_->geometry(), window_->centralWidget()->rect());
    EXPECT_FALSE(top->isVisible());
    EXPECT_FALSE(status->isVisible());
    window_->resize(1000, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel_->size(), window_->centralWidget()->size());
    window_->mixer().ButtonMixerClick();
    EXPECT_FALSE(panel_->isVisible());
    EXPECT_TRUE(top->isVisible());
    EXPECT_TRUE(status->isVisible());
    // Back to the strip at the right.
    FULLSCREEN_MIXER = false;
    window_->mixer().ButtonMixerClick();
    EXPECT_EQ(panel_->width(), kMixerStripWidth);
}

TEST_F(MixerWindow, AChannelSwitchedOffReadsGreyAndOff)
{
    MIXER_ANIMATION = false;
    CurrentMedia.tipo = mftMidi;
    ChannelProgram.set(4, 21);
    ChannelLevel.set(4, 0);
    window_->mixer().ButtonMixerClick();
    window_->TimerEventTimer();
    QLabel *strip = panel_->stripLabel(4);
    EXPECT_FALSE(strip->text().isEmpty()); // the name comes from the bank loaded
    EXPECT_EQ(strip->styleSheet(), colourOf(kStripOffColour));
    panel_->ShowChannelDetail(4);
    EXPECT_TRUE(panel_->detailShown());
    EXPECT_EQ(panel_->muteButton()->text(), QStringLiteral("OFF"));
    EXPECT_TRUE(child<QLabel>(panel_, "labeltracknum")->text().startsWith(QStringLiteral("Track :5  ")));

    // Any level above 0 switches it on.
    child<QSlider>(panel_, "TrackVol")->setValue(1);
    EXPECT_EQ(ChannelLevel.get(4), 1);
    EXPECT_EQ(strip->styleSheet(), colourOf(kStripOnColour));
    EXPECT_EQ(panel_->muteButton()->text(), QStringLiteral("ON"));
    panel_->muteButton()->click();
    EXPECT_EQ(ChannelLevel.get(4), 0);
    EXPECT_EQ(child<QSlider>(panel_, "TrackVol")->value(), 0);
    EXPECT_EQ(panel_->muteButton()->text(), QStringLiteral("OFF"));
    panel_->ButtonCloseDetailClick();
    EXPECT_FALSE(panel_->detailShown());
}

// The detail is built when a strip first opens it, with the output list
// the window gave the panel before and the instrument lists filled.
TEST_F(MixerWindow, TheDetailBuiltAtItsFirstOpeningHasWhatThePanelWasGiven)
{
    MIXER_ANIMATION = false;
    // The MIDI port's lists: General MIDI names, whatever sound banks loaded.
    USE_VSE = false;
    CurrentMedia.tipo = mftMidi;
    EXPECT_EQ(panel_->findChild<QWidget *>(QStringLiteral("VertScrollBoxDetail")), nullptr);
    EXPECT_FALSE(panel_->detailShown());
    const QStringList outputs{QStringLiteral("(Default out)"), QStringLiteral("Out1: Card A -> L"),
                              QStringLiteral("Out2: Card B")};
    panel_->setOutputDevices(outputs);
    panel_->hideDetail();
    window_->mixer().ButtonMixerClick();
    panel_->ShowChannelDetail(2);
    ASSERT_TRUE(panel_->detailShown());
    auto *out = child<QComboBox>(panel_, "ComboOut");
    ASSERT_NE(out, nullptr);
    QStringList shown;
    for (int i = 0; i < out->count(); ++i)
        shown << out->itemText(i);
    EXPECT_EQ(shown, outputs);
    EXPECT_EQ(child<QComboBox>(panel_, "ComboBoxPC")->count(), 128);
    EXPECT_EQ(child<QComboBox>(panel_, "ComboBoxInstr")->count(), 128);
    EXPECT_EQ(child<QComboBox>(panel_, "ComboBoxDrums")->count(), 128);
}

// The strips are built when the panel first opens, with the volumes and the
// metronome the window gave the panel before, and the label the status bar
// holds was there from the start.
TEST_F(MixerWindow, TheStripsBuiltAtTheFirstOpeningShowWhatThePanelWasGiven)
{
    MIXER_ANIMATION = false;
    CurrentMedia.tipo = mftMidi;
    EXPECT_EQ(panel_->findChild<QWidget *>(QStringLiteral("VertScrollBox1")), nullptr);
    EXPECT_NE(window_->findChild<QLabel *>(QStringLiteral("LabelHave2nd")), nullptr);
    panel_->setSongVolumeSliders(40, 65);
    panel_->setMainVolumeSlider(70);
    MetronomeOn = true;
    panel_->updateMetronomeButton();
    panel_->clearStripLabels();
    panel_->hideDetail();

    window_->mixer().ButtonMixerClick();
    ASSERT_TRUE(panel_->isVisible());
    auto *strips = child<QWidget>(panel_, "VertScrollBox1");
    ASSERT_NE(strips, nullptr);
    EXPECT_TRUE(strips->isVisible());
    EXPECT_EQ(strips->width(), kMixerStripWidth);
    EXPECT_EQ(child<QSlider>(panel_, "SongVolume")->value(), 40);
    EXPECT_EQ(child<QSlider>(panel_, "SecondTrackVolume")->value(), 65);
    EXPECT_EQ(child<QSlider>(panel_, "TrackMainVolume")->value(), 70);
    EXPECT_TRUE(child<QPushButton>(panel_, "ButtonMetronome")->isChecked());
    for (int ch = 0; ch < 16; ++ch)
        EXPECT_EQ(panel_->stripLabel(ch)->property("Tag").toInt(), ch);
    MetronomeOn = false;
}

TEST_F(MixerWindow, LoadingTheDetailLocksNothingButTheUserDoes)
{
    MIXER_ANIMATION = false;
    CurrentMedia.tipo = mftMidi;
    // The slider shows channel 0's pan; channel 6 has another one, so
    // loading its detail moves the slider.
    ChannelPan.set(6, 20);
    ChannelReverb.set(6, 90);
    window_->mixer().ButtonMixerClick();
    panel_->ShowChannelDetail(6);
    EXPECT_EQ(child<QSlider>(panel_, "TrackPan")->value(), 20);
    EXPECT_FALSE(ChannelPanLocked.get(6));
    EXPECT_FALSE(ChannelReverbLocked.get(6));
    EXPECT_EQ(child<QLabel>(panel_, "LabelTrMidiPan")->text(), QStringLiteral("Pan :20"));
    child<QSlider>(panel_, "TrackPan")->setValue(100);
    EXPECT_EQ(ChannelPan.get(6), 100);
    EXPECT_TRUE(ChannelPanLocked.get(6));
    EXPECT_EQ(child<QLabel>(panel_, "LabelTrMidiPan")->text(), QStringLiteral("Pan :100"));
    EXPECT_FALSE(ChannelReverbLocked.get(6));
}

TEST_F(MixerWindow, StripsFollowAPlayingKar)
{
    DemoSong song;
    ASSERT_TRUE(ParseDemoSong(DemoSongSource(), song));
    const QString folder = testenv::privateHome() + QStringLiteral("/SONGS");
    QDir().mkpath(folder);
    const QString kar = QDir(folder).filePath(DemoSongBaseName(song) + QStringLiteral(".kar"));
    ASSERT_TRUE(WriteDemoKar(song, kar));
    window_->mixer().ButtonMixerClick();
    GlobalSongOpenHooks().stopSong();
    GlobalSongOpenHooks().resetInterface(false);
    GlobalSongOpenHooks().startSongByPath(0, kar);
    ASSERT_EQ(CurrentMedia.tipo, mftMidi);

    int namedStrips = 0;
    int loudestMeter = 0;
    for (int i = 0; i < 30; ++i) {
        play(100);
        for (int ch = 0; ch < 16; ++ch)
            loudestMeter = std::max(loudestMeter, panel_->stripMeter(ch)->value());
    }
    for (int ch = 0; ch < 16; ++ch)
        if (!panel_->stripLabel(ch)->text().isEmpty())
            ++namedStrips;
    EXPECT_GT(namedStrips, 0);
    EXPECT_GT(loudestMeter, 0);
    EXPECT_TRUE(panel_->midiControls()->isVisible());
    EXPECT_TRUE(child(panel_, "ButtonMixFunc1")->isVisible());

    // The strip's right click switches its channel off at once.
    int playing = -1;
    for (int ch = 0; ch < 16 && playing < 0; ++ch)
        if (!panel_->stripLabel(ch)->text().isEmpty())
            playing = ch;
    ASSERT_GE(playing, 0);
    panel_->LabelInstRightClick(playing);
    EXPECT_EQ(ChannelLevel.get(playing), 0);
    EXPECT_EQ(panel_->stripLabel(playing)->styleSheet(), colourOf(kStripOffColour));

    // The view reset empties the strips' names.
    GlobalSongOpenHooks().stopSong();
    GlobalSongOpenHooks().resetInterface(false);
    EXPECT_TRUE(panel_->stripLabel(playing)->text().isEmpty());
}

TEST_F(MixerWindow, WholeLookRoutines)
{
    // An unknown list size keeps the list but renews the texts.
    auto *book = child<QPushButton>(window_.get(), "ButtonBook");
    book->setText(QStringLiteral("stale"));
    SONGLIST_SIZE = 5;
    window_->songLists().ApplySongListSize();
    EXPECT_EQ(book->text(), QStringLiteral("BOOK"));

    CHORD_BAR_SIZE = 1;
    CHORD_BAR_CHORDNUM = 2;
    NO_AUTOSTART = true;
    CHECK_ALLDB = true;
    CHECK_EXTDB = false;
    window_->APPLY_VISUAL_OPTION(true);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(
            child(window_.get(), QStringLiteral("LabelChord%1").arg(i).toLatin1().constData())->isHidden(),
            i >= 3)
            << i;
    // The chord sung now is drawn larger than the others (17 px x 1.125).
    for (const auto &[name, pixels] : {std::pair{"LabelChord0", 17}, std::pair{"LabelChord1", 19}}) {
        QLabel *chord = child<QLabel>(window_.get(), name);
        chord->ensurePolished();
        EXPECT_EQ(chord->font().pixelSize(), pixels) << name;
    }
    EXPECT_EQ(child<QPushButton>(window_.get(), "ButtonStartPlay")->text(), QStringLiteral("LOAD"));
    EXPECT_TRUE(child<QCheckBox>(window_.get(), "CheckAllSonglist")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(window_.get(), "CheckSearchEx")->isChecked());
    CHORD_BAR_SIZE = 0;
    window_->overlays().applyChordBarLayout();
    EXPECT_TRUE(child(window_.get(), "ListChords")->isHidden());

    // The empty song.
    CurrentMedia.tipo = mftAudio;
    CurrentMedia.filename = QStringLiteral("/songs/x.mp3");
    window_->ClearCurrentSong();
    EXPECT_EQ(CurrentMedia.tipo, mftnone);
    EXPECT_EQ(child<QLabel>(window_.get(), "LabelCurrent")->text(), QStringLiteral("No song"));
    EXPECT_TRUE(child(window_.get(), "LabelHave2nd")->isHidden());
    EXPECT_EQ(child<QLabel>(window_.get(), "LabelCurrentMime")->text(), QStringLiteral("None"));
    // The function keys are numbered until the panel is first filled.
    window_->SetControlsRef();
    EXPECT_EQ(child<QLabel>(window_.get(), "ButtFN18")->text(), QStringLiteral("18"));
}

} // namespace
