// The lyrics screen's layout: rows per mode, texts and colours, fitting,
// wrapping, the scroll and the sung split, measured with a fixed-pitch fake.

#include "common/options.h"
#include "karaoke/lyric_model.h"
#include "karaoke/screen/karaoke_screen.h"
#include "karaoke/screen/sung_split.h"

#include <QRectF>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace {

constexpr quint32 kFore = 0xFFFF0000;
constexpr quint32 kBack = 0xFF0000FF;
constexpr quint32 kInactive = 0xFF00FF00;

// Every character is half the pixel size wide; a row is the size plus 4.
class FixedPitchMeasure : public KaraokeTextMeasure {
public:
    double textWidth(const QString &text, int pixelSize, bool) const override
    {
        ++calls;
        return static_cast<double>(text.size()) * pixelSize / 2.0;
    }
    double rowHeight(int pixelSize, bool) const override { return pixelSize + 4.0; }
    mutable int calls = 0;
};

class ManualClock {
public:
    KaraokeClock clock()
    {
        return [this] { return now; };
    }
    qint64 now = 1000;
};

struct ScreenFixture : ::testing::Test {
    ScreenFixture() : screen(measure, clock.clock())
    {
        CENTERED_KARAOKE = false;
        for (int i = 0; i < 20; ++i)
            model.LineTexts.set(i, QStringLiteral("line %1").arg(i));
        screen.FForeColor = kFore;
        screen.FBackColor = kBack;
        screen.FInactiveColor = kInactive;
        screen.FKaraokeSize = 1; // 20 px
        screen.SetParentSize(800, 500);
    }

    void start(int mode, bool shadows = false)
    {
        screen.FModeLines = mode;
        screen.FKaraokeShadow = shadows;
        screen.StartScreen();
        screen.Resize();
    }

    // Draws the fixture's lines at its cursor; the screen goes on laying out
    // these two from then on.
    void draw() { screen.DrawKaraoke(model, cursor); }

    const TKaraokeLine &row(int i) const { return screen.FKaraokeLines[static_cast<size_t>(i)]; }

    LyricModel model;
    LyricCursor cursor;
    FixedPitchMeasure measure;
    ManualClock clock;
    TKaraokeScreen screen;
};

TEST_F(ScreenFixture, RowsShownPerMode)
{
    const std::array<std::array<bool, 6>, 4> shown = {{
        {false, false, false, false, false, false},
        {false, true, true, false, false, false},
        {true, true, true, true, false, false},
        {true, true, true, true, true, true},
    }};
    for (int mode = 0; mode < 4; ++mode) {
        for (bool shadows : {false, true}) {
            start(mode, shadows);
            EXPECT_EQ(screen.FMultiLine, mode == 3);
            for (int i = 0; i < 6; ++i) {
                const bool s = shown[static_cast<size_t>(mode)][static_cast<size_t>(i)];
                EXPECT_EQ(row(i).LabelFore.Visible, s) << mode << " row " << i;
                EXPECT_EQ(row(i).LabelBack.Visible, s) << mode << " row " << i;
                EXPECT_EQ(row(i).LabelShadow.Visible, s && shadows) << mode << " row " << i;
            }
        }
    }
    screen.ClearScreen();
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(row(i).LabelFore.Visible || row(i).LabelBack.Visible || row(i).LabelShadow.Visible);
}

