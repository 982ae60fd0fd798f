// A KAR song with its settings file and its events file, played through the
// real engine on device 0 with the manual clock: it starts in its stored
// key, the events fire in time order as the main timer would fire them, and
// again after a seek back before them.

#include "player_fixture.h"

#include "audio/midi/midi_api.h"
#include "common/options.h"
#include "common/paths.h"
#include "common/player_state.h"
#include "engine/mixer/midi_mixer.h"
#include "engine/player/player_core.h"
#include "engine/player/song_event_runner.h"
#include "engine/player/song_settings_loader.h"
#include "engine/player/song_start.h"
#include "engine/player/transport.h"
#include "library/song_events.h"
#include "library/song_settings.h"
#include "library/song_settings_form.h"
#include "test_env.h"


#include <QDir>
#include <QFileInfo>

using namespace playertest;

namespace {

class SongSettingsEndToEnd : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        InstallSongSettings();
        ClearEvents();
    }
    void TearDown() override
    {
        ClearEvents();
        SetSongSettingsLoader(nullptr);
        SetSongPlayerPort(nullptr);
        PlayerTest::TearDown();
    }

    // Renders in 100 ms steps, firing the due events after each as the
    // main window's timer does.
    void pumpTo(qint64 ms)
    {
        const AudioHandle h = ActiveSongStream();
        while (positionMs(h) < ms) {
            play(100);
            if (EventsFileLoaded)
                RunDueEvents(positionMs(h));
        }
    }
    static int transposeOf(AudioHandle h)
    {
        return static_cast<int>(audio::midiStreamGetEvent(h, 0, audio::MidiEventTranspose)) - 100;
    }
};

} // namespace

TEST_F(SongSettingsEndToEnd, StoredKeyThenEventsInOrderAndAgainAfterASeekBack)
{
    const QString song = songPath(QStringLiteral("song.kar"));
    writeFile(song, quarterKar(12));
    SongSettingsValues stored;
    stored.key = -1;
    ASSERT_TRUE(WriteSongSettingsFile(QDir(StoreFolder).filePath(QStringLiteral("song.kar.vls")),
                                      FillSongSettingsRecord(stored)));
    AddEvent(0, 1000, 2, 0, 0, 0, QString());  // key change +2
    AddEvent(4, 2000, 50, 0, 0, 0, QString()); // song volume 50
    ASSERT_TRUE(SongEvents.write(song + QStringLiteral(".vgev")));
    ClearEvents();

    StartSongByPath(0, song);
    const AudioHandle h = ActiveSongStream();
    ASSERT_NE(h, 0u);
    ASSERT_EQ(CurrentMedia.tipo, mftMidi);
    EXPECT_EQ(KeyShift, -1);
    EXPECT_EQ(SavedKeyShift, -1);
    EXPECT_EQ(transposeOf(h), -1);
    EXPECT_TRUE(EventsFileLoaded);
    EXPECT_EQ(view_.eventsPresent, 1);
    ASSERT_EQ(SongEvents.count(), 2);
    ASSERT_LT(positionMs(h), 1000);

    pumpTo(1100);
    EXPECT_EQ(KeyShift, 1);
    EXPECT_EQ(transposeOf(h), 1);
    EXPECT_EQ(SongVolume, 100);
    pumpTo(2100);
    EXPECT_EQ(SongVolume, 50);

    // The user changes key and volume; a seek back before both events makes
    // them fire again as the song passes them.
    KeyShift = 0;
    SetSongKey(0);
    SongVolume = 100;
    SeekToMs(600, 1);
    play(100);
    RunDueEvents(positionMs(h));
    EXPECT_EQ(KeyShift, 0);
    pumpTo(1100);
    EXPECT_EQ(KeyShift, 1);
    EXPECT_EQ(transposeOf(h), 1);
    pumpTo(2100);
    EXPECT_EQ(SongVolume, 50);
}

TEST_F(SongSettingsEndToEnd, AnUnreadableEventsFileIsKeptAndReported)
{
    const QString song = songPath(QStringLiteral("song.kar"));
    writeFile(song, quarterKar(8));
    // The count says 3, the file holds two records.
    AddEvent(0, 1000, 2, 0, 0, 0, QString());
    AddEvent(0, 2000, 1, 0, 0, 0, QString());
    QByteArray bytes = SongEvents.toBytes();
    bytes[0] = 3;
    writeFile(song + QStringLiteral(".vgev"), bytes);
    ClearEvents();

    StartSongByPath(0, song);
    ASSERT_NE(ActiveSongStream(), 0u);
    EXPECT_FALSE(EventsFileLoaded);
    EXPECT_EQ(SongEvents.count(), 0);
    EXPECT_TRUE(QFileInfo::exists(song + QStringLiteral(".vgev")));
    EXPECT_EQ(testenv::notifier().warnings.size(), 1);
    EXPECT_EQ(view_.eventsPresent, 0);
}

TEST_F(SongSettingsEndToEnd, ADamagedSettingsFileKeepsTheDefaultsAndTheSongPlays)
{
    const QString song = songPath(QStringLiteral("song.kar"));
    writeFile(song, quarterKar(8));
    writeFile(QDir(StoreFolder).filePath(QStringLiteral("song.kar.vls")), QByteArray(100, '\x58'));
    StartSongByPath(0, song);
    const AudioHandle h = ActiveSongStream();
    ASSERT_NE(h, 0u);
    EXPECT_EQ(audio::channelIsActive(h), audio::StatePlaying);
    EXPECT_EQ(KeyShift, 0);
    EXPECT_DOUBLE_EQ(TempoFactor, 1.0);
    EXPECT_EQ(SongVolume, 100);
}

TEST_F(SongSettingsEndToEnd, TheSettingsWindowsPortSeesTheMixer)
{
    const QString song = songPath(QStringLiteral("song.kar"));
    writeFile(song, quarterKar(8));
    SongSettingsValues stored;
    stored.key = 2;
    stored.tempoPercent = 90;
    stored.channels[3].programSet = true;
    stored.channels[3].program = 40;
    stored.channels[5].panSet = true;
    stored.channels[5].pan = 10;
    ASSERT_TRUE(WriteSongSettingsFile(QDir(StoreFolder).filePath(QStringLiteral("song.kar.vls")),
                                      FillSongSettingsRecord(stored)));
    StartSongByPath(0, song);
    ASSERT_NE(ActiveSongStream(), 0u);
    EXPECT_DOUBLE_EQ(TempoFactor, 0.9);
    const SongSettingsValues now = CurrentSongPlayerPort().currentSettings();
    EXPECT_EQ(now.key, 2);
    EXPECT_EQ(now.tempoPercent, 90);
    EXPECT_TRUE(now.channels[3].programSet);
    EXPECT_EQ(now.channels[3].program, 40);
    EXPECT_TRUE(now.channels[5].panSet);
    EXPECT_EQ(now.channels[5].pan, 10);

    // Saved again and read back: the same record.
    CurrentMedia.id = 0;
    ASSERT_TRUE(SaveCurrentSongSettings(CurrentSongPlayerPort(), true));
    QByteArray record;
    ASSERT_TRUE(ReadSongSettingsFile(QDir(StoreFolder).filePath(QStringLiteral("song.kar.vls")), record));
    SongSettingsValues back;
    SongSettingsFromRecord(record, back, nullptr);
    EXPECT_EQ(back.key, 2);
    EXPECT_EQ(back.channels[3].program, 40);
}
