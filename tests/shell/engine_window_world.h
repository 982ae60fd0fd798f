#pragma once
// The world of the tests that drive the real main window on the real engine:
// a private documents folder, audio device 0 on the manual clock, the engine
// wired to the window, the sound banks loaded at start-up and the lyrics
// screen from the test's factory; and everything back to its start-up values
// once the window is gone.

#include "audio/audio_api.h"
#include "common/options.h"
#include "common/paths.h"
#include "common/player_state.h"
#include "engine/player/playing_song.h"
#include "engine/soundbanks/sound_banks.h"
#include "karaoke/widgets/karaoke_screen_widget.h"
#include "shell/mainwindow/demo_songs.h"
#include "shell/mainwindow/engine_wiring.h"
#include "shell/mainwindow/player_hooks.h"
#include "shell/startup/command_line.h"
#include "shell/startup/startup.h"
#include "shell/widgets/main_window.h"
#include "test_env.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <utility>

namespace enginewindow {

// The General MIDI SoundFont the demo songs play on is installed.
inline bool haveGmFont()
{
    return QFileInfo::exists(QStringLiteral("/usr/share/sounds/sf2/TimGM6mb.sf2")) ||
           QFileInfo::exists(QStringLiteral("/usr/share/sounds/sf2/default-GM.sf2"));
}

// Before anything of the program is made: an empty documents folder, the
// manual clock and the plain command line.
inline void prepareWorld()
{
    testenv::emptyHomeFolder(QStringLiteral("Documents"));
    audio::setManualClock(true);
    // A sound system of one output, on the clock: the window's default
    // output then plays on the manual clock even where a real sound server
    // runs (the tests' own one included).
    audio::setSimulatedDevices({QStringLiteral("Test output")});
    ApplyCommandLine(CommandLine());
}

// Before the window is made.
inline void prepare(TwMainW::KaraokeScreenFactory factory)
{
    prepareWorld();
    WireMainWindowToEngine();
    GlobalStartupHooks().loadSoundBanks = [] { LoadSoundBanks(); };
    TwMainW::setKaraokeScreenFactory(std::move(factory));
}

// After the window is gone.
inline void tearDown()
{
    GlobalPlayerHooks() = MainWindowPlayerHooks();
    GlobalSongOpenHooks() = SongOpenHooks();
    GlobalStartupHooks() = StartupHooks();
    TwMainW::setKaraokeScreenFactory(nullptr);
    FinalizeAll();
    audio::setSimulatedDevices({});
    ApplyCommandLine(CommandLine());
    SetDefaultOptions();
    ResetPlayerState();
    StageStreams() = SongStreams();
    ResetDataPaths();
    ConfirmExit = false;
}

// The window of such a test: made after prepare(), shown at 1280 x 720 with
// its timer stopped (the test ticks by hand) and the end-of-song countdown's
// steps kept in steps_ for the test to run.
class EngineWindowTest : public ::testing::Test {
protected:
    static constexpr int kRate = 44100;

    void SetUp() override
    {
        if (!haveGmFont())
            GTEST_SKIP() << "no General MIDI SoundFont (timgm6mb-soundfont)";
        prepare(CreateMainKaraokeScreen);
        window_ = std::make_unique<TwMainW>();
        ASSERT_TRUE(StartupDone);
        window_->timerEvent().stop();
        window_->setCountdownScheduler(
            [this](int ms, std::function<void()> step) { steps_.emplace_back(ms, std::move(step)); });
        window_->resize(1280, 720);
        window_->show();
    }
    void TearDown() override
    {
        window_.reset();
        tearDown();
    }

    // Renders `ms` of sound in blocks of 100 ms; after each block the posted
    // steps run, then one timer tick.
    void play(int ms)
    {
        for (int left = ms; left > 0; left -= 100) {
            audio::pump(static_cast<quint32>(std::min(left, 100) * kRate / 1000));
            QCoreApplication::processEvents();
            window_->TimerEventTimer();
        }
    }

    // A key pressed and released on the focused widget, else the window.
    void tap(int code, const QString &text, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : window_.get();
            QKeyEvent e(type, code, mods, text);
            QApplication::sendEvent(target, &e);
        }
    }
    // Writes the demo KAR into the private home's SONGS folder; its path,
    // or "" when it could not be written.
    static QString writeDemoKar()
    {
        DemoSong song;
        if (!ParseDemoSong(DemoSongSource(), song))
            return QString();
        const QString folder = testenv::privateHome() + QStringLiteral("/SONGS");
        QDir().mkpath(folder);
        const QString kar = QDir(folder).filePath(DemoSongBaseName(song) + QStringLiteral(".kar"));
        return WriteDemoKar(song, kar) ? kar : QString();
    }
    // The text of the window's label of that object name ("" when none).
    QString label(const char *name) const
    {
        const QLabel *l = window_->findChild<QLabel *>(QString::fromLatin1(name));
        return l ? l->text() : QString();
    }

    std::unique_ptr<TwMainW> window_;
    std::deque<std::pair<int, std::function<void()>>> steps_;
};

} // namespace enginewindow
