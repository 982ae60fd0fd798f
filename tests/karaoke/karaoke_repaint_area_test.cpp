// What the lyrics screen paints again when it changes: the band of the row
// whose sung part moved on, both places of a row that moved, everything when
// the rows are other ones; and on a shown window, a syllable sung repaints
// its row's band, not the panel.

#include "karaoke/lyric_model.h"
#include "karaoke/screen/karaoke_repaint_area.h"
#include "karaoke/widgets/karaoke_screen_widget.h"

#include <QApplication>
#include <QPaintEvent>
#include <QRegion>

#include <gtest/gtest.h>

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

TEST(KaraokeRepaintArea, ASungSyllableRepaintsItsRowOnly)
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
    screen.FModeLines = 1;
    widget.resize(800, 500);
    widget.show();
    screen.StartScreen();
    screen.DrawKaraoke(model, cursor);
    screen.StretchLabels(1);
    screen.DrawKaraoke(model, cursor);
    QApplication::processEvents();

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
    const KaraokeBand band = KaraokeRunBand(*sung, widget.measure());
    const QRect row(0, static_cast<int>(band.Top) + 1, widget.width(),
                    static_cast<int>(band.Bottom - band.Top) - 2);
    EXPECT_TRUE(spy.painted.contains(row));
    EXPECT_LT(spy.painted.boundingRect().height(), widget.height() / 2);
}

} // namespace