TEST_F(ScreenFixture, TextsAndColoursPerMode)
{
    struct Case {
        int mode;
        int line;
        std::array<const char *, 6> backs;
        std::array<const char *, 6> fores;
        std::array<quint32, 6> backColors; // 1 = not checked
    };
    const Case cases[] = {
        // Two lines: the current one with its sung part, the next one inactive.
        {1,
         0,
         {"", "line 0", "line 1", "", "", ""},
         {"", "sung", "", "", "", ""},
         {1, kBack, kInactive, 1, 1, 1}},
        {1,
         7,
         {"", "line 7", "line 8", "", "", ""},
         {"", "sung", "", "", "", ""},
         {1, kBack, kInactive, 1, 1, 1}},
        // Pages of four lines turned two at a time.
        {2,
         4,
         {"line 4", "line 5", "line 6", "line 7", "", ""},
         {"sung", "", "", "", "", ""},
         {kBack, kBack, kInactive, kInactive, 1, 1}},
        {2,
         5,
         {"line 4", "line 5", "line 6", "line 7", "", ""},
         {"line 4", "sung", "", "", "", ""},
         {kBack, kBack, kInactive, kInactive, 1, 1}},
        {2,
         6,
         {"line 8", "line 9", "line 6", "line 7", "", ""},
         {"", "", "sung", "", "", ""},
         {kInactive, kInactive, kBack, kBack, 1, 1}},
        {2,
         7,
         {"line 8", "line 9", "line 6", "line 7", "", ""},
         {"", "", "line 6", "sung", "", ""},
         {kInactive, kInactive, kBack, kBack, 1, 1}},
        // Scrolling: two lines before the current one, three after; the back
        // labels are painted by the screen, their own text is transparent.
        {3,
         5,
         {"line 3", "line 4", "line 5", "line 6", "line 7", "line 8"},
         {"", "", "", "", "", ""},
         {0, 0, 0, 0, 0, 0}},
        {3,
         0,
         {"", "", "line 0", "line 1", "line 2", "line 3"},
         {"", "", "", "", "", ""},
         {0, 0, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        start(c.mode);
        cursor.CurrentLine = c.line;
        cursor.SungText = QStringLiteral("sung");
        draw();
        for (int i = 0; i < 6; ++i) {
            const auto k = static_cast<size_t>(i);
            EXPECT_EQ(row(i).LabelBack.Text, QString::fromUtf8(c.backs[k]))
                << c.mode << "/" << c.line << " row " << i;
            EXPECT_EQ(row(i).LabelFore.Text, QString::fromUtf8(c.fores[k]))
                << c.mode << "/" << c.line << " row " << i;
            if (c.backColors[k] != 1) {
                EXPECT_EQ(row(i).LabelBack.Color, c.backColors[k]) << c.mode << "/" << c.line << " row " << i;
            }
            EXPECT_EQ(row(i).LabelFore.Color, kFore);
        }
    }
}

TEST_F(ScreenFixture, ScrollingTagsCountSungCharacters)
{
    start(3);
    cursor.CurrentLine = 1;
    cursor.SungText = QStringLiteral("lin");
    draw();
    const int tags[] = {0, 6, 3, 0, 0, 0}; // line before 0, "line 0" sung, "lin" of "line 1"
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(row(i).LabelBack.Tag, tags[i]) << i;

    // A seek back to line 0 leaves nothing of the later lines above it.
    cursor.CurrentLine = 4;
    draw();
    cursor.CurrentLine = 0;
    cursor.SungText.clear();
    draw();
    EXPECT_EQ(row(0).LabelBack.Text, "");
    EXPECT_EQ(row(1).LabelBack.Text, "");
    EXPECT_EQ(row(2).LabelBack.Text, "line 0");
}

TEST_F(ScreenFixture, ShadowsCopyTheBackTexts)
{
    start(2, true);
    cursor.CurrentLine = 6;
    draw();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(row(i).LabelShadow.Text, row(i).LabelBack.Text);
        EXPECT_EQ(row(i).LabelShadow.Color, kKaraokeShadowColor);
        EXPECT_EQ(row(i).LabelShadow.X, row(i).LabelBack.X + 2);
        EXPECT_EQ(row(i).LabelShadow.Y, row(i).LabelBack.Y + 2);
        EXPECT_EQ(row(i).LabelShadow.ScaleX, row(i).LabelBack.ScaleX);
    }
}

TEST_F(ScreenFixture, FontAndRowPositions)
{
    screen.FKaraokeSize = 3;
    screen.FKaraokeBold = true;
    start(1);
    EXPECT_EQ(screen.FontSize(), 36);
    // H = 500: rows one fifth apart, row 0 at a tenth of the height.
    for (int i = 0; i < 6; ++i) {
        for (const TKaraokeLabel *label : {&row(i).LabelFore, &row(i).LabelBack, &row(i).LabelShadow}) {
            EXPECT_EQ(label->FontSize, 36);
            EXPECT_TRUE(label->Bold);
        }
        EXPECT_EQ(row(i).LabelFore.Y, 100 * (i + 1) - 50);
        EXPECT_EQ(row(i).LabelBack.Y, 100 * (i + 1) - 50);
        EXPECT_EQ(row(i).LabelShadow.Y, 100 * (i + 1) - 48);
        EXPECT_EQ(row(i).LabelFore.Height, 44);
        EXPECT_EQ(row(i).LabelBack.Height, 80);
    }
    EXPECT_EQ(screen.FAnimation.StopValue, -100);
}

TEST_F(ScreenFixture, LinesAreStretchedToTheWidth)
{
    // 20 px font: 10 px a character, plus 10 for the label.
    model.LineTexts.set(0, QString(159, QLatin1Char('x'))); // 1,600 px: twice the width
    model.LineTexts.set(1, QStringLiteral("abc"));          // 40 px: at most doubled
    model.LineTexts.set(2, QString(59, QLatin1Char('y')));  // 600 px
    start(1);
    cursor.CurrentLine = 0;
    draw(); // the lines the screen fits
    screen.StretchLabels(1);
    EXPECT_DOUBLE_EQ(row(1).LabelBack.ScaleX, 0.5);
    EXPECT_EQ(row(1).LabelBack.FontSize, 20);
    EXPECT_DOUBLE_EQ(row(2).LabelBack.ScaleX, 2.0);
    EXPECT_EQ(row(1).LabelBack.X, 0);
    EXPECT_EQ(row(1).LabelFore.ScaleX, row(1).LabelBack.ScaleX);
    EXPECT_EQ(row(1).LabelBack.Width, kKaraokeLabelWidth);

    // 3,200 px, four times the width: half the stretch is not enough, so the
    // line takes the largest font at which it fits at half stretch (9 px:
    // 319 x 4.5 + 10 = 1,445.5 px).
    model.LineTexts.set(0, QString(319, QLatin1Char('x')));
    screen.StretchLabels(1);
    EXPECT_EQ(row(1).LabelBack.FontSize, 9);
    EXPECT_EQ(row(1).LabelFore.FontSize, 9);
    EXPECT_DOUBLE_EQ(row(1).LabelBack.ScaleX, 800.0 / 1445.5);
    EXPECT_EQ(row(2).LabelBack.FontSize, 20); // the next line keeps the screen's font

    CENTERED_KARAOKE = true;
    cursor.CurrentLine = 1;
    screen.StretchLabels(1);
    EXPECT_DOUBLE_EQ(row(1).LabelBack.ScaleX, 2.0);
    EXPECT_EQ(row(1).LabelBack.X, 360); // (800 - 40 x 2) / 2
    EXPECT_DOUBLE_EQ(row(2).LabelBack.ScaleX, 800.0 / 600.0);
    EXPECT_EQ(row(2).LabelBack.X, 0);
    CENTERED_KARAOKE = false;
}

TEST_F(ScreenFixture, FitsFollowTheModelAndCursorLastDrawn)
{
    start(1);
    draw();
    screen.StretchLabels(1);
    EXPECT_DOUBLE_EQ(row(1).LabelBack.ScaleX, 2.0); // "line 0": 70 px

    // Another song's model: its lines are drawn and fitted from then on.
    LyricModel other;
    other.LineTexts.set(0, QString(159, QLatin1Char('x'))); // 1,600 px
    other.LineTexts.set(1, QStringLiteral("abc"));
    LyricCursor otherCursor;
    screen.DrawKaraoke(other, otherCursor);
    EXPECT_EQ(row(1).LabelBack.Text, QString(159, QLatin1Char('x')));
    screen.StretchLabels(1);
    EXPECT_DOUBLE_EQ(row(1).LabelBack.ScaleX, 0.5);
    // The cursor is read as it stands at each fit.
    otherCursor.CurrentLine = 1;
    screen.StretchLabels(1);
    EXPECT_DOUBLE_EQ(row(1).LabelBack.ScaleX, 2.0); // "abc": 40 px
    EXPECT_DOUBLE_EQ(row(2).LabelBack.ScaleX, 2.0); // line 2 of the other model is empty
    // Back to the fixture's lines, which outlive the screen.
    draw();
}

// Where a run's text lies, in the panel's coordinates.
QRectF runBox(const KaraokeTextRun &run, const KaraokeTextMeasure &measure)
{
    return QRectF(run.X, run.Y, run.ScaleX * measure.textWidth(run.Text, run.FontSize, run.Bold),
                  measure.rowHeight(run.FontSize, run.Bold));
}

TEST_F(ScreenFixture, EveryLineLiesInsideThePanel)
{
    // 10 px a character at 20 px: a short line, a line that wraps in the
    // scrolling mode, a word that no row holds at the screen's font.
    const QString shortLine = QStringLiteral("la la");
    const QString sentence = QStringLiteral("the quick brown fox jumps over the lazy dog and runs away");
    const QString word(30, QLatin1Char('w'));
    const QString texts[] = {shortLine, sentence, word, sentence + QLatin1Char(' ') + word};
    for (int i = 0; i < 12; ++i)
        model.LineTexts.set(i, texts[i % 4]);
    struct Setup {
        double width;
        double height;
        int karaokeSize; // 1: 20 px, 6: 60 px
        int mode;
        bool shadows;
        bool centred;
    };
    std::vector<Setup> setups;
    for (const auto &[width, height] : {std::pair{800, 500}, {200, 200}, {800, 120}, {333, 589}})
        for (int size : {1, 6})
            for (int mode = 0; mode < 4; ++mode)
                for (bool shadows : {false, true})
                    for (bool centred : {false, true})
                        setups.push_back({double(width), double(height), size, mode, shadows, centred});

    for (const Setup &c : setups) {
        CENTERED_KARAOKE = c.centred;
        screen.FKaraokeSize = c.karaokeSize;
        screen.SetParentSize(c.width, c.height);
        start(c.mode, c.shadows);
        for (int line = 0; line < 8; ++line) {
            // The main timer's order at a new line; the scroll at rest.
            cursor.CurrentLine = line;
            cursor.SungText = model.LineTexts[line].left(4);
            screen.ScrollLines(0);
            screen.StretchLabels(c.mode);
            draw();
            const std::vector<KaraokeTextRun> runs = screen.TextRuns();
            EXPECT_EQ(runs.empty(), c.mode == 0);
            for (const KaraokeTextRun &run : runs) {
                const QRectF box = runBox(run, measure);
                const std::string where = QStringLiteral("%1x%2 size %3 mode %4%5%6 line %7: %8")
                                              .arg(c.width)
                                              .arg(c.height)
                                              .arg(c.karaokeSize)
                                              .arg(c.mode)
                                              .arg(c.shadows ? " shadows" : "")
                                              .arg(c.centred ? " centred" : "")
                                              .arg(line)
                                              .arg(run.Text)
                                              .toStdString();
                EXPECT_GE(run.FontSize, kKaraokeMinFontSize) << where;
                if (c.mode == 3 && box.bottom() <= 0.0)
                    continue; // the line that scrolled away lies wholly above
                EXPECT_GE(box.left(), 0.0) << where;
                EXPECT_LE(box.right(), c.width) << where;
                EXPECT_GE(box.top(), 0.0) << where;
                EXPECT_LE(box.bottom(), c.height) << where;
                // A line that fits keeps the screen's font.
                if (run.Text == shortLine && c.height >= 500) {
                    EXPECT_EQ(run.FontSize, screen.FontSize()) << where;
                }
            }
        }
    }
    CENTERED_KARAOKE = false;
}

TEST_F(ScreenFixture, ScrollingLineTakesASmallerFontOnlyWhenItsRowsDoNotFit)
{
    screen.SetParentSize(400, 500); // 20 px: 40 characters a row, rows 100 px apart
    start(3);
    struct Case {
        QString text;
        int fontSize;
        int rows;
    };
    const Case cases[] = {
        // One row, two rows: the screen's font.
        {QStringLiteral("short"), 20, 1},
        {QString(30, QLatin1Char('a')) + " " + QString(30, QLatin1Char('b')), 20, 2},
        // The second row takes every word left: 60 characters need 13 px.
        {QString(30, QLatin1Char('a')) + " " + QString(60, QLatin1Char('b')), 13, 2},
        // One word of 50 characters in one row: 16 px.
        {QString(50, QLatin1Char('c')), 16, 1},
    };
    for (const Case &c : cases) {
        model.LineTexts.set(0, c.text);
        cursor.CurrentLine = 0;
        draw();
        EXPECT_EQ(row(2).LabelBack.FontSize, c.fontSize) << c.text.toStdString();
        EXPECT_EQ(screen.PaintScrollingLine(2).size(), static_cast<size_t>(c.rows)) << c.text.toStdString();
        cursor.CurrentLine = 8; // the next line: the row is fitted again
        draw();
    }
    // A panel too low for two rows of the screen's font: 2 x 24 > 40.
    screen.SetParentSize(400, 200);
    model.LineTexts.set(0, QString(30, QLatin1Char('a')) + " " + QString(30, QLatin1Char('b')));
    cursor.CurrentLine = 0;
    screen.Resize();
    draw();
    EXPECT_EQ(row(2).LabelBack.FontSize, 16); // 2 x 20 <= 40
}

TEST_F(ScreenFixture, RowsLieOneScrollApart)
{
    // 589 px: a fifth is 117.8; the rows are 116 apart, as far as one scroll.
    screen.SetParentSize(800, 589);
    start(3);
    EXPECT_EQ(screen.RowSpacing(), 116);
    EXPECT_EQ(screen.FAnimation.StopValue, -116);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(row(i).LabelBack.Y, 116 * i);
        EXPECT_EQ(row(i).LabelBack.Height, 116);
    }
    // At rest the rows tile the height: row 0 above it, row 5 ending inside.
    screen.ScrollLines(0);
    EXPECT_EQ(row(0).LabelBack.Y + row(0).LabelBack.Height + screen.LayoutY(), 0);
    EXPECT_LE(row(5).LabelBack.Y + row(5).LabelBack.Height + screen.LayoutY(), 589);
}

