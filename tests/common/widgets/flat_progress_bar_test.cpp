#include "common/widgets/flat_progress_bar.h"

#include <QImage>
#include <QPalette>

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr QRgb kTrack = 0xff202020;
constexpr QRgb kFill = 0xffffd700;

// Columns of the bar's middle row painted in the fill colour.
int filledColumns(FlatProgressBar &bar)
{
    const QImage img = bar.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    int filled = 0;
    for (int x = 0; x < img.width(); ++x) {
        const QRgb c = img.pixel(x, img.height() / 2);
        EXPECT_TRUE(c == kFill || c == kTrack) << "column " << x << " is neither track nor fill";
        filled += c == kFill;
    }
    return filled;
}

bool filledAtLeft(FlatProgressBar &bar)
{
    const QImage img = bar.grab().toImage();
    return img.pixel(0, img.height() / 2) == kFill;
}

} // namespace

TEST(FlatProgressBar, FillsItsShareOfTheWidthFromTheReadingStart)
{
    struct Case {
        int min, max, value;
        bool inverted, rightToLeft;
        int filled;
        bool fromLeft;
    };
    const std::vector<Case> cases = {
        {0, 100, 0, false, false, 0, false},    {0, 100, 50, false, false, 100, true},
        {0, 100, 100, false, false, 200, true}, {0, 1000, 250, false, false, 50, true},
        {-50, 50, 0, false, false, 100, true},  {0, 100, 25, true, false, 50, false},
        {0, 100, 25, false, true, 50, false},   {0, 100, 25, true, true, 50, true},
        {5, 5, 5, false, false, 0, false}, // an empty range draws the track only
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " at " << c.value << " inverted "
                                        << c.inverted << " rtl " << c.rightToLeft);
        FlatProgressBar bar;
        QPalette pal = bar.palette();
        pal.setColor(QPalette::Base, QColor::fromRgb(kTrack));
        pal.setColor(QPalette::Highlight, QColor::fromRgb(kFill));
        bar.setPalette(pal);
        bar.resize(200, 6);
        bar.setRange(c.min, c.max);
        bar.setValue(c.value);
        bar.setInvertedAppearance(c.inverted);
        bar.setLayoutDirection(c.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        EXPECT_EQ(filledColumns(bar), c.filled);
        if (c.filled > 0 && c.filled < 200) {
            EXPECT_EQ(filledAtLeft(bar), c.fromLeft);
        }
    }
}

TEST(FlatProgressBar, RoundedCornersLetTheParentShowThroughAndAroundThem)
{
    constexpr QRgb kParent = 0xff0000c0;
    QWidget parent;
    QPalette parentColours = parent.palette();
    parentColours.setColor(QPalette::Window, QColor::fromRgb(kParent));
    parent.setPalette(parentColours);
    parent.setAutoFillBackground(true);
    parent.resize(220, 20);
    FlatProgressBar bar(&parent);
    QPalette pal = bar.palette();
    pal.setColor(QPalette::Base, QColor(255, 255, 255, 64)); // see-through track
    pal.setColor(QPalette::Highlight, QColor::fromRgb(kFill));
    bar.setPalette(pal);
    bar.setGeometry(10, 6, 200, 8);
    bar.setCornerRadius(4);
    // Qt paints nothing under an opaque widget in a window: the bar must not be one.
    EXPECT_FALSE(bar.testAttribute(Qt::WA_OpaquePaintEvent));
    bar.setRange(0, 100);
    bar.setValue(50);

    const QImage img = parent.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const auto at = [&](int x, int y) { return img.pixel(10 + x, 6 + y) | 0xff000000u; };
    // The corners are the parent's; the middle of each part its own colour.
    EXPECT_EQ(at(0, 0), kParent);
    EXPECT_EQ(at(199, 7), kParent);
    EXPECT_EQ(at(50, 4), kFill);
    // The track is the parent seen through it, lightened.
    const QColor track = QColor::fromRgb(at(150, 4));
    EXPECT_NE(track.rgb(), kParent);
    EXPECT_GT(track.red(), 0);
    EXPECT_GT(track.blue(), 0xc0);
    // The filled part's right end is rounded too: its corner shows the track.
    EXPECT_EQ(at(99, 0), at(150, 0));

    // Back to square corners: filled to its edges.
    bar.setCornerRadius(0);
    EXPECT_EQ(QColor::fromRgb(bar.grab().toImage().pixel(0, 0)).rgb(), kFill);
}
