/*
 * Builds the sounds and karaoke files the player tests feed in, and gives each test a fresh player
 * on a simulated clock. SetUp puts the clock under test control, opens device 0, resets the global
 * player state and only then registers the view, the events and the re-sync scheduler. After that,
 * time moves only through play(), which renders a block of sound and then runs the steps posted to
 * the event loop. TearDown goes the other way: streams, device, leftover posted steps, then the
 * hooks that point into the fixture.
 */
#include "player_fixture.h"

#include "audio/pcm_files.h"
#include "chords/chord_marks.h"
#include "common/options.h"
#include "common/paths.h"
#include "common/player_state.h"
#include "engine/player/markers.h"
#include "engine/player/player_core.h"
#include "engine/player/playing_song.h"
#include "engine/player/song_start.h"
#include "engine/player/sync_callbacks.h"
#include "karaoke/lyric_model.h"
#include "library/play_history.h"
#include "library/songlist_view.h"
#include "smf_builder.h"
#include "test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace playertest {

Samples tone(double seconds, int channels, double freq, double amplitude)
{
    return testsound::sine(freq, kRate, channels, static_cast<int>(seconds * kRate), amplitude);
}

Samples silence(double seconds, int channels)
{
    return Samples(static_cast<size_t>(seconds * kRate) * channels, 0);
}

// Syllable k sits at tick 480 * k, so at the default 500000 microseconds per quarter the first is
// due at 0.5 s and the fourth at 2 s. Only the first note waits a quarter; the later ones start on
// the tick where the one before ends.
QByteArray quarterKar(int quarters, quint32 tempo)
{
    constexpr quint32 kPpq = 480;
    smf::Track conductor;
    conductor.tempo(0, tempo).end();
    smf::Track words;
    words.text(0, "@KMIDI KARAOKE FILE");
    for (int k = 1; k <= quarters; ++k)
        words.lyric(kPpq, (k % 4 == 1 ? QByteArray("\\W") : QByteArray(" w")) + QByteArray::number(k));
    words.end(kPpq * 2);
    smf::Track notes;
    for (int k = 1; k <= quarters; ++k)
        notes.noteOn(k == 1 ? kPpq : 0, 0, 60, 90).noteOff(kPpq, 0, 60);
    notes.end();
    return smf::file(1, kPpq, {conductor, words, notes});
}

QByteArray wavBytes(const Samples &s, int channels, int rate)
{
    return audio::wavFile(s, rate, channels);
}

// The assertions leave only this function, so a caller carries on after a failed write. That is
// why writeWav looks for the file afterwards.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

bool writeWav(const QString &path, const Samples &s, int channels, int rate)
{
    writeFile(path, wavBytes(s, channels, rate));
    return QFileInfo::exists(path);
}

void PlayerTest::SetUp()
{
    ASSERT_TRUE(dir_.isValid());
    audio::setManualClock(true);
    ASSERT_TRUE(audio::init(0, kRate, 0));
    SetDefaultOptions();
    ResetPlayerState();
    StageStreams() = SongStreams();
    ResetPlayerCore();
    SongOnStage().clearLyrics();
    ResetSongListView();
    ClearMarkers();
    MarkerJumpOnBar = true;
    SetupDataPaths(false, dir_.filePath(QStringLiteral("Documents")));
    ASSERT_TRUE(CreateDataFolders(false));
    CreatePlayedSongBits();
    AssignFadeTables();
    StartHistoryFiles();
    testenv::notifier().clear();
    SetPlayerView(&view_);
    InitPlayerEvents();
    // Steps are kept instead of timed, so a test decides when the second has passed. The lambda
    // holds this fixture, which is why TearDown clears the scheduler.
    SetReSyncScheduler([this](int, std::function<void()> step) { reSyncSteps_.push_back(std::move(step)); });
}

void PlayerTest::TearDown()
{
    // The player's streams first: audio::free() itself trips over a tempo
    // stream that frees its source while it walks the channel table.
    for (AudioHandle h : StageStreams().SongChannels)
        audio::streamFree(h);
    for (AudioHandle h : StageStreams().VmkChannels)
        audio::streamFree(h);
    audio::streamFree(StageStreams().SecondTrackChannel);
    audio::streamFree(MetronomeChannel);
    audio::free();
    runPosted();
    FreePlayerEvents();
    SetPlayerView(nullptr);
    SetReSyncScheduler(nullptr);
    SetSongSettingsLoader(nullptr);
    ResetSongListView();
    FreePlayedSongBits();
    ResetDataPaths();
}

QString PlayerTest::songPath(const QString &name) const
{
    return dir_.filePath(QStringLiteral("songs/") + name);
}

QString PlayerTest::wavSong(const QString &name, double seconds)
{
    const QString path = songPath(name);
    EXPECT_TRUE(writeWav(path, tone(seconds)));
    return path;
}

// Several passes, so that a step which posts another one gets that one run as well.
void PlayerTest::runPosted()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

void PlayerTest::play(int ms)
{
    // In blocks, so that each posted step runs close to when it was raised.
    int left = ms;
    while (left > 0) {
        const int step = std::min(left, 100);
        // 100 ms is 4410 frames at 44100 Hz. The product is formed in 64 bits before the division.
        audio::pump(static_cast<quint32>(static_cast<qint64>(step) * kRate / 1000));
        runPosted();
        left -= step;
    }
}

// Entries get ID 0, meaning no database row; a test that needs one sets the ID afterwards. Titles
// and singers count from 1, and `row` is not checked against the list.
void PlayerTest::setList(const QStringList &files, int row)
{
    SongListSongs.clear();
    int id = 0;
    for (const QString &file : files) {
        TVonliraListSong s;
        s.ID = 0;
        s.Filename = file;
        s.Title = QStringLiteral("Title ") + QString::number(++id);
        s.Singer = QStringLiteral("Singer ") + QString::number(id);
        SongListSongs.append(s);
    }
    view_.cell = SongGridCell{row, 0, 0};
}

qint64 PlayerTest::positionMs(AudioHandle h)
{
    const qint64 pos = audio::channelGetPosition(h, audio::PosByte);
    if (pos < 0)
        return -1;
    return static_cast<qint64>(std::llround(audio::channelBytes2Seconds(h, pos) * 1000.0));
}

} // namespace playertest
