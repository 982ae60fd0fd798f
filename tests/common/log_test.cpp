// The debug log writes only while LOG_ON is set, as "caption log: text".

#include "common/log.h"
#include "common/options.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Installs a sink that gathers logged lines in a shared list, first with logging off and then on,
// and compares the list with the expected text.
QStringList g_lines;
void collect(const QString &line)
{
    g_lines << line;
}

TEST(Log, GatedAndFormatted)
{
    SetLogSink(collect);
    LOG_ON = false;
    LogText("cap", "x");
    EXPECT_TRUE(g_lines.isEmpty());

    LOG_ON = true;
    LogText("cap", "x");
    LogLine("y");
    LogInt("n", -5);
    LogUnsigned("u", 0xFFFFFFFFu);
    LogBool("b", true);
    LogBool("b", false);
    LOG_ON = false;
    // Detached before the comparison, so later logging no longer reaches g_lines.
    SetLogSink(nullptr);
    EXPECT_EQ(g_lines, QStringList({"cap log: x", " log: y", "n log: -5", "u log: 4294967295", "b log: True",
                                    "b log: False"}));
}

} // namespace
