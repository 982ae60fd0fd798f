// Chord detection on a song's MIDI stream: note starts and time signatures
// read from the stream in song time (a tempo change moves the milliseconds,
// note offs do not count, "6/8" marks split their bars), the two errors of
// an unreadable stream, and the chord table the song start fills.

#include "player_fixture.h"

#include "audio/midi/midi_api.h"
#include "chords/chord_marks.h"
#include "common/options.h"
#include "common/player_state.h"
#include "engine/player/chord_detection.h"
#include "engine/player/player_core.h"
#include "engine/player/playing_song.h"
#include "engine/player/song_start.h"

#include "smf_builder.h"

using namespace playertest;

namespace {

constexpr quint16 kPpq = 480;

QByteArray timeSig(int nom, int denomPower)
{
    return QByteArray(1, static_cast<char>(nom)) + QByteArray(1, static_cast<char>(denomPower)) +
           QByteArray("\x18\x08", 2);
}

// Notes of one chord at `delta` after the last event, each held `hold` ticks
// (the note offs land together after it).
void chord(smf::Track &t, quint32 delta, std::initializer_list<int> keys, quint32 hold, int ch = 0)
{
    bool first = true;
    for (int k : keys) {
        t.noteOn(first ? delta : 0, ch, k, 90);
        first = false;
    }
    first = true;
    for (int k : keys) {
        t.noteOff(first ? hold : 0, ch, k);
        first = false;
    }
}

class ChordDetectionStream : public PlayerTest {
protected:
    void TearDown() override
    {
        for (AudioHandle h : opened_)
            audio::streamFree(h);
        SetChordDetector(nullptr);
        PlayerTest::TearDown();
    }
    AudioHandle open(const QString &name, const QByteArray &bytes)
    {
        const QString path = songPath(name);
        writeFile(path, bytes);
        const AudioHandle h = audio::midiStreamCreateFile(path, audio::StreamDecode | audio::MidiSilent, 0);
        if (h)
            opened_.push_back(h);
        return h;
    }
    std::vector<AudioHandle> opened_;
};

} // namespace

TEST_F(ChordDetectionStream, SongTimeAcrossATempoChangeAndNoteOffsIgnored)
{
    // 120 bpm for bar 1, then 60 bpm. E is still held into bar 2 and ends
    // there: its note off must not turn F into FMaj7.
    smf::Track conductor;
    conductor.tempo(0, 500000).meta(0, 0x58, timeSig(4, 2)).tempo(kPpq * 4, 1000000).end();
    smf::Track notes;
    notes.noteOn(0, 0, 64, 90).noteOn(0, 0, 60, 90).noteOn(0, 0, 67, 90);
    notes.noteOff(kPpq * 2, 0, 60).noteOff(0, 0, 67);
    notes.noteOn(kPpq * 2, 0, 65, 90).noteOn(0, 0, 69, 90).noteOn(0, 0, 72, 90); // bar 2
    notes.noteOff(10, 0, 64);
    notes.noteOff(kPpq - 10, 0, 65).noteOff(0, 0, 69).noteOff(0, 0, 72);
    chord(notes, kPpq, {67, 71, 74}, kPpq); // bar 2, second half
    notes.end();
    const AudioHandle h = open(QStringLiteral("tempo.mid"), smf::file(1, kPpq, {conductor, notes}));
    ASSERT_NE(h, 0u) << audio::errorCode();

    EXPECT_EQ(GetStreamPpqn(h), kPpq);
    const std::vector<TChordEvent> r = DetectStreamChords(h);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0], (TChordEvent{0, 0, 1, false, QStringLiteral("C")}));
    EXPECT_EQ(r[1], (TChordEvent{2000, kPpq * 4, 2, false, QStringLiteral("F")}));
    EXPECT_EQ(r[2], (TChordEvent{4000, kPpq * 6, 2, true, QStringLiteral("G")}));
}

