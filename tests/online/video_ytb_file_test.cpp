// The ".ytb" video song file, safe file names and the save button's file.

#include "online/videos/video_code.h"
#include "online/videos/ytb_file.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Checks the .ytb song file from both ends: what the writer puts on disk, and what the readers
// accept. The small helpers here read and write raw bytes, so the layout is tested without relying
// on the program's own reader or writer. Saving reports its outcome as a notice, success and
// failure alike, and the tests read these from a shared notifier. The fixture therefore clears
// that notifier and hands out an emptied folder before each of its tests.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The return type must be void because ASSERT_TRUE leaves the function with a plain return. A
// failure ends only this helper, not the calling test. The file is closed, and so flushed, when f
// goes out of scope.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class YtbFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = testenv::emptyHomeFolder("ytb");
        // An empty path would make QDir use the current folder, and the tests would write their
        // files there.
        ASSERT_FALSE(dir.isEmpty());
        testenv::notifier().clear();
    }
    void TearDown() override { testenv::notifier().clear(); }
    QString dir;
};

TEST(YtbSafeFileName, Table)
{
    struct Case {
        const char *name;
        const char *safe;
    };
    // Forbidden characters turn into spaces, runs of white space shrink to one and the ends are
    // trimmed: in the fourth row two spaces, a tab and three symbols become a single space.
    const Case cases[] = {
        {"Volare.YTB", "Volare.YTB"},       {"AC:DC.YTB", "AC DC.YTB"},
        {"Why?Not.YTB", "Why Not.YTB"},     {"a  \t<>|b", "a b"},
        {"  lead/trail\\  ", "lead trail"}, {"\"Quoted\" *star*", "Quoted star"},
    };
    for (const Case &c : cases) {
        QString error;
        EXPECT_EQ(SafeFileName(QString::fromLatin1(c.name), &error), QString::fromLatin1(c.safe)) << c.name;
        EXPECT_TRUE(error.isEmpty());
    }
    QString error;
    // When nothing is left after cleaning, the name is empty and the error quotes the name as it
    // was given.
    EXPECT_EQ(SafeFileName("?:*", &error), "");
    EXPECT_EQ(error, "File name is emplty, cannot save this file: ?:*");
}

TEST_F(YtbFile, RoundTripWithSuffix)
{
    const QString path = QDir(dir).filePath("Volare.YTB");
    ASSERT_TRUE(WriteYtbFile(path, "dQw4w9WgXcQ?start=30", "Volare.YTB", "", "", "-"));
    const QByteArray bytes = readFile(path);
    // After the code come the title, two empty lines and a dash, each ended by CR LF. With the
    // code that makes the five lines counted below; the last line end does not start a sixth.
    EXPECT_TRUE(bytes.endsWith("\r\nVolare.YTB\r\n\r\n\r\n-\r\n")) << bytes.constData();
    EXPECT_FALSE(bytes.startsWith("dQw4w9WgXcQ")) << "line 1 is stored substituted";
    EXPECT_EQ(YtbCodeSubstitution(ReadYtbCode(path)), "dQw4w9WgXcQ?start=30");
    EXPECT_EQ(VideoCodeOfYtbFile(path), "dQw4w9WgXcQ?start=30");
    EXPECT_EQ(CountFileLines(path), 5);
    ASSERT_EQ(testenv::notifier().infos.size(), 1);
    EXPECT_EQ(testenv::notifier().infos.first(), "Saved :Volare.YTB");
}

