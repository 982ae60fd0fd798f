// The lyrics screen painted into an image: the sung part of the current line
// shows in the fore colour and the rest of the line does not.

#include "karaoke/lyric_model.h"
#include "karaoke/widgets/karaoke_screen_widget.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr quint32 kFore = 0xFFFF0000;
constexpr quint32 kBack = 0xFF0000FF;
constexpr quint32 kInactive = 0xFF00FF00;

struct Counts {
    int foreBefore = 0; // fore-coloured pixels left of the sung part's end
    int foreAfter = 0;  // ... right of it
    int backAfter = 0;  // back-coloured pixels right of it
};

// Exact colours only: antialiased edges blend, glyph interiors do not.
Counts countAround(const QImage &image, double splitX, double top, double bottom)
{
    Counts c;
    for (int y = std::max(0, static_cast<int>(top)); y < std::min(image.height(), static_cast<int>(bottom));
         ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (x < splitX - 1 && p == kFore)
                ++c.foreBefore;
            if (x > splitX + 1 && p == kFore)
                ++c.foreAfter;
            if (x > splitX + 1 && p == kBack)
                ++c.backAfter;
        }
    }
    return c;
}

TEST(KaraokeScreenPaint, SungPartIsInTheForeColour)
{
    LyricModel model;
    LyricCursor cursor;
    const char *lines[] = {"Under the silver moon",
                           "we sang the night away",
                           "HELLO WORLD of light",
                           "and every word came true",
                           "the morning found us there",
                           "still singing",
                           "one more time",
                           "the end"};
    for (int i = 0; i < 8; ++i)
        model.LineTexts.set(i, QString::fromUtf8(lines[i]));
    cursor.CurrentLine = 2;

    struct Case {
        int mode;
        QString line;
        QString sung;
        QString sungPart; // what shows in the fore colour
    };
    // The e waits for its combining accent: the accent is not sung yet.
    const QString accented = QStringLiteral("LA CAFE\u0301 ole");
    const Case cases[] = {
        {1, lines[2], "HELLO ", "HELLO "},
        {2, lines[2], "HELLO ", "HELLO "},
        {3, lines[2], "HELLO ", "HELLO "},
        {1, accented, "LA CAFE", "LA CAF"},
    };
    for (const Case &c : cases) {
        const int mode = c.mode;
        model.LineTexts.set(2, c.line);
        cursor.SungText = c.sung;
        qint64 now = 0;
        KaraokeScreenWidget widget(nullptr, [&now] { return now; });
        TKaraokeScreen &screen = widget.screen();
        screen.FForeColor = kFore;
        screen.FBackColor = kBack;
        screen.FInactiveColor = kInactive;
        screen.FKaraokeSize = 4;
        screen.FKaraokeBold = true;
        screen.FKaraokeShadow = true;
        screen.FModeLines = mode;
        widget.resize(900, 500);
        screen.StartScreen();
        screen.SetParentSize(900, 500);
        screen.Resize();
        // The screen fits the lines of the model it last drew.
        screen.DrawKaraoke(model, cursor);
        screen.StretchLabels(mode);
        screen.DrawKaraoke(model, cursor);
        screen.ScrollLines(0); // scrolling mode at rest

        QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);

        // The run of the line being sung: the one split inside its text.
        const std::vector<KaraokeTextRun> runs = screen.TextRuns();
        const KaraokeTextRun *sung = nullptr;
        for (const KaraokeTextRun &run : runs) {
            if (run.SungChars > 0 && run.SungChars < run.Text.size())
                sung = &run;
        }
        ASSERT_NE(sung, nullptr) << mode;
        ASSERT_EQ(sung->Text.left(sung->SungChars), c.sungPart) << mode;
        const FontTextMeasure &measure = widget.measure();
        const double splitX = sung->X + sung->ScaleX * measure.textWidth(sung->Text.left(sung->SungChars),
                                                                         sung->FontSize, sung->Bold);
        const double rowHeight = measure.rowHeight(sung->FontSize, sung->Bold);
        const Counts counts = countAround(image, splitX, sung->Y, sung->Y + rowHeight);
        EXPECT_GT(counts.foreBefore, 50) << mode;
        EXPECT_EQ(counts.foreAfter, 0) << mode;
        EXPECT_GT(counts.backAfter, 50) << mode;
    }
}

// Lines too wide and too tall for a small panel, painted in the real font:
// nothing of them touches the panel's edges (a cut line leaves ink there),
// in every mode, with shadows, before and after the scroll.
TEST(KaraokeScreenPaint, LinesThatDoNotFitShrinkInsideThePanel)
{
    LyricModel model;
    LyricCursor cursor;
    const QString sentence = QStringLiteral("WE SANG TOGETHER EVERY EVENING UNTIL THE STARS CAME OUT");
    const QString word = QStringLiteral("Wonderwomblewagglewigglewobblewumblewomble");
    for (int i = 0; i < 12; ++i)
        model.LineTexts.set(i, i % 2 ? word : sentence);
    cursor.SungText = sentence.left(20);
    auto isLyric = [](QRgb p) {
        return p == kFore || p == kBack || p == kInactive || p == kKaraokeShadowColor;
    };
    for (int mode = 1; mode <= 3; ++mode) {
        for (int line : {2, 3}) {
            cursor.CurrentLine = line;
            qint64 now = 0;
            KaraokeScreenWidget widget(nullptr, [&now] { return now; });
            TKaraokeScreen &screen = widget.screen();
            screen.FForeColor = kFore;
            screen.FBackColor = kBack;
            screen.FInactiveColor = kInactive;
            screen.FKaraokeSize = 6; // 60 px
            screen.FKaraokeBold = true;
            screen.FKaraokeShadow = true;
            screen.FModeLines = mode;
            widget.resize(320, 240);
            screen.Resize();
            screen.StartScreen();
            screen.DrawKaraoke(model, cursor); // the lines the screen fits
            screen.ScrollLines(0.3);
            screen.StretchLabels(mode);
            screen.DrawKaraoke(model, cursor);
            now = 1000; // the scroll at rest
            screen.AdvanceAnimation();

            QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::black);
            widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            int inside = 0;
            int onEdge = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    if (!isLyric(image.pixel(x, y)))
                        continue;
                    const bool edge = x == 0 || y == 0 || x == image.width() - 1 || y == image.height() - 1;
                    ++(edge ? onEdge : inside);
                }
            }
            EXPECT_GT(inside, 200) << mode << " " << line;
            EXPECT_EQ(onEdge, 0) << mode << " " << line;
        }
    }
}

} // namespace