TEST_F(ScreenFixture, AResizeMovesTheScrollToItsNewEnd)
{
    screen.SetParentSize(800, 400);
    start(3);
    cursor.CurrentLine = 4;
    draw();
    screen.ScrollLines(0);
    EXPECT_EQ(screen.LayoutY(), -80);
    // The chord bar goes away and the panel grows: the rows at rest follow,
    // and the line that scrolled away stays above the panel.
    screen.SetParentSize(800, 500);
    screen.Resize();
    EXPECT_EQ(screen.LayoutY(), -100);
    for (const KaraokeTextRun &run : screen.PaintScrollingLine(0))
        EXPECT_LE(runBox(run, measure).bottom(), 0.0);
    // A resize during a scroll: it goes on to the new end.
    screen.ScrollLines(0.3);
    clock.now += 150;
    screen.AdvanceAnimation();
    EXPECT_EQ(screen.LayoutY(), -50);
    screen.SetParentSize(800, 400);
    screen.Resize();
    EXPECT_EQ(screen.LayoutY(), -40);
    clock.now += 150;
    screen.AdvanceAnimation();
    EXPECT_EQ(screen.LayoutY(), -80);
}

TEST_F(ScreenFixture, AModeChangeLaysTheRowsOutForTheNewMode)
{
    start(1);
    model.LineTexts.set(3, QString(50, QLatin1Char('a')) + " " + QString(50, QLatin1Char('b')));
    // The order the options are applied in: the mode, Resize, StartScreen.
    screen.FModeLines = 3;
    screen.Resize();
    screen.StartScreen();
    cursor.CurrentLine = 3;
    draw();
    EXPECT_EQ(row(2).LabelBack.Width, 800);
    EXPECT_EQ(row(2).LabelBack.Height, 100);
    EXPECT_EQ(screen.PaintScrollingLine(2).size(), 2u); // wrapped at the panel's width
    // And back: one row at the top of each label, stretched to the width.
    screen.FModeLines = 1;
    screen.Resize();
    screen.StartScreen();
    EXPECT_EQ(row(1).LabelBack.Height, 48);
    EXPECT_EQ(row(1).LabelBack.Width, kKaraokeLabelWidth);
}

