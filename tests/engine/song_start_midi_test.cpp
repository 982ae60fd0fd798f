// MIDI and KAR songs: lyrics that follow the song, the end reported once,
// key and tempo mid-song, a long stretch at a changed tempo, the metronome's
// bars and beats, marker jumps on the bar and the time signature.

#include "open_counter.h"
#include "player_fixture.h"

#include "audio/midi/midi_api.h"
#include "common/options.h"
#include "common/player_state.h"
#include "engine/mixer/midi_mixer.h"
#include "engine/mixer/midi_out_port.h"
#include "engine/player/markers.h"
#include "engine/player/player_core.h"
#include "engine/player/playing_song.h"
#include "engine/player/song_start.h"
#include "engine/player/sync_callbacks.h"
#include "engine/player/transport.h"
#include "karaoke/lyric_model.h"
#include "test_env.h"

#include "smf_builder.h"

#include <QFile>

#include <array>
#include <mutex>

using namespace playertest;

namespace {

constexpr quint32 kPpq = 480; // 500 ms per quarter at 500,000 us

// A karaoke file of `quarters` syllables, one per quarter from the first
// quarter on, four to a line ("\W1 w2 w3 w4", "\W5 ..."), in 3/4, with a
// note on each syllable and marker events where asked.
QByteArray karFile(int quarters, const std::vector<std::pair<quint32, QByteArray>> &markers = {})
{
    smf::Track conductor;
    conductor.tempo(0, 500000).meta(0, 0x58, QByteArray("\x03\x02\x18\x08", 4));
    quint32 at = 0;
    for (const auto &[tick, name] : markers) {
        conductor.meta(tick - at, 0x06, name);
        at = tick;
    }
    conductor.end();
    smf::Track words;
    words.text(0, "@KMIDI KARAOKE FILE");
    for (int k = 1; k <= quarters; ++k) {
        const QByteArray text = (k % 4 == 1 ? QByteArray("\\W") : QByteArray(" w")) + QByteArray::number(k);
        words.lyric(kPpq, text);
    }
    words.end(kPpq * 2);
    smf::Track notes;
    for (int k = 1; k <= quarters; ++k)
        notes.noteOn(k == 1 ? kPpq : 0, 0, 60, 90).noteOff(kPpq - 10, 0, 60).raw(10, {0x90, 62, 0});
    notes.end();
    return smf::file(1, kPpq, {conductor, words, notes});
}

class SongStartMidi : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        // No default font, as in a fresh process: the songs here end at their
        // last event, with no release tail (a suite run before may have made
        // a font the default).
        audio::midiStreamSetFonts(0, {});
    }
    QString kar(const QString &name, int quarters,
                const std::vector<std::pair<quint32, QByteArray>> &markers = {})
    {
        const QString path = songPath(name);
        writeFile(path, karFile(quarters, markers));
        return path;
    }
    // The last syllable sung at the stream's position; cursor_ holds its line.
    QString sungAt(qint64 ms)
    {
        SungTextAt(SongOnStage().lyrics(), static_cast<quint32>(ms), cursor_);
        return cursor_.SungText;
    }
    LyricCursor cursor_;
};

