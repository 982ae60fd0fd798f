// Video codes entering addresses, start offsets and the version gate.

#include "common/options.h"
#include "online/videos/version_gate.h"
#include "online/videos/video_code.h"

#include <gtest/gtest.h>

namespace {

// Checks how a video code text becomes a page request, and how a program version is measured
// against the minimum a service page names. Each code row goes through ParseVideoCode, whose
// result is handed to PlayerPageRequest, so one row covers both the split and the address built
// from it. The version tests start with the small helpers that read numbers and parts, then pass
// whole replies to CheckVersionReply. The tests share no changing state, so their order does not
// matter.
TEST(VideoCode, StartOffsets)
{
    struct Case {
        const char *text;
        qint64 startPointMs;
        const char *code;
        qint64 offset;
        const char *request;
    };
    // The start point is in milliseconds and is cut to whole seconds: 45999 gives 45, while 999
    // gives 0. When both are present it wins over the text, so start=30 with 45000 gives 45. An
    // offset of 0 means none, and a value must be a number to its end: "12<script>" gives 0, not
    // 12. A refused code is still reported in the code field; only its request is empty.
    const Case cases[] = {
        {"dQw4w9WgXcQ", 0, "dQw4w9WgXcQ", 0, "youtube_android_view.php?id=dQw4w9WgXcQ"},
        {"abc_-9?start=30", 0, "abc_-9", 30, "youtube_android_view.php?id=abc_-9&start=30"},
        {"abc?start=30", 45000, "abc", 45, "youtube_android_view.php?id=abc&start=45"},
        {"abc", 45999, "abc", 45, "youtube_android_view.php?id=abc&start=45"},
        {"abc?start=abc", 0, "abc", 0, "youtube_android_view.php?id=abc"},
        {"abc?start=5&x=y", 0, "abc", 5, "youtube_android_view.php?id=abc&start=5"},
        {"abc?x=y&start=7", 0, "abc", 7, "youtube_android_view.php?id=abc&start=7"},
        {"abc?start=-3", 0, "abc", 0, "youtube_android_view.php?id=abc"},
        {"abc?start=0", 0, "abc", 0, "youtube_android_view.php?id=abc"},
        {"abc?start=12<script>", 0, "abc", 0, "youtube_android_view.php?id=abc"},
        {"abc", 999, "abc", 0, "youtube_android_view.php?id=abc"},
        // Codes that would change the address are refused.
        {"ab&c=1", 0, "ab&c=1", 0, ""},
        {"ab/../x", 0, "ab/../x", 0, ""},
        {"ab c", 0, "ab c", 0, ""},
        {"", 0, "", 0, ""},
        {"?start=30", 0, "", 30, ""},
        {"caff\xc3\xa8", 0, "caff\xc3\xa8", 0, ""},
    };
    for (const Case &c : cases) {
        const ParsedVideoCode p = ParseVideoCode(QString::fromUtf8(c.text), c.startPointMs);
        EXPECT_EQ(p.code, QString::fromUtf8(c.code)) << c.text;
        EXPECT_EQ(p.startOffset, c.offset) << c.text;
        // The suffix is rebuilt from the parsed number, not copied from the text:
        // "abc?start=5&x=y" yields "&start=5" and the x part is gone.
        EXPECT_EQ(p.suffix, c.offset > 0 ? QStringLiteral("&start=%1").arg(c.offset) : QString()) << c.text;
        EXPECT_EQ(PlayerPageRequest(p), QString::fromLatin1(c.request)) << c.text;
        // The request column also holds the expected validity: an empty string starts with its
        // zero terminator, which stands for a refused code.
        EXPECT_EQ(p.valid, c.request[0] != 0) << c.text;
    }
}

TEST(VideoCode, SubstitutionUndoesItself)
{
    const QString code = QStringLiteral("dQw4w9WgXcQ_-?start=30");
    const QString once = YtbCodeSubstitution(code);
    EXPECT_NE(once, code);
    // One function serves both directions, so applying it twice must give the input back. The .ytb
    // files depend on this to recover the code from their first line.
    EXPECT_EQ(YtbCodeSubstitution(once), code);
    EXPECT_EQ(once.size(), code.size());
    // Characters outside letters and digits stay.
    EXPECT_EQ(YtbCodeSubstitution("_-?=&"), "_-?=&");
    // This character is a letter to Unicode but must stay as it is, so the substitution cannot
    // choose its characters by a general letter test.
    EXPECT_EQ(YtbCodeSubstitution(QString::fromUtf8("\xc3\xa8")), QString::fromUtf8("\xc3\xa8"));
}

TEST(VideoVersionGate, Table)
{
    struct Case {
        const char *text;
        bool asVersion;
        qint64 number;
        bool ok;
    };
    // With asVersion set, the parts are weighted: 12.3.4 gives 12 * 1000 + 3 * 100 + 4 = 12304,
    // where joining the digits would give 1234. Without it the digits are simply joined, so "1 2 1
    // 1" and "01211" both give 1211.
    const Case numbers[] = {
        {"1.2.10", true, 1210, true},   {"1.0.0", true, 1000, true},  {"12.3.4", true, 12304, true},
        {"v1.2.10", false, 1210, true}, {"01211", false, 1211, true}, {"1 2 1 1", false, 1211, true},
        {"abcde", false, 0, false},     {"", false, 0, false},        {"x.y.z", true, 0, false},
    };
    for (const Case &c : numbers) {
        // The flag starts at the opposite of the expected value, so a function that forgets to
        // write it fails the row.
        bool ok = !c.ok;
        EXPECT_EQ(ExtractNumberFromString(c.text, c.asVersion, &ok), c.number) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }

    // A page too short to hold the version field is Failed, not TooOld: an unusable answer says
    // nothing about the program's age.
    TextReply shortPage;
    shortPage.text = QStringLiteral("OK");
    EXPECT_EQ(CheckVersionReply(shortPage, QString::fromLatin1(kProgramVersion)), VersionVerdict::Failed);
    TextReply failed;
    failed.status = TransferStatus::NetworkError;
    EXPECT_EQ(CheckVersionReply(failed, QString::fromLatin1(kProgramVersion)), VersionVerdict::Failed);
}

// Versions compare part by part: a part that grows a digit is still larger.
TEST(VideoVersionGate, VersionsComparePartByPart)
{
    struct Case {
        const char *higher;
        const char *lower;
    };
    // Comparing text would put 1.2.9 above 1.2.10. Comparing one weighted number fails too: 2.0.0
    // and 1.10.0 both come to 2000, and 9.99.99 comes to 18999 against 10000 for 10.0.0.
    const Case cases[] = {
        {"1.2.10", "1.2.9"}, {"1.10.0", "1.9.9"},   {"2.0.0", "1.10.0"},
        {"1.3.0", "1.2.99"}, {"10.0.0", "9.99.99"},
    };
    for (const Case &c : cases) {
        const std::optional<VersionParts> higher = ParseVersion(QString::fromLatin1(c.higher));
        const std::optional<VersionParts> lower = ParseVersion(QString::fromLatin1(c.lower));
        // Both must hold a value before they are dereferenced below; reading an empty optional is
        // undefined behaviour.
        ASSERT_TRUE(higher && lower) << c.higher << " " << c.lower;
        EXPECT_GT(*higher, *lower) << c.higher << " " << c.lower;
    }
    // A version needs exactly three parts, each a number that is not negative; an empty part as in
    // "1..3" is refused and not read as 0.
    for (const char *bad : {"", "1.2", "1.2.3.4", "1..3", "a.b.c", "1.2.-3"})
        EXPECT_FALSE(ParseVersion(QString::fromLatin1(bad))) << bad;
}

// The service's field: its digits in the program's own way of writing a
// version as one number, or a version written with dots.
TEST(VideoVersionGate, TheServiceFieldNamesAVersion)
{
    struct Case {
        const char *field;
        VersionParts minimum;
    };
    // Without dots the last two digits are the build, the one before them the minor and the rest
    // the major: 01210 splits into 01, 2 and 10. Leading zeros and a trailing space do no harm.
    const Case cases[] = {
        {"01210", {1, 2, 10}}, {"01209", {1, 2, 9}}, {"1210 ", {1, 2, 10}},
        {"00100", {0, 1, 0}},  {"1.2.9", {1, 2, 9}}, {"1.3.0", {1, 3, 0}},
    };
    for (const Case &c : cases) {
        const std::optional<VersionParts> minimum = MinimumVersionFromField(QString::fromLatin1(c.field));
        ASSERT_TRUE(minimum) << c.field;
        EXPECT_EQ(*minimum, c.minimum) << c.field;
    }
    // A field without digits gives no version at all, which a caller can tell apart from a minimum
    // of 0.0.0.
    EXPECT_FALSE(MinimumVersionFromField(QStringLiteral("-----")));
}

// This program against the minimum the service asks: its own version, and
// the versions one step either side of it in each part.
TEST(VideoVersionGate, TheProgramPassesItsOwnVersionAndNoHigherOne)
{
    const QString program = QString::fromLatin1(kProgramVersion);
    const std::optional<VersionParts> own = ParseVersion(program);
    ASSERT_TRUE(own) << kProgramVersion;
    auto page = [](VersionParts v) {
        TextReply r;
        // The service writes the number the way the program's "_schema" does.
        const QString version = QStringLiteral("%1.%2.%3").arg(v.major).arg(v.minor).arg(v.build);
        // The field sits behind 45 filler characters and is five digits wide, so a number such as
        // 1210 is padded to 01210. Without the padding the tail would slide into the field.
        r.text = QString(45, '#') + QString::number(VersionToSchema(version)).rightJustified(5, '0') +
                 QStringLiteral("<tail>");
        return r;
    };
    auto with = [&](qint64 dMajor, qint64 dMinor, qint64 dBuild) {
        return VersionParts{own->major + dMajor, own->minor + dMinor, own->build + dBuild};
    };
    EXPECT_EQ(CheckVersionReply(page(*own), program), VersionVerdict::Passed);
    EXPECT_EQ(CheckVersionReply(page(with(0, 0, 1)), program), VersionVerdict::TooOld);
    EXPECT_EQ(CheckVersionReply(page(with(0, 1, 0)), program), VersionVerdict::TooOld);
    EXPECT_EQ(CheckVersionReply(page(with(1, 0, 0)), program), VersionVerdict::TooOld);
    // With a build of 0 the step down would give -1, which is no version, so the check is skipped.
    if (own->build > 0) {
        EXPECT_EQ(CheckVersionReply(page(with(0, 0, -1)), program), VersionVerdict::Passed);
    }
    if (own->minor > 0) {
        // The minor outranks the build: for a program at 1.2.10 the page asks for 1.1.99, which is
        // lower although 99 is more than 10.
        EXPECT_EQ(CheckVersionReply(page(VersionParts{own->major, own->minor - 1, 99}), program),
                  VersionVerdict::Passed);
    }
    EXPECT_EQ(CheckVersionReply(page(VersionParts{0, 1, 0}), program), VersionVerdict::Passed);
}

} // namespace
