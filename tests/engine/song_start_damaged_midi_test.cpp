// A karaoke file damaged after its last whole track (its header promises more
// tracks, stray bytes or text follow) starts and plays what it holds, with
// its lyrics and its length, without an error message.

#include "player_fixture.h"

#include "audio/midi/midi_api.h"
#include "common/player_state.h"
#include "engine/player/player_core.h"
#include "engine/player/playing_song.h"
#include "engine/player/song_start.h"
#include "engine/player/transport.h"
#include "karaoke/lyric_model.h"
#include "midifile/midi_file.h"
#include "test_env.h"

#include "smf_builder.h"

using namespace playertest;

namespace {

constexpr quint16 kPpq = 480; // 500 ms per quarter

// Three tracks: tempo, twelve syllables on three lines from the first
// quarter on, and a note on each syllable; 6.5 s long.
QByteArray karTracks()
{
    smf::Track conductor;
    conductor.tempo(0, 500000).end();
    smf::Track words;
    words.text(0, "@KMIDI KARAOKE FILE");
    for (int k = 1; k <= 12; ++k)
        words.lyric(kPpq, (k % 4 == 1 ? QByteArray("\\W") : QByteArray(" w")) + QByteArray::number(k));
    words.end();
    smf::Track notes;
    for (int k = 1; k <= 12; ++k)
        notes.noteOn(k == 1 ? kPpq : 0, 0, 60, 90).noteOff(kPpq, 0, 60);
    notes.end();
    return conductor.chunk() + words.chunk() + notes.chunk();
}

class SongStartDamagedMidi : public PlayerTest {};

TEST_F(SongStartDamagedMidi, PlaysWhatTheFileHoldsWithItsLyrics)
{
    const QString intact = songPath(QStringLiteral("intact.kar"));
    writeFile(intact, smf::header(1, 3, kPpq) + karTracks());
    const AudioHandle reference = audio::midiStreamCreateFile(intact, audio::StreamDecode, 0);
    ASSERT_NE(reference, 0u) << audio::errorCode();
    const qint64 length = audio::channelGetLength(reference, audio::PosByte);
    audio::streamFree(reference);
    ASSERT_GT(length, 0);

    const QByteArray tails[] = {QByteArray("\x00\x00\x00\x0D\x0A\xFF\x2F\x00\x00\x00", 10),
                                QByteArray("\r\nSequenced for a karaoke club.\r\n")};
    int n = 0;
    for (const QByteArray &tail : tails) {
        SCOPED_TRACE(tail.toHex().toStdString());
        const QString path = songPath(QStringLiteral("damaged%1.kar").arg(++n));
        writeFile(path, smf::header(1, 5, kPpq) + karTracks() + tail);

        const std::shared_ptr<const TMidiFile2> model = audio::midiFileRead(path);
        ASSERT_TRUE(model);
        EXPECT_TRUE(model->isDamaged());
        const AudioHandle h = audio::midiStreamCreateModel(*model, path, audio::StreamDecode, 0);
        ASSERT_NE(h, 0u) << audio::errorCode();
        EXPECT_EQ(audio::channelGetLength(h, audio::PosByte), length);
        audio::streamFree(h);

        testenv::notifier().clear();
        StartSongByPath(0, path);
        EXPECT_TRUE(testenv::notifier().infos.isEmpty()) << testenv::notifier().infos.join('|').toStdString();
        EXPECT_EQ(CurrentMedia.tipo, mftMidi);
        EXPECT_EQ(CurrentMedia.KarType, ktLyrics);
        const AudioHandle song = ActiveSongStream();
        ASSERT_NE(song, 0u);
        EXPECT_EQ(audio::channelIsActive(song), audio::StatePlaying);
        EXPECT_EQ(audio::channelGetLength(song, audio::PosByte), length);
        EXPECT_EQ(SongOnStage().lyrics().LineTexts[1], QStringLiteral("W1 w2 w3 w4"));
        EXPECT_EQ(SongOnStage().lyrics().LineTexts[3], QStringLiteral("W9 w10 w11 w12"));

        play(2100);
        LyricCursor cursor;
        SungTextAt(SongOnStage().lyrics(), static_cast<quint32>(positionMs(song)), cursor);
        EXPECT_EQ(cursor.SungText, QStringLiteral("W5"));
        EXPECT_EQ(cursor.CurrentLine, 2);
        StopSong(); // the next file starts from a stopped player
    }
}

} // namespace