TEST_F(SongStartMidi, KarStartsLyricsFollowAndTheEndIsReportedOnce)
{
    const QString song = kar(QStringLiteral("song.kar"), 12);
    const QString next = wavSong(QStringLiteral("next.wav"), 1.0);
    setList({song, next}, 0);
    StartSongByPath(0, QString());

    ASSERT_EQ(CurrentMedia.tipo, mftMidi);
    EXPECT_EQ(CurrentMedia.KarType, ktLyrics);
    const AudioHandle h = ActiveSongStream();
    ASSERT_NE(h, 0u);
    EXPECT_EQ(audio::channelIsActive(h), audio::StatePlaying);
    EXPECT_EQ(TimeSignatureText, QStringLiteral("3/4"));
    EXPECT_EQ(BeatsPerBar.load(), 3);
    EXPECT_EQ(TicksPerBeat.load(), 480);
    EXPECT_EQ(CurrentTempoBpm.load(), 120);
    EXPECT_TRUE(view_.tempoGapTimer);
    EXPECT_NE(MetronomeChannel, 0u);
    EXPECT_EQ(reSyncSteps_.size(), 1u); // the re-sync one second after the start
    ASSERT_TRUE(FAST_START);
    EXPECT_EQ(positionMs(h), 500); // at the first note

    play(2100);
    const qint64 pos = positionMs(h);
    EXPECT_NEAR(pos, 2600, 15);
    EXPECT_TRUE(sungAt(pos).endsWith(QStringLiteral("W5"))) << sungAt(pos).toStdString();
    EXPECT_EQ(cursor_.CurrentLine, 2);
    // Beats at ticks 0, 480, ... 2400: the sixth is bar 1, beat 3.
    EXPECT_EQ(MetronomeBar.load(), 1);
    EXPECT_EQ(MetronomeBeat.load(), 3);

    play(5000);
    EXPECT_TRUE(EndOfSongPending);
    EXPECT_EQ(CurrentMedia.filename, next);
    EndOfSongPending = false;
    play(1000);
    EXPECT_FALSE(EndOfSongPending);
}

TEST_F(SongStartMidi, KeyAndTempoChangeMidSong)
{
    StartSongByPath(0, kar(QStringLiteral("song.kar"), 16));
    const AudioHandle h = ActiveSongStream();
    play(1000);
    KeyShift = 3;
    SetSongKey(KeyShift);
    EXPECT_EQ(audio::midiStreamGetEvent(h, 0, audio::MidiEventTranspose), 103);
    EXPECT_NE(audio::midiStreamGetEvent(h, 9, audio::MidiEventTranspose), 103); // drums stay

    SetPlaybackSpeed(0.8);
    EXPECT_DOUBLE_EQ(TempoFactor, 0.8);
    EXPECT_EQ(CurrentTempoBpm.load(), 96);
    EXPECT_EQ(audio::midiStreamGetEvent(h, 0, audio::MidiEventTempo), 625000);
    const qint64 before = positionMs(h);
    play(1000);
    EXPECT_NEAR(positionMs(h) - before, 800, 15); // song time runs at 0.8
}

TEST_F(SongStartMidi, ThirtySecondsAtTempoOnePointTwoKeepTheLyricsInStep)
{
    FAST_START = false;
    StartSongByPath(0, kar(QStringLiteral("long.kar"), 80));
    const AudioHandle h = ActiveSongStream();
    SetPlaybackSpeed(1.2);
    EXPECT_EQ(CurrentTempoBpm.load(), 144);
    play(30000);
    const qint64 pos = positionMs(h);
    EXPECT_NEAR(pos, 36000, 40);
    // One syllable per 500 ms of song time: syllable 72 sounds from 36,000 ms.
    const int syllable = static_cast<int>((pos - 1) / 500);
    EXPECT_TRUE(sungAt(pos).endsWith(QString::number(syllable))) << sungAt(pos).toStdString();
    SeekToMs(10000, 1);
    EXPECT_EQ(positionMs(h), 10000);
    EXPECT_EQ(CurrentTempoBpm.load(), 144); // the factor is kept after a seek
    play(1000);
    EXPECT_NEAR(positionMs(h), 11200, 25);
}

TEST_F(SongStartMidi, MarkerJumpsOnTheNextBar)
{
    // Markers at quarters 12 and 24 (6 s and 12 s).
    const QString song = kar(QStringLiteral("marks.kar"), 30, {{kPpq * 12, "Verse"}, {kPpq * 24, "Chorus"}});
    StartSongByPath(0, song);
    ASSERT_EQ(MarkerCount, 2u);
    EXPECT_EQ(MarkerSlots[1].text, QStringLiteral("Chorus"));
    EXPECT_EQ(MarkerSlots[1].pos, 12000u);
    EXPECT_TRUE(view_.markersEnabled);
    const AudioHandle h = ActiveSongStream();
    EXPECT_EQ(positionMs(h), 500); // fast start at the first note
    play(500);
    SetPendingMarkerJump(1);
    // The next bar starts at 1.5 s (3/4 at 500 ms a beat): 12 s from there.
    play(600);
    EXPECT_EQ(PendingMarkerJump.load(), 0);
    EXPECT_NEAR(positionMs(h), 12100, 20);
    EXPECT_GT(view_.labelRefreshes, 0);
}

