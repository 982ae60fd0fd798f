// The song book's layout, measured with a fixed-pitch fake: lines and line
// breaks, the current line in both scrolling modes, chord placement over the
// right letter, the overlap push, the rule that moves a chord to the next
// line, the scroll after ScrollAfterLine lines, the visible lines, the sung
// syllables and the mouse.

#include "chords/chord_marks.h"
#include "common/options.h"
#include "karaoke/lyric_model.h"
#include "karaoke/songbook/song_book.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <vector>

namespace {

// Every character is 10 px wide; a row of text is the pixel size plus 2, so
// the lyric row is 24 px, the chord row 20 px and a line block 54 px.
class FixedPitchMeasure : public KaraokeTextMeasure {
public:
    // The other two arguments are ignored and a blank counts like a letter, so the tests' x values
    // can be worked out by hand: "lo " is 30 px wide at any font size.
    double textWidth(const QString &text, int, bool) const override { return 10.0 * text.size(); }
    double rowHeight(int pixelSize, bool) const override { return pixelSize + 2.0; }
};

constexpr double kPitch = 54.0;
constexpr double kChordRow = 20.0;

using Marks = std::vector<TLyricMark>;

TLyricMark M(quint32 pos, const char *text)
{
    return TLyricMark{pos, QString::fromUtf8(text)};
}

// `count` lines; line i has "la " at i x 1000 + 1000 and "la" 300 ms later,
// and a break of its own 600 ms after the line's start.
Marks Song(int count)
{
    // The break comes 400 ms before the next line's start, so the two scrolling modes would change
    // line at different times. The tests that use these songs ask at times where both modes agree.
    Marks marks;
    for (int i = 0; i < count; ++i) {
        const quint32 t = static_cast<quint32>(1000 + i * 1000);
        marks.push_back(M(t, "la "));
        marks.push_back(M(t + 300, "la"));
        marks.push_back(M(t + 600, "\n"));
    }
    return marks;
}

// Members are built in the order of their declaration, so measure and now exist before the book
// that uses them and are destroyed after it. The clock lambda reads now at each call: a test moves
// time on by adding to it.
struct SongBookLayout : ::testing::Test {
    SongBookLayout() : book(measure, [this] { return now; })
    {
        book.SetChangedHandler([this] { ++changes; });
    }

    // The tests read places and heights straight after loading, so the measuring can't be left to
    // the first paint here. Options that affect the placing must be set before this call.
    void load(const Marks &lyrics, const Marks &chords = {})
    {
        book.LoadData(lyrics, chords);
        book.Measure();
    }

