// What the lyrics screen paints again when it changes: the band of a row that
// changed, both places of a row that moved, everything when the rows are other
// ones; and on a shown window, a syllable sung repaints its own strip of the
// row, not the row or the panel, and a scroll's step repaints the rows' text
// where it was and is, not the panel's empty sides.

#include "karaoke/lyric_model.h"
#include "karaoke/screen/karaoke_repaint_area.h"
#include "karaoke/widgets/karaoke_screen_widget.h"

#include <QApplication>
#include <QPaintEvent>
#include <QRegion>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace {

// A row is the pixel size plus 4 high.
class FixedRowMeasure : public KaraokeTextMeasure {
public:
    double textWidth(const QString &text, int pixelSize, bool) const override
    {
        return static_cast<double>(text.size()) * pixelSize / 2.0;
    }
    double rowHeight(int pixelSize, bool) const override { return pixelSize + 4.0; }
};

KaraokeTextRun run(const char *text, double y, int sung = 0)
{
    return {QString::fromLatin1(text), 10.0, y, 1.0, 0xFFFFFFFF, 0xFFFF0000, sung, 20, false};
}

TEST(KaraokeRepaintArea, BandsOfTheRunsThatChanged)
{
    const FixedRowMeasure measure;
    // Rows 24 high with 14 px of room above and below.
    const KaraokeBand row0{-14.0, 38.0};
    const KaraokeBand row1{86.0, 138.0};
    const std::vector<KaraokeTextRun> rest = {run("first", 0.0, 3), run("second", 100.0)};
    struct Case {
        const char *what;
        std::vector<KaraokeTextRun> after;
        std::optional<std::vector<KaraokeBand>> bands;
    };
    const Case cases[] = {
        {"nothing changed", rest, std::vector<KaraokeBand>{}},
        {"a syllable sung", {run("first", 0.0, 5), run("second", 100.0)}, std::vector<KaraokeBand>{row0}},
        {"a new text", {run("first", 0.0, 3), run("third", 100.0)}, std::vector<KaraokeBand>{row1}},
        {"a row moved", {run("first", 0.0, 3), run("second", 0.0)}, std::vector<KaraokeBand>{row1, row0}},
        {"a row more", {run("first", 0.0, 3), run("second", 100.0), run("third", 200.0)}, std::nullopt},
        {"no rows left", {}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KaraokeRepaintBands(rest, c.after, measure), c.bands) << c.what;
}

TEST(KaraokeRepaintArea, ASungStepIsTheStripBetweenTheOldAndTheNewSungEnd)
{
    const FixedRowMeasure measure;
    // Characters 10 px wide from x 10, glyphs reaching 11 px either side, the
    // band from -14 to 38.
    struct Case {
        const char *what;
        KaraokeTextRun before;
        KaraokeTextRun after;
        std::optional<QRect> strip;
    };
    KaraokeTextRun stretched = run("first", 0.0, 1);
    stretched.ScaleX = 2.0;
    KaraokeTextRun stretchedOn = stretched;
    stretchedOn.SungChars = 3;
    KaraokeTextRun hebrew = run("", 0.0, 1);
    hebrew.Text = QString::fromUtf8("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d");
    KaraokeTextRun hebrewOn = hebrew;
    hebrewOn.SungChars = 2;
    const Case cases[] = {
        {"two characters sung", run("first", 0.0, 1), run("first", 0.0, 3),
         QRect(9, -14, 42, 52) /* 20..40 widened by 11 */},
        {"the sung part taken back", run("first", 0.0, 3), run("first", 0.0, 1), QRect(9, -14, 42, 52)},
        {"from nothing to all", run("first", 0.0, 0), run("first", 0.0, 9), QRect(-1, -14, 72, 52)},
        {"a stretched row", stretched, stretchedOn, QRect(19, -14, 62, 52)},
        {"nothing sung on", run("first", 0.0, 3), run("first", 0.0, 3), std::nullopt},
        {"a new text", run("first", 0.0, 1), run("fired", 0.0, 3), std::nullopt},
        {"a row moved", run("first", 0.0, 1), run("first", 10.0, 3), std::nullopt},
        {"read right to left", hebrew, hebrewOn, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KaraokeSungStepRect(c.before, c.after, measure), c.strip) << c.what;
}

// Catches the regions the widget is asked to paint.
class PaintSpy : public QObject {
public:
    QRegion painted;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        return false;
    }
};

// Shows the lyrics screen 800 x 500 with `lines` rows, laid out for the
// model at the cursor.
void showScreen(KaraokeScreenWidget &widget, const LyricModel &model, const LyricCursor &cursor, int lines)
{
    TKaraokeScreen &screen = widget.screen();
    screen.FModeLines = lines;
    widget.resize(800, 500);
    widget.show();
    screen.StartScreen();
    screen.DrawKaraoke(model, cursor);
    screen.StretchLabels(lines);
    screen.DrawKaraoke(model, cursor);
    QApplication::processEvents();
}

TEST(KaraokeRepaintArea, ASungSyllableRepaintsItsStripOnly)
{
    LyricModel model;
    LyricCursor cursor;
    for (int i = 0; i < 6; ++i)
        model.LineTexts.set(i, QStringLiteral("the line number %1 of the song").arg(i));
    cursor.CurrentLine = 0;
    cursor.SungText = QStringLiteral("the ");
    qint64 now = 0;
    KaraokeScreenWidget widget(nullptr, [&now] { return now; });
    TKaraokeScreen &screen = widget.screen();
    showScreen(widget, model, cursor, 1);

    const KaraokeTextRun *before = nullptr;
    const std::vector<KaraokeTextRun> shown = screen.TextRuns();
    for (const KaraokeTextRun &r : shown)
        if (r.SungChars > 0)
            before = &r;
    ASSERT_NE(before, nullptr);

    PaintSpy spy;
    widget.installEventFilter(&spy);
    cursor.SungText = QStringLiteral("the line ");
    screen.DrawKaraoke(model, cursor);
    QApplication::processEvents();
    widget.removeEventFilter(&spy);

    const std::vector<KaraokeTextRun> runs = screen.TextRuns();
    const KaraokeTextRun *sung = nullptr;
    for (const KaraokeTextRun &r : runs)
        if (r.SungChars > 0)
            sung = &r;
    ASSERT_NE(sung, nullptr);
    // "line " is painted again over its row, and little else.
    const KaraokeBand band = KaraokeRunBand(*sung, widget.measure());
    const double from = sung->X + sung->ScaleX * widget.measure().textWidth(QStringLiteral("the "),
                                                                            sung->FontSize, sung->Bold);
    const double to = sung->X + sung->ScaleX * widget.measure().textWidth(QStringLiteral("the line "),
                                                                          sung->FontSize, sung->Bold);
    const QRect syllable(static_cast<int>(std::ceil(from)), static_cast<int>(band.Top) + 1,
                         static_cast<int>(to - from) - 1, static_cast<int>(band.Bottom - band.Top) - 2);
    EXPECT_TRUE(spy.painted.contains(syllable));
    EXPECT_LT(spy.painted.boundingRect().height(), widget.height() / 2);
    EXPECT_LT(spy.painted.boundingRect().width(), widget.width() / 2);
}

TEST(KaraokeRepaintArea, AScrollStepRepaintsTheRowsTextWhereItWasAndIs)
{
    LyricModel model;
    LyricCursor cursor;
    for (int i = 0; i < 8; ++i)
        model.LineTexts.set(i, QStringLiteral("short line %1").arg(i));
    cursor.CurrentLine = 0;
    qint64 now = 0;
    KaraokeScreenWidget widget(nullptr, [&now] { return now; });
    TKaraokeScreen &screen = widget.screen();
    showScreen(widget, model, cursor, 3);

    // The next line: the rows take their new texts and scroll up to them.
    cursor.CurrentLine = 1;
    screen.DrawKaraoke(model, cursor);
    screen.ScrollLines(0.5);
    ASSERT_TRUE(screen.FAnimation.Running());
    QApplication::processEvents();

    for (int step = 0; step < 3; ++step) {
        const std::vector<KaraokeTextRun> before = screen.TextRuns();
        PaintSpy spy;
        widget.installEventFilter(&spy);
        now += 100;
        screen.AdvanceAnimation();
        QApplication::processEvents();
        widget.removeEventFilter(&spy);
        const std::vector<KaraokeTextRun> after = screen.TextRuns();
        ASSERT_NE(before, after) << "step " << step;
        // Every row's text, where it was and where it is, is painted again.
        for (const std::vector<KaraokeTextRun> *runs : {&before, &after}) {
            for (const KaraokeTextRun &run : *runs) {
                if (run.Text.isEmpty())
                    continue;
                const QRect ink = KaraokeRunInkRect(run, widget.measure()).intersected(widget.rect());
                if (ink.isEmpty())
                    continue; // above or below the panel
                EXPECT_TRUE(spy.painted.contains(ink)) << "step " << step << ": " << run.Text.toStdString();
            }
        }
        // Short lines: the panel's sides are left alone.
        EXPECT_LT(spy.painted.boundingRect().width(), widget.width() / 2) << "step " << step;
    }
}

} // namespace
