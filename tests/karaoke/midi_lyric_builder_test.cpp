// The MIDI lyric builder: event lists in, marks, lines, chords and results out.

#include "common/player_state.h"
#include "karaoke/lyric_model.h"
#include "karaoke/midi_lyric_builder.h"
#include "smf_builder.h"
#include "textformat_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using smf::Track;

// One lyric or text event as a test writes it: an absolute time in milliseconds and the raw bytes
// that go into the file. The delta times a MIDI track needs are worked out in eventTrack, so lists
// can be written with song times.
struct Ev {
    quint32 ms;
    QByteArray text;
};

// One track of lyric or text events, at 500 PPQ and 500,000 us per quarter,
// so one tick is one millisecond.
Track eventTrack(std::vector<Ev> events, bool lyric)
{
    // Deltas can't be negative, so the list has to be in time order first; some tests append late
    // entries with early times, such as the "%D" at 5500 after a line at 10020. The sort is stable
    // because events at one time must keep their listed order: the "@pad" events of padded all lie
    // at 0.
    std::stable_sort(events.begin(), events.end(), [](const Ev &a, const Ev &b) { return a.ms < b.ms; });
    Track t;
    quint32 at = 0;
    for (const Ev &e : events) {
        // A track stores the time since the previous event: 100, 250, 300 become 100, 150, 50. The
        // comparison keeps the unsigned subtraction from wrapping round.
        const quint32 delta = e.ms >= at ? e.ms - at : 0;
        lyric ? t.lyric(delta, e.text) : t.text(delta, e.text);
        at = std::max(at, e.ms);
    }
    // The closing note comes 1000 ticks after the last event. An empty list therefore still gives
    // a track with a note and an end, which lets marksOf pass {} for a kind it doesn't need.
    return t.noteOn(1000, 0, 60, 1).end();
}

// Builds a format 1 file in memory, parses it and collects its marks, so the tests go through the
// real reader. The tracks from eventTrack hold no tempo event; the MIDI default of 500,000 us per
// quarter then applies, and at 500 ticks per quarter that makes one tick 1 ms.
TMidiMarks marksOfTracks(const std::vector<Track> &tracks)
{
    TMidiFile2 file;
    // EXPECT and not ASSERT: a failing ASSERT returns without a value, which doesn't compile in a
    // function that returns one.
    EXPECT_TRUE(file.ReadFromData(smf::file(1, 500, tracks)));
    return TMidiMarks(file);
}

// Lyric and text events in tracks of their own.
TMidiMarks marksOf(const std::vector<Ev> &lyrics, const std::vector<Ev> &texts)
{
    // Both tracks are written even when one list is empty: lyric events are in track 0, text
    // events in track 1.
    return marksOfTracks({eventTrack(lyrics, true), eventTrack(texts, false)});
}

// The shortest lists passed in have three events, which makes 11 with the eight added here. Ten
// lyric events are too few: TextPassWhenTooFewLyricEvents gets the text pass with that number.
// Shortening the padding would change which pass these tests run.
std::vector<Ev> padded(std::vector<Ev> events)
{
    // Information lines add nothing; they lift the lyric count over ten.
    std::vector<Ev> out(8, Ev{0, "@pad"});
    out.insert(out.end(), events.begin(), events.end());
    return out;
}

