// The chord detector on plain note and time-signature lists: naming one
// segment under each option, where bars and half bars begin, the order of a
// time signature and a note on the same tick, and walks that must end
// quickly however far apart the notes lie.

#include "chords/chord_detector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace {

// Ticks per quarter note: a 4/4 bar is 1920 ticks and its half 960, the numbers used in the
// expectations below.
constexpr int kPpq = 480;

// The channel may be left out, so a plain {C} is a note on channel 0, which the default options do
// not exclude.
struct Note {
    int key;
    int channel = 0;
};

// Key and channel are cast to the event's narrower types, so callers must pass values that fit.
TMidiNoteOn noteAt(quint32 tick, int key, int channel = 0)
{
    TMidiNoteOn n;
    n.TimeTicks = tick;
    n.TimeMs = tick; // one tick per ms keeps the expectations readable
    n.Channel = static_cast<TMidiChannel>(channel);
    n.Note = static_cast<quint8>(key);
    return n;
}

// Like noteAt, it gives ticks and milliseconds the same value, so an expected event repeats one
// number for both.
TMidiTactChange tactAt(quint32 tick, int nom, int denom)
{
    TMidiTactChange t;
    t.TimeTicks = tick;
    t.TimeMs = tick;
    t.Nominator = static_cast<quint8>(nom);
    t.Denominator = static_cast<quint8>(denom);
    return t;
}

// The name of one segment of notes at tick 0.
QString nameOf(std::initializer_list<Note> notes, const TChordDetectorOptions &options)
{
    // A new detector for each call, so that no notes carry over from the case before.
    TChordDetector d(kPpq, options);
    for (const Note &n : notes)
        d.AddNoteOn(noteAt(0, n.key, n.channel));
    const std::vector<TChordEvent> r = d.Detect(true);
    // Any number of events other than one becomes a text such as "<2 events>", which equals no
    // chord name, so the failure message shows the count.
    return r.size() == 1 ? r[0].ChordName : QStringLiteral("<%1 events>").arg(r.size());
}

// Starts from the defaults and lets `change` alter single options; a null pointer keeps the
// defaults. Lambdas without captures convert to this pointer type, which lets the case table hold
// them.
TChordDetectorOptions with(void (*change)(TChordDetectorOptions &))
{
    TChordDetectorOptions o = DefaultChordDetectorOptions();
    if (change)
        change(o);
    return o;
}

// MIDI keys of the octave from middle C (60) up to B (71). The enum is unscoped so that keys
// convert to int and allow arithmetic: C - 12 is the C an octave lower.
enum Key { C = 60, Cs = 61, D = 62, E = 64, F = 65, Fs = 66, G = 67, A = 69, Bb = 70, B = 71 };

} // namespace

TEST(ChordDetector, DefaultOptions)
{
    const TChordDetectorOptions o = DefaultChordDetectorOptions();
    EXPECT_TRUE(o.GuessHalfTact);
    EXPECT_TRUE(o.Optimize);
    EXPECT_FALSE(o.Simplified);
    // A bit mask with one bit for each channel: 520 = 512 + 8, so channels 9 and 3 are left out,
    // as the excluded-channel case below shows.
    EXPECT_EQ(o.ExcludedChannels, 520);
    EXPECT_FALSE(o.AllowMissingNote || o.PenalizeOffChord || o.PreferTriads || o.DetectPowerChords ||
                 o.BassRootBonus || o.FallbackIncludeAllChannels);
}

