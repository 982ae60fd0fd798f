// The song book on a window: sung and unsung syllables and chords painted in
// their colours (sampled from an offscreen render), the mouse through the
// widget gated by Clickable, the scroll animation on the injected clock, and
// the main window's book published as SongBookView.

#include "common/options.h"
#include "karaoke/widgets/song_book_widget.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Opaque, pure colours: a glyph's edge pixel blended with the background equals none of them, so
// CountIn() counts solid pixels alone.
constexpr quint32 kUnsung = 0xFF0000FF;
constexpr quint32 kSung = 0xFFFF0000;
constexpr quint32 kChord = 0xFF00FF00;
constexpr quint32 kBackground = 0xFF000000;

using Marks = std::vector<TLyricMark>;

TLyricMark M(quint32 pos, const char *text)
{
    return TLyricMark{pos, QString::fromUtf8(text)};
}

// Ten lines, line i starting at i x 1000 + 1000.
Marks Song()
{
    Marks marks;
    for (int i = 0; i < 10; ++i) {
        const quint32 t = static_cast<quint32>(1000 + i * 1000);
        marks.push_back(M(t, "HUM "));
        marks.push_back(M(t + 300, "HUM"));
        marks.push_back(M(t + 600, "\n"));
    }
    return marks;
}

QImage Render(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // Without DrawWindowBackground Qt does not fill the background, and the image starts out
    // white, so a kBackground pixel has to come from the widget's own painting. Rendering also
    // runs the paint that measures the book, though the widget is not shown.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Pixels of exactly `color` inside the box, moved up by the viewport's top.
int CountIn(const QImage &image, const SongBookTextBox &box, double top, quint32 color)
{
    // Boxes are in the coordinates of the whole content, so y is moved up by top while x stays.
    // Both ranges are cut to the image, as pixel() must not be asked outside it; a box scrolled
    // out of view counts 0.
    int n = 0;
    for (int y = std::max(0, int(box.Y - top)); y < std::min(image.height(), int(box.Y - top + box.Height));
         ++y) {
        for (int x = std::max(0, int(box.X)); x < std::min(image.width(), int(box.X + box.Width)); ++x) {
            if (image.pixel(x, y) == color)
                ++n;
        }
    }
    return n;
}

// now is declared before the widget whose clock reads it. The tests add to now and call
// advanceScroll() themselves, so the scroll does not depend on real time.
struct SongBookWidgetTest : ::testing::Test {
    SongBookWidgetTest() : widget(nullptr, [this] { return now; })
    {
        TSongBook &b = widget.book();
        b.SetFontColor(kUnsung);
        b.SetFontColorOver(kSung);
        b.SetFontColorChords(kChord);
        b.SetBackgroundColor(kBackground);
        widget.resize(600, 200);
    }

    qint64 now = 10000;
    SongBookWidget widget;
};

TEST_F(SongBookWidgetTest, SungAndUnsungSyllablesAndChordsInTheirColours)
{
    TSongBook &b = widget.book();
    // Large type has solid pixels inside its strokes, where small type could be nothing but
    // blended edges.
    b.SetFontSize(40);
    b.SetFontSizeChords(32);
    b.LoadData(Marks{M(1000, "HUM "), M(2000, "HUM")}, Marks{M(1000, "E"), M(2000, "B")});
    b.SetCurrentPos(1500);
    const QImage image = Render(widget);
    const std::vector<SongBookTextBox> boxes = b.Paint();
    ASSERT_EQ(boxes.size(), 4u); // two chords, two syllables
    const SongBookTextBox &chord = boxes[0];
    const SongBookTextBox &sung = boxes[2];
    const SongBookTextBox &unsung = boxes[3];
    // Lower bounds, because the glyph shapes depend on the font in use. The wrong colour, though,
    // must not turn up at all.
    EXPECT_GT(CountIn(image, chord, 0, kChord), 30);
    EXPECT_GT(CountIn(image, sung, 0, kSung), 30);
    EXPECT_EQ(CountIn(image, sung, 0, kUnsung), 0);
    EXPECT_GT(CountIn(image, unsung, 0, kUnsung), 30);
    EXPECT_EQ(CountIn(image, unsung, 0, kSung), 0);
    // No text reaches this corner, so it shows that the background is filled beyond the lines too.
    EXPECT_EQ(image.pixel(image.width() - 1, image.height() - 1), kBackground);

    b.SetCurrentPos(2000);
    // The old box still fits: the position changes colours, not places.
    EXPECT_GT(CountIn(Render(widget), unsung, 0, kSung), 30);
}

TEST_F(SongBookWidgetTest, TheScrollRunsOnTheTimerAndTheInjectedClock)
{
    TSongBook &b = widget.book();
    b.LoadData(Song(), {});
    // LoadData() leaves the measuring to the first paint, so no line has a place to scroll to yet.
    b.SetCurrentPos(1000);
    EXPECT_FALSE(widget.scrollTimer().isActive()) << "nothing measured before the first paint";
    Render(widget);
    b.SetCurrentPos(3000); // line 2: no scroll yet
    EXPECT_FALSE(widget.scrollTimer().isActive());

    b.SetCurrentPos(6000); // line 5
    ASSERT_TRUE(widget.scrollTimer().isActive());
    EXPECT_EQ(widget.scrollTimer().interval(), 40);
    const double target = b.LineTop(2);
    now += 100;
    widget.advanceScroll();
    // The view moves evenly with time: 100 of 250 ms is two fifths of the way from 0 to the
    // target.
    EXPECT_DOUBLE_EQ(b.ViewportTop(), target * 100 / 250);
    EXPECT_TRUE(widget.scrollTimer().isActive());
    // This makes 250 ms in all, so the view lands on the target itself and the timer stops.
    now += 150;
    widget.advanceScroll();
    EXPECT_DOUBLE_EQ(b.ViewportTop(), target);
    EXPECT_FALSE(widget.scrollTimer().isActive());

    // Painted at the scrolled place: line 5's sung syllable is in view.
    const QImage image = Render(widget);
    const std::vector<SongBookTextBox> boxes = b.Paint();
    const SongBookTextBox *line5 = nullptr;
    for (const SongBookTextBox &box : boxes) {
        if (box.Y == b.LineTop(5) + b.ChordHeight() && !line5)
            line5 = &box;
    }
    ASSERT_NE(line5, nullptr);
    EXPECT_GT(CountIn(image, *line5, b.ViewportTop(), kSung), 10);

    b.Clear();
    EXPECT_FALSE(widget.scrollTimer().isActive());
    EXPECT_DOUBLE_EQ(b.ViewportTop(), 0.0);
}

TEST_F(SongBookWidgetTest, ClicksGoThroughOnlyWhenClickable)
{
    TSongBook &b = widget.book();
    b.LoadData(Marks{M(1000, "HUM "), M(2000, "HUM")}, Marks{M(1000, "E")});
    Render(widget); // measured
    QSignalSpy clicks(&widget, &SongBookWidget::syllableClicked);
    QSignalSpy doubles(&widget, &SongBookWidget::syllableDoubleClicked);
    // The one chord comes first in the list, so index 2 is the second syllable, struck at 2000.
    const SongBookTextBox second = b.Paint()[2];
    const QPoint onSecond(int(second.X + 5), int(second.Y + second.Height / 2));
    const QPoint onChord(int(b.MarginLeft() + 3), int(b.MarginTop() + 3));

    // The attribute lets the mouse through to what lies behind. QTest hands its events straight to
    // the widget, so the counts of 0 below show that the book refuses them as well.
    EXPECT_TRUE(widget.testAttribute(Qt::WA_TransparentForMouseEvents));
    QTest::mouseClick(&widget, Qt::LeftButton, {}, onSecond);
    QTest::mouseDClick(&widget, Qt::LeftButton, {}, onSecond);
    EXPECT_EQ(clicks.count(), 0) << "unclickable";
    EXPECT_EQ(doubles.count(), 0) << "unclickable";

    b.SetClickable(true);
    EXPECT_FALSE(widget.testAttribute(Qt::WA_TransparentForMouseEvents));
    QTest::mouseClick(&widget, Qt::LeftButton, {}, onSecond);
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).value<quint32>(), 2000u);
    QTest::mouseDClick(&widget, Qt::LeftButton, {}, onSecond);
    ASSERT_EQ(doubles.count(), 1);
    EXPECT_EQ(doubles.at(0).at(0).value<quint32>(), 2000u);

    clicks.clear();
    doubles.clear();
    QTest::mouseClick(&widget, Qt::LeftButton, {}, onChord);
    QTest::mouseDClick(&widget, Qt::LeftButton, {}, onChord);
    EXPECT_EQ(clicks.count(), 0) << "chord";
    EXPECT_EQ(doubles.count(), 0) << "chord";
}

