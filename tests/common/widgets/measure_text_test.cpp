/*
 * Compares widths with each other, not with fixed numbers, which would depend on the font; only a
 * null widget has an exact answer, zero.
 */
#include "common/widgets/measure_text.h"

#include <QLabel>

#include <gtest/gtest.h>

TEST(MeasureText, WiderTextAndBiggerFontMeasureMore)
{
    QLabel label;
    const float one = MeasureTextWidth(&label, "ab");
    const float two = MeasureTextWidth(&label, "abab");
    EXPECT_GT(one, 0.0f);
    EXPECT_GT(two, one);
    QFont big = label.font();
    big.setPointSizeF(big.pointSizeF() * 3);
    label.setFont(big);
    EXPECT_GT(MeasureTextWidth(&label, "ab"), one);
    EXPECT_EQ(MeasureTextWidth(static_cast<QWidget *>(nullptr), "ab"), 0.0f);
}