TEST(MidiLyricBuilder, EventListsToMarksAndLines)
{
    struct Case {
        const char *name;
        std::vector<Ev> lyrics;
        // ktNoKar doesn't mean an empty model: the case with one short line still expects its
        // three marks and its line text.
        TKarType result;
        // The time of a "\n" mark depends on what caused it. A break left waiting by a syllable's
        // own trailing carriage return or line feed gets the time of the next syllable: "world\r"
        // at 200 and "Next" at 300 give {300, "\n"}. Other breaks, wraps included, get the time of
        // the last syllable before them: "/Third" at 300 after "Second" at 200 gives {200, "\n"}.
        // With no syllable before it, as for "/First", the break takes the time of the syllable it
        // opens.
        std::vector<AUDIO_MARK> marks;
        QStringList lines;
    };
    const QByteArray x50(50, 'x');
    const QByteArray y50(50, 'y');
    const Case cases[] = {
        {"slash starts lines",
         padded({{100, "/First"}, {200, "Second"}, {300, "/Third"}}),
         ktLyrics,
         {{100, "\n"}, {100, "First"}, {200, "Second"}, {200, "\n"}, {300, "Third"}},
         {"", "FirstSecond", "Third"}},
        {"backslash, < and > start lines",
         padded({{100, "\\a"}, {200, "<b"}, {300, ">c"}}),
         ktLyrics,
         {{100, "\n"}, {100, "a"}, {100, "\n"}, {200, "b"}, {200, "\n"}, {300, "c"}},
         {"", "a", "b", "c"}},
        // The syllable stays on the line it closes; the line turns when the
        // next one begins.
        {"carriage return at the end",
         padded({{100, "Hello "}, {200, "world\r"}, {300, "Next"}}),
         ktLyrics,
         {{100, "Hello "}, {200, "world"}, {300, "\n"}, {300, "Next"}},
         {"Hello world", "Next"}},
        {"line feed at the end, then a line mark: one break",
         padded({{100, "one\n"}, {200, "/two"}, {300, "!"}}),
         ktLyrics,
         {{100, "one"}, {200, "\n"}, {200, "two"}, {300, "!"}},
         {"one", "two!"}},
        {"line breaks before and after a syllable",
         padded({{100, "a"}, {200, "\rmid\r"}, {300, "\nz"}, {400, "end"}}),
         ktLyrics,
         {{100, "a"}, {100, "\n"}, {200, "mid"}, {300, "\n"}, {300, "z"}, {400, "end"}},
         {"a", "mid", "zend"}},
        {"line feed before a syllable",
         padded({{100, "one "}, {200, "\ntwo"}, {300, "\r\nthree"}}),
         ktLyrics,
         {{100, "one "}, {100, "\n"}, {200, "two"}, {200, "\n"}, {300, "three"}},
         {"one ", "two", "three"}},
        {"an information line that ends a line",
         padded({{100, "one"}, {200, "@Iinfo\r"}, {300, "two"}}),
         ktLyrics,
         {{100, "one"}, {100, "\n"}, {300, "two"}},
         {"one", "two"}},
        {"line feed alone",
         padded({{100, "one"}, {200, "\n"}, {300, "two"}}),
         ktLyrics,
         {{100, "one"}, {100, "\n"}, {300, "two"}},
         {"one", "two"}},
        {"carriage return inside",
         padded({{100, "Good "}, {200, "day"}, {300, "a\rb"}, {400, "c"}}),
         ktLyrics,
         {{100, "Good "}, {200, "day"}, {200, "\n"}, {300, "ab"}, {400, "c"}},
         {"Good day", "abc"}},
        {"one short line is no karaoke",
         padded({{100, "Hap"}, {200, "py "}, {300, "day"}}),
         ktNoKar,
         {{100, "Hap"}, {200, "py "}, {300, "day"}},
         {"Happy day"}},
        {"a new line that begins like the line before keeps its syllable",
         padded({{100, "/la"}, {200, "/la"}, {300, "/lala"}}),
         ktLyrics,
         {{100, "\n"}, {100, "la"}, {100, "\n"}, {200, "la"}, {200, "\n"}, {300, "lala"}},
         {"", "la", "la", "lala"}},
        {"information lines add nothing",
         padded({{50, "@TTitle"}, {100, "/la"}, {150, "@Iinfo"}, {200, "/li"}}),
         ktLyrics,
         {{100, "\n"}, {100, "la"}, {100, "\n"}, {200, "li"}},
         {"", "la", "li"}},
        // A slash or backslash that ends an event (blanks after it aside) is
        // the line mark of the next event that adds text.
        {"a slash that ends an event",
         padded({{100, "are./ "}, {200, "Up "}, {300, "high"}}),
         ktLyrics,
         {{100, "are. "}, {100, "\n"}, {200, "Up "}, {300, "high"}},
         {"are. ", "Up high"}},
        {"a trailing slash before a line mark: one break",
         padded({{100, "are./"}, {200, "\\When"}, {300, " the"}}),
         ktLyrics,
         {{100, "are."}, {100, "\n"}, {200, "When"}, {300, " the"}},
         {"are.", "When the"}},
        {"a trailing backslash waits for the next syllable",
         padded({{100, "one\\"}, {150, "@Iinfo"}, {170, "%Am"}, {200, "two"}}),
         ktLyrics,
         {{100, "one"}, {100, "\n"}, {200, "two"}},
         {"one", "two"}},
        {"a slash inside a word is text",
         padded({{100, "AC/DC "}, {200, "/rock"}, {300, " on"}}),
         ktLyrics,
         {{100, "AC/DC "}, {100, "\n"}, {200, "rock"}, {300, " on"}},
         {"AC/DC ", "rock on"}},
        {"a trailing slash in the hyphen convention",
         padded({{100, "/Twin-"}, {200, "kle/"}, {300, "lit-"}, {400, "tle"}}),
         ktLyrics,
         {{100, "\n"}, {100, "Twin"}, {200, "kle"}, {200, "\n"}, {300, "lit"}, {400, "tle"}},
         {"", "Twinkle", "little"}},
        {"long lines wrap at a blank",
         padded({{100, "/" + x50},
                 {200, "abc"},
                 {300, " def"},
                 {400, "ghi "},
                 {500, "/" + y50},
                 {600, "end "},
                 {700, "z"}}),
         ktLyrics,
         {{100, "\n"},
          {100, x50},
          {200, "abc"},
          {200, "\n"},
          {300, " def"},
          {400, "ghi "},
          {400, "\n"},
          {500, y50},
          {600, "end "},
          {600, "\n"},
          {700, "z"}},
         {"", x50 + "abc", " defghi ", y50 + "end ", "z"}},
    };
    for (const Case &c : cases) {
        // A fresh model for each case, so that no marks or line texts of the case before can
        // satisfy the checks.
        LyricModel model;
        // No text events are given, so a lyric pass with too few lines has nothing to give way to
        // and the result shows its own verdict.
        const TKarType kind = BuildMidiLyrics(model, marksOf(c.lyrics, {}));
        EXPECT_EQ(kind, c.result) << c.name;
        EXPECT_EQ(model.AudioMarks, c.marks) << c.name;
        // The count is checked apart from the vector because it is the count that says how many
        // marks are valid; WrapLyricLines is tested below with a count of 0 and a vector that
        // isn't empty.
        EXPECT_EQ(model.AudioMarkCount, static_cast<int>(c.marks.size())) << c.name;
        // Asks for one line more than the case lists and expects it empty, so a surplus line at
        // the end fails too: two expected lines are compared as three.
        EXPECT_EQ(lyricLines(model, static_cast<int>(c.lines.size()) + 1), c.lines + QStringList{""})
            << c.name;
    }
}

