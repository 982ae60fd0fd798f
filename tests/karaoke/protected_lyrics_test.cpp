// The protected (Kvane) karaoke lyrics: MP3 lyric blocks and MIDI
// system-exclusive lyrics.

#include "karaoke/protected/kvane_lyrics.h"
#include "midifile/midi_event.h"
#include "textformat_fixture.h"

namespace {

// Wraps track data into a complete MIDI file: a header of six bytes for format 0, one track and
// 0x60 = 96 ticks per quarter note, then the track with its length. The caller supplies the
// end-of-track event.
QByteArray smf0(const QByteArray &track)
{
    return "MThd" + be32(6) + hex("000000010060") + "MTrk" + be32(quint32(track.size())) + track;
}

// A Kvane system-exclusive message: 00 20 24 00, the kind, the text, F7.
QByteArray sysex(quint8 kind, const QByteArray &text, const char *delta = "00")
{
    const QByteArray data = hex("00202400") + char(kind) + text + hex("F7");
    // The length is written as a single byte and counts the closing F7. MIDI lengths use the top
    // bit as a continuation mark, so the data must stay below 128 bytes.
    return hex(delta) + char(0xF0) + char(data.size()) + data;
}

// Control change 0x1F on the first channel, whose value says how many characters the next syllable
// takes. As a MIDI data byte it can be 127 at most, the value that stands for a whole line.
QByteArray syllable(int count, const char *delta = "10")
{
    return hex(delta) + hex("B01F") + char(count);
}

// Builds the event as the MIDI reader would hold it: the message starts after F0 and the length,
// and keeps its closing F7.
MFile2Events sysexEvent(const QByteArray &dataWithF7)
{
    MFile2Events e;
    e.Event = 0xF0;
    e.Msg = dataWithF7;
    return e;
}

class ProtectedLyrics : public TextFormatTest {};

TEST_F(ProtectedLyrics, UnprotectedMp3BlockLoadsLikeLrc)
{
    const QByteArray text = "[00:01.00]Hello there world\r\n[00:02.50]Second line of words\r\n";
    // The LYR field carries its length as five digits padded with zeros. The two lines are 29 and
    // 32 bytes with their line ends, so the field reads "LYR00061".
    const QByteArray block = "LYRICSBEGININD0000211LYR" +
                             QByteArray::number(text.size()).rightJustified(5, '0') + text +
                             "000123LYRICS200";
    // An MPEG frame header and filler bytes stand for the sound, so the block has to be found
    // behind other data.
    const QString song = write("song.mp3", hex("FFFB9064") + QByteArray(300, 'a') + block);
    ASSERT_TRUE(LoadKvaneMp3Lyrics(model, song));
    ASSERT_GE(model.AudioMarks.size(), 2u);
    EXPECT_EQ(model.AudioMarks[0].pos, 1000u);
    EXPECT_TRUE(model.AudioMarks[0].text.contains("Hello there world"));
    // The second line is searched for and not expected at a fixed index, since a line may be split
    // into several marks.
    bool second = false;
    for (const AUDIO_MARK &m : model.AudioMarks)
        second = second || (m.pos == 2500 && m.text.contains("Second line"));
    EXPECT_TRUE(second);
}

TEST_F(ProtectedLyrics, ProtectedOrShortBlocksGiveNothing)
{
    // 2 + 200 + 50 bytes make the 252 that the LYR field below announces, so the block is refused
    // for its content and not for a wrong length.
    const QByteArray scrambled = "((" + QByteArray(200, '\x9c') + QByteArray(50, '\0');
    const QString prot =
        write("prot.mp3", QByteArray(100, 'a') + "LYRICSBEGININD0000211LYR00252" + scrambled + "LYRICS200" +
                              "CHORDSBEGINxx(" + QByteArray(80, '\x11') + "CHORDS200");
    EXPECT_TRUE(IsProtectedKvaneBlock(ReadKvaneLyricBlock(prot)));
    EXPECT_FALSE(LoadKvaneMp3Lyrics(model, prot));
    EXPECT_FALSE(LoadKvaneMp3Lyrics(model, prot)); // logged once, still nothing
    EXPECT_FALSE(LoadKvaneMp3Chords(prot));
    EXPECT_TRUE(model.AudioMarks.empty());
    // This block has a readable time stamp and text, but is too short to be accepted.
    const QString shortBlock = write("short.mp3", QByteArray(100, 'a') + "LYRICSBEGIN[00:01.00]la LYRICS200");
    EXPECT_FALSE(LoadKvaneMp3Lyrics(model, shortBlock));
    EXPECT_FALSE(LoadKvaneMp3Lyrics(model, path("missing.mp3")));
}

TEST_F(ProtectedLyrics, KvaneEventsAreRecognisedOnlyWhole)
{
    // Kinds 4, 1 and 8 are the lyric line, the chord and the line break. The break is complete
    // without any text.
    EXPECT_TRUE(IsKvaneLyricEvent(sysexEvent(hex("00202400") + char(4) + "Ciao a" + hex("F7"))));
    EXPECT_TRUE(IsKvaneLyricEvent(sysexEvent(hex("0020240001") + "Am" + hex("F7"))));
    EXPECT_TRUE(IsKvaneLyricEvent(sysexEvent(hex("0020240008F7"))));
    // A lyric line needs more than six data bytes; a message needs its kind byte.
    EXPECT_FALSE(IsKvaneLyricEvent(sysexEvent(hex("0020240004") + "x" + hex("F7"))));
    // Here F7 stands where the kind byte should be.
    EXPECT_FALSE(IsKvaneLyricEvent(sysexEvent(hex("00202400F7"))));
    EXPECT_FALSE(IsKvaneLyricEvent(sysexEvent(hex("0041100042") + "xx" + hex("F7"))));
    // An ordinary MIDI lyric, meta event 5, is not a Kvane event even though it carries lyric
    // text.
    MFile2Events lyric;
    lyric.Event = 0xFF;
    lyric.Data1 = 5;
    lyric.Msg = " $ x";
    EXPECT_FALSE(IsKvaneLyricEvent(lyric));
}

TEST_F(ProtectedLyrics, MidiSyllablesFromControllerCounts)
{
    // Two lines: the first cut by counts of non-blank characters (a count
    // past the line's end takes what is left), the second taken whole by
    // 127; a chord; a break and a controller beyond the lines are ignored.
    const QByteArray track = sysex(4, "Ciao amore") + sysex(5, "ti amo") + sysex(1, "Am") + syllable(2) +
                             syllable(3) + syllable(9) + sysex(8, "", "10") + syllable(127) +
                             sysex(8, "", "10") + sysex(8, "", "10") + syllable(2) + hex("00FF2F00");
    const QString song = write("kv.kar", smf0(track));
    TKvaneMidiLyrics got;
    ASSERT_TRUE(ReadKvaneKarLyrics(song, got));
    QStringList texts;
    for (const AUDIO_MARK &m : got.marks)
        texts << m.text;
    // From "Ciao amore", count 2 takes "Ci", count 3 takes "ao a" because the blank is not
    // counted, and count 9 takes the remaining "more". The break adds a line end, 127 takes "ti
    // amo" whole, and the second break ends that line.
    EXPECT_EQ(texts, (QStringList{"Ci", "ao a", "more", "\n", "ti amo", "\n"}));
    ASSERT_EQ(got.chords.size(), 1u);
    EXPECT_EQ(got.chords[0].text, "Am");
    // Without a model the call only counts marks, line ends included, so the result is the six
    // marks above.
    EXPECT_EQ(LoadKvaneKarLyrics(song), 6); // ten or fewer: no karaoke for the song start
    EXPECT_TRUE(model.AudioMarks.empty());
    EXPECT_EQ(LoadKvaneKarLyrics(path("none.kar"), &model), 0);
    EXPECT_TRUE(model.AudioMarks.empty());
}

TEST_F(ProtectedLyrics, BuildFillsTheLyricModel)
{
    // Each line has twelve characters without its blanks, which six syllables of two use up
    // exactly.
    QByteArray track = sysex(4, "la la la la la la") + sysex(4, "do re mi fa so la");
    for (int line = 0; line < 2; ++line) {
        for (int i = 0; i < 6; ++i)
            track += syllable(2, "30");
        track += sysex(8, "", "30");
    }
    track += sysex(1, "G", "00") + hex("00FF2F00");
    const QString song = write("kv2.kar", smf0(track));
    // Counted only: the count and nothing else.
    EXPECT_EQ(LoadKvaneKarLyrics(song), 14);
    bool haveChords = false;
    // The same count comes back when a model is passed, so callers can count first and load later.
    const int n = LoadKvaneKarLyrics(song, &model, &haveChords);
    EXPECT_EQ(n, 14);
    EXPECT_EQ(model.AudioMarkCount, static_cast<int>(model.AudioMarks.size()));
    EXPECT_FALSE(model.SyllableTimes.empty());
    EXPECT_EQ(model.LineTexts[0].trimmed(), "la la la la la la");
    EXPECT_EQ(model.ChordMarkCount, 1);
    EXPECT_TRUE(haveChords);
}

TEST(CentreLineBreakMarks, MovesBreaksToTheMiddleOfTheirPause)
{
    struct Case {
        std::vector<AUDIO_MARK> in;
        std::vector<quint32> out;
    };
    // A break moves halfway to the mark after it, in whole milliseconds: (10000 + 11001) / 2 gives
    // 10500. With two breaks in a row the first uses the second's old time, (10000 + 12001) / 2 =
    // 11000, so marks are handled front to back. A break stays put when the next mark is at the
    // same time or earlier, or when none follows.
    const Case cases[] = {
        {{{9000, "a"}, {10000, "\n"}, {11001, "b"}}, {9000, 10500, 11001}},
        {{{10000, "\n"}, {10000, "b"}}, {10000, 10000}},
        {{{10000, "a"}, {12000, "\n"}}, {10000, 12000}},
        {{{10000, "\n"}, {12001, "\n"}, {13001, "c"}}, {11000, 12501, 13001}},
        {{{10000, "\n"}, {9000, "x"}}, {10000, 9000}},
    };
    for (const Case &c : cases) {
        // The function changes the marks in place, so it works on a copy of the constant case.
        std::vector<AUDIO_MARK> marks = c.in;
        CentreLineBreakMarks(marks);
        std::vector<quint32> pos;
        for (const AUDIO_MARK &m : marks)
            pos.push_back(m.pos);
        EXPECT_EQ(pos, c.out);
    }
}

} // namespace
