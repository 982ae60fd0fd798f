// Real MIDI and KAR files from public projects: each must behave as the
// corpus README says.

#include "karaoke/lyric_model.h"
#include "karaoke/midi_lyric_builder.h"
#include "test_env.h"
#include "textformat_fixture.h"

#include <gtest/gtest.h>

namespace {

// Runs real song files through the whole chain: a TMidiFile2 reads the bytes, TMidiMarks collects
// the lyric and text events, and BuildMidiLyrics fills a LyricModel and returns the kind of lyrics
// found. The tests compare the model with known lines and with the raw events and tick times of
// the same file. Each test first asks for the corpus and is skipped where it is not there.
struct Loaded {
    bool read = false;
    TKarType kind = ktNoKar;
    LyricModel model;
};

// The caller owns the file object, because the tests go on to query its events and tempo map. The
// lyrics are built even if the read failed, so a test has to check the read result before it
// trusts the rest.
Loaded load(TMidiFile2 &file, const char *name)
{
    Loaded out;
    out.read = file.ReadFromFile(testenv::corpusFile(name));
    out.kind = BuildMidiLyrics(out.model, TMidiMarks(file));
    return out;
}

int countEvents(const TMidiFile2 &f, quint8 status)
{
    // Compares the whole status byte. That suits SysEx events; for a channel message it would
    // count one channel only.
    return static_cast<int>(std::count_if(f.events().begin(), f.events().end(),
                                          [&](const MFile2Events &e) { return e.Event == status; }));
}

TEST(MidiCorpus, NegraSombraFromTheTextPassWithAccents)
{
    SKIP_WITHOUT_CORPUS();
    TMidiFile2 f;
    const Loaded r = load(f, "dmidiplayer_Negra_Sombra.kar");
    ASSERT_TRUE(r.read);
    EXPECT_TRUE(f.isValid());
    EXPECT_EQ(f.tracks().size(), 8u);
    const TMidiMarks marks(f);
    EXPECT_EQ(marks.count(mmText), 182);
    EXPECT_EQ(marks.count(mmLyric), 0);
    EXPECT_TRUE(marks.isUtf8());
    EXPECT_EQ(r.kind, ktText);
    EXPECT_EQ(lyricLines(r.model, 5),
              (QStringList{"", "Cando penso que te fuches,", "negra sombra que me asombras,",
                           "ó pé dos meus cabezales", "tornas facéndome mofa."}));
    for (const AUDIO_MARK &m : r.model.AudioMarks)
        EXPECT_FALSE(m.text.startsWith('@')) << m.text.toStdString();
    for (int i = 0; i < 200; ++i)
        EXPECT_FALSE(r.model.LineTexts[i].contains("KARAOKE") || r.model.LineTexts[i].contains('@')) << i;
    // The first sung syllable comes at its tick's time.
    const TMidiMark *first = marks.mark(mmText, 6);
    // The mark is a pointer and is used below, so the test has to stop here if there is none.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text, "\\Can");
    // Entry 0 of the syllable table is the fixed 0, so the first syllable is entry 1. The six text
    // events before "\Can" add no entry.
    EXPECT_EQ(r.model.SyllableTimes.at(1), f.Tick2TimePos(first->tick));
}

TEST(MidiCorpus, HallelujahFromTheLyricPass)
{
    SKIP_WITHOUT_CORPUS();
    TMidiFile2 f;
    const Loaded r = load(f, "dmidiplayer_haendel_hallelujah.mid");
    ASSERT_TRUE(r.read);
    EXPECT_EQ(f.tracks().size(), 11u);
    EXPECT_EQ(TMidiMarks(f).count(mmLyric), 297);
    EXPECT_EQ(r.kind, ktLyrics);
    EXPECT_EQ(lyricLines(r.model, 6),
              (QStringList{"Hallelujah, Hallelujah,", "Hallelujah, Hallelujah,", "Hallelujah, Hallelujah,",
                           "Hallelujah, Hallelujah,", "Hallelujah, Hallelujah,",
                           "for the Lord God omnipotent reigneth,"}));
    LyricCursor cursor;
    // A mark counts as sung only after its position, so the extra millisecond takes in the last
    // one too.
    SungTextAt(r.model, r.model.AudioMarks.back().pos + 1, cursor);
    EXPECT_GT(cursor.CurrentLine, 20);
}

TEST(MidiCorpus, LindaAmigaSyllablesFollowTheTempoMap)
{
    SKIP_WITHOUT_CORPUS();
    TMidiFile2 f;
    const Loaded r = load(f, "dmidiplayer_lindaamiga.mid");
    ASSERT_TRUE(r.read);
    EXPECT_EQ(f.tempoCount(), 42);
    EXPECT_EQ(r.kind, ktLyrics);
    EXPECT_EQ(lyricLines(r.model, 2), (QStringList{"Ay, linda amiga ", "que no vuelvo a verte,"}));
    const TMidiMarks marks(f);
    ASSERT_EQ(marks.count(mmLyric), 139);
    // "/que " at tick 1680: 2,000 ms to the tempo change at tick 960, then
    // 720 ticks at 1,034,482 us per quarter.
    const TMidiMark *que = marks.mark(mmLyric, 5);
    ASSERT_NE(que, nullptr);
    EXPECT_EQ(que->text, "/que ");
    EXPECT_EQ(que->tick, 1680u);
    // 720 ticks are 1.5 quarters here, so they last 1.5 * 1,034.482 = 1,551.7 ms. With the 2,000
    // ms before them that makes 3,551.7, which is rounded to 3,552.
    EXPECT_EQ(que->pos, 3552u);
    // Every syllable time is its lyric event's time over the tempo map.
    size_t k = 1;
    for (const TMidiMark &m : marks.marks(mmLyric)) {
        ASSERT_LT(k, r.model.SyllableTimes.size());
        EXPECT_EQ(r.model.SyllableTimes[k], f.Tick2TimePos(m.tick)) << m.text.toStdString();
        ++k;
    }
}

TEST(MidiCorpus, TwinkleWithRunningStatus)
{
    SKIP_WITHOUT_CORPUS();
    TMidiFile2 f;
    const Loaded r = load(f, "dmidiplayer_twinkle.kar");
    ASSERT_TRUE(r.read);
    EXPECT_EQ(f.ticksPerQuarter(), 192);
    EXPECT_GT(f.events().size(), 2800u);
    EXPECT_EQ(TMidiMarks(f).count(mmText), 90);
    EXPECT_EQ(r.kind, ktText);
    EXPECT_EQ(lyricLines(r.model, 3),
              (QStringList{"", "Twinkle, Twinkle little star; ", "How I wonder what you are. "}));
    // "are./ " ends two of the three stanzas that end so: the slash is a line
    // mark, never text.
    int stanzaEnds = 0;
    for (int i = 0; i < 100; ++i) {
        EXPECT_FALSE(r.model.LineTexts[i].contains('/') || r.model.LineTexts[i].contains('\\')) << i;
        // The space at the end is part of the line. With the slash left in, two of the three
        // stanza ends would not match and the count would be 1.
        stanzaEnds += r.model.LineTexts[i] == "How I wonder what you are. " ? 1 : 0;
    }
    EXPECT_EQ(stanzaEnds, 3);
}

TEST(MidiCorpus, TestFileWithoutLyrics)
{
    SKIP_WITHOUT_CORPUS();
    TMidiFile2 f;
    const Loaded r = load(f, "dmidiplayer_test.mid");
    ASSERT_TRUE(r.read);
    EXPECT_TRUE(f.isValid());
    EXPECT_EQ(r.kind, ktNoKar);
    EXPECT_EQ(r.model.AudioMarkCount, 0);
    // The count has to be fatal, since the search below uses its result without comparing it with
    // the end.
    ASSERT_EQ(countEvents(f, 0xF0), 1);
    const auto gs = std::find_if(f.events().begin(), f.events().end(),
                                 [](const MFile2Events &e) { return e.Event == 0xF0; });
    EXPECT_TRUE(gs->Msg.startsWith("\x41\x10\x42\x12\x40\x00\x7F"));
    // Msg keeps the closing F7, while the F0 at the start is held in Event.
    EXPECT_TRUE(gs->Msg.endsWith('\xF7'));
}

TEST(MidiCorpus, DamagedFilePlaysAsFarAsItGoes)
{
    SKIP_WITHOUT_CORPUS();
    TMidiFile2 f;
    const Loaded r = load(f, "midly_PiDamaged.mid");
    ASSERT_TRUE(r.read);
    // trackCount() is far larger than the number of tracks that were read, so it must not be used
    // as the bound of a loop over tracks().
    EXPECT_EQ(f.trackCount(), 30);
    EXPECT_EQ(f.tracks().size(), 3u); // the third runs to the cut
    EXPECT_TRUE(f.isValid());
    // A file can be valid and damaged at once: what was read before the cut is still usable, and
    // the read itself reports success.
    EXPECT_TRUE(f.isDamaged());
    EXPECT_GT(f.events().size(), 16000u);
    EXPECT_GT(f.duration(), 0u);
    EXPECT_EQ(r.kind, ktNoKar);
}

TEST(MidiCorpus, SysExTracksEndAtTheirChunkLength)
{
    SKIP_WITHOUT_CORPUS();
    TMidiFile2 f;
    const Loaded r = load(f, "midly_SysExTest.mid");
    ASSERT_TRUE(r.read);
    EXPECT_EQ(f.tracks().size(), 3u);
    ASSERT_EQ(countEvents(f, 0xF0), 3);
    std::vector<qsizetype> sizes;
    for (const MFile2Events &e : f.events())
        if (e.Event == 0xF0)
            sizes.push_back(e.Msg.size());
    // The sizes stand in event order. The second message has 256 bytes, more than a one-byte
    // length can express, so it also covers lengths of several bytes.
    EXPECT_EQ(sizes, (std::vector<qsizetype>{0x24, 0x100, 1}));
    // The exact total shows that no message data was taken for further events.
    EXPECT_EQ(f.events().size(), 7u);
    EXPECT_EQ(r.kind, ktNoKar);
}

TEST(MidiCorpus, SoundFilesAreNotDamagedAndAllTheirTextsAreKept)
{
    SKIP_WITHOUT_CORPUS();
    const char *files[] = {"dmidiplayer_Negra_Sombra.kar", "dmidiplayer_haendel_hallelujah.mid",
                           "dmidiplayer_lindaamiga.mid",   "dmidiplayer_twinkle.kar",
                           "dmidiplayer_test.mid",         "midly_SysExTest.mid"};
    for (const char *name : files) {
        TMidiFile2 f;
        ASSERT_TRUE(f.ReadFromFile(testenv::corpusFile(name))) << name;
        // Checked apart from the read, because a damaged file also reads with success.
        EXPECT_FALSE(f.isDamaged()) << name;
        const TMidiMarks marks(f);
        // TMidiMarks leaves out events with binary content, so its two counts are held against the
        // raw lyric and text events: in these songs every one of them has to get through.
        EXPECT_EQ(marks.count(mmLyric) + marks.count(mmText),
                  std::count_if(f.events().begin(), f.events().end(),
                                [](const MFile2Events &e) {
                                    return e.Event == 0xFF && (e.Data1 == 0x05 || e.Data1 == 0x01);
                                }))
            << name;
    }
}

} // namespace
