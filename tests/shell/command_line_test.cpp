// The command line: the embedded-mode switches, the host's port and the file
// to open.

#include "common/options.h"
#include "shell/startup/command_line.h"

#include <gtest/gtest.h>

namespace {

// Each row is parsed on its own and compared field by field. A bad port still leaves the embedded
// and no-MIDI flags set, so the mode is known even when the line is in error.
TEST(CommandLineTest, ArgumentTable)
{
    struct Case {
        QStringList args;
        bool embedded;
        bool noMidi;
        quint16 port;
        QString fileName;
        bool error;
    };
    const Case cases[] = {
        {{}, false, false, 0, "", false},
        {{"/music/song.kar"}, false, false, 0, "/music/song.kar", false},
        {{"-refvldjai", "5000"}, true, false, 5000, "", false},
        {{"-refvldjainomidi", "65535"}, true, true, 65535, "", false},
        {{"-refvldjai", "1"}, true, false, 1, "", false},
        // Only the first argument, compared exactly, selects the mode.
        {{"-REFVLDJAI", "5000"}, false, false, 0, "-REFVLDJAI", false},
        {{"song.kar", "-refvldjai"}, false, false, 0, "song.kar", false},
        {{"-refvldjaix", "5000"}, false, false, 0, "-refvldjaix", false},
        // The port must be a whole number from 1 to 65535.
        {{"-refvldjai"}, true, false, 0, "", true},
        {{"-refvldjai", "0"}, true, false, 0, "", true},
        {{"-refvldjai", "65536"}, true, false, 0, "", true},
        {{"-refvldjai", "99999999999"}, true, false, 0, "", true},
        {{"-refvldjai", "-5"}, true, false, 0, "", true},
        {{"-refvldjai", "+5"}, true, false, 0, "", true},
        {{"-refvldjai", " 80"}, true, false, 0, "", true},
        {{"-refvldjai", "0x50"}, true, false, 0, "", true},
        {{"-refvldjai", "80.0"}, true, false, 0, "", true},
        {{"-refvldjai", ""}, true, false, 0, "", true},
        {{"-refvldjainomidi", "port"}, true, true, 0, "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const CommandLine cl = ParseCommandLine(c.args);
        EXPECT_EQ(cl.embedded, c.embedded);
        EXPECT_EQ(cl.noMidi, c.noMidi);
        EXPECT_EQ(cl.fileName, c.fileName);
        EXPECT_EQ(!cl.error.isEmpty(), c.error) << cl.error.toStdString();
        // The port is compared only for valid rows; after an error its value is not part of what
        // the test fixes.
        if (!c.error) {
            EXPECT_EQ(cl.port, c.port);
        }
        // The full argument list is kept in every case, also after an error.
        EXPECT_EQ(cl.arguments, c.args);
    }
}

// What the mode does not use is named as ignored, never dropped unseen.
TEST(CommandLineTest, ArgumentsPastThoseTheModeUsesAreIgnored)
{
    struct Case {
        QStringList args;
        QStringList ignored;
    };
    // Without a switch one argument is used, the file; with a switch two are, the switch and its
    // port. The rest is ignored in order, empty arguments included. A missing port is an error and
    // leaves nothing to ignore.
    const Case cases[] = {
        {{}, {}},
        {{"a.kar"}, {}},
        {{"a.kar", "b.kar", "-refvldjai"}, {"b.kar", "-refvldjai"}},
        {{"-refvldjai", "5000"}, {}},
        {{"-refvldjainomidi", "5000", "x", ""}, {"x", ""}},
        {{"-refvldjai"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(ParseCommandLine(c.args).ignored, c.ignored);
    }
}

// An empty list gives an empty text, and the quotes keep an empty argument visible. The numbers 2
// to 1000 are 999 arguments: five are named, which leaves 994 to count.
TEST(CommandLineTest, IgnoredArgumentsTextNamesTheFirstFewAndCountsTheRest)
{
    EXPECT_TRUE(IgnoredArgumentsText({}).isEmpty());
    EXPECT_EQ(IgnoredArgumentsText({"b.kar", ""}), "Ignored arguments: \"b.kar\" \"\"");
    QStringList many;
    for (int i = 2; i <= 1000; ++i)
        many << QString::number(i);
    EXPECT_EQ(IgnoredArgumentsText(many), "Ignored arguments: \"2\" \"3\" \"4\" \"5\" \"6\" and 994 more");
}

TEST(CommandLineTest, ErrorNamesTheBadPort)
{
    // 70000 does not fit in 16 bits and would wrap to 4464, so the message has to quote the
    // argument as typed, not a converted number.
    const CommandLine cl = ParseCommandLine({"-refvldjai", "70000"});
    EXPECT_TRUE(cl.error.contains("70000")) << cl.error.toStdString();
    EXPECT_EQ(kBadCommandLineStatus, 2);
}

// Applying writes process-wide state. The second call must clear both flags again, not just set
// them when a switch is present, and it also leaves the mode off for tests that run later.
TEST(CommandLineTest, ApplySetsTheModeFlags)
{
    ApplyCommandLine(ParseCommandLine({"-refvldjainomidi", "4000"}));
    EXPECT_TRUE(EmbeddedMode);
    EXPECT_TRUE(NoMidiMode);
    EXPECT_EQ(StartupCommandLine.port, 4000);
    ApplyCommandLine(ParseCommandLine({"/a/b.mid"}));
    EXPECT_FALSE(EmbeddedMode);
    EXPECT_FALSE(NoMidiMode);
    EXPECT_EQ(StartupCommandLine.fileName, "/a/b.mid");
}

} // namespace