TEST(SongBookMainView, PublishedWhileItLivesBesideOtherBooks)
{
    SetDefaultOptions();
    // Set before the main book is created, which takes its size from the options at that point.
    // The preview does not read them and keeps 18.
    SONGBOOK_LYRSIZE = 22;
    QWidget panel;
    SongBookWidget preview(nullptr);
    // The panel has no layout yet, so the call has to make one and put the book first in it.
    auto *main = CreateMainSongBook(&panel);
    ASSERT_NE(panel.layout(), nullptr);
    EXPECT_EQ(panel.layout()->indexOf(main), 0);
    EXPECT_EQ(SongBookView, &main->book());
    EXPECT_EQ(main->book().ScrollingMode(), 1);
    EXPECT_DOUBLE_EQ(main->book().FontSize(), 22.0);
    EXPECT_EQ(preview.book().ScrollingMode(), 0);
    EXPECT_DOUBLE_EQ(preview.book().FontSize(), 18.0);

    // Fed through the global, only the main book changes.
    SongBookView->LoadData(Marks{M(1000, "HUM")}, {});
    EXPECT_EQ(main->book().Lines().size(), 1u);
    EXPECT_TRUE(preview.book().Lines().empty());

    // A child may be deleted before its parent, as it takes itself out of it. The global has to
    // become null, not pass to the preview, which is still alive.
    delete main;
    EXPECT_EQ(SongBookView, nullptr);
    SetDefaultOptions();
}

} // namespace