TEST(ChordDetector, NamesOneSegmentUnderEachOption)
{
    struct Case {
        const char *what;
        std::initializer_list<Note> notes;
        void (*options)(TChordDetectorOptions &);
        const char *name;
    };
    // Several cases share their notes and differ in one option, so each such pair shows what that
    // option alone changes. For example C, D, E, G, B holds both Emin7 and CMaj7: the order of
    // types decides for Emin7 until the bonus for C in the bass lifts CMaj7.
    const Case cases[] = {
        {"major triad", {{C}, {E}, {G}}, nullptr, "C"},
        {"min7 outscores both triads", {{A}, {C}, {E}, {G}}, nullptr, "Amin7"},
        {"simplified min7",
         {{A}, {C}, {E}, {G}},
         [](TChordDetectorOptions &o) { o.Simplified = true; },
         "Amin"},
        {"Maj7", {{C}, {E}, {G}, {B}}, nullptr, "CMaj7"},
        {"simplified Maj7 is the root",
         {{C}, {E}, {G}, {B}},
         [](TChordDetectorOptions &o) { o.Simplified = true; },
         "C"},
        {"dominant seventh", {{C}, {E}, {G}, {Bb}}, nullptr, "C7"},
        {"diminished", {{B}, {D}, {F}}, nullptr, "Bdim"},
        {"sharp root name", {{Fs}, {A}, {Cs}}, nullptr, "F#min"},
        {"fifth alone", {{C}, {G}}, nullptr, "?"},
        {"fifth as power chord",
         {{C}, {G}},
         [](TChordDetectorOptions &o) { o.DetectPowerChords = true; },
         "C"},
        {"triads may not miss a note",
         {{C}, {G}},
         [](TChordDetectorOptions &o) { o.AllowMissingNote = true; },
         "?"},
        {"four-note chord missing one",
         {{D}, {F}, {C}},
         [](TChordDetectorOptions &o) { o.AllowMissingNote = true; },
         "Dmin7"},
        {"without the missing note", {{D}, {F}, {C}}, nullptr, "?"},
        {"excluded channels only", {{C, 9}, {E, 9}, {G, 3}}, nullptr, "?"},
        {"fallback to every channel",
         {{C, 9}, {E, 9}, {G, 9}},
         [](TChordDetectorOptions &o) { o.FallbackIncludeAllChannels = true; },
         "C"},
        {"drums do not colour the chord", {{C}, {E}, {G}, {Bb, 9}}, nullptr, "C"},
        {"equal scores: earlier type wins", {{C}, {D}, {E}, {G}, {B}}, nullptr, "Emin7"},
        {"bass root bonus",
         {{C}, {D}, {E}, {G}, {B}},
         [](TChordDetectorOptions &o) { o.BassRootBonus = true; },
         "CMaj7"},
        {"bonus ties the triad with min7",
         {{C - 12}, {E}, {G}, {A}},
         [](TChordDetectorOptions &o) { o.BassRootBonus = true; },
         "Amin7"},
        {"ties go to the triad",
         {{C - 12}, {E}, {G}, {A}},
         [](TChordDetectorOptions &o) {
             o.BassRootBonus = true;
             // C, E, G and A hold both the C triad and Amin7. The low C earns the triad the root
             // bonus and makes the scores equal, so only this option turns the result from Amin7
             // to C.
             o.PreferTriads = true;
         },
         "C"},
        {"missing note against a triad",
         {{C}, {Cs}, {Cs}, {D}, {Fs}},
         [](TChordDetectorOptions &o) { o.AllowMissingNote = true; },
         "D7"},
        {"off-chord notes penalised",
         {{C}, {Cs}, {Cs}, {D}, {Fs}},
         [](TChordDetectorOptions &o) {
             o.AllowMissingNote = true;
             // D7 leaves both C sharps outside the chord, DMaj7 only the single C, so counting
             // notes against the chord turns the choice to DMaj7.
             o.PenalizeOffChord = true;
         },
         "DMaj7"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(nameOf(c.notes, with(c.options)), QString::fromLatin1(c.name)) << c.what;
}

TEST(ChordDetector, PowerChordNeedsSeventyPercentOfTheNotes)
{
    const TChordDetectorOptions o = with([](TChordDetectorOptions &o) { o.DetectPowerChords = true; });
    // C+G are 7 of 10 notes: enough; 7 of 11 is not.
    auto run = [&](int others) {
        // Four Cs and three Gs are fixed, seven notes in all; repeated keys on one tick count
        // separately, or the share could not be set this way.
        TChordDetector d(kPpq, o);
        for (int i = 0; i < 4; ++i)
            d.AddNoteOn(noteAt(0, C));
        for (int i = 0; i < 3; ++i)
            d.AddNoteOn(noteAt(0, G));
        // Alternates between keys 61 and 73, C sharp in two octaves, so the extra notes form no
        // chord with C and G.
        for (int i = 0; i < others; ++i)
            d.AddNoteOn(noteAt(0, Cs + 12 * (i % 2)));
        return d.Detect(true).at(0).ChordName;
    };
    // 7 / 10 is exactly 70 percent, so the limit itself is enough; 7 / 11 is about 64 percent.
    EXPECT_EQ(run(3), "C");
    EXPECT_EQ(run(4), "?");
}

TEST(ChordDetector, FirstSegmentStartsAtZero)
{
    TChordDetector d(kPpq, DefaultChordDetectorOptions());
    for (int key : {C, E, G})
        d.AddNoteOn(noteAt(0, key));
    const std::vector<TChordEvent> r = d.Detect(true);
    ASSERT_EQ(r.size(), 1u);
    // The fields are ticks, milliseconds, bar number counted from 1, whether it is the second half
    // of the bar, and the name.
    EXPECT_EQ(r[0], (TChordEvent{0, 0, 1, false, QStringLiteral("C")}));
}

TEST(ChordDetector, LateFirstNoteGivesOneUnknownAtZero)
{
    // Three bars of silence, then C: "?" at 0 and the chord at its note.
    TChordDetector d(kPpq, DefaultChordDetectorOptions());
    // 480 * 4 * 3 + 10 = 5770, ten ticks into bar 4.
    for (int key : {C, E, G})
        d.AddNoteOn(noteAt(kPpq * 4 * 3 + 10, key));
    const std::vector<TChordEvent> r = d.Detect(true);
    ASSERT_EQ(r.size(), 2u);
    // Six empty half bars lie before the chord, but with Optimize on they leave a single "?".
    EXPECT_EQ(r[0], (TChordEvent{0, 0, 1, false, QStringLiteral("?")}));
    // The event carries the tick of its first note, 5770, and not the bar's start at 5760.
    EXPECT_EQ(r[1], (TChordEvent{5770, 5770, 4, false, QStringLiteral("C")}));
}

TEST(ChordDetector, WithoutOptimizeEverySegmentCounts)
{
    TChordDetectorOptions o = DefaultChordDetectorOptions();
    // With Optimize off, neither a repeated chord nor an empty half bar is dropped.
    o.Optimize = false;
    TChordDetector d(kPpq, o);
    for (int key : {C, E, G})
        d.AddNoteOn(noteAt(0, key));
    for (int key : {C, E, G})
        d.AddNoteOn(noteAt(kPpq * 4, key)); // bar 2: the same chord again
    const std::vector<TChordEvent> r = d.Detect(true);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0], (TChordEvent{0, 0, 1, false, QStringLiteral("C")}));
    // The empty second half of bar 1 gets tick 1920, that of the next note, and not 960 where it
    // begins. Only the bar number and half flag tell it from the chord that follows on the same
    // tick.
    EXPECT_EQ(r[1], (TChordEvent{1920, 1920, 1, true, QStringLiteral("?")}));
    EXPECT_EQ(r[2], (TChordEvent{1920, 1920, 2, false, QStringLiteral("C")}));
}