// One syllable per event, no blanks, a trailing hyphen when the word goes on
// and a carriage return after the last syllable of a line.
TEST(MidiLyricBuilder, HyphenConventionGivesWordsAndLines)
{
    const std::vector<Ev> events = {
        {0, "@TAccident"}, {100, "It"},       {200, "was"},  {300, "no"},  {400, "ac-"},  {500, "ci-"},
        {600, "dent\r"},   {700, "%Am "},     {800, "Just"}, {900, "a"},   {1000, "co-"}, {1100, "in-"},
        {1200, "ci-"},     {1300, "dence\r"}, {1400, "Yes"}, {1500, "it"}, {1600, "was"},
    };
    LyricModel model;
    EXPECT_EQ(BuildMidiLyrics(model, marksOf(events, {})), ktLyrics);
    // A syllable without a hyphen ends its word and gets a blank ("It" gives "It "), while a
    // hyphen is dropped and joins the next syllable ("ac-", "ci-", "dent"). No blank is added
    // after the last syllable of a line or of the song, hence "dent" and the final "was". The
    // break waiting after "dent\r" passes over the chord at 700 and is set at 800.
    const std::vector<AUDIO_MARK> marks = {
        {100, "It "},    {200, "was "},  {300, "no "},   {400, "ac"},   {500, "ci"},   {600, "dent"},
        {800, "\n"},     {800, "Just "}, {900, "a "},    {1000, "co"},  {1100, "in"},  {1200, "ci"},
        {1300, "dence"}, {1400, "\n"},   {1400, "Yes "}, {1500, "it "}, {1600, "was"},
    };
    EXPECT_EQ(model.AudioMarks, marks);
    EXPECT_EQ(lyricLines(model, 4),
              (QStringList{"It was no accident", "Just a coincidence", "Yes it was", ""}));
    EXPECT_EQ(model.ChordMarkCount, 1);
    // One syllable time per lyric event, chords and information aside.
    const std::vector<quint32> times = {0,    100,  200,  300,  400,  500,  600,  800, 900,
                                        1000, 1100, 1200, 1300, 1400, 1500, 1600, 0,   0};
    // The table has one entry more than there are events: 17 events make 18 entries. Entry 0 stays
    // 0, the 15 syllables fill entries 1 to 15, and the two entries not needed for "@TAccident"
    // and "%Am " are left as zeros at the end, not as gaps between syllables.
    EXPECT_EQ(model.SyllableTimes, times);

    // The sung part grows at each syllable; the line turns when the next
    // line's first syllable is sung.
    struct Sung {
        quint32 at;
        int line;
        QString text;
    };
    const Sung sung[] = {
        {100, 0, ""},
        {101, 0, "It "},
        {401, 0, "It was no ac"},
        {501, 0, "It was no acci"},
        {601, 0, "It was no accident"},
        {800, 0, "It was no accident"},
        {801, 1, "Just "},
        {1301, 1, "Just a coincidence"},
        {1401, 2, "Yes "},
        {1601, 2, "Yes it was"},
    };
    // The same cursor is handed on through the rising times, so the checks cover moving forward
    // from the place reached before and not just a lookup from a new cursor.
    LyricCursor cursor;
    for (const Sung &c : sung) {
        SungTextAt(model, c.at, cursor);
        EXPECT_EQ(cursor.CurrentLine, c.line) << c.at;
        EXPECT_EQ(cursor.SungText, c.text) << c.at;
    }
}