TEST_F(ScreenFixture, FourLineModeFitsEachRowToItsLine)
{
    for (int i = 0; i < 12; ++i)
        model.LineTexts.set(i, QString((i + 1) * 10, QLatin1Char('w'))); // line i: (i + 1) x 100 + 10 px
    start(2);
    draw(); // the lines the screen fits
    struct Case {
        int line;
        std::array<int, 4> lines; // line fitted on rows 0..3
    };
    for (const Case &c :
         {Case{4, {4, 5, 6, 7}}, Case{5, {4, 5, 6, 7}}, Case{6, {8, 9, 6, 7}}, Case{7, {8, 9, 6, 7}}}) {
        cursor.CurrentLine = c.line;
        screen.StretchLabels(2);
        for (int i = 0; i < 4; ++i) {
            const double width = (c.lines[static_cast<size_t>(i)] + 1) * 100.0 + 10.0;
            EXPECT_DOUBLE_EQ(row(i).LabelBack.ScaleX, std::clamp(800.0 / width, 0.5, 2.0))
                << c.line << " row " << i;
        }
    }
}

TEST_F(ScreenFixture, ScrollingModeUsesTheFullWidth)
{
    CENTERED_KARAOKE = true;
    start(3);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(row(i).LabelBack.X, 0);
        EXPECT_EQ(row(i).LabelBack.Width, 800);
        EXPECT_EQ(row(i).LabelBack.ScaleX, 1.0);
        EXPECT_TRUE(row(i).LabelBack.Centered);
        EXPECT_TRUE(row(i).LabelBack.WordWrap);
    }
    CENTERED_KARAOKE = false;
}

