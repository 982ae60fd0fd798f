// A second start's report and exit status for each answer of the running
// copy, the hand-over it makes through a real first instance, and a file
// named in an old encoding: said to have a name that is not UTF-8, with its
// folder, never said not to exist.

#include "app/argument_name.h"
#include "app/second_start.h"
#include "test_env.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace {

using Outcome = HandOverAnswer::Outcome;

TEST(SecondStart, ReportTable)
{
    const QString socket = QStringLiteral("/run/user/1/VonliraGoldDeskSingleInstance");
    struct Case {
        const char *name;
        QString problem;
        QString sent;
        HandOverAnswer answer;
        QStringList lines;
        int status;
    };
    const Case cases[] = {
        {"file accepted",
         "",
         "/s/a.kar",
         {Outcome::Taken, ""},
         {"Handed over to the running copy: /s/a.kar", "The running copy accepted it."},
         0},
        {"front only",
         "",
         "",
         {Outcome::Taken, ""},
         {"Asked the running copy to come to the front.", "The running copy accepted it."},
         0},
        {"refused with a reason",
         "",
         "/s/a.kar",
         {Outcome::Refused, "It is empty."},
         {"Handed over to the running copy: /s/a.kar", "The running copy refused it.", "It is empty."},
         kHandOverRefusedStatus},
        {"refused by an earlier version",
         "",
         "/s/a.kar",
         {Outcome::Refused, ""},
         {"Handed over to the running copy: /s/a.kar", "The running copy refused it."},
         kHandOverRefusedStatus},
        {"nobody answering",
         "",
         "/s/a.kar",
         {Outcome::NoAnswer, ""},
         {"Handed over to the running copy: /s/a.kar", "The running copy did not answer at " + socket + "."},
         kHandOverNoAnswerStatus},
        // The window came to the front, but the file named was not taken.
        {"file not sent",
         "Bad name.",
         "",
         {Outcome::Taken, ""},
         {"Bad name.", "Asked the running copy to come to the front.", "The running copy accepted it."},
         kHandOverRefusedStatus},
        {"file not sent, nobody answering",
         "Bad name.",
         "",
         {Outcome::NoAnswer, ""},
         {"Bad name.", "Asked the running copy to come to the front.",
          "The running copy did not answer at " + socket + "."},
         kHandOverNoAnswerStatus},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SecondStartReport report = ReportHandOver(c.problem, c.sent, c.answer, socket);
        EXPECT_EQ(report.lines, c.lines);
        EXPECT_EQ(report.status, c.status);
    }
}

// What RunSecondStart writes, through a first instance in this process.
class SecondStartRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(folder_.isEmpty());
        ASSERT_TRUE(first_.claim() == SingleInstance::Role::First);
        first_.setReady(true);
        first_.setPathCheck([](const QString &path) {
            return QFile::exists(path) ? QString() : QStringLiteral("The file does not exist.");
        });
    }

    int run(const QString &argument, const QString &problem = QString())
    {
        SingleInstance second(folder_);
        EXPECT_EQ(second.claim(), SingleInstance::Role::Second);
        char *buffer = nullptr;
        size_t size = 0;
        std::FILE *out = open_memstream(&buffer, &size);
        const int status = RunSecondStart(second, argument, problem, out);
        std::fclose(out);
        said_ = QString::fromLocal8Bit(buffer, qsizetype(size));
        std::free(buffer);
        return status;
    }

    QString folder_ = testenv::emptyHomeFolder(QStringLiteral("run"));
    SingleInstance first_{folder_};
    QString said_;
};

TEST_F(SecondStartRun, SaysWhatItHandedOverAndWhatTheRunningCopyAnswered)
{
    const QString song = testenv::privateHome() + QStringLiteral("/there.kar");
    QFile f(song);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(run(song), 0);
    EXPECT_EQ(said_, "Handed over to the running copy: " + song + "\nThe running copy accepted it.\n");

    const QString missing = testenv::privateHome() + QStringLiteral("/missing.kar");
    EXPECT_EQ(run(missing), kHandOverRefusedStatus);
    EXPECT_EQ(said_, "Handed over to the running copy: " + missing +
                         "\nThe running copy refused it.\nThe file does not exist.\n");

    // A path no file system opens is not cut down to a request to come to
    // the front that would be reported as taken.
    EXPECT_EQ(run("/" + QString(40000, QLatin1Char('a'))), kHandOverRefusedStatus);
    EXPECT_TRUE(said_.startsWith("The path is too long to hand over.\nAsked the running copy"))
        << said_.toStdString();
}

// The bytes of an old encoding, in a file that is there.
class UndecodableName : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = testenv::emptyHomeFolder(QStringLiteral("names"));
        ASSERT_FALSE(folder_.isEmpty());
        bad_ = QFile::encodeName(folder_) + "/bad\xff\xfe.kar";
        const int fd = ::open(bad_.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "MThd", 4), 4);
        ::close(fd);
    }
    // Qt cannot name the file to remove it with its folder.
    void TearDown() override { ::unlink(bad_.constData()); }

    QString folder_;
    QByteArray bad_;
};

TEST_F(UndecodableName, IsSaidToBeNotUtf8WithItsFolder)
{
    // The text the program has of it names nothing.
    EXPECT_FALSE(QFile::exists(QFile::decodeName(bad_)));
    const QString said = UndecodableNameProblem(bad_);
    EXPECT_TRUE(said.contains("not valid UTF-8")) << said.toStdString();
    EXPECT_TRUE(said.contains("Folder: " + folder_)) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("bad\uFFFD\uFFFD.kar"))) << said.toStdString();
    EXPECT_FALSE(said.contains("exist")) << said.toStdString();

    // Named from its folder, the folder is still named in full.
    const QString oldCwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder_));
    const QString relative = UndecodableNameProblem("bad\xff\xfe.kar");
    QDir::setCurrent(oldCwd);
    EXPECT_TRUE(relative.contains("Folder: " + folder_)) << relative.toStdString();
}

TEST_F(UndecodableName, NamesTheTextReachesOrNothingAtAllAreLeftToTheUsualCheck)
{
    const QByteArray cases[] = {
        "",
        QFile::encodeName(folder_) + "/missing\xff.kar",
        QFile::encodeName(folder_ + QStringLiteral("/Песня.kar")),
        QFile::encodeName(folder_),
    };
    for (const QByteArray &c : cases)
        EXPECT_TRUE(UndecodableNameProblem(c).isEmpty()) << c.toHex().toStdString();
}

} // namespace