// Blanks are added and hyphens dropped only if some syllable ends in a hyphen and none has a blank
// at its edge. The decision is made for the whole file: the single blank in "/It " leaves the
// later "ac-" with its hyphen, giving "It wasac-cident".
TEST(MidiLyricBuilder, HyphenConventionOnlyWhereTheWholeFileUsesIt)
{
    struct Case {
        const char *name;
        std::vector<Ev> lyrics;
        QStringList lines;
    };
    std::vector<Ev> longLine;
    // Twelve pairs of "wor-" and "ds" make twelve times "words ", six characters each. Eight of
    // them (48) don't wrap yet; nine (54) do, and the other three share the next line with "end".
    // With 26 events this list needs no padding.
    for (int i = 0; i < 24; ++i)
        longLine.push_back({quint32(100 * (i + 1)), i % 2 ? "ds" : "wor-"});
    longLine.push_back({2500, "end\r"});
    longLine.push_back({2600, "next"});
    const Case cases[] = {
        {"a line mark begins the next line: no blank before it",
         padded({{100, "It"},
                 {200, "was"},
                 {300, "ac-"},
                 {400, "ci-"},
                 {500, "dent"},
                 {600, "/Just"},
                 {700, "so"}}),
         {"It was accident", "Just so"}},
        {"a line break of its own ends the word and the line",
         padded({{100, "It"}, {200, "ac-"}, {300, "cident"}, {400, "\r"}, {500, "Just"}, {600, "so"}}),
         {"It accident", "Just so"}},
        {"a blank anywhere at a syllable's edge: the file has its own blanks",
         padded({{100, "/It "}, {200, "was"}, {300, "ac-"}, {400, "cident"}, {500, "/Just"}}),
         {"", "It wasac-cident", "Just"}},
        {"no trailing hyphen: nothing tells the words apart",
         padded({{100, "/It"}, {200, "was"}, {300, "/Just"}}),
         {"", "Itwas", "Just"}},
        {"long lines wrap after a word",
         longLine,
         {QString("words ").repeated(9), "words words words end", "next"}},
    };
    for (const Case &c : cases) {
        LyricModel model;
        EXPECT_EQ(BuildMidiLyrics(model, marksOf(c.lyrics, {})), ktLyrics) << c.name;
        EXPECT_EQ(lyricLines(model, static_cast<int>(c.lines.size()) + 1), c.lines + QStringList{""})
            << c.name;
    }
}

TEST(MidiLyricBuilder, SyllableTimesOfTheLyricPass)
{
    LyricModel model;
    BuildMidiLyrics(model,
                    marksOf(padded({{100, "/First"}, {200, "Second"}, {300, "/Third"}, {350, "@x"}}), {}));
    // 8 padding and 4 listed events plus the unused entry 0 give 13. The padding comes first in
    // the track yet takes no entries, so "First" is at index 1; "@x" at 350 leaves its entry at 0.
    std::vector<quint32> expected(13, 0);
    expected[1] = 100;
    expected[2] = 200;
    expected[3] = 300;
    EXPECT_EQ(model.SyllableTimes, expected);
}

TEST(MidiLyricBuilder, TextPassWhenTooFewLyricEvents)
{
    // Exactly ten lyric events, one fewer than the smallest padded list, so the words have to come
    // from the text events.
    std::vector<Ev> lyrics(10, Ev{0, "la"});
    std::vector<Ev> texts = {{0, "@KMIDI KARAOKE FILE"}, {0, "@TSong"}};
    for (int i = 0; i < 28; ++i)
        texts.push_back({quint32(100 * (i + 1)), (i % 4 == 0 ? "/w" : " w") + QByteArray::number(i)});
    LyricModel model;
    EXPECT_EQ(BuildMidiLyrics(model, marksOf(lyrics, texts)), ktText);
    EXPECT_EQ(lyricLines(model, 3), (QStringList{"", "w0 w1 w2 w3", "w4 w5 w6 w7"}));
    EXPECT_EQ(model.LineTexts[7], "w24 w25 w26 w27");
    for (const AUDIO_MARK &m : model.AudioMarks)
        EXPECT_FALSE(m.text.contains('@')) << m.text.toStdString();
    EXPECT_EQ(model.ChordMarkCount, 0);
}

TEST(MidiLyricBuilder, TextPassReplacesALyricPassWithFewLines)
{
    // Twelve lyric events are enough by number, but they have no line mark and no blank to wrap
    // at, so they make one single line. The 21 lines of the text events take their place.
    std::vector<Ev> lyrics;
    for (int i = 0; i < 12; ++i)
        lyrics.push_back({quint32(10 * i), "lyric"});
    std::vector<Ev> texts;
    for (int i = 0; i < 21; ++i)
        texts.push_back({quint32(100 * i), "/t" + QByteArray::number(i)});
    LyricModel model;
    EXPECT_EQ(BuildMidiLyrics(model, marksOf(lyrics, texts)), ktText);
    EXPECT_EQ(model.LineTexts[1], "t0");
    EXPECT_EQ(model.LineTexts[21], "t20");
}