TEST_F(ChordDetectionStream, TimeSignatureMarksSetTheBars)
{
    // Marks read "6/8 24 8": six eighths, split into halves of 720 ticks;
    // in 3/4 the same notes make one chord per bar.
    struct Case {
        int nom, denomPower;
        size_t chords;
    };
    for (const Case c : {Case{6, 3, 3}, Case{3, 2, 2}}) {
        smf::Track conductor;
        conductor.tempo(0, 500000).meta(0, 0x58, timeSig(c.nom, c.denomPower)).end();
        smf::Track notes;
        chord(notes, 0, {60, 64, 67}, kPpq * 3 / 2);
        chord(notes, 0, {62, 65, 69}, kPpq * 3 / 2);
        chord(notes, 0, {67, 71, 74}, kPpq);
        notes.end();
        const AudioHandle h =
            open(QStringLiteral("sig%1.mid").arg(c.nom), smf::file(1, kPpq, {conductor, notes}));
        ASSERT_NE(h, 0u);
        const std::vector<TChordEvent> r = DetectStreamChords(h);
        ASSERT_EQ(r.size(), c.chords) << c.nom;
        if (c.nom == 6) {
            EXPECT_EQ(r[1], (TChordEvent{750, 720, 1, true, QStringLiteral("Dmin")}));
        }
        EXPECT_EQ(r.back(), (TChordEvent{1500, 1440, 2, false, QStringLiteral("G")})) << c.nom;
    }
}

TEST_F(ChordDetectionStream, UnreadableStreams)
{
    try {
        DetectStreamChordsChecked(0, DefaultChordDetectorOptions());
        ADD_FAILURE() << "no error for stream 0";
    } catch (const EChordDetectorBassError &e) {
        EXPECT_STREQ(e.what(), "HSTREAM non valido (= 0)");
    }
    // A sound file has no tick resolution.
    const QString wav = wavSong(QStringLiteral("tone.wav"), 0.2);
    const AudioHandle h = audio::streamCreateFile(wav, 0, 0, audio::StreamDecode);
    ASSERT_NE(h, 0u);
    opened_.push_back(h);
    try {
        GetStreamPpqn(h);
        ADD_FAILURE() << "no error for a sound file";
    } catch (const EChordDetectorBassError &e) {
        EXPECT_TRUE(
            QString::fromUtf8(e.what()).startsWith(QStringLiteral("Impossibile leggere PPQN (BASS error ")))
            << e.what();
    }

    ChordTrack track;
    track.ChordMarks.set(0, AUDIO_MARK{5, QStringLiteral("Am")});
    EXPECT_EQ(DetectSongChords(0, track), 0);
    EXPECT_EQ(track.ChordMarks[0].pos, kUnusedChordPos);
    track.ChordMarks.set(0, AUDIO_MARK{5, QStringLiteral("Am")});
    EXPECT_EQ(DetectSongChords(h, track), 0);
    EXPECT_EQ(track.ChordMarks[0].pos, kUnusedChordPos);
}

TEST_F(ChordDetectionStream, SongStartFillsTheChordTable)
{
    smf::Track conductor;
    conductor.tempo(0, 500000).meta(0, 0x58, timeSig(4, 2)).end();
    smf::Track notes;
    chord(notes, 0, {57, 60, 64, 67}, kPpq * 4); // A C E G
    chord(notes, 0, {65, 69, 72}, kPpq * 4);
    notes.end();
    const QString path = songPath(QStringLiteral("chords.mid"));
    writeFile(path, smf::file(1, kPpq, {conductor, notes}));

    InstallChordDetector();
    CHORDS_CALCULATION = 1;
    StartSongByPath(0, path);
    ASSERT_NE(ActiveSongStream(), 0u);
    EXPECT_TRUE(CurrentMedia.HaveChords);
    const LyricModel &lyrics = SongOnStage().lyrics();
    ASSERT_EQ(lyrics.ChordMarkCount, 2);
    EXPECT_EQ(lyrics.ChordMarks[0], (AUDIO_MARK{0, QStringLiteral("Amin7")}));
    EXPECT_EQ(lyrics.ChordMarks[1].pos, 2000u);
    EXPECT_EQ(lyrics.ChordMarks[2].pos, kUnusedChordPos);

    CHORDS_CALCULATION = 0;
    StartSongByPath(0, path);
    EXPECT_FALSE(CurrentMedia.HaveChords);
}
