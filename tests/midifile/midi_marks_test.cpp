// Lyric, text and time-signature marks of a MIDI file.

#include "midifile/midi_marks.h"
#include "smf_builder.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

using smf::Track;

// Deltas count from the track's previous event, so "a1440" sits at 960 + 480 = 1440. The two
// tracks interleave by tick, and both tempo changes stand in the first track. The second track's
// marks can only get the right times if one tempo map serves the whole file.
TEST(MidiMarks, MergedByTickAndTimedByTheTempoMap)
{
    const Track a =
        Track().tempo(0, 500000).lyric(0, "a0").lyric(960, "a960").tempo(0, 250000).lyric(480, "a1440").end();
    const Track b = Track().lyric(480, "b480").lyric(480, "b960").text(0, "t").end();
    TMidiFile2 f;
    ASSERT_TRUE(f.ReadFromData(smf::file(1, 480, {a, b})));
    const TMidiMarks marks(f);
    QStringList texts;
    std::vector<quint32> times;
    for (const TMidiMark &m : marks.marks(mmLyric)) {
        texts << m.text;
        times.push_back(m.pos);
        // Each stored position must equal the file's own conversion of the tick, so the two ways
        // of timing an event can't drift apart.
        EXPECT_EQ(m.pos, f.Tick2TimePos(m.tick));
    }
    // At tick 960 the first track's event comes first (file order).
    EXPECT_EQ(texts, (QStringList{"a0", "b480", "a960", "b960", "a1440"}));
    // At 480 ticks per quarter and 500000 µs per quarter, tick 480 is 500 ms and tick 960 is 1000
    // ms. The tempo then halves to 250000, so the last 480 ticks add only 250 ms.
    EXPECT_EQ(times, (std::vector<quint32>{0, 500, 1000, 1000, 1250}));
    EXPECT_EQ(marks.count(mmText), 1);
    EXPECT_EQ(marks.mark(mmText, 0)->pos, 1000u);
    // An index one past the end and a negative index both give null, so callers can probe without
    // asking for the count first.
    EXPECT_EQ(marks.mark(mmText, 1), nullptr);
    EXPECT_EQ(marks.mark(mmLyric, -1), nullptr);
}

TEST(MidiMarks, TextsDecodedOnceForTheWholeFile)
{
    // All valid UTF-8: UTF-8.
    {
        TMidiFile2 f;
        ASSERT_TRUE(f.ReadFromData(smf::file(0, 96, {Track().lyric(0, "p\xC3\xA9").text(0, "ascii").end()})));
        const TMidiMarks marks(f);
        // Plain ASCII is valid UTF-8 too, so the second text has no say against the first.
        EXPECT_TRUE(marks.isUtf8());
        EXPECT_EQ(marks.mark(mmLyric, 0)->text, QString::fromUtf8("pé"));
    }
    // One Windows-1252 text: every text of the file is Windows-1252.
    {
        TMidiFile2 f;
        // The byte E9 opens a three-byte UTF-8 sequence, but a space follows, so this text is not
        // UTF-8. That turns the lyric as well: its valid bytes C3 A9 are now read as two letters,
        // "Ã" and "©".
        ASSERT_TRUE(
            f.ReadFromData(smf::file(0, 96, {Track().lyric(0, "p\xC3\xA9").text(0, "caf\xE9 \x80").end()})));
        const TMidiMarks marks(f);
        EXPECT_FALSE(marks.isUtf8());
        EXPECT_EQ(marks.mark(mmLyric, 0)->text, QString::fromUtf8("pÃ©"));
        EXPECT_EQ(marks.mark(mmText, 0)->text, QString::fromUtf8("café €"));
    }
    // Other meta events do not count.
    {
        TMidiFile2 f;
        // The invalid byte sits in a meta event of type 0x03, which is neither lyric nor text.
        // Only those two kinds are asked when the encoding is chosen.
        ASSERT_TRUE(
            f.ReadFromData(smf::file(0, 96, {Track().meta(0, 0x03, "\xE9").lyric(0, "\xC3\xA9").end()})));
        EXPECT_TRUE(TMidiMarks(f).isUtf8());
    }
}

TEST(MidiMarks, TextEndsAtNulAndEmptyEventsCount)
{
    TMidiFile2 f;
    // The explicit length 5 matters: built from the bare literal, the QByteArray would stop at the
    // first NUL and the case would test nothing.
    ASSERT_TRUE(
        f.ReadFromData(smf::file(0, 96, {Track().lyric(0, QByteArray("ab\0cd", 5)).lyric(0, "").end()})));
    const TMidiMarks marks(f);
    ASSERT_EQ(marks.count(mmLyric), 2);
    EXPECT_EQ(marks.mark(mmLyric, 0)->text, "ab");
    EXPECT_EQ(marks.mark(mmLyric, 1)->text, "");
}