TEST(MidiLyricBuilder, ChordsFromPercentEventsAndFallbacks)
{
    // Lyric chords ("%") with enough lines: the lyric pass holds.
    std::vector<Ev> lyrics;
    // Each chord comes 10 ms before its line, and the chord events are among the lyric events. The
    // blank in "Am " is there to be removed: entry 1 is expected as "Am".
    for (int i = 0; i < 11; ++i) {
        lyrics.push_back({quint32(1000 * i + 10), "%" + QByteArray(i % 2 ? "Am " : "C")});
        lyrics.push_back({quint32(1000 * i + 20), "/line" + QByteArray::number(i)});
    }
    LyricModel model;
    // Starts false so that the check for true can pass only if the call sets it.
    bool haveChords = false;
    EXPECT_EQ(BuildMidiLyrics(model, marksOf(lyrics, {}), &haveChords), ktLyrics);
    EXPECT_TRUE(haveChords);
    ASSERT_EQ(model.ChordMarkCount, 11);
    EXPECT_EQ(model.ChordMarks[0], (AUDIO_MARK{10, "C"}));
    EXPECT_EQ(model.ChordMarks[1], (AUDIO_MARK{1010, "Am"})); // cleaned by NormalizeChordMarks
    // The entry after the last chord holds kUnusedChordPos as an end mark, so the table needs at
    // least one entry beyond ChordMarkCount.
    EXPECT_EQ(model.ChordMarks[11].pos, kUnusedChordPos);
    EXPECT_EQ(model.ChordCount, 11);
    EXPECT_EQ(model.LineTexts[1], "line0");

    // Fewer than ten chords of their own: every text event is a chord too,
    // and the table is kept in time order.
    std::vector<Ev> few;
    for (int i = 0; i < 11; ++i)
        few.push_back({quint32(1000 * i + 20), "/line" + QByteArray::number(i)});
    // One chord among the lyric events, too few to stand alone. It shares its time with the text
    // event for i = 11 (500 * 11 = 5500), which tests the order at equal times.
    few.push_back({5500, "%D"});
    std::vector<Ev> texts;
    for (int i = 0; i < 21; ++i)
        texts.push_back({quint32(500 * i), i % 2 ? "G" : "Em"});
    // The model is used again, so it is reset; otherwise the chords and lines of the first part
    // would still be in it.
    model = LyricModel();
    EXPECT_EQ(BuildMidiLyrics(model, marksOf(few, texts)), ktLyrics);
    // The "%D" and the 21 text events make 22. This is an ASSERT because the checks below index
    // the table up to entry 12.
    ASSERT_EQ(model.ChordMarkCount, 22);
    // Equal neighbours are allowed, since entries 11 and 12 both lie at 5500.
    for (int i = 1; i < model.ChordMarkCount; ++i)
        EXPECT_LE(model.ChordMarks[i - 1].pos, model.ChordMarks[i].pos) << i;
    EXPECT_EQ(model.ChordMarks[10], (AUDIO_MARK{5000, "Em"}));
    EXPECT_EQ(model.ChordMarks[11], (AUDIO_MARK{5500, "D"})); // first at its time: it was collected first
    EXPECT_EQ(model.ChordMarks[12], (AUDIO_MARK{5500, "G"}));

    // Text pass: lyric events with "%" (21 or more) give the chords.
    std::vector<Ev> percent;
    // These lyric events are enough by number but are all chords and give no words, so the words
    // come from the text events while the chords still come from here.
    for (int i = 0; i < 21; ++i)
        percent.push_back({quint32(100 * i), "%F"});
    std::vector<Ev> lineTexts;
    for (int i = 0; i < 21; ++i)
        lineTexts.push_back({quint32(100 * i + 50), "/t" + QByteArray::number(i)});
    model = LyricModel();
    EXPECT_EQ(BuildMidiLyrics(model, marksOf(percent, lineTexts)), ktText);
    EXPECT_EQ(model.ChordMarkCount, 21);
    EXPECT_EQ(model.ChordMarks[0].text, "F");
}