TEST_F(ScreenFixture, NothingIsDrawnFromLine8000On)
{
    start(1);
    cursor.CurrentLine = 7999;
    cursor.SungText = QStringLiteral("x");
    draw();
    EXPECT_EQ(row(1).LabelBack.Text, "");
    model.LineTexts.set(7999, QStringLiteral("last drawn"));
    draw();
    EXPECT_EQ(row(1).LabelBack.Text, "last drawn");

    for (int mode : {1, 2, 3}) {
        screen.FModeLines = mode;
        cursor.CurrentLine = 8000;
        const TKaraokeLines before = screen.FKaraokeLines;
        draw();
        EXPECT_EQ(screen.FKaraokeLines, before) << mode;
        // No text is measured: every fitted row takes the panel's width.
        measure.calls = 0;
        cursor.CurrentLine = 8123;
        screen.StretchLabels(mode);
        EXPECT_EQ(measure.calls, 0) << mode;
    }
    // "line 0" had been doubled; without measuring, the row fits the panel.
    EXPECT_EQ(row(1).LabelBack.ScaleX, 1.0);
    EXPECT_EQ(row(1).LabelBack.X, 0);
}

TEST_F(ScreenFixture, ScrollingLineWrapsIntoTwoRows)
{
    start(3); // 20 px font, 800 px: 80 characters a row
    const QString a(50, QLatin1Char('a'));
    const QString b(40, QLatin1Char('b'));
    const QString c(45, QLatin1Char('c'));
    const QString d(5, QLatin1Char('d'));
    EXPECT_EQ(screen.WrapTextToWidth(a + " " + b + " " + c, 800, row(0).LabelBack),
              QStringList({a, b + " " + c}));
    // A fourth word never starts a third row, however wide.
    const QStringList rows = screen.WrapTextToWidth(a + " " + b + " " + c + " " + d, 800, row(0).LabelBack);
    EXPECT_EQ(rows, QStringList({a, b + " " + c + " " + d}));
    EXPECT_EQ(screen.WrapTextToWidth("short line", 800, row(0).LabelBack), QStringList({"short line"}));
    EXPECT_EQ(screen.WrapTextToWidth("", 800, row(0).LabelBack), QStringList({""}));
    // Runs of blanks survive: the rows joined with one blank give the text.
    const QString spaced = " " + a + "  " + b + " ";
    const QStringList spacedRows = screen.WrapTextToWidth(spaced, 800, row(0).LabelBack);
    ASSERT_EQ(spacedRows.size(), 2);
    EXPECT_EQ(spacedRows.join(' '), spaced);
}

