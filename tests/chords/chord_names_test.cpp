// Chord names: cleaning, notation detection, transposition and conversion.

#include "chord_track_fixture.h"
#include "chords/chord_marks.h"
#include "common/options.h"

#include <gtest/gtest.h>

namespace {

using testchords::loadChords;

// Checks that chord names in a track's table are cleaned, told apart as letter or solfège names,
// transposed and converted between the two. A typical test loads names, calls NormalizeChordMarks,
// which cleans them and sets ChordCount and ChordNotationMode, and then transposes; that order
// matters because TransposeChordMarks works from those two fields. Case tables reuse one track and
// reload it for each case, and chordNames reads the first entries back for comparison. The refresh
// handler and SONGBOOKMODE_MAINSCREEN are global state outside the track, so the test that
// installs a handler also removes it.
QStringList chordNames(const ChordTrack &track, int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << track.ChordMarks[i].text;
    return out;
}

TEST(ChordMarks, ClearEmptiesEveryEntryAndWritesStayInTheTable)
{
    ChordTrack track;
    loadChords(track, {"C", "G"});
    ClearChordMarks(track);
    for (int i = 0; i < kChordTableSize; ++i) {
        // ASSERT rather than EXPECT: a clear that does nothing would otherwise report a failure
        // for thousands of entries.
        ASSERT_EQ(track.ChordMarks[i].pos, kUnusedChordPos) << i;
        ASSERT_TRUE(track.ChordMarks[i].text.isEmpty()) << i;
    }
    // Index 4096 is the last one that can be written. Writes beyond it or below zero are refused,
    // and reads there give an unused entry, so a caller can index without checking the range
    // first.
    EXPECT_TRUE(track.ChordMarks.set(4096, AUDIO_MARK{5, "Am"}));
    EXPECT_FALSE(track.ChordMarks.set(4097, AUDIO_MARK{5, "Am"}));
    EXPECT_FALSE(track.ChordMarks.set(-1, AUDIO_MARK{5, "Am"}));
    EXPECT_EQ(track.ChordMarks[4097].pos, kUnusedChordPos);
    EXPECT_EQ(track.ChordMarks[-3].pos, kUnusedChordPos);
}

TEST(ChordMarks, NormalizeCleansNames)
{
    struct Case {
        QString in;
        QString out;
    };
    // One blank is removed, not all: "A m" becomes "Am" but "A  m" keeps one of its two. In the
    // same way "%%F" loses a single percent sign. Line breaks go even from the middle of a name,
    // as in "Bb\r7", and a blank before the percent sign does not protect it.
    const Case cases[] = {
        {"%Am ", "Am"}, {"A m", "Am"}, {"A  m", "A m"},  {"C\\E", "C/E"}, {"?", "-"}, {" %G7\r\n", "G7"},
        {"D\nm", "Dm"}, {"%%F", "%F"}, {"Bb\r7", "Bb7"}, {"\tE ", "E"},   {"", ""},
    };
    QStringList in;
    QStringList out;
    for (const Case &c : cases) {
        in << c.in;
        out << c.out;
    }
    ChordTrack track;
    loadChords(track, in);
    NormalizeChordMarks(track, static_cast<int>(in.size()));
    EXPECT_EQ(chordNames(track, static_cast<int>(in.size())), out);
    EXPECT_EQ(track.ChordCount, in.size());
    EXPECT_EQ(track.ChordNotationMode, -1);
    // Only the first count entries are cleaned.
    loadChords(track, {" C ", " D "});
    NormalizeChordMarks(track, 1);
    EXPECT_EQ(chordNames(track, 2), (QStringList{"C", " D "}));
}

TEST(ChordMarks, NotationFromTheFirstElevenNames)
{
    struct Case {
        QStringList names;
        int mode;
    };
    // Eleven "C" fill indexes 0 to 10, so "RE" at index 11 is just outside the names examined and
    // the mode stays -1.
    QStringList lateSolfege;
    for (int i = 0; i < 11; ++i)
        lateSolfege << "C";
    lateSolfege << "RE";
    // One solfège name among those examined outweighs all the letter names, and case does not
    // matter, as "sol7" shows. An empty list falls back to letters, -1.
    const Case cases[] = {
        {{"C", "G", "Am"}, -1},
        {{"C", "RE", "Am"}, 1},
        {{"C", "G", "Am", "F", "sol7"}, 1},
        {{"Dom"}, 1}, // "do" at the start is enough
        {lateSolfege, -1},
        {{}, -1},
    };
    ChordTrack track;
    for (const Case &c : cases) {
        loadChords(track, c.names);
        NormalizeChordMarks(track, static_cast<int>(c.names.size()));
        EXPECT_EQ(track.ChordNotationMode, c.mode) << c.names.join(',').toStdString();
    }
}

TEST(ChordMarks, TransposeLetterNames)
{
    struct Case {
        QString in;
        int semitones;
        QString out;
    };
    // The direction picks the spelling of a black key: C up 1 is "Db", D down 1 is "C#". Even a
    // full octave respells, so "C#" up 12 gives "Db", while 0 leaves the name alone. Steps wrap
    // modulo 12 both ways: 1000000 leaves 4, so C becomes E, and C# down 13 lands on C. Root and
    // bass move together, and names without a root, "-" and "N.C.", stay as they are.
    const Case cases[] = {
        {"Am/C", 2, "Bm/D"},  {"Am/C", 1, "Bbm/Db"}, {"Bb", -1, "A"},         {"A", -1, "Ab"},
        {"D", -1, "C#"},      {"C#", 1, "D"},        {"C#", 2, "Eb"},         {"E", 1, "F"},
        {"B", 1, "C"},        {"C", -1, "B"},        {"F#m7/C#", 1, "Gm7/D"}, {"-", 5, "-"},
        {"N.C.", -3, "N.C."}, {"G7", 0, "G7"},       {"C", 12, "C"},          {"C#", 12, "Db"},
        {"C", 14, "D"},       {"C", 1000000, "E"},   {"C#", -13, "C"},        {"am", 1, "Bbm"},
        {"Eb/bb", -1, "D/A"},
    };
    ChordTrack track;
    for (const Case &c : cases) {
        loadChords(track, {c.in});
        NormalizeChordMarks(track, 1);
        // The notation decides how a name is parsed, so a wrong mode would make the transposition
        // result below meaningless.
        ASSERT_EQ(track.ChordNotationMode, -1);
        TransposeChordMarks(track, c.semitones);
        EXPECT_EQ(track.ChordMarks[0].text, c.out) << c.in.toStdString() << " by " << c.semitones;
    }
}

TEST(ChordMarks, TransposeSolfegeNames)
{
    struct Case {
        QString in;
        int semitones;
        QString out;
    };
    // The direction rule holds here too: "fa" up 1 is "SOLb" but "SOL7" down 1 is "FA#7". Lower
    // case input comes back in upper case.
    const Case cases[] = {
        {"LAm", 1, "SIbm"},       {"DO#", 2, "MIb"}, {"SOL7/SI", -1, "FA#7/SIb"},
        {"SI", 1, "DO"},          {"MI", -1, "MIb"}, {"fa", 1, "SOLb"},
        {"RE/FA#", 1, "MIb/SOL"}, {"SIb", 1, "SI"},  {"DO", -1, "SI"},
    };
    ChordTrack track;
    for (const Case &c : cases) {
        // "DO" in entry 0 settles the notation as solfège whatever the case holds, which is why
        // the name under test sits in entry 1.
        loadChords(track, {"DO", c.in});
        NormalizeChordMarks(track, 2);
        ASSERT_EQ(track.ChordNotationMode, 1);
        TransposeChordMarks(track, c.semitones);
        EXPECT_EQ(track.ChordMarks[1].text, c.out) << c.in.toStdString() << " by " << c.semitones;
    }
}

TEST(ChordMarks, TransposeWorksOnChordCountEntriesInAKnownNotation)
{
    ChordTrack track;
    loadChords(track, {"C", "D", "E"});
    // Normalizing two of the three entries sets ChordCount to 2, so the transposition below leaves
    // "E" alone.
    NormalizeChordMarks(track, 2);
    TransposeChordMarks(track, 1);
    EXPECT_EQ(chordNames(track, 3), (QStringList{"Db", "Eb", "E"}));

    // Mode 0 is neither letters nor solfège, and transposing then changes nothing.
    track.ChordNotationMode = 0;
    TransposeChordMarks(track, 1);
    EXPECT_EQ(chordNames(track, 3), (QStringList{"Db", "Eb", "E"}));

    // The bass step alone.
    loadChords(track, {"Am/C"});
    // Set by hand because NormalizeChordMarks is not called after this load.
    track.ChordNotationMode = -1;
    // The step comes before the index. The root "Am" stays and only the note after the slash
    // moves, from C to Db, so a whole chord needs its root moved separately.
    TransposeChordMark(track, 1, 0);
    EXPECT_EQ(track.ChordMarks[0].text, "Am/Db");
    TransposeChordMark(track, -1, 0);
    EXPECT_EQ(track.ChordMarks[0].text, "Am/C");
    TransposeChordMark(track, 1, 9999); // outside the table: nothing
}

TEST(ChordMarks, SongBookIsRefreshedOnlyOnTheMainScreen)
{
    ChordTrack track;
    int calls = 0;
    int count = -1;
    // The handler holds references to locals of this test, so it must be removed before they go
    // out of scope. It must be given the track's own table, not a copy, hence the comparison of
    // addresses.
    SetChordsRefreshHandler([&](const ChordMarkTable &table, int n) {
        ++calls;
        count = n;
        EXPECT_EQ(&table, &track.ChordMarks);
    });
    loadChords(track, {"C", "G"});
    NormalizeChordMarks(track, 2);
    SONGBOOKMODE_MAINSCREEN = false;
    TransposeChordMarks(track, 1);
    EXPECT_EQ(calls, 0);
    SONGBOOKMODE_MAINSCREEN = true;
    TransposeChordMarks(track, -1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(count, 2);
    // Up 1 and down 1 cancel out, which shows that the first transposition took place although no
    // refresh was sent. Had the flag blocked it, C would now be B.
    EXPECT_EQ(chordNames(track, 2), (QStringList{"C", "G"}));
    SetChordsRefreshHandler(nullptr);
    // The flag is still true here, so only the removed handler explains why the count stays at 1.
    TransposeChordMarks(track, 1);
    EXPECT_EQ(calls, 1);
}

TEST(ChordMarks, ConvertBetweenNotations)
{
    struct Case {
        QString letters;
        QString solfege;
    };
    // Only the root is converted: the bass of "F/A" stays a letter, giving "FA/A". A name without
    // a known root comes back unchanged, and so does an empty one.
    const Case toSolfege[] = {{"Bb", "SIb"}, {"C#m", "DO#m"}, {"Am7", "LAm7"}, {"Em", "MIm"},
                              {"g", "SOL"},  {"F/A", "FA/A"}, {"x", "x"},      {"", ""}};
    for (const Case &c : toSolfege)
        EXPECT_EQ(ChordToSolfege(c.letters), c.solfege) << c.letters.toStdString();
    // The pairs keep the order letters, solfège, but here the second is the input. The bass is
    // left alone in this direction too.
    const Case toLetters[] = {{"Bb", "SIb"},       {"G7", "sol7"},   {"D", "RE"},        {"Fm", "FAm"},
                              {"Cmaj7", "DOmaj7"}, {"N.C.", "N.C."}, {"E/SOL", "MI/SOL"}};
    for (const Case &c : toLetters)
        EXPECT_EQ(ChordToLetters(c.solfege), c.letters) << c.solfege.toStdString();
}

TEST(ChordMarks, ChordNamesAreToldFromWords)
{
    struct Case {
        QString text;
        int notation; // -1 letters, 1 solfège, 0 "N.C.", 9 not a chord
    };
    // Case separates chords from words here: "Am" passes and "am" does not, although
    // TransposeChordMarks accepts "am". The whole text must parse, so "Lamb" fails despite
    // starting like "LAm". After a slash comes a bare note, which refuses "C/E7", while "C6/9"
    // passes as a chord quality.
    const Case cases[] = {
        // Letter names, with the cleaning of the table ("%", blanks, "\", "?").
        {"C", -1},
        {"Am", -1},
        {"F#m7", -1},
        {"Bb", -1},
        {"Ebmaj7", -1},
        {"CM7", -1},
        {"Dsus4", -1},
        {"G7sus", -1},
        {"Cadd9", -1},
        {"C6/9", -1},
        {"Bbm7b5", -1},
        {"C7(b9,#11)", -1},
        {"Em(maj7)", -1},
        {"C°", -1},
        {"Cdim7", -1},
        {"C+", -1},
        {"Caug", -1},
        {"C-7", -1},
        {"C13", -1},
        {"Am/C", -1},
        {"D/F#", -1},
        {"C\\E", -1},
        {"%G7", -1},
        {" Am \r\n", -1},
        {"A m", -1},
        {"C?", -1},
        // Solfège names.
        {"DO", 1},
        {"Do", 1},
        {"LAm", 1},
        {"Sol7", 1},
        {"SIb", 1},
        {"FA#m/DO#", 1},
        {"REm7/LA", 1},
        {"solb", 9}, // lower case: a word
        {"N.C.", 0},
        // Words, lyrics and information lines.
        {"", 9},
        {"a", 9},
        {"am", 9},
        {"do", 9},
        {"la", 9},
        {"Dance", 9},
        {"Emma", 9},
        {"Bob", 9},
        {"Lamb", 9},
        {"Mimi", 9},
        {"Faded", 9},
        {"Do you", 9},
        {"I", 9},
        {"ac-", 9},
        {"A-", 9},
        {"/Just", 9},
        {"\\Hal", 9},
        {"@KMIDI KARAOKE FILE", 9},
        {"BB", 9},
        {"C3", 9},
        {"Cadd", 9},
        {"C/", 9},
        {"C/x", 9},
        {"C/E7", 9},
        {"C)", 9},
        {"C(9", 9},
        {"-", 9},
    };
    for (const Case &c : cases) {
        // 7 is a value no case expects, so a chord accepted without its notation being written
        // fails the check below.
        int notation = 7;
        const bool chord = IsChordName(c.text, &notation);
        EXPECT_EQ(chord, c.notation != 9) << c.text.toStdString();
        if (chord) {
            EXPECT_EQ(notation, c.notation) << c.text.toStdString();
        }
        // The notation pointer is optional, and leaving it out must not change the answer.
        EXPECT_EQ(IsChordName(c.text), chord) << c.text.toStdString();
    }
}

} // namespace