// The words twice, as lyric events and as text events, with a few chords
// among the text events: only the chords are chords.
TEST(MidiLyricBuilder, WordsInTextEventsAreNoChords)
{
    struct Case {
        const char *name;
        std::vector<QByteArray> chords;
        std::vector<QByteArray> kept;
    };
    // The last name of each list is the odd one out and is missing from the kept names: "Do" among
    // letter names, "C" among solfège names.
    const Case cases[] = {
        // A name in the other notation is taken for a word: the table holds one notation.
        {"letter names", {"C", "Am7", "F/A", "G7sus4", "Do"}, {"C", "Am7", "F/A", "G7sus4"}},
        {"solfège names", {"DO", "LAm", "Sol7/Si", "FA#m", "C"}, {"DO", "LAm", "Sol7/Si", "FA#m"}},
    };
    const QByteArray verse[] = {"/Hello", "my",   "friend", "we",    "meet",   "again", "\\It's",
                                "been",   "a",    "while",  "where", "should", "we",    "begin?",
                                "/Feels", "like", "for",    "ev-",   "er",     "/Hal-", "le-",
                                "lu-",    "jah,", "A-",     "men"};
    std::vector<QByteArray> words = {"@KMIDI KARAOKE FILE"};
    // Three verses of 25 words and the "@" line make 76 events. With four line marks to a verse
    // there are 12 lines, enough for the lyric pass to hold.
    for (int i = 0; i < 3; ++i)
        words.insert(words.end(), std::begin(verse), std::end(verse));
    for (const Case &c : cases) {
        std::vector<Ev> lyrics;
        std::vector<Ev> texts;
        for (size_t i = 0; i < words.size(); ++i) {
            lyrics.push_back({quint32(100 * (i + 1)), words[i]});
            texts.push_back({quint32(100 * (i + 1)), words[i]});
        }
        // Chords fall halfway between words (150, 250 and so on). They are added at the end of the
        // list; eventTrack sorts them into place.
        for (size_t i = 0; i < c.chords.size(); ++i)
            texts.push_back({quint32(100 * (i + 1) + 50), c.chords[i]});
        LyricModel model;
        bool haveChords = false;
        EXPECT_EQ(BuildMidiLyrics(model, marksOf(lyrics, texts), &haveChords), ktLyrics) << c.name;
        QStringList got;
        for (int i = 0; i < model.ChordMarkCount; ++i)
            got << model.ChordMarks[i].text;
        QStringList want;
        for (const QByteArray &k : c.kept)
            want << QString::fromUtf8(k);
        EXPECT_EQ(got, want) << c.name;
        EXPECT_TRUE(haveChords) << c.name;
        EXPECT_EQ(model.LineTexts[1], "Hello my friend we meet again") << c.name;
    }
}

TEST(MidiLyricBuilder, ChordTableFullIgnoresFurtherPercentEvents)
{
    std::vector<Ev> lyrics;
    // Four more chords than the table takes. With the 12 lines after them there are 4,112 events,
    // still below the 8,192 that are read, so it is the chord limit that is tested here. The
    // surplus "%C" events must not turn into words either.
    for (int i = 0; i < 4100; ++i)
        lyrics.push_back({quint32(i), "%C"});
    for (int i = 0; i < 12; ++i)
        lyrics.push_back({quint32(5000 + i), "/l"});
    LyricModel model;
    EXPECT_EQ(BuildMidiLyrics(model, marksOf(lyrics, {})), ktLyrics);
    EXPECT_EQ(model.ChordMarkCount, 4096);
    EXPECT_EQ(model.ChordMarks[4096].pos, kUnusedChordPos);
    for (const AUDIO_MARK &m : model.AudioMarks)
        ASSERT_FALSE(m.text.contains('%'));
    // Twelve times "/l", each giving a "\n" mark and an "l" mark.
    EXPECT_EQ(model.AudioMarkCount, 24);
}

TEST(MidiLyricBuilder, ManyLineBreaksStayInsideTheLineTable)
{
    // Each event both starts and ends a line: the builder's line counter
    // passes the table's 10,000 lines.
    std::vector<Ev> lyrics;
    for (int i = 0; i < 8300; ++i)
        lyrics.push_back({quint32(i), "/a\r"});
    LyricModel model;
    EXPECT_EQ(BuildMidiLyrics(model, marksOf(lyrics, {})), ktLyrics);
    EXPECT_EQ(model.AudioMarkCount, 2 * 8192); // at most 8,192 events are read
    EXPECT_EQ(model.LineTexts[1], "a");
    EXPECT_EQ(model.LineTexts[8192], "a");
}

TEST(MidiLyricBuilder, NothingToRead)
{
    LyricModel model;
    // Starts at -1 so that the 0 expected below must have been written by the call.
    int lineCount = -1;
    EXPECT_EQ(ReadMidiLyricMarks(model, TMidiMarks(), &lineCount), 0);
    EXPECT_EQ(lineCount, 0);
    bool haveChords = false;
    EXPECT_EQ(BuildMidiLyrics(model, TMidiMarks(), &haveChords), ktNoKar);
    EXPECT_EQ(model.AudioMarkCount, 0);
    EXPECT_EQ(model.ChordMarkCount, 0);
    EXPECT_FALSE(haveChords);
}

