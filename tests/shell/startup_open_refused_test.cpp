// A song file handed over by a second start, or named on the command line,
// that cannot be opened: a missing path or a folder is named in a message
// and nothing else happens; on the real main window and engine, a broken,
// empty, missing or folder path handed over while a song plays leaves that
// song playing with its title, and gives one message naming the file.

#include "engine_window_world.h"
#include "program_process.h"
#include "sparse_file.h"

#include "audio/audio_api.h"
#include "audio/pcm_files.h"
#include "common/player_state.h"
#include "engine/player/player_core.h"
#include "engine/player/song_replace.h"
#include "karaoke/widgets/karaoke_screen_widget.h"
#include "library/songlist_view.h"
#include "shell/startup/startup.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/song_grid_view.h"
#include "test_env.h"
#include "test_sound.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

constexpr int kRate = 44100;

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

TEST(StartupOpenRefused, AMissingPathOrAFolderIsNamedAndNothingStops)
{
    QStringList calls;
    SongOpenHooks h;
    h.stopSong = [&] { calls << "stop"; };
    h.resetInterface = [&](bool) { calls << "reset"; };
    h.startSongByPath = [&](int, const QString &) { calls << "start"; };
    testenv::notifier().clear();

    const QString missing = testenv::privateHome() + QStringLiteral("/missing.kar");
    EXPECT_FALSE(OpenSongFile(missing, h));
    EXPECT_FALSE(OpenSongFile(testenv::privateHome(), h));
    EXPECT_FALSE(OpenSongFile(QString(), h)); // no name: nothing to say

    EXPECT_TRUE(calls.isEmpty());
    const QStringList infos = testenv::notifier().infos;
    ASSERT_EQ(infos.size(), 2);
    EXPECT_TRUE(infos[0].contains(missing)) << infos[0].toStdString();
    EXPECT_TRUE(infos[0].contains(QStringLiteral("The file does not exist."))) << infos[0].toStdString();
    EXPECT_TRUE(infos[1].contains(testenv::privateHome())) << infos[1].toStdString();
    EXPECT_TRUE(infos[1].contains(QStringLiteral("It is a folder"))) << infos[1].toStdString();
    EXPECT_TRUE(testenv::notifier().warnings.isEmpty());
}

class HandOverWhilePlaying : public enginewindow::EngineWindowTest {
protected:
    void SetUp() override
    {
        EngineWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        songs_ = testenv::privateHome() + QStringLiteral("/songs/") +
                 QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                 QLatin1Char('/');
        QDir().mkpath(songs_);
    }


    qint64 positionMs(AudioHandle h) const
    {
        const qint64 bytes = audio::channelGetPosition(h, audio::PosByte);
        return bytes < 0 ? -1 : static_cast<qint64>(audio::channelBytes2Seconds(h, bytes) * 1000.0);
    }


    QString songs_;
};

TEST_F(HandOverWhilePlaying, ABadFileLeavesTheSongPlaying)
{
    const QString good = songs_ + QStringLiteral("Singing Now.wav");
    writeBytes(good, audio::wavFile(testsound::sine(440.0, kRate, 2, kRate * 20), kRate, 2));
    window_->handOver(good);
    const AudioHandle stream = ActiveSongStream();
    ASSERT_NE(stream, 0u);
    ASSERT_EQ(audio::channelIsActive(stream), audio::StatePlaying);
    play(500);
    const QString title = label("LabelCurrent");
    ASSERT_EQ(title, QStringLiteral("Singing Now"));

    struct Bad {
        const char *name;
        std::function<void(const QString &)> make;
        const char *reason;
    };
    const Bad bads[] = {
        {"broken.mp3", [](const QString &p) { writeBytes(p, QByteArray(4000, 'x')); },
         "It is not a song this player can open."},
        {"empty.kar", [](const QString &p) { writeBytes(p, QByteArray()); }, "The file is empty."},
        {"folder.mp3", [](const QString &p) { QDir().mkpath(p); }, "It is a folder"},
        {"missing.wav", [](const QString &) {}, "The file does not exist."},
    };
    for (const Bad &b : bads) {
        SCOPED_TRACE(b.name);
        const QString path = songs_ + QString::fromLatin1(b.name);
        b.make(path);
        testenv::notifier().clear();
        const qint64 before = positionMs(stream);

        window_->handOver(path);

        ASSERT_EQ(testenv::notifier().infos.size(), 1);
        const QString info = testenv::notifier().infos.first();
        EXPECT_TRUE(info.contains(path)) << info.toStdString();
        EXPECT_TRUE(info.contains(QString::fromLatin1(b.reason))) << info.toStdString();
        EXPECT_TRUE(testenv::notifier().warnings.isEmpty());
        EXPECT_EQ(ActiveSongStream(), stream);
        EXPECT_EQ(CurrentMedia.filename, good);
        play(300);
        EXPECT_EQ(audio::channelIsActive(stream), audio::StatePlaying);
        EXPECT_GE(positionMs(stream), before + 250);
        EXPECT_EQ(label("LabelCurrent"), title);
    }
}