    FixedPitchMeasure measure;
    qint64 now = 5000;
    int changes = 0;
    TSongBook book;
};

TEST_F(SongBookLayout, LinesAndTheirBreaks)
{
    // single has one flag per line: true where a break mark of its own ended the line, false where
    // the break was part of a syllable's text. The last line, which no break ends, is true in all
    // these cases.
    struct Case {
        const char *name;
        Marks marks;
        std::vector<int> syllablesPerLine;
        std::vector<bool> single;
    };
    const Case cases[] = {
        {"break of its own",
         {M(1000, "Hel"), M(1300, "lo "), M(2000, "\n"), M(3000, "world")},
         {2, 1},
         {true, true}},
        {"break attached to the next word",
         {M(1000, "Hel"), M(1300, "lo "), M(2000, "\nworld")},
         {2, 1},
         {false, true}},
        {"break at the last syllable's time",
         {M(1000, "Hel"), M(1300, "lo\n"), M(3000, "world")},
         {2, 1},
         {false, true}},
        {"two line feeds make no empty line",
         {M(1000, "a"), M(1500, "\n\n"), M(2000, "b")},
         {1, 1},
         {true, true}},
        {"CR LF is one break", {M(1000, "a\r\nb"), M(2000, "c")}, {1, 2}, {false, true}},
        {"marks at 0 after the song end it",
         {M(1000, "a"), M(1500, "\n"), M(2000, "b"), M(0, "x"), M(0, "y")},
         {1, 1},
         {true, true}},
        {"marks at 0 before any time count", {M(0, "a"), M(0, "b"), M(1000, "\nc")}, {2, 1}, {false, true}},
    };
    for (const Case &c : cases) {
        load(c.marks);
        // Fatal, because the loop below indexes both lists with the same i.
        ASSERT_EQ(book.Lines().size(), c.syllablesPerLine.size()) << c.name;
        for (size_t i = 0; i < c.syllablesPerLine.size(); ++i)
            EXPECT_EQ(static_cast<int>(book.Lines()[i].Syllables.size()), c.syllablesPerLine[i]) << c.name;
        EXPECT_EQ(book.NewLineIsSingle(), c.single) << c.name;
        EXPECT_EQ(book.NewLinePositions().size(), book.Lines().size()) << c.name;
    }
}

TEST_F(SongBookLayout, CurrentLineByTimeInBothModes)
{
    const Marks single = {M(1000, "Hel"), M(1300, "lo "), M(2000, "\n"), M(3000, "world")};
    const Marks attached = {M(1000, "Hel"), M(1300, "lo "), M(2000, "\nworld")};
    struct Case {
        const Marks *marks;
        int mode;
        quint32 pos;
        int line;
    };
    const Case cases[] = {
        {&single, 1, 0, 0},      {&single, 1, 1999, 0},   {&single, 1, 2000, 1},   {&single, 0, 2000, 0},
        {&single, 0, 2999, 0},   {&single, 0, 3000, 1},   {&attached, 1, 1999, 0}, {&attached, 1, 2000, 1},
        {&attached, 0, 1999, 0}, {&attached, 0, 2000, 1},
    };
    for (const Case &c : cases) {
        // The mode stays with the book from one case to the next, so it is set for each of them.
        book.SetScrollingMode(c.mode);
        load(*c.marks);
        book.SetCurrentPos(c.pos);
        EXPECT_EQ(book.LineForScroll(), c.line) << "mode " << c.mode << " at " << c.pos;
        EXPECT_EQ(book.CurrentLine(), c.line) << "mode " << c.mode << " at " << c.pos;
    }
}

TEST_F(SongBookLayout, SyllablesFollowOneAnotherFromTheMargin)
{
    // From the margin at 16, "Hel" takes 30 px and "lo " another 30 with its trailing blank, so
    // "world" runs from 76 to 126. TotalWidth leaves the margin out: 126 - 16 = 110.
    load({M(1000, "Hel"), M(1300, "lo "), M(1600, "world")});
    const TLineInfo &line = book.Lines()[0];
    EXPECT_DOUBLE_EQ(line.Syllables[0].X, 16.0);
    EXPECT_DOUBLE_EQ(line.Syllables[1].X, 46.0);
    EXPECT_DOUBLE_EQ(line.Syllables[2].X, 76.0);
    EXPECT_DOUBLE_EQ(line.Syllables[2].W, 50.0);
    EXPECT_DOUBLE_EQ(line.TotalWidth, 110.0);
    EXPECT_EQ(line.StartPos, 1000u);
    // The start of the last syllable, not its end: marks carry no duration.
    EXPECT_EQ(line.EndPos, 1600u);
    EXPECT_DOUBLE_EQ(book.LineHeight(), 24.0);
    EXPECT_DOUBLE_EQ(book.ChordHeight(), 20.0);
    EXPECT_DOUBLE_EQ(book.ContentHeight(), kPitch + 24.0);
}

// Line 0: "Hel" 1000 (x 16), " lo" 2000 (x 46, a blank first), "end" 3000 (x 76);
// line 1: "one" at 5000 (x 16), alone; the song's last line.
TEST_F(SongBookLayout, ChordsSitOverTheRightLetter)
{
    const Marks lyrics = {M(1000, "Hel"), M(2000, " lo"), M(3000, "end"), M(3500, "\n"), M(5000, "one")};
    struct Case {
        const char *name;
        quint32 pos;
        int line;
        double x;
    };
    // A chord up to 50 ms after a syllable, or 40 ms before one, sits on its first letter that is
    // not a blank: 46 + 10 = 56 for " lo". Others are placed by time: 1500 is halfway from 16 to
    // 46, so 31. "one" lasts 3 s, so 6000 is a third into its 30 px, 16 + 10 = 26, and 9000 is
    // held at its right edge, 46. For 500 the sum would be 6, which the margin raises to 16.
    const Case cases[] = {
        {"30 ms after a syllable: its first letter", 1030, 0, 16.0},
        {"30 ms after a syllable with a blank first: past the blank", 2030, 0, 56.0},
        {"40 ms before a syllable: its first letter", 1960, 0, 56.0},
        {"halfway between two syllables 1 s apart: halfway between their edges", 1500, 0, 31.0},
        {"50 ms after a syllable: still its first letter", 1050, 0, 16.0},
        {"before the first syllable: 10 px to its left, not past the margin", 500, 0, 16.0},
        {"after the last of several syllables: 4 px after it", 3300, 0, 110.0},
        {"on a line of one syllable, a third of the way to the next line's start", 6000, 1, 26.0},
        {"on the last line of one syllable, past the 3 s it lasts", 9000, 1, 46.0},
    };
    for (const Case &c : cases) {
        // Loaded alone, so that no other chord can push it and X is the bare placement.
        load(lyrics, {M(c.pos, "C")});
        ASSERT_EQ(book.Chords().size(), 1u) << c.name;
        EXPECT_EQ(book.Chords()[0].LineIdx, c.line) << c.name;
        EXPECT_DOUBLE_EQ(book.Chords()[0].X, c.x) << c.name;
    }
}

TEST_F(SongBookLayout, ChordsStruckAtOneTimeArePushedApart)
{
    // The push works from where the chord before ended up, so it has to go from left to right. E
    // belongs at 46, but D was itself pushed to 58 and ends at 68, which sends E to 74. Names are
    // trimmed before they are measured, or " Am " would count 40 px instead of 20.
    load({M(1000, "Hel"), M(2000, "lo")}, {M(1000, " Am "), M(1000, "G"), M(1000, "D"), M(2000, "E")});
    const std::vector<TChordPlace> &chords = book.Chords();
    ASSERT_EQ(chords.size(), 4u);
    EXPECT_EQ(chords[0].Text, QStringLiteral("Am")); // trimmed
    EXPECT_DOUBLE_EQ(chords[0].X, 16.0);
    EXPECT_DOUBLE_EQ(chords[1].X, 16.0 + 20.0 + 6.0); // 6 px after "Am"
    EXPECT_DOUBLE_EQ(chords[2].X, 42.0 + 10.0 + 6.0);
    EXPECT_DOUBLE_EQ(chords[3].X, 58.0 + 10.0 + 6.0); // "lo" starts at 46: pushed too
}

TEST_F(SongBookLayout, BlankChordNamesAreLeftOut)
{
    // Blank names have to go before the overlap push: had the first one kept a place, G would
    // stand to the right of 16.
    load({M(1000, "Hel"), M(2000, "lo")}, {M(1000, "  "), M(1000, "G"), M(1500, "")});
    ASSERT_EQ(book.Chords().size(), 1u);
    EXPECT_DOUBLE_EQ(book.Chords()[0].X, 16.0);
}

TEST_F(SongBookLayout, AChordJustBeforeANewLineMovesOverIt)
{
    // Line 0 of two syllables ends at 3000; line 1 (of one) starts and ends at
    // 4000; line 2 starts at 4400.
    const Marks lyrics = {M(1000, "Hel"), M(3000, "lo"),   M(3100, "\n"),  M(4000, "one"),
                          M(4100, "\n"),  M(4400, "last"), M(4800, "word")};
    struct Case {
        const char *name;
        Marks chords;
        std::vector<int> lines;
    };
    const Case cases[] = {
        {"200 ms before the new line, 800 ms after its own end: moves", {M(3800, "C")}, {1}},
        {"700 ms before, 300 ms after: stays", {M(3300, "C")}, {0}},
        {"at the new line's start it is already on it", {M(4000, "C")}, {1}},
        {"1,100 ms before the new line: too early", {M(2900, "C")}, {0}},
        {"the one before moves too once the last has moved", {M(3700, "C"), M(3800, "G")}, {1, 1}},
        {"only the chords near the new line move", {M(3200, "C"), M(3800, "G")}, {0, 1}},
        {"a line of one syllable: 100 ms before the next moves", {M(4300, "C")}, {2}},
        {"a line of one syllable: 200 ms before the next stays", {M(4200, "C")}, {1}},
        {"on the last line nothing moves", {M(9000, "C")}, {2}},
    };
    for (const Case &c : cases) {
        load(lyrics, c.chords);
        std::vector<int> lines;
        for (const TChordPlace &chord : book.Chords())
            lines.push_back(chord.LineIdx);
        EXPECT_EQ(lines, c.lines) << c.name;
    }
    // This comes last because the option stays with the book, and before the load, which places
    // the chords. 3800 is the chord that moved in the first case.
    book.SetOptimizeChords(false);
    load(lyrics, {M(3800, "C")});
    EXPECT_EQ(book.Chords()[0].LineIdx, 0) << "without OptimizeChords";
}

// The lyrics end early (as after a partial tap synchronisation): twelve chords
// of the song follow the last line "wor"+"ld" (x 16 to 66). In a viewport
// 200 px wide the names may reach x 184 (the margin kept on the right).
TEST_F(SongBookLayout, ChordsAfterTheLyricsWrapOntoRowsBelowThem)
{
    const Marks lyrics = {M(1000, "Hel"), M(1300, "lo "), M(2000, "\n"), M(3000, "wor"), M(3200, "ld")};
    Marks chords = {M(1000, "C")};
    // From 5000 to 27000. A name is 20 px wide and takes 26 with the gap after it.
    for (quint32 i = 0; i < 12; ++i)
        chords.push_back(M(5000 + i * 2000, "Am"));
    book.SetViewportSize(200.0, 300.0);
    load(lyrics, chords);

    ASSERT_EQ(book.LyricLineCount(), 2u);
    // Lines() includes the rows made for the chords and LyricLineCount() does not. A row has no
    // syllables, so code that reads a line's first syllable has to stop at LyricLineCount().
    ASSERT_EQ(book.Lines().size(), 4u); // two lines of lyrics, two rows of chords
    std::vector<int> lines;
    std::vector<double> xs;
    for (const TChordPlace &c : book.Chords()) {
        lines.push_back(c.LineIdx);
        xs.push_back(c.X);
        EXPECT_LE(c.X + 20.0, 184.0) << c.Pos; // every name in sight
    }
    // The text ends at 66, so the first of the twelve stands at 70 and the fourth at 148. A fifth
    // would end at 194, past 184, and opens row 2 instead. Six fit there, the last from 146 to
    // 166, as a seventh would end at 192. Two are left for row 3.
    EXPECT_EQ(lines, (std::vector<int>{0, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3}));
    // After the last syllable as before, then each row from the margin.
    EXPECT_EQ(xs, (std::vector<double>{16, 70, 96, 122, 148, 16, 42, 68, 94, 120, 146, 16, 42}));
    // The row holds the fifth to the tenth of the twelve, struck at 5000 + 4 x 2000 and 5000 + 9 x
    // 2000. Without syllables, the chords give it its start and end.
    const TLineInfo &row = book.Lines()[2];
    EXPECT_TRUE(row.Syllables.empty());
    EXPECT_EQ(row.StartPos, 13000u);
    EXPECT_EQ(row.EndPos, 23000u);
    EXPECT_DOUBLE_EQ(book.ContentHeight(), 4 * kPitch + 24.0);

    // The rows are painted like lines, chords only.
    book.SetViewportSize(200.0, 1000.0);
    book.Paint();
    int rowChords = 0;
    for (const SongBookTextBox &box : book.Paint()) {
        // A chord's box starts at the top of its line's block, a syllable's box one chord row
        // lower.
        if (box.Y == book.LineTop(3)) {
            EXPECT_TRUE(box.Chord);
            ++rowChords;
        }
    }
    EXPECT_EQ(rowChords, 2);

    // A row becomes the current line at its first chord.
    book.SetCurrentPos(12999);
    EXPECT_EQ(book.LineForScroll(), 1);
    book.SetCurrentPos(13000);
    EXPECT_EQ(book.LineForScroll(), 2);
    // Takes effect without a new SetCurrentPos(). A row has no break mark, so both modes go by its
    // first chord.
    book.SetScrollingMode(1);
    EXPECT_EQ(book.LineForScroll(), 2);

    // A wider viewport measures again and the chords fit after the text;
    // so do they where the width is not known.
    book.SetViewportSize(1000.0, 300.0);
    EXPECT_FALSE(book.Measured());
    book.Paint();
    EXPECT_EQ(book.Lines().size(), 2u);
    EXPECT_EQ(book.Chords().back().LineIdx, 1);
    book.SetViewportSize(0.0, 300.0);
    book.Paint();
    EXPECT_EQ(book.Lines().size(), 2u);

    // Transposed chords are wrapped again.
    book.SetViewportSize(200.0, 300.0);
    // This replaces the list that the rows are made from, so they must be built again at the next
    // paint. The same chords are passed, hence the same four lines as at first.
    book.ChordsRefresh(chords);
    book.Paint();
    EXPECT_EQ(book.Lines().size(), 4u);
    EXPECT_EQ(book.Chords().back().LineIdx, 3);
}

TEST_F(SongBookLayout, TheViewScrollsOnlyAfterScrollAfterLineLines)
{
    // The content is 10 x 54 + 24 = 564 px high, so the top can't go beyond 264.
    book.SetViewportSize(400, 300);
    load(Song(10));
    for (int line = 0; line <= 2; ++line) {
        book.SetCurrentPos(static_cast<quint32>(1000 + line * 1000));
        EXPECT_EQ(book.CurrentLine(), line);
        EXPECT_FALSE(book.ScrollTimerEnabled()) << line;
        EXPECT_DOUBLE_EQ(book.ViewportTop(), 0.0);
    }
    book.SetCurrentPos(6000); // line 5
    EXPECT_EQ(book.CurrentLine(), 5);
    ASSERT_TRUE(book.ScrollTimerEnabled());
    // The scroll lasts 250 ms on the injected clock, so one tick at its end sets the final place
    // and stops the timer. No real timer runs here.
    now += 250;
    book.ScrollTimerTick();
    EXPECT_FALSE(book.ScrollTimerEnabled());
    EXPECT_DOUBLE_EQ(book.ViewportTop(), book.LineTop(2)); // line 2 at the top

    // Near the end the viewport stops at the content's bottom.
    book.SetCurrentPos(10000); // line 9
    now += 250;
    book.ScrollTimerTick();
    EXPECT_DOUBLE_EQ(book.ViewportTop(), book.ContentHeight() - 300.0);

    // Within the same line nothing moves again.
    book.SetCurrentPos(10300);
    EXPECT_FALSE(book.ScrollTimerEnabled());
}

TEST_F(SongBookLayout, OnlyTheVisibleLinesArePainted)
{
    book.SetViewportSize(400, 2 * kPitch + 10);
    load(Song(10));
    // Turns a box back into its line: a syllable's box lies 20 px below the line's top, and (20 +
    // 54i) / 54 cut to a whole number is i. The set folds a line's two syllables into one entry.
    auto linesPainted = [&] {
        std::set<int> lines;
        for (const SongBookTextBox &box : book.Paint())
            lines.insert(static_cast<int>((box.Y - book.MarginTop()) / kPitch));
        return lines;
    };
    // Band 0..118: lines 0 and 1 lie in it, line 2's top (120) is below it.
    EXPECT_EQ(linesPainted(), (std::set<int>{0, 1}));
    book.SetCurrentPos(6000);
    now += 1000;
    book.ScrollTimerTick();
    // Band 120..238: line 1's lyric row ends at 110, line 4 starts at 228,
    // line 5 at 282.
    EXPECT_EQ(linesPainted(), (std::set<int>{2, 3, 4}));
}

TEST_F(SongBookLayout, SungSyllablesTakeTheOverColour)
{
    book.SetFontColor(0xFF0000FF);
    book.SetFontColorOver(0xFFFF0000);
    book.SetFontColorChords(0xFF00FF00);
    book.SetViewportSize(400, 400);
    load({M(1000, "Hel"), M(1300, "lo")}, {M(1000, "C")});
    struct Case {
        quint32 pos;
        int highlight;
        std::vector<quint32> colors; // chord, then syllables
    };
    // A syllable is sung from its own start on: at 999 the highlight is -1, at 1000 it is 0.
    // Syllables before the highlight keep the over colour, as "Hel" does at 1300. The chord's
    // colour does not follow the song.
    const Case cases[] = {
        {999, -1, {0xFF00FF00, 0xFF0000FF, 0xFF0000FF}},
        {1000, 0, {0xFF00FF00, 0xFFFF0000, 0xFF0000FF}},
        {1300, 1, {0xFF00FF00, 0xFFFF0000, 0xFFFF0000}},
    };
    for (const Case &c : cases) {
        book.SetCurrentPos(c.pos);
        EXPECT_EQ(book.HighlightIndex(), c.highlight) << c.pos;
        std::vector<quint32> colors;
        for (const SongBookTextBox &box : book.Paint())
            colors.push_back(box.Color);
        EXPECT_EQ(colors, c.colors) << c.pos;
    }
}

TEST_F(SongBookLayout, RepaintsOnlyWhenTheSungSyllableChanges)
{
    book.SetViewportSize(400, 400);
    load(Song(2));
    book.SetCurrentPos(1000);
    const int before = changes;
    book.SetCurrentPos(1100);
    book.SetCurrentPos(1200);
    EXPECT_EQ(changes, before);
    book.SetCurrentPos(1300);
    EXPECT_EQ(changes, before + 1);
}

TEST_F(SongBookLayout, SyllableAtPoint)
{
    load({M(1000, "Hel"), M(1300, "lo "), M(2000, "\nworld")}, {M(1000, "C")});
    const double row0 = book.MarginTop() + kChordRow;
    const double row1 = row0 + kPitch;
    struct Case {
        const char *name;
        double x, y;
        std::optional<quint32> pos;
    };
    const Case cases[] = {
        {"first syllable", 20, row0 + 5, 1000u},
        {"second syllable", 50, row0 + 5, 1300u},
        {"next line", 20, row1 + 5, 2000u},
        {"chord row", 20, row0 - 5, std::nullopt},
        {"past the line's end", 200, row0 + 5, std::nullopt},
        {"left margin", 5, row0 + 5, std::nullopt},
        {"block spacing", 20, row0 + 24 + 5, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(book.SyllableAtPoint(c.x, c.y), c.pos) << c.name;
}

TEST_F(SongBookLayout, ClicksReportTheSyllableOnlyWhenClickable)
{
    load({M(1000, "Hel"), M(1300, "lo ")}, {M(1000, "C")});
    std::vector<quint32> clicks, doubles;
    book.SetOnSyllableClick([&](quint32 pos) { clicks.push_back(pos); });
    book.SetOnSyllableDblClick([&](quint32 pos) { doubles.push_back(pos); });
    const double row0 = book.MarginTop() + kChordRow;

    // DoubleClick() takes no point: it reports the syllable of the press before it, so the press
    // has to come first.
    book.MousePress(50, row0 + 5);
    book.DoubleClick();
    EXPECT_TRUE(clicks.empty()) << "unclickable";
    EXPECT_TRUE(doubles.empty()) << "unclickable";

    book.SetClickable(true);
    book.MousePress(50, row0 + 5);
    book.DoubleClick();
    EXPECT_EQ(clicks, std::vector<quint32>{1300});
    EXPECT_EQ(doubles, std::vector<quint32>{1300});

    // This press must also forget the syllable pressed before, or the double click would report
    // 1300 a second time.
    book.MousePress(20, row0 - 5); // the chord
    book.DoubleClick();
    EXPECT_EQ(clicks.size(), 1u);
    EXPECT_EQ(doubles.size(), 1u);
}

TEST_F(SongBookLayout, ChordsRefreshPlacesTheNewNames)
{
    load({M(1000, "Hel"), M(2000, "lo")}, {M(1000, "A"), M(1000, "E")});
    EXPECT_DOUBLE_EQ(book.Chords()[1].X, 32.0);
    // The new names are taken over, but their places wait for the next paint, so X should not be
    // read in between. "Bbm7" is 40 px wide and pushes its neighbour from 32 to 62.
    book.ChordsRefresh(Marks{M(1000, "Bbm7"), M(1000, "F#")});
    EXPECT_FALSE(book.Measured());
    book.Paint();
    EXPECT_EQ(book.Chords()[0].Text, QStringLiteral("Bbm7"));
    EXPECT_DOUBLE_EQ(book.Chords()[1].X, 16.0 + 40.0 + 6.0);
}

TEST_F(SongBookLayout, FontSizeChangeMeasuresAgain)
{
    load({M(1000, "Hel")});
    // The setter marks the layout as out of date, and the next paint measures it.
    book.SetFontSize(30);
    EXPECT_FALSE(book.Measured());
    book.Paint();
    EXPECT_DOUBLE_EQ(book.LineHeight(), 36.0);
}

TEST_F(SongBookLayout, ClearEmptiesAndReturnsToTheTop)
{
    book.SetViewportSize(400, 100);
    load(Song(10), {M(1000, "C")});
    book.SetCurrentPos(9000);
    ASSERT_TRUE(book.ScrollTimerEnabled());
    book.Clear();
    EXPECT_FALSE(book.ScrollTimerEnabled());
    EXPECT_TRUE(book.Lines().empty());
    EXPECT_TRUE(book.Chords().empty());
    EXPECT_TRUE(book.NewLinePositions().empty());
    EXPECT_DOUBLE_EQ(book.ViewportTop(), 0.0);
    EXPECT_EQ(book.CurrentLine(), -1);
    EXPECT_EQ(book.HighlightIndex(), -1);
    EXPECT_TRUE(book.Paint().empty());
    // A new song scrolls from its first position.
    load(Song(10));
    book.SetCurrentPos(1000);
    EXPECT_EQ(book.CurrentLine(), 0);
}

TEST_F(SongBookLayout, FedFromTheLyricModelAndTheTransposition)
{
    LyricModel model;
    // The two marks at 0 close the song and add no syllable. The number of chords is kept apart
    // from the marks, in ChordMarkCount, and has to be set along with them.
    model.AudioMarks = {M(1000, "Hel"), M(1300, "lo"), M(2000, "\nworld"), M(0, ""), M(0, "")};
    model.ChordMarks.set(0, M(1000, "C"));
    model.ChordMarks.set(1, M(2000, "G"));
    model.ChordMarkCount = 2;
    LoadSongBookFromLyricModel(book, model);
    EXPECT_EQ(book.Lines().size(), 2u);
    ASSERT_EQ(book.Chords().size(), 2u);

    // The handler looks at this global when it is called, not when it is made, so the same handler
    // serves below with and without a book.
    SongBookView = &book;
    const ChordsRefreshHandler refresh = SongBookChordsRefreshHandler();
    model.ChordMarks.set(0, M(1000, "D"));
    // The second argument is how many chords to take: slot 1 still holds G, and a count of 1
    // leaves it out.
    refresh(model.ChordMarks, 1);
    ASSERT_EQ(book.Chords().size(), 1u);
    EXPECT_EQ(book.Chords()[0].Text, QStringLiteral("D"));
    // The global outlives the fixture's book and would otherwise point to a destroyed one in later
    // tests.
    SongBookView = nullptr;
    refresh(model.ChordMarks, 2); // no book: nothing happens
    EXPECT_EQ(book.Chords().size(), 1u);
}

TEST_F(SongBookLayout, OptionsSetSizesAndColours)
{
    // The options are globals shared between tests, so they are put back to their defaults before
    // and after.
    SetDefaultOptions();
    SONGBOOK_LYRSIZE = 24;
    SONGBOOK_CHORDSIZE = 0;
    ApplySongBookOptions(book);
    EXPECT_DOUBLE_EQ(book.FontSize(), 24.0);
    // A size of 0 is not taken over: the chords get 14 instead.
    EXPECT_DOUBLE_EQ(book.FontSizeChords(), 14.0);
    EXPECT_EQ(book.FontColor(), BACKCOLORACTIVE);
    EXPECT_EQ(book.FontColorOver(), FORESYNCCOLOR);
    EXPECT_EQ(book.FontColorChords(), CHORD_BAR_FORECOLOR);
    SetDefaultOptions();
}

} // namespace