// The step for a single event: from the line so far and the event's text it makes the new line
// text, says whether the line broke, and moves CurrentLine and LineBreakPending of the builder,
// which carry over from one event to the next.
TEST(AppendLyricSyllable, OneEventAtATime)
{
    struct Case {
        // Whether the event before left a break waiting. With it set, "/cd\r" adds two lines, one
        // for that break and one for the slash, and leaves a new break waiting.
        bool pending;
        QString line;
        QString text;
        // A carriage return or line feed at the end of the event stays in the text at this step
        // ("abcd\r"); one at the start or inside is taken out, so "c\rd" gives "cd" on a new line.
        // Chord and "@" events leave the line as it was, though "@T\r" still leaves a break
        // waiting.
        QString newLine;
        bool lineBreak;
        int linesAdded;
        bool pendingAfter;
    };
    // A line break at the end of an event ends the line after it: the event
    // itself does not break the line, the next one does.
    const Case cases[] = {
        {false, "ab", "cd", "abcd", false, 0, false},    {false, "ab", "%C", "ab", false, 0, false},
        {false, "ab", "@T", "ab", false, 0, false},      {false, "ab", "/cd", "cd", true, 1, false},
        {false, "ab", "\\cd", "cd", true, 1, false},     {false, "ab", "cd\r", "abcd\r", false, 0, true},
        {false, "ab", "cd\n", "abcd\n", false, 0, true}, {false, "ab", "c\rd", "cd", true, 1, false},
        {true, "ab", "cd", "cd", true, 1, false},        {true, "ab", "/cd\r", "cd\r", true, 2, true},
        {false, "ab", "@T\r", "ab", false, 0, true},     {false, "ab", "\ncd", "cd", true, 1, false},
        {false, "ab", "\r\ncd", "cd", true, 1, false},   {false, "ab", "\rcd\r", "cd\r", true, 1, true},
        {false, "ab", "\n", "ab\n", false, 0, true},     {true, "ab", "\ncd", "cd", true, 2, false},
    };
    for (const Case &c : cases) {
        LyricModel model;
        LyricLineBuilder build{model};
        build.LineBreakPending = c.pending;
        build.CurrentLine = 3;
        QString newLine;
        bool lineBreak = false;
        AppendLyricSyllable(build, c.line, c.text, newLine, lineBreak);
        EXPECT_EQ(newLine, c.newLine) << c.text.toStdString();
        EXPECT_EQ(lineBreak, c.lineBreak) << c.text.toStdString();
        EXPECT_EQ(build.CurrentLine, 3 + c.linesAdded) << c.text.toStdString();
        EXPECT_EQ(build.LineBreakPending, c.pendingAfter) << c.text.toStdString();
        // The new line is the text of the line the builder ends on.
        EXPECT_EQ(model.LineTexts[build.CurrentLine], c.newLine) << c.text.toStdString();
    }
}

TEST(WrapLyricLines, BreaksAtTheStartOfAMarkAndAtTheLimit)
{
    LyricModel model;
    const QString x50(50, 'x');
    // "\n\rnew" makes one break, not two. A break written in a mark keeps that mark's time, as in
    // {20, "\n"}; the wrap before " tail", with "new" and fifty letters already on the line, gets
    // the time of the mark before it, {40, "\n"}.
    model.AudioMarks = {{10, "ab"},    {20, "\ncd"}, {30, "\n\rnew"}, {40, x50},
                        {50, " tail"}, {60, "\n"},   {70, "w "}};
    model.AudioMarkCount = static_cast<int>(model.AudioMarks.size());
    // The result is the number of breaks and so the index of the last line: four breaks, five
    // lines.
    EXPECT_EQ(WrapLyricLines(model), 4);
    const std::vector<AUDIO_MARK> expected = {{10, "ab"}, {20, "\n"}, {20, "cd"},    {30, "\n"}, {30, "new"},
                                              {40, x50},  {40, "\n"}, {50, " tail"}, {60, "\n"}, {70, "w "}};
    EXPECT_EQ(model.AudioMarks, expected);
    EXPECT_EQ(lyricLines(model, 5), (QStringList{"ab", "cd", "new" + x50, " tail", "w "}));

    // A break at the very start of a line adds no empty line.
    model.AudioMarks = {{10, "\nab"}, {20, "cd"}};
    model.AudioMarkCount = 2;
    EXPECT_EQ(WrapLyricLines(model), 0);
    EXPECT_EQ(model.AudioMarks, (std::vector<AUDIO_MARK>{{10, "ab"}, {20, "cd"}}));

    // A model without marks is left as it is.
    model.AudioMarkCount = 0;
    // The count decides here: the vector still holds the two marks of the step before, and they
    // must stay untouched.
    EXPECT_EQ(WrapLyricLines(model), 0);
    EXPECT_EQ(model.AudioMarks, (std::vector<AUDIO_MARK>{{10, "ab"}, {20, "cd"}}));
}

// Lines of a pass whose events lie in several tracks: "/l<n> " at n * 1000 +
// offset ms, one per event.
std::vector<Ev> lineEvents(int count, quint32 offset, const QByteArray &prefix)
{
    // With prefix "a" and offset 10, entry 3 is "/a3 " at 3010. The blank at the end keeps the
    // hyphen convention off.
    std::vector<Ev> out;
    for (int i = 0; i < count; ++i)
        out.push_back({quint32(1000 * i) + offset, "/" + prefix + QByteArray::number(i) + " "});
    return out;
}