// A double click on a song of the list that cannot be opened, while another
// song of the list plays.
TEST_F(HandOverWhilePlaying, ADoubleClickOnABrokenSongLeavesTheSongPlaying)
{
    writeBytes(songs_ + QStringLiteral("a good.wav"),
               audio::wavFile(testsound::sine(440.0, kRate, 2, kRate * 20), kRate, 2));
    writeBytes(songs_ + QStringLiteral("b broken.mp3"), QByteArray(4000, 'x'));
    DONT_HIDE_SONGLIST = true;
    ListFolders.set(kDemoList, songs_);
    CurrentSongList = kDemoList;
    OPEN_SONGLIST(QString(), false);
    ASSERT_EQ(SongListSongs.size(), 2);
    const int good = NativePath(SongListSongs[0].Filename).endsWith(QStringLiteral("good.wav")) ? 0 : 1;

    window_->songGrid()->selectGridCell(GridCell{0, good});
    window_->StringGrid1CellDblClick();
    const AudioHandle stream = ActiveSongStream();
    ASSERT_NE(stream, 0u);
    play(500);
    const QString title = label("LabelCurrent");
    const QString next = label("LabelNext");
    const qint64 before = positionMs(stream);
    testenv::notifier().clear();

    window_->songGrid()->selectGridCell(GridCell{0, 1 - good});
    window_->StringGrid1CellDblClick();

    ASSERT_EQ(testenv::notifier().infos.size(), 1);
    EXPECT_TRUE(testenv::notifier().infos.first().contains(QStringLiteral("b broken.mp3")));
    EXPECT_EQ(ActiveSongStream(), stream);
    play(300);
    EXPECT_EQ(audio::channelIsActive(stream), audio::StatePlaying);
    EXPECT_GE(positionMs(stream), before + 250);
    EXPECT_EQ(label("LabelCurrent"), title);
    EXPECT_EQ(label("LabelNext"), next);
}

// What the refusal of a 3 GiB file may add to the process: far less than the
// file. The thread sanitizer keeps several bytes of shadow for every byte the
// program touches, so the same buffers read several times larger there.
#if defined(__SANITIZE_THREAD__)
constexpr qint64 kRefusalGrowthKib = 300 * 1024;
#else
constexpr qint64 kRefusalGrowthKib = 50 * 1024;
#endif

// The program builds a handed-over song on its worker: a 3 GiB file named
// .kar is refused within 2 s with the usual message, the window's thread and
// the song go on meanwhile, and the file is never read whole.
TEST_F(HandOverWhilePlaying, AHugeFileIsRefusedOnTheWorkerWhileTheSongPlaysOn)
{
    const QString good = songs_ + QStringLiteral("Singing Now.wav");
    writeBytes(good, audio::wavFile(testsound::sine(440.0, kRate, 2, kRate * 20), kRate, 2));
    window_->handOver(good);
    const AudioHandle stream = ActiveSongStream();
    ASSERT_NE(stream, 0u);
    play(500);
    const QString title = label("LabelCurrent");
    const QString huge = songs_ + QStringLiteral("huge.kar");
    ASSERT_TRUE(testenv::writeSparseFile(huge, "MThd", testenv::kHugeFileSize));
    SetSongBuildMode(SongBuildMode::Worker);
    testenv::notifier().clear();
    const qint64 before = positionMs(stream);
    const qint64 memoryBefore = programtest::ResidentKib(QCoreApplication::applicationPid());

    QElapsedTimer refused;
    refused.start();
    window_->handOver(huge);
    // The hand-over came back at once; the song plays on while it is built.
    play(100);
    while (testenv::notifier().infos.isEmpty() && refused.elapsed() < 2000) {
        play(20);
        QCoreApplication::processEvents();
    }
    SetSongBuildMode(SongBuildMode::Inline);

    ASSERT_EQ(testenv::notifier().infos.size(), 1) << "not refused within 2 s";
    EXPECT_LT(refused.elapsed(), 2000);
    EXPECT_TRUE(testenv::notifier().infos.first().contains(huge));
    EXPECT_TRUE(
        testenv::notifier().infos.first().contains(QStringLiteral("It is not a song this player can open.")));
    EXPECT_FALSE(SongReplacementPending());
    EXPECT_LT(programtest::ResidentKib(QCoreApplication::applicationPid()) - memoryBefore, kRefusalGrowthKib);
    EXPECT_EQ(ActiveSongStream(), stream);
    EXPECT_EQ(CurrentMedia.filename, good);
    EXPECT_EQ(label("LabelCurrent"), title);
    play(300);
    EXPECT_EQ(audio::channelIsActive(stream), audio::StatePlaying);
    EXPECT_GE(positionMs(stream), before + 350);
}

} // namespace
