// Karaoke files as they are found: a file that is damaged after its last
// whole track, and one that carries thousands of binary lyric and text events
// after its words, give the song's own lines and nothing else.

#include "karaoke/lyric_model.h"
#include "karaoke/midi_lyric_builder.h"
#include "smf_builder.h"
#include "textformat_fixture.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using smf::Track;

constexpr quint16 kPpq = 480;

// Four lines of three syllables, one syllable per quarter, the last line in
// UTF-8 with accents; "@" information texts before the words. Without its
// End-of-Track event, so that more events can follow the words.
Track wordsTrack()
{
    Track t;
    t.text(0, "@KMIDI KARAOKE FILE").text(0, "@TA song");
    const char *syllables[] = {"\\Hel", "lo ",    "world", "/Sing", " a", " song",
                               "/Junk", " stays", " out",  "/co",   "ra", "\xC3\xA7\xC3\xA3o"};
    for (const char *s : syllables)
        t.lyric(kPpq, s);
    return t;
}

Track conductorTrack()
{
    return Track().tempo(0, 500000).meta(0, 0x58, QByteArray("\x04\x02\x18\x08", 4)).end();
}

Track notesTrack()
{
    Track t;
    for (int k = 0; k < 12; ++k)
        t.noteOn(k == 0 ? kPpq : 0, 0, 60 + k, 90).noteOff(kPpq, 0, 60 + k);
    return t.end();
}

const QStringList kLines = {"", "Hello world", "Sing a song", "Junk stays out", QString::fromUtf8("coração"),
                            ""};

// The lyric model built from a file's marks.
struct Built {
    TKarType kind = ktNoKar;
    QStringList lines;
    std::vector<AUDIO_MARK> marks;
    std::vector<quint32> syllableTimes;
    int chords = 0;
    bool utf8 = false;
};

Built build(const TMidiFile2 &file)
{
    LyricModel model;
    const TMidiMarks marks(file);
    Built out;
    out.kind = BuildMidiLyrics(model, marks);
    out.lines = lyricLines(model, static_cast<int>(kLines.size()));
    out.marks.assign(model.AudioMarks.begin(), model.AudioMarks.begin() + model.AudioMarkCount);
    out.syllableTimes = model.SyllableTimes;
    out.chords = model.ChordMarkCount;
    out.utf8 = marks.isUtf8();
    return out;
}

void expectSameLyrics(const Built &got, const Built &want, const char *name)
{
    EXPECT_EQ(got.kind, want.kind) << name;
    EXPECT_EQ(got.lines, want.lines) << name;
    ASSERT_EQ(got.marks.size(), want.marks.size()) << name;
    for (size_t i = 0; i < got.marks.size(); ++i) {
        EXPECT_EQ(got.marks[i].pos, want.marks[i].pos) << name << " mark " << i;
        EXPECT_EQ(got.marks[i].text, want.marks[i].text) << name << " mark " << i;
    }
    EXPECT_EQ(got.syllableTimes, want.syllableTimes) << name;
    EXPECT_EQ(got.chords, want.chords) << name;
    EXPECT_EQ(got.utf8, want.utf8) << name;
}

TEST(MidiDamagedSong, AJunkTailAfterTheLastTrackKeepsTracksLyricsAndLength)
{
    const std::vector<Track> tracks = {conductorTrack(), Track(wordsTrack()).end(), notesTrack()};
    const QByteArray body = smf::file(1, kPpq, tracks).mid(14);
    TMidiFile2 whole;
    ASSERT_TRUE(whole.ReadFromData(smf::file(1, kPpq, tracks)));
    ASSERT_FALSE(whole.isDamaged());
    const Built wholeLyrics = build(whole);
    ASSERT_EQ(wholeLyrics.kind, ktLyrics);
    ASSERT_EQ(wholeLyrics.lines, kLines);

    // The header promises five tracks; three are there, then stray bytes.
    struct Case {
        const char *name;
        QByteArray tail;
    };
    const Case cases[] = {
        {"a few stray bytes", QByteArray("\x00\x00\x00\x0D\x0A\xFF\x2F\x00\x00\x00", 10)},
        {"text with a line break", "\r\nThis song was sequenced for a karaoke club.\r\n"},
        {"text", "Sequenced for a karaoke club"},
    };
    for (const Case &c : cases) {
        TMidiFile2 f;
        ASSERT_TRUE(f.ReadFromData(smf::header(1, 5, kPpq) + body + c.tail, "damaged.kar")) << c.name;
        EXPECT_TRUE(f.isValid()) << c.name;
        EXPECT_TRUE(f.isDamaged()) << c.name;
        EXPECT_EQ(f.tracks().size(), 3u) << c.name;
        EXPECT_EQ(f.events(), whole.events()) << c.name;
        EXPECT_EQ(f.playTicks(), whole.playTicks()) << c.name;
        EXPECT_EQ(f.duration(), whole.duration()) << c.name;
        EXPECT_EQ(f.duration(), 6500u) << c.name;
        expectSameLyrics(build(f), wholeLyrics, c.name);
    }
}

TEST(MidiDamagedSong, ThousandsOfBinaryEventsShowNoGarbage)
{
    // After the words, 3,000 lyric and text events of random bytes, as a
    // binary block stored in such events is: every one holds a control byte.
    std::mt19937 rng(20240530);
    const char controls[] = {0x01, 0x02, 0x03, 0x04, 0x07, 0x08, 0x0B,
                             0x0C, 0x0E, 0x10, 0x1A, 0x1B, 0x1F, 0x7F};
    Track words = wordsTrack();
    Track junkTrack;
    for (int i = 0; i < 3000; ++i) {
        QByteArray bytes(static_cast<qsizetype>(1 + rng() % 48), '\0');
        for (char &b : bytes)
            b = static_cast<char>(rng() & 0xFF);
        bytes[static_cast<qsizetype>(rng() % static_cast<quint32>(bytes.size()))] =
            controls[rng() % sizeof controls];
        const quint32 delta = rng() % 40;
        Track &t = i % 3 == 0 ? junkTrack : words;
        (rng() & 1) ? t.lyric(delta, bytes) : t.text(delta, bytes);
    }

    TMidiFile2 clean;
    ASSERT_TRUE(
        clean.ReadFromData(smf::file(1, kPpq, {conductorTrack(), Track(wordsTrack()).end(), notesTrack()})));
    TMidiFile2 junk;
    ASSERT_TRUE(junk.ReadFromData(
        smf::file(1, kPpq, {conductorTrack(), words.end(), notesTrack(), junkTrack.end()})));
    const TMidiMarks marks(junk);
    EXPECT_EQ(marks.count(mmLyric), 12);
    EXPECT_EQ(marks.count(mmText), 2);

    const Built got = build(junk);
    EXPECT_EQ(got.lines, kLines);
    EXPECT_TRUE(got.utf8);
    EXPECT_EQ(got.chords, 0);
    expectSameLyrics(got, build(clean), "junk");
}

} // namespace