TEST(ChordDetector, HalfBarsOnlyInEvenMetresOfFourOrMore)
{
    // C at the bar's start and D minor where the half bar would begin.
    struct Case {
        int nom, denom;
        int barTicks;
        bool split;
    };
    // Bar length is the numerator times 1920 / denominator: 6/8 is 6 * 240 = 1440 ticks, which is
    // kPpq * 3. Of these, 3/4 and 5/4 are not split because they are odd, and 2/4 because it has
    // fewer than four beats.
    const Case cases[] = {
        {4, 4, kPpq * 4, true},  {3, 4, kPpq * 3, false}, {6, 8, kPpq * 3, true},
        {2, 4, kPpq * 2, false}, {5, 4, kPpq * 5, false}, {12, 8, kPpq * 6, true},
    };
    for (const Case &c : cases) {
        TChordDetector d(kPpq, DefaultChordDetectorOptions());
        d.AddTactChange(tactAt(0, c.nom, c.denom));
        // In an undivided metre this tick is simply inside the bar: 720 of 1440 in 3/4.
        const quint32 half = static_cast<quint32>(c.barTicks / 2);
        for (int key : {C, E, G})
            d.AddNoteOn(noteAt(0, key));
        for (int key : {D, F, A})
            d.AddNoteOn(noteAt(half, key));
        for (int key : {G, B, D})
            d.AddNoteOn(noteAt(static_cast<quint32>(c.barTicks), key));
        const std::vector<TChordEvent> r = d.Detect(true);
        const QString metre = QStringLiteral("%1/%2").arg(c.nom).arg(c.denom);
        if (c.split) {
            ASSERT_EQ(r.size(), 3u) << metre.toStdString();
            EXPECT_EQ(r[0], (TChordEvent{0, 0, 1, false, QStringLiteral("C")}));
            EXPECT_EQ(r[1], (TChordEvent{half, half, 1, true, QStringLiteral("Dmin")}));
        } else {
            // Without a split the C and D minor notes fall into one segment. Its name depends on
            // how the mixture scores, so only its bar number and half flag are checked.
            ASSERT_EQ(r.size(), 2u) << metre.toStdString();
            EXPECT_EQ(r[0].Measure, 1u);
            EXPECT_FALSE(r[0].HalfMeasure);
        }
        const quint32 bar = static_cast<quint32>(c.barTicks);
        // The G chord must open bar 2 whether or not bar 1 was split, which proves the bar length
        // for every metre.
        EXPECT_EQ(r.back(), (TChordEvent{bar, bar, 2, false, QStringLiteral("G")})) << metre.toStdString();
    }
}