TEST(MidiMarks, TimeSignatures)
{
    // The payload is the numerator, the denominator as a power of two, and two plain numbers.
    // Bytes 06 03 24 08 give 6, 2^3 = 8, 0x24 = 36 and 8, hence "6/8 36 8".
    const Track t = Track()
                        .meta(0, 0x58, QByteArray("\x04\x02\x18\x08", 4))
                        .meta(960, 0x58, QByteArray("\x06\x03\x24\x08", 4))
                        .meta(0, 0x58, QByteArray("\x03", 1)) // too short: no mark
                        .end();
    TMidiFile2 f;
    ASSERT_TRUE(f.ReadFromData(smf::file(0, 480, {t})));
    const TMidiMarks marks(f);
    ASSERT_EQ(marks.count(mmTimeSig), 2);
    EXPECT_EQ(marks.mark(mmTimeSig, 0)->text, "4/4 24 8");
    EXPECT_EQ(marks.mark(mmTimeSig, 1)->text, "6/8 36 8");
    // No tempo event is present, so the MIDI default of 500000 µs per quarter applies: 960 / 480 =
    // 2 quarters, or 1000 ms.
    EXPECT_EQ(marks.mark(mmTimeSig, 1)->pos, 1000u);
}

TEST(MidiMarks, EventsThatAreNoTextAreDropped)
{
    struct Case {
        QByteArray bytes;
        const char *shown; // UTF-8; null: dropped
    };
    // Tab, CR and LF are the control characters the kept rows contain. Others, and DEL, drop the
    // whole event, and the check also reads past the NUL: "ab", NUL, "cd" is kept as "ab", while
    // "ok", NUL, 05 is dropped.
    const Case cases[] = {
        {"@KMIDI KARAOKE FILE", "@KMIDI KARAOKE FILE"},
        {"/Hel", "/Hel"},
        {"\\lo", "\\lo"},
        {"end\r\n", "end\r\n"},
        {"a\tb\n", "a\tb\n"},
        {QByteArray("ab\0\0\0", 5), "ab"}, // NUL padding
        {QByteArray("ab\0cd", 5), "ab"},   // the text ends at its NUL
        // Every byte from 0x80 up is kept, even those Windows-1252 has no letter for.
        {"gar\xE7on \x93\x80\x81\xFF", "garçon “€\u0081ÿ"},
        {QByteArray("\x01", 1), nullptr},
        {"ab\x1B[0m", nullptr},
        {"\x0C", nullptr},
        {"del\x7F", nullptr},
        {QByteArray("ok\0\x05\x9C", 5), nullptr}, // binary after the NUL
        {QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10), nullptr},
    };
    Track t;
    QStringList expected;
    for (const Case &c : cases) {
        // Each payload goes in as both a lyric and a text, so one expected list serves both types.
        t.lyric(1, c.bytes).text(1, c.bytes);
        if (c.shown)
            expected << QString::fromUtf8(c.shown);
    }
    TMidiFile2 f;
    ASSERT_TRUE(f.ReadFromData(smf::file(0, 96, {t.end()})));
    const TMidiMarks marks(f);
    EXPECT_FALSE(marks.isUtf8());
    for (TMidiMarkType type : {mmLyric, mmText}) {
        QStringList shown;
        for (const TMidiMark &m : marks.marks(type))
            shown << m.text;
        EXPECT_EQ(shown, expected) << type;
    }
    EXPECT_TRUE(IsMidiMarkText(QByteArray()));
}

// Both junk events hold a control byte, 01 and 1A, and are dropped. If their stray high bytes were
// still counted, the file would become Windows-1252 and "coração" would come out garbled.
TEST(MidiMarks, JunkTakesNoPartInTheChoiceOfEncoding)
{
    // UTF-8 words, then binary events that are no valid UTF-8.
    const Track t = Track()
                        .lyric(0, "cora\xC3\xA7\xC3\xA3o")
                        .text(0, "\xE2\x80\x9Cquote\xE2\x80\x9D")
                        .lyric(10, QByteArray("\xE9\x01\xFE\x80", 4))
                        .text(0, QByteArray("\x00\x9F\x1A\xC3", 4))
                        .end();
    TMidiFile2 f;
    ASSERT_TRUE(f.ReadFromData(smf::file(0, 96, {t})));
    const TMidiMarks marks(f);
    EXPECT_TRUE(marks.isUtf8());
    ASSERT_EQ(marks.count(mmLyric), 1);
    ASSERT_EQ(marks.count(mmText), 1);
    EXPECT_EQ(marks.mark(mmLyric, 0)->text, QString::fromUtf8("coração"));
    EXPECT_EQ(marks.mark(mmText, 0)->text, QString::fromUtf8("“quote”"));
}

} // namespace