// Compares all that a singer's track puts into the model. Forty lines are more than the 26 the
// longest list here can fill, so surplus lines would show; chord entries are compared up to the
// expected count.
void expectSameLyrics(const LyricModel &got, const LyricModel &want, const std::string &name)
{
    EXPECT_EQ(got.AudioMarks, want.AudioMarks) << name;
    EXPECT_EQ(got.AudioMarkCount, want.AudioMarkCount) << name;
    EXPECT_EQ(lyricLines(got, 40), lyricLines(want, 40)) << name;
    EXPECT_EQ(got.SyllableTimes, want.SyllableTimes) << name;
    EXPECT_EQ(got.ChordMarkCount, want.ChordMarkCount) << name;
    for (int i = 0; i < want.ChordMarkCount; ++i)
        EXPECT_EQ(got.ChordMarks[i], want.ChordMarks[i]) << name << " chord " << i;
}

// A duet keeps each singer in a track of their own: the lyrics are those of
// the track holding the most events of the pass's kind (the lower track on a
// tie), read exactly as if it were alone; the other singer adds no syllable,
// line break or chord.
TEST(MidiLyricBuilder, DuetReadsTheLargerTrack)
{
    // Takes track 0, which is why the singers are tracks 1 and 2 in the checks of sources.track.
    const Track conductor = Track().tempo(0, 500000).end();
    for (const bool lyric : {true, false}) {
        // 24 lines and a chord make 25 events against 23 for the second singer. The offsets 10 and
        // 510 interleave the two, so a reader that merged the tracks would mix their lines.
        std::vector<Ev> first = lineEvents(24, 10, "a");
        first.push_back({5020, "%C"});
        std::vector<Ev> second = lineEvents(22, 510, "b");
        second.push_back({3520, "%G"});
        const std::string kind = lyric ? "lyric events" : "text events";

        LyricModel alone;
        const TKarType aloneKind =
            BuildMidiLyrics(alone, marksOfTracks({conductor, eventTrack(first, lyric)}));
        EXPECT_EQ(aloneKind, lyric ? ktLyrics : ktText) << kind;
        ASSERT_EQ(alone.ChordMarkCount, 1) << kind;
        // Both orders are tried so that the track's size, not its position, has to decide.
        for (const bool largerFirst : {true, false}) {
            LyricModel duet;
            MidiLyricSources sources;
            const TMidiMarks marks =
                largerFirst ? marksOfTracks({conductor, eventTrack(first, lyric), eventTrack(second, lyric)})
                            : marksOfTracks({conductor, eventTrack(second, lyric), eventTrack(first, lyric)});
            EXPECT_EQ(BuildMidiLyrics(duet, marks, nullptr, &sources), aloneKind) << kind;
            expectSameLyrics(duet, alone, kind);
            EXPECT_EQ(sources.track, largerFirst ? 1 : 2) << kind;
        }

        // A tie goes to the lower track.
        const std::vector<Ev> even = lineEvents(25, 510, "b");
        LyricModel tie;
        BuildMidiLyrics(tie, marksOfTracks({conductor, eventTrack(even, lyric), eventTrack(first, lyric)}));
        EXPECT_EQ(tie.LineTexts[1], "b0 ") << kind;
        EXPECT_EQ(tie.ChordMarkCount, 0) << kind;
    }
}

// Credits in other tracks at time 0 ("By <artist>", "Generated by ...") add
// nothing; "@" information in another track shows nothing either.
TEST(MidiLyricBuilder, CreditsInOtherTracksAddNothing)
{
    std::vector<Ev> words = {{0, "@KMIDI KARAOKE FILE"}, {0, "@TTitle"}};
    for (const Ev &e : lineEvents(24, 100, "w"))
        words.push_back(e);
    // The carriage return in "@IInfo\r" would leave a line break waiting if this track were read
    // along with the words, and so change the lines.
    const Track conductor = Track().tempo(0, 500000).text(0, "@LENGL").text(0, "@IInfo\r").end();
    LyricModel alone;
    ASSERT_EQ(BuildMidiLyrics(alone, marksOfTracks({conductor, eventTrack(words, false)})), ktText);
    EXPECT_EQ(lyricLines(alone, 3), (QStringList{"", "w0 ", "w1 "}));

    LyricModel credited;
    MidiLyricSources sources;
    // The credit tracks hold one event each against 26 in the track of words. Credits and words
    // are text events alike, so it is the choice of track that keeps the credits out.
    EXPECT_EQ(BuildMidiLyrics(
                  credited,
                  marksOfTracks({conductor, eventTrack(words, false), eventTrack({{0, "By Artist"}}, false),
                                 eventTrack({{0, "Generated by Program"}}, false)}),
                  nullptr, &sources),
              ktText);
    expectSameLyrics(credited, alone, "credits");
    EXPECT_EQ(sources.track, 1);
    EXPECT_EQ(sources.events.size(), 24u); // the syllables; not the "@" lines
}

} // namespace