// A MIDI song's start installs the mixer's event syncs and the time-signature
// sync on its own stream; the next song's start takes them off the stream
// that played and puts its own on the new one.
TEST_F(SongStartMidi, EachStartInstallsTheSongSyncsOnItsOwnStream)
{
    StartSongByPath(0, kar(QStringLiteral("first.kar"), 12));
    const AudioHandle first = ActiveSongStream();
    ASSERT_NE(first, 0u);
    const std::array<AudioHandle, 5> firstSyncs{SongSyncHandles[2], SongSyncHandles[3], SongSyncHandles[4],
                                                SongSyncHandles[5], TimeSignatureSyncHandle};
    for (AudioHandle sync : firstSyncs)
        EXPECT_NE(sync, 0u);
    ChannelMeter.fill(0);
    play(1000);
    EXPECT_EQ(ChannelMeter[0], 90); // the note sync follows the song's notes

    StartSongByPath(0, kar(QStringLiteral("second.kar"), 12));
    const AudioHandle second = ActiveSongStream();
    ASSERT_NE(second, 0u);
    ASSERT_NE(second, first);
    for (AudioHandle sync : firstSyncs)
        EXPECT_FALSE(audio::channelRemoveSync(first, sync)); // already taken off
    ChannelMeter.fill(0);
    play(1000);
    EXPECT_EQ(ChannelMeter[0], 90);
    // The handles kept are the new stream's syncs.
    for (size_t i = 2; i <= 5; ++i) {
        EXPECT_TRUE(audio::channelRemoveSync(second, SongSyncHandles[i])) << i;
        SongSyncHandles[i] = 0;
    }
    EXPECT_TRUE(audio::channelRemoveSync(second, TimeSignatureSyncHandle));
    TimeSignatureSyncHandle = 0;
}

TEST_F(SongStartMidi, RestartKeepsTheKeyAndCheckOnlyLeavesThePlayingSong)
{
    const QString song = kar(QStringLiteral("song.kar"), 12);
    StartSongByPath(0, song);
    KeyShift = -2;
    START_SONG(0, song, true, false);
    EXPECT_EQ(KeyShift, -2);
    EXPECT_EQ(audio::midiStreamGetEvent(ActiveSongStream(), 0, audio::MidiEventTranspose), 98);

    const AudioHandle playing = ActiveSongStream();
    const MEDIA_FILE media = CurrentMedia;
    const QString other = kar(QStringLiteral("other.kar"), 12);
    const SongProbeResult check = CheckSongFile(other);
    EXPECT_TRUE(check.streamCreated);
    EXPECT_EQ(check.karType, ktLyrics);
    EXPECT_EQ(ActiveSongStream(), playing);
    EXPECT_EQ(CurrentMedia, media);
}

// The stream, the lyrics and the markers come from one read of the file.
TEST_F(SongStartMidi, TheSongFileIsReadOnceForItsSoundLyricsAndMarkers)
{
    const QString song = kar(QStringLiteral("once.kar"), 12, {{kPpq * 4, "Verse"}});
    OpenCounter counter(song);
    ASSERT_TRUE(counter.ok());

    StartSongByPath(0, song);
    EXPECT_EQ(counter.takeOpens(), 1);
    const AudioHandle h = ActiveSongStream();
    ASSERT_NE(h, 0u);
    EXPECT_EQ(CurrentMedia.KarType, ktLyrics);
    EXPECT_EQ(audio::midiStreamGetMarks(h, -1, audio::MidiMarkLyric, nullptr), 12);
    ASSERT_EQ(MarkerCount, 1u);
    EXPECT_EQ(MarkerSlots[0].text, QStringLiteral("Verse"));

    const SongProbeResult check = CheckSongFile(song);
    EXPECT_TRUE(check.streamCreated);
    EXPECT_EQ(check.karType, ktLyrics);
    EXPECT_EQ(counter.takeOpens(), 1);
}