TEST(ChordDetector, TimeSignatureOnANoteTickAppliesFirst)
{
    // 4/4, then 2/4 from the middle of bar 1: the F chord on that tick is
    // the first of bar 2, not the second half of bar 1.
    TChordDetector d(kPpq, DefaultChordDetectorOptions());
    for (int key : {F, A, C})
        d.AddNoteOn(noteAt(960, key)); // added before the change on purpose
    d.AddTactChange(tactAt(960, 2, 4));
    for (int key : {C, E, G})
        d.AddNoteOn(noteAt(0, key));
    // Events were added out of time order, with tick 0 last, so the result depends on the detector
    // ordering them by tick and putting the signature before notes on the same tick.
    const std::vector<TChordEvent> r = d.Detect(true);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0], (TChordEvent{0, 0, 1, false, QStringLiteral("C")}));
    // Had the notes been taken first, this would read bar 1 with the half flag set, as 960 is the
    // middle of a 4/4 bar.
    EXPECT_EQ(r[1], (TChordEvent{960, 960, 2, false, QStringLiteral("F")}));
}

TEST(ChordDetector, ZeroSignatureValuesCountAsFour)
{
    TChordDetector d(kPpq, DefaultChordDetectorOptions());
    d.AddTactChange(tactAt(0, 0, 0));
    for (int key : {C, E, G})
        d.AddNoteOn(noteAt(0, key));
    for (int key : {F, A, C})
        d.AddNoteOn(noteAt(960, key));
    const std::vector<TChordEvent> r = d.Detect(true);
    ASSERT_EQ(r.size(), 2u);
    // The chord at 960 lands in the second half of bar 1, which needs a bar of 1920 ticks split in
    // two, as in 4/4.
    EXPECT_EQ(r[1], (TChordEvent{960, 960, 1, true, QStringLiteral("F")}));
}

TEST(ChordDetector, HugeGapsAndZeroLengthBarsFinish)
{
    // Zero ticks per beat make one-tick bars; a note four billion ticks
    // later crosses as many bars, which must not take as many steps.
    constexpr quint32 far = 4000000000u;
    // The three values give bars of 1, 4 and 1920 ticks.
    for (int unitsPerBeat : {0, 1, kPpq}) {
        TChordDetector d(unitsPerBeat, DefaultChordDetectorOptions());
        for (int key : {C, E, G})
            d.AddNoteOn(noteAt(0, key));
        for (int key : {F, A, C})
            d.AddNoteOn(noteAt(far, key));
        const std::vector<TChordEvent> r = d.Detect(true);
        // Optimize is on, so the empty bars between the two chords add no events.
        ASSERT_EQ(r.size(), 2u) << unitsPerBeat;
        // Worked out in 64 bits, with at least one tick for a bar so that the divisions below
        // never divide by zero.
        const quint64 bar = std::max<quint64>(1, quint64(unitsPerBeat) * 4);
        EXPECT_EQ(r[1].TimeTicks, far);
        // With 480 ticks per beat, 4000000000 / 1920 is 2083333 whole bars, so the note is in bar
        // 2083334. One-tick bars give 4000000001, which still fits 32 bits.
        EXPECT_EQ(r[1].Measure, static_cast<quint32>(far / bar + 1)) << unitsPerBeat;
        // At 480 ticks per beat 640 ticks remain, less than the half bar of 960, so the flag is
        // false. The first condition is needed for one-tick bars, where bar / 2 is 0 and the
        // comparison would always hold.
        EXPECT_EQ(r[1].HalfMeasure, unitsPerBeat == kPpq && far % bar >= bar / 2) << unitsPerBeat;
        EXPECT_EQ(r[1].ChordName, "F");
    }
}