TEST_F(ScreenFixture, WrappedRowsShareTheSungCount)
{
    start(3);
    // 45 px hold "abc" (30 px) and "defg" (40 px) but not "abc defg".
    screen.SetParentSize(45, 500);
    screen.Resize();
    model.LineTexts.set(0, QStringLiteral("abc defg"));
    cursor.CurrentLine = 0;
    cursor.SungText = QStringLiteral("abc d");
    draw();
    ASSERT_EQ(row(2).LabelBack.Tag, 5);
    const std::vector<KaraokeTextRun> runs = screen.PaintScrollingLine(2);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].Text, "abc");
    EXPECT_EQ(runs[0].SungChars, 3);
    EXPECT_EQ(runs[1].Text, "defg");
    EXPECT_EQ(runs[1].SungChars, 1);
    EXPECT_EQ(runs[1].Y - runs[0].Y, 24); // one row height
    EXPECT_EQ(runs[0].Color, kBack);
    EXPECT_EQ(runs[0].SungColor, kFore);
    // The rows are centred in the back label, which is one row spacing high.
    EXPECT_EQ(row(2).LabelBack.Height, 100);
    EXPECT_EQ(runs[0].Y, row(2).LabelBack.Y + (100 - 2 * 24) / 2.0);
}

TEST_F(ScreenFixture, ScrollingRowsAreCentredWithShadows)
{
    CENTERED_KARAOKE = true;
    start(3, true);
    cursor.CurrentLine = 2;
    cursor.SungText.clear();
    draw();
    const std::vector<KaraokeTextRun> runs = screen.PaintScrollingLine(2); // "line 2": 60 px
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].Color, kKaraokeShadowColor);
    EXPECT_EQ(runs[0].X, runs[1].X + 2);
    EXPECT_EQ(runs[0].Y, runs[1].Y + 2);
    EXPECT_EQ(runs[1].X, 370);
    EXPECT_EQ(runs[1].Y, row(2).LabelBack.Y + (row(2).LabelBack.Height - 24) / 2.0);
    EXPECT_EQ(runs[1].SungChars, 0);
    CENTERED_KARAOKE = false;
}