// Records the short messages sent to the MIDI output port.
class RecordingPort : public MidiOutPort {
public:
    void shortMsg(quint8 status, quint8 data1, quint8) override
    {
        std::lock_guard lock(mutex);
        if (status == 153)
            clicks.push_back(data1);
    }
    void allNotesOffAndClear() override {}
    void storeEvent(const audio::MidiEvent &, bool) override {}
    void sendState() override {}
    void pause(int) override {}
    std::vector<int> takeClicks()
    {
        std::lock_guard lock(mutex);
        return std::exchange(clicks, {});
    }

    std::mutex mutex;
    std::vector<int> clicks;
};

TEST_F(SongStartMidi, MetronomeAccentsEveryFirstBeatAndOnlyForTheActiveSong)
{
    RecordingPort port;
    SetMidiOutPort(&port);
    USE_VSE = false;
    FAST_START = false;
    MetronomeOn = true;
    StartSongByPath(0, kar(QStringLiteral("three.kar"), 16));
    play(3400); // beats at 0, 0.5, ... 3.0 s
    EXPECT_EQ(port.takeClicks(), (std::vector<int>{34, 33, 33, 34, 33, 33, 34}));

    // The old song of a cross-fade clicks no more.
    const AudioHandle old = ActiveSongStream();
    StartSongByPath(0, kar(QStringLiteral("other.kar"), 16));
    ASSERT_NE(ActiveSongStream(), old);
    audio::channelPlay(old, false);
    play(1100);
    EXPECT_EQ(port.takeClicks(), (std::vector<int>{34, 33, 33}));
    MetronomeOn = false;
    SetMidiOutPort(nullptr);
}

// The message names the error of the stream's creation, not that of the
// calls that follow it on a stream of 0.
TEST_F(SongStartMidi, AFileWithoutLengthOrHeaderReportsTheCreationError)
{
    smf::Track sysExOnly; // events at tick 0 only: the song has no length
    sysExOnly.raw(0, {0xF0, 0x03, 0x41, 0x10, 0xF7}).end();
    const QByteArray files[] = {smf::file(0, kPpq, {sysExOnly}), QByteArray("MThd\0\0\0\x06garbage")};
    int k = 0;
    for (const QByteArray &bytes : files) {
        const QString path = songPath(QStringLiteral("bad%1.mid").arg(++k));
        writeFile(path, bytes);
        testenv::notifier().clear();
        StartSongByPath(0, path);
        EXPECT_EQ(ActiveSongStream(), 0u) << k;
        ASSERT_EQ(testenv::notifier().infos.size(), 1) << k;
        const QString info = testenv::notifier().infos.first();
        EXPECT_TRUE(info.contains(path)) << k;
        EXPECT_TRUE(info.endsWith(QStringLiteral("Audio error code: %1").arg(audio::ErrFileForm)))
            << k << " " << info.toStdString();
    }
}

TEST(MidiTiming, TimeSignaturesAndBeats)
{
    struct Case {
        const char *mark;
        const char *text;
        int beats;
        int unit;
    };
    for (const Case &c : {Case{"6/8 24 8", "6/8", 6, 8}, Case{"3/4", "3/4", 3, 4}, Case{"x/4", "N/D", 4, 4},
                          Case{"4/0 24 8", "N/D", 4, 4}, Case{"0/4", "N/D", 4, 4}, Case{"", "N/D", 4, 4}}) {
        ParseTimeSignature(QString::fromLatin1(c.mark));
        EXPECT_EQ(TimeSignatureText, QString::fromLatin1(c.text)) << c.mark;
        EXPECT_EQ(BeatsPerBar.load(), c.beats) << c.mark;
        EXPECT_EQ(BeatUnit.load(), c.unit) << c.mark;
    }
    EXPECT_EQ(NextBeatTick(0, 480), 0u);
    EXPECT_EQ(NextBeatTick(1, 480), 480u);
    EXPECT_EQ(NextBeatTick(480, 480), 480u);
    EXPECT_EQ(NextBeatTick(481, 480), 960u);
    EXPECT_EQ(NextBeatTick(5, 0), 5u); // a zero beat length counts as 1
}

} // namespace
