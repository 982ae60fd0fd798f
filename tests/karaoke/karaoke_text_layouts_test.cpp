// The lyrics screen shapes each line once: painting it again, or painting it
// with more of it sung, reuses the laid-out line; the cache stays small.

#include "karaoke/lyric_model.h"
#include "karaoke/widgets/karaoke_screen_widget.h"
#include "karaoke/widgets/karaoke_text_layouts.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

TEST(KaraokeTextLayouts, KeepsEachLineOnceByTextSizeAndWeight)
{
    KaraokeTextLayouts layouts;
    QFont font;
    font.setPixelSize(20);
    const QString text = QStringLiteral("twinkle twinkle");
    const QTextLayout &first = layouts.line(text, 20, false, font);
    EXPECT_EQ(&layouts.line(text, 20, false, font), &first);
    EXPECT_EQ(layouts.laidOut(), 1);
    EXPECT_EQ(first.lineCount(), 1);
    EXPECT_EQ(first.text(), text);

    QFont bold = font;
    bold.setBold(true);
    EXPECT_NE(&layouts.line(text, 20, true, bold), &first);
    EXPECT_NE(&layouts.line(text, 24, false, font), &first);
    EXPECT_NE(&layouts.line(QStringLiteral("little star"), 20, false, font), &first);
    EXPECT_EQ(layouts.laidOut(), 4);

    // Past its bound the cache starts afresh and still answers right.
    for (size_t i = 0; i < KaraokeTextLayouts::kMaxLines + 5; ++i)
        layouts.line(QString::number(i), 20, false, font);
    EXPECT_LE(layouts.size(), KaraokeTextLayouts::kMaxLines);
    EXPECT_EQ(layouts.line(text, 20, false, font).text(), text);
}

TEST(KaraokeTextLayouts, ASungSyllableShapesNothingAgain)
{
    LyricModel model;
    LyricCursor cursor;
    for (int i = 0; i < 4; ++i)
        model.LineTexts.set(i, QStringLiteral("line %1 of the song").arg(i));
    cursor.CurrentLine = 0;
    cursor.SungText = QStringLiteral("line ");
    KaraokeScreenWidget widget(nullptr, [] { return qint64(0); });
    TKaraokeScreen &screen = widget.screen();
    screen.FModeLines = 1;
    widget.resize(600, 400);
    screen.StartScreen();
    screen.DrawKaraoke(model, cursor);
    widget.grab();
    const int shaped = widget.layouts().laidOut();
    EXPECT_GT(shaped, 0);

    cursor.SungText = QStringLiteral("line 0 of ");
    screen.DrawKaraoke(model, cursor);
    widget.grab();
    widget.grab();
    EXPECT_EQ(widget.layouts().laidOut(), shaped);

    // The next line is new text: it is shaped once.
    cursor.CurrentLine = 1;
    cursor.SungText = QStringLiteral("line ");
    screen.DrawKaraoke(model, cursor);
    widget.grab();
    const int next = widget.layouts().laidOut();
    widget.grab();
    EXPECT_EQ(widget.layouts().laidOut(), next);
}

} // namespace