TEST_F(ScreenFixture, ScrollFollowsTheInjectedClock)
{
    start(3);
    int changes = 0;
    screen.SetChangedHandler([&] { ++changes; });
    EXPECT_EQ(screen.LayoutY(), 0);
    screen.ScrollLines(0.3);
    EXPECT_TRUE(screen.FAnimation.Running());
    EXPECT_EQ(changes, 1);
    struct Step {
        qint64 after;
        double y;
        bool running;
    };
    for (const Step &s :
         {Step{0, 0, true}, Step{150, -50, true}, Step{300, -100, false}, Step{500, -100, false}}) {
        clock.now = 1000 + s.after;
        EXPECT_EQ(screen.AdvanceAnimation(), s.running) << s.after;
        EXPECT_DOUBLE_EQ(screen.LayoutY(), s.y) << s.after;
    }
    // A new line restarts from 0; the rows are drawn at the layout's position.
    cursor.CurrentLine = 3;
    draw();
    screen.ScrollLines(0.3);
    EXPECT_EQ(screen.LayoutY(), 0);
    const double restY = screen.PaintScrollingLine(2)[0].Y;
    clock.now += 75;
    screen.AdvanceAnimation();
    EXPECT_DOUBLE_EQ(screen.PaintScrollingLine(2)[0].Y, restY - 25);
    // No scroll time: the rows jump.
    screen.ScrollLines(0);
    EXPECT_FALSE(screen.FAnimation.Running());
    EXPECT_EQ(screen.LayoutY(), -100);
}

