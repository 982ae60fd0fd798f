// The start-point editor's rules: the limit (the song's length less one
// second, 0 for a song under a second), the steps of buttons and wheel
// (whole seconds for online videos), typed texts, and the edit's keys.

#include "shell/mainwindow/start_point.h"

#include <Qt>

#include <gtest/gtest.h>

namespace {

// The limits asserted here are length minus 1000. At 1000 that is exactly 0, and at 800 it would
// be -200, so 0 is returned instead.
TEST(StartPoint, LimitIsTheLengthLessOneSecondAndNeverNegative)
{
    EXPECT_EQ(StartPointRules(180000, false).limit(), 179000);
    EXPECT_EQ(StartPointRules(1000, false).limit(), 0);
    EXPECT_EQ(StartPointRules(800, false).limit(), 0); // under a second
    EXPECT_EQ(StartPointRules(0, false).limit(), 0);

    // A length of 10000 gives the limit 9000: 9500 comes down to it and -5 rises to 0.
    const StartPointRules song(10000, false);
    EXPECT_EQ(song.clamp(-5), 0);
    EXPECT_EQ(song.clamp(9500), 9000);
    // With the limit at 0 the sole start point is 0, so a forward step stays there.
    const StartPointRules tiny(500, false);
    EXPECT_EQ(tiny.forward(0), 0);
    EXPECT_EQ(tiny.clamp(400), 0);
}

TEST(StartPoint, ButtonsAndWheelStepWithinTheLimits)
{
    // wheelDown2 is the result of wheel(from, 2) and wheelUp1 of wheel(from, -1): positive notches
    // move the start later.
    struct Row {
        const char *name;
        bool online;
        qint32 from;
        qint32 forward, back, wheelDown2, wheelUp1;
    };
    // A button moves by 50 and a wheel notch by 10; for an online video both move by 1000. From
    // 30, back would give -20 and stops at 0; from 8980, forward would give 9030 and stops at
    // 9000.
    const Row rows[] = {
        {"middle", false, 5000, 5050, 4950, 5020, 4990},
        {"at 0", false, 0, 50, 0, 20, 0},
        {"near 0", false, 30, 80, 0, 50, 20},
        {"near the limit", false, 8980, 9000, 8930, 9000, 8970},
        {"online video", true, 5000, 6000, 4000, 7000, 4000},
    };
    for (const Row &r : rows) {
        const StartPointRules rules(10000, r.online);
        EXPECT_EQ(rules.forward(r.from), r.forward) << r.name;
        EXPECT_EQ(rules.back(r.from), r.back) << r.name;
        EXPECT_EQ(rules.wheel(r.from, 2), r.wheelDown2) << r.name;
        EXPECT_EQ(rules.wheel(r.from, -1), r.wheelUp1) << r.name;
    }
}

TEST(StartPoint, TypedTextsAndTheEditsNumber)
{
    const StartPointRules rules(10000, false);
    EXPECT_EQ(rules.typed("1234"), "1234");
    // Text that is no whole number counts as 0; "12.5" is not cut to 12.
    EXPECT_EQ(rules.typed("abc"), "0");
    EXPECT_EQ(rules.typed(""), "0");
    EXPECT_EQ(rules.typed("-5"), "0");
    EXPECT_EQ(rules.typed("12.5"), "0");
    // A readable number over the limit becomes the limit, while one too big to be held becomes 0.
    EXPECT_EQ(rules.typed("99999"), "9000");
    EXPECT_EQ(rules.typed("99999999999999999999"), "0"); // not a number we can hold
    // parse is static and knows no song length, so it applies no limit; blanks around the digits
    // are accepted.
    EXPECT_EQ(StartPointRules::parse(" 250 "), 250);
    EXPECT_EQ(StartPointRules::parse("x"), 0);
}

TEST(StartPoint, TheEditsKeys)
{
    EXPECT_EQ(StartPointEditKey(Qt::Key_Space, " "), StartPointKey::Record);
    EXPECT_EQ(StartPointEditKey(Qt::Key_F, "f"), StartPointKey::Forward);
    // Either case of a letter gives its command.
    EXPECT_EQ(StartPointEditKey(Qt::Key_R, "R"), StartPointKey::Back);
    EXPECT_EQ(StartPointEditKey(Qt::Key_O, "o"), StartPointKey::Test);
    EXPECT_EQ(StartPointEditKey(Qt::Key_T, "t"), StartPointKey::Test);
    EXPECT_EQ(StartPointEditKey(Qt::Key_Return, "\r"), StartPointKey::Set);
    EXPECT_EQ(StartPointEditKey(Qt::Key_Escape, "\x1b"), StartPointKey::Restore);
    for (int key :
         {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Home, Qt::Key_End, Qt::Key_Left, Qt::Key_Right})
        EXPECT_EQ(StartPointEditKey(key, QString()), StartPointKey::Pass) << key;
    EXPECT_EQ(StartPointEditKey(Qt::Key_7, "7"), StartPointKey::Pass);
    // Unused letters and the minus sign are kept from the edit. F1 shows that an empty text is not
    // enough for a key to pass.
    EXPECT_EQ(StartPointEditKey(Qt::Key_A, "a"), StartPointKey::Swallow);
    EXPECT_EQ(StartPointEditKey(Qt::Key_Minus, "-"), StartPointKey::Swallow);
    EXPECT_EQ(StartPointEditKey(Qt::Key_F1, ""), StartPointKey::Swallow);
}

} // namespace
