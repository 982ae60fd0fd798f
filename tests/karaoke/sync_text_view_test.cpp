// The synchronised-text view on a window: the colours it paints, sampled
// from an offscreen image, and the scroll box it keeps in its parent.

#include "karaoke/widgets/sync_text_view.h"

#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

constexpr QRgb kBlack = 0xFF000000;

TSyncBlock piece(const QString &text)
{
    return {text, false};
}
TSyncBlock lineBreak()
{
    return {QString(), true};
}

// On black, every antialiased pixel of a text is its colour scaled down: the
// brightest pixel inside the box is the colour itself.
QRgb brightestIn(const QImage &image, const QRectF &box)
{
    QRgb best = kBlack;
    int bestSum = 0;
    const int left = std::max(0, static_cast<int>(std::ceil(box.left())));
    const int right = std::min(image.width(), static_cast<int>(std::floor(box.right())));
    const int top = std::max(0, static_cast<int>(std::ceil(box.top())));
    const int bottom = std::min(image.height(), static_cast<int>(std::floor(box.bottom())));
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const QRgb p = image.pixel(x, y);
            const int sum = qRed(p) + qGreen(p) + qBlue(p);
            if (sum > bestSum) {
                bestSum = sum;
                best = p;
            }
        }
    }
    return best;
}

TEST(SyncTextView, PaintsDoneCurrentAndComingPieces)
{
    // A black panel: the view's transparent background lets it show through.
    QWidget panel;
    QPalette black = panel.palette();
    black.setColor(QPalette::Window, QColor::fromRgb(kBlack));
    panel.setPalette(black);
    panel.setAutoFillBackground(true);
    panel.resize(400, 200);
    TSyncTextView view;
    view.AssignToParent(&panel);
    panel.show();
    // Capital letters with flat bars, so some pixels are fully covered.
    view.LoadBlocks({piece("LE"), piece("TE"), piece("FE"), piece("ZE"), lineBreak(), piece("EL")});
    view.SetCurrent(2);
    QImage image = panel.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // Token boxes are in the paint box's coordinates.
    const QPoint origin = view.PaintBox()->mapTo(&panel, QPoint(0, 0));
    image = image.copy(QRect(origin, view.PaintBox()->size()));

    const std::vector<TVisualToken> tokens = view.Layout().Tokens();
    ASSERT_EQ(tokens.size(), 5u);
    EXPECT_LT(tokens[0].Y, tokens[4].Y);
    const FontMetricsSyncTextMeasure measure(view.Font());
    struct Expect {
        size_t token;
        QRgb whole; // colour of the whole piece, 0 when split
        QRgb first; // colour of its first letter
        QRgb rest;  // colour of the rest
    };
    const Expect expects[] = {
        {0, 0xFFFFFFFF, 0, 0},          {1, 0xFFFFFFFF, 0, 0},          {2, 0xFFFF0000, 0, 0},
        {3, 0, 0xFFFFD700, 0xFFDDDDDD}, {4, 0, 0xFFFFD700, 0xFFDDDDDD},
    };
    for (const Expect &e : expects) {
        const TVisualToken &t = tokens[e.token];
        const QString name = t.Text;
        if (e.whole) {
            EXPECT_EQ(brightestIn(image, QRectF(t.X, t.Y, t.W, t.H)), e.whole) << name.toStdString();
            continue;
        }
        const double firstWidth = measure.textWidth(t.Text.left(1));
        EXPECT_EQ(brightestIn(image, QRectF(t.X, t.Y, firstWidth, t.H)), e.first) << name.toStdString();
        EXPECT_EQ(brightestIn(image, QRectF(t.X + firstWidth + 1, t.Y, t.W - firstWidth - 1, t.H)), e.rest)
            << name.toStdString();
    }
    // The background stays transparent: nothing beyond the text.
    const TVisualToken &last = tokens[3];
    EXPECT_EQ(brightestIn(image, QRectF(last.X + last.W + 3, 0, 100, image.height())), kBlack);
}

TEST(SyncTextView, ScrollBoxFillsItsParentAndFollowsTheCurrentPiece)
{
    QWidget parent;
    parent.resize(300, 120);
    TSyncTextView view;
    view.AssignToParent(&parent);
    parent.show();
    QScrollArea *scroll = view.ScrollBox();
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->parentWidget(), &parent);
    EXPECT_EQ(scroll->geometry(), parent.rect());
    parent.resize(320, 140);
    EXPECT_EQ(scroll->geometry(), parent.rect());

    // Ten chords, one per line.
    std::vector<TSyncBlock> chords;
    for (int i = 0; i < 10; ++i)
        chords.push_back(piece(QStringLiteral("C%1").arg(i)));
    view.SetOnePerLine(true);
    view.LoadBlocks(chords);
    const std::vector<TVisualToken> &tokens = view.Layout().Tokens();
    ASSERT_EQ(tokens.size(), 10u);
    EXPECT_EQ(view.PaintBox()->height(), static_cast<int>(std::ceil(view.Layout().ContentHeight())));
    EXPECT_EQ(view.PaintBox()->width(), scroll->viewport()->width());

    view.SetCurrent(2); // third line
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
    view.SetCurrent(5); // sixth line: the third line at the top
    EXPECT_EQ(scroll->verticalScrollBar()->value(), std::lround(tokens[2].Y));
    view.ScrollToTop();
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);

    view.AssignToParent(nullptr);
    EXPECT_EQ(scroll->parentWidget(), nullptr);
    EXPECT_FALSE(scroll->isVisible());
    EXPECT_TRUE(parent.findChildren<QScrollArea *>().isEmpty());
}

TEST(SyncTextView, JoinsTheParentsLayoutAndSurvivesIt)
{
    auto parent = std::make_unique<QWidget>();
    auto *column = new QVBoxLayout(parent.get());
    column->addWidget(new QWidget);
    TSyncTextView view;
    view.AssignToParent(parent.get());
    EXPECT_EQ(column->count(), 2);
    EXPECT_EQ(column->indexOf(view.ScrollBox()), 1);

    // The parent takes the scroll box with it; the view stays usable.
    parent.reset();
    EXPECT_EQ(view.ScrollBox(), nullptr);
    EXPECT_EQ(view.PaintBox(), nullptr);
    view.LoadBlocks({piece("a")});
    view.SetCurrent(0);
    view.ScrollToTop();
    view.AssignToParent(nullptr);
    view.Clear();
}

} // namespace