TEST_F(ScreenFixture, ScrollOnlyInTheScrollingMode)
{
    for (int mode : {0, 1, 2}) {
        start(mode);
        screen.ScrollLines(0.3);
        EXPECT_FALSE(screen.FAnimation.Running()) << mode;
        EXPECT_EQ(screen.LayoutY(), 0) << mode;
    }
    // Leaving the scrolling mode puts the rows back in place.
    start(3);
    screen.ScrollLines(0);
    EXPECT_EQ(screen.LayoutY(), -100);
    start(1);
    EXPECT_EQ(screen.LayoutY(), 0);
}

TEST_F(ScreenFixture, ChangedOnlyWhenSomethingChanged)
{
    start(3);
    cursor.CurrentLine = 2;
    cursor.SungText = QStringLiteral("li");
    draw();
    int changes = 0;
    screen.SetChangedHandler([&] { ++changes; });
    draw();
    EXPECT_EQ(changes, 0);
    cursor.SungText = QStringLiteral("lin");
    draw();
    EXPECT_EQ(changes, 1);
}

TEST(SungSplit, NeverCutsACharacter)
{
    const QString accent = QStringLiteral("cafe\u0301 ole");             // e + combining acute
    const QString emoji = QStringLiteral("go \U0001F44D\U0001F3FD now"); // thumbs up, skin tone
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467!");
    struct Case {
        QString text;
        int count;
        int snapped;
    };
    const Case cases[] = {
        {accent, 3, 3}, {accent, 4, 3}, // the accent is not sung yet: the e waits for it
        {accent, 5, 5}, {accent, 99, 9}, {accent, -2, 0}, {emoji, 3, 3},  {emoji, 4, 3},     {emoji, 5, 3},
        {emoji, 6, 3},  {emoji, 7, 7},   {family, 4, 0},  {family, 8, 8}, {QString(), 3, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SnapToGraphemeBoundary(c.text, c.count), c.snapped)
            << c.text.toStdString() << " " << c.count;

    EXPECT_EQ(SungCharCount(accent, QStringLiteral("cafe")), 3);
    EXPECT_EQ(SungCharCount(accent, QStringLiteral("cafe\u0301 ")), 6);
    EXPECT_EQ(SungCharCount(QStringLiteral("ab cd"), QStringLiteral("ab\r c")), 4); // line breaks don't count
}

TEST_F(ScreenFixture, SungPartIsDrawnOverTheWholeLine)
{
    model.LineTexts.set(0, QStringLiteral("cafe\u0301 ole"));
    start(1, true);
    cursor.CurrentLine = 0;
    cursor.SungText = QStringLiteral("cafe");
    draw();
    const std::vector<KaraokeTextRun> runs = screen.TextRuns();
    // Row 1: shadow, line; row 2: shadow, line.
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].Color, kKaraokeShadowColor);
    EXPECT_EQ(runs[0].SungChars, 0);
    EXPECT_EQ(runs[1].Text, model.LineTexts[0]);
    EXPECT_EQ(runs[1].Color, kBack);
    EXPECT_EQ(runs[1].SungColor, kFore);
    EXPECT_EQ(runs[1].SungChars, 3);
    EXPECT_EQ(runs[3].Text, "line 1");
    EXPECT_EQ(runs[3].Color, kInactive);
    EXPECT_EQ(runs[3].SungChars, 0);

    // Mode 3 without the painted rows: the back text is transparent and the
    // fore labels carry the sung lines.
    start(3);
    screen.FMultiLine = false;
    cursor.CurrentLine = 2;
    cursor.SungText = QStringLiteral("li");
    screen.StretchLabels(3);
    draw();
    const std::vector<KaraokeTextRun> plain = screen.TextRuns();
    ASSERT_EQ(plain.size(), 6u);
    EXPECT_EQ(plain[0].SungChars, plain[0].Text.size());
    EXPECT_EQ(plain[2].SungChars, 2);
    EXPECT_EQ(plain[2].Color, 0u);
}

} // namespace