TEST(ChordDetector, GapCrossedInOneStepMatchesStepByStep)
{
    // A gap of a few bars is small enough to walk; the result must be what
    // walking every empty half bar gives: the bar numbers carry on.
    TChordDetector d(kPpq, DefaultChordDetectorOptions());
    for (int key : {C, E, G})
        d.AddNoteOn(noteAt(0, key));
    // 13440 + 960 + 5 = 14405 ticks, the kPpq * 30 + 5 expected below: seven whole bars, half a
    // bar and five ticks.
    for (int key : {F, A, C})
        d.AddNoteOn(noteAt(kPpq * 4 * 7 + kPpq * 2 + 5, key)); // bar 8, second half
    for (int key : {G, B, D})
        d.AddNoteOn(noteAt(kPpq * 4 * 8, key)); // bar 9
    const std::vector<TChordEvent> r = d.Detect(true);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[1], (TChordEvent{kPpq * 30 + 5, kPpq * 30 + 5, 8, true, QStringLiteral("F")}));
    // The next bar follows directly after the gap, so a bar count or half-bar state left wrong by
    // the jump would show here.
    EXPECT_EQ(r[2], (TChordEvent{kPpq * 32, kPpq * 32, 9, false, QStringLiteral("G")}));
}

TEST(ChordDetector, AtMostTheChordTableSize)
{
    // Without Optimize every empty half bar adds a "?": a far note would
    // add billions; the detector stops at the table's size.
    TChordDetectorOptions o = DefaultChordDetectorOptions();
    o.Optimize = false;
    // One tick per beat gives bars of 4 ticks, so the far note lies a billion bars, or two billion
    // half bars, away.
    TChordDetector d(1, o);
    for (int key : {C, E, G})
        d.AddNoteOn(noteAt(0, key));
    d.AddNoteOn(noteAt(4000000000u, F));
    const std::vector<TChordEvent> r = d.Detect(true);
    ASSERT_EQ(r.size(), static_cast<size_t>(kMaxDetectedChords));
    EXPECT_EQ(r.front().ChordName, "C");
    // The table fills up with empty half bars long before the far note is reached, so the last
    // entry is not that note's segment.
    EXPECT_EQ(r.back().ChordName, "?");

    // Many real chords: the first 4,097 in order.
    TChordDetector many(kPpq, DefaultChordDetectorOptions());
    // Neighbouring bars hold different chords, so Optimize, which is on here, has no repeats to
    // drop.
    const int chordKeys[2][3] = {{C, E, G}, {F, A, C}};
    for (quint32 bar = 0; bar < 5000; ++bar)
        for (int key : chordKeys[bar % 2])
            many.AddNoteOn(noteAt(bar * kPpq * 4, key));
    const std::vector<TChordEvent> chords = many.Detect(true);
    ASSERT_EQ(chords.size(), static_cast<size_t>(kMaxDetectedChords));
    // Each bar adds one event, so entry number kMaxDetectedChords is also the bar with that
    // number, and the rest of the 5000 are cut off at the end.
    EXPECT_EQ(chords.back().Measure, static_cast<quint32>(kMaxDetectedChords));
}

TEST(ChordDetector, NoNotes)
{
    TChordDetector d(kPpq, DefaultChordDetectorOptions());
    // Without the final flag an empty detector reports nothing; with it the still open segment is
    // closed too and comes out as "?". The second call also shows that the first one left the
    // detector usable.
    EXPECT_TRUE(d.Detect(false).empty());
    const std::vector<TChordEvent> last = d.Detect(true);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].ChordName, "?");
}

TEST(ChordDetector, TimeSignatureMarkTexts)
{
    struct Case {
        const char *text;
        bool ok;
        int nom, denom;
    };
    // The slash decides whether the text is accepted. Each side is then read separately, and one
    // that is no number, is zero or does not fit quint8 becomes 4: "7/8x" keeps its 7 but gets 4
    // below it, and "300/4" gives 4/4. Text after the second number's space is ignored.
    const Case cases[] = {
        {"4/4 24 8", true, 4, 4}, {"6/8 24 8", true, 6, 8}, {"3/4", true, 3, 4}, {"12/8 36 8", true, 12, 8},
        {" 5 / 4 ", true, 5, 4},  {"0/0 24 8", true, 4, 4}, {"x/y", true, 4, 4}, {"300/4", true, 4, 4},
        {"7/8x", true, 7, 4},     {"7", false, 0, 0},       {"", false, 0, 0},
    };
    for (const Case &c : cases) {
        // Starts at 0, a value no accepted case expects, so an output left unwritten is noticed.
        quint8 nom = 0;
        quint8 denom = 0;
        EXPECT_EQ(ParseTimeSignatureMark(QString::fromLatin1(c.text), nom, denom), c.ok) << c.text;
        // For refused texts only the return value is checked, not what the outputs hold.
        if (c.ok) {
            EXPECT_EQ(nom, c.nom) << c.text;
            EXPECT_EQ(denom, c.denom) << c.text;
        }
    }
}