TEST_F(YtbFile, TitleInWindows1252OnlyLineOneChecked)
{
    const QString path = QDir(dir).filePath("t.YTB");
    ASSERT_TRUE(WriteYtbFile(path, "abc", QString::fromUtf8("Caff\xc3\xa8 \xe2\x9c\x93.YTB"), "", "", "-"));
    const QByteArray bytes = readFile(path);
    // The accented letter becomes the single byte E8, and the check mark, which Windows-1252
    // lacks, becomes a question mark. A title may lose a character this way, but a code may not,
    // as the refusal below shows.
    EXPECT_TRUE(bytes.contains("\r\nCaff\xe8 ?.YTB\r\n")) << bytes.toHex().constData();
    EXPECT_EQ(VideoCodeOfYtbFile(path), "abc");

    // A code that is not plain ASCII is refused, and nothing is written.
    const QString bad = QDir(dir).filePath("bad.YTB");
    QString why;
    EXPECT_FALSE(WriteYtbFile(bad, QString::fromUtf8("ab\xc3\xa8"), "bad.YTB", "", "", "-", &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(QFile::exists(bad));
    ASSERT_FALSE(testenv::notifier().infos.isEmpty());
    EXPECT_TRUE(testenv::notifier().infos.last().startsWith("Save error: "));
}

TEST_F(YtbFile, ReaderLineCounts)
{
    struct Case {
        const char *content;
        int lines;
        bool hasCode;
    };
    // The line count decides whether a code is returned: the rows with 1, 2, 3, 5 and 9 lines give
    // one, those with 0, 4 and 10 do not. A last line without a line end still counts, so "nop",
    // "b" and "c" make 3.
    const Case cases[] = {
        {"", 0, false},
        {"nop", 1, true},
        {"nop\r\nb\r\n", 2, true},
        {"nop\r\nb\r\nc", 3, true},
        {"nop\r\nb\r\nc\r\nd\r\n", 4, false},
        {"nop\r\n\r\n\r\n\r\n-\r\n", 5, true},
        {"nop\n1\n2\n3\n4\n5\n6\n7\n8\n", 9, true},
        {"nop\n1\n2\n3\n4\n5\n6\n7\n8\n9\n", 10, false},
    };
    for (const Case &c : cases) {
        const QString path = QDir(dir).filePath("c.ytb");
        // The same path is used in each round; opening with WriteOnly cuts the old content, so a
        // shorter row keeps no lines of the one before.
        writeFile(path, c.content);
        EXPECT_EQ(CountFileLines(path), c.lines) << c.content;
        EXPECT_EQ(ReadYtbCode(path), c.hasCode ? QString("nop") : QString()) << c.content;
    }
    EXPECT_EQ(CountFileLines(QDir(dir).filePath("missing.ytb")), 0);
    EXPECT_EQ(ReadYtbCode(QDir(dir).filePath("missing.ytb")), "");
}

TEST_F(YtbFile, CreateIntoAFolder)
{
    const QString path = CreateYtbFile("AC/DC: Thunder?", "abc-1?start=12&x=<y>", dir);
    // The caption is cleaned before the extension is added. Done the other way round, the question
    // mark would leave a space in front of ".YTB".
    ASSERT_EQ(path, QDir(dir).filePath("AC DC Thunder.YTB")) << path.toStdString();
    // Only the start offset survives from the part after the question mark; the x parameter is not
    // stored.
    EXPECT_EQ(VideoCodeOfYtbFile(path), "abc-1?start=12");
    EXPECT_EQ(testenv::notifier().infos.value(0), "Saved :AC DC Thunder.YTB");
}

TEST_F(YtbFile, CreateFailuresSaySaveError)
{
    struct Case {
        QString caption;
        QString code;
        QString folder;
    };
    const QString missing = QDir(dir).filePath("no-such-folder");
    const QString readOnly = QDir(dir).filePath("ro");
    ASSERT_TRUE(QDir().mkpath(readOnly));
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool canTestReadOnly = !QFileInfo(readOnly).isWritable(); // root writes anyway
    // Each row fails for its own reason: no usable name, no such folder, a code with a space, an
    // empty code.
    QList<Case> cases = {
        {"?:*", "abc", dir},
        {"Song", "abc", missing},
        {"Song", "bad code", dir},
        {"Song", "", dir},
    };
    if (canTestReadOnly)
        cases.append({"Song", "abc", readOnly});
    for (const Case &c : cases) {
        // Cleared in each round so that the single notice counted below belongs to this attempt.
        testenv::notifier().clear();
        EXPECT_EQ(CreateYtbFile(c.caption, c.code, c.folder), "") << c.caption.toStdString();
        ASSERT_EQ(testenv::notifier().infos.size(), 1);
        EXPECT_TRUE(testenv::notifier().infos.first().startsWith("Save error: "))
            << testenv::notifier().infos.first().toStdString();
    }
    // The write permission is given back so that the folder is not left locked for later runs.
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // No failed attempt may leave a file behind, not even an empty one. The "ro" folder is not
    // counted, as the filter takes files only.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 0);
}

} // namespace
