// The built program started while another copy runs: the test plays the
// running copy (a first instance in the program's runtime folder) and reads
// what the second start says on standard error and its exit status, for a
// file taken, a file refused with its reason, no file, a file named in an
// old encoding, extra arguments and a running copy that does not answer.
// Without a host to connect to, the embedded mode says why it ends.

#include "program_process.h"
#include "shell/startup/single_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#ifdef VONLIRA_PROGRAM

namespace {

struct Ended {
    int status = -1;
    QString said;
};

// Runs the program with `arguments` taken byte for byte, its HOME, runtime
// and XDG folders inside `home`; the event loop turns while it runs, so a
// first instance of this process answers.
Ended runProgram(const QTemporaryDir &home, const QList<QByteArray> &arguments)
{
    // Arguments are passed as text here, which cannot hold every byte: the
    // shell makes each from octal escapes.
    QString script = QStringLiteral("exec \"$0\"");
    for (const QByteArray &argument : arguments) {
        QString escaped;
        for (const char c : argument)
            escaped += QStringLiteral("\\%1").arg(uint(uchar(c)), 3, 8, QLatin1Char('0'));
        script += QStringLiteral(" \"$(printf '%1')\"").arg(escaped);
    }
    testenv::ChildProgram run;
    run.setErrors(testenv::ChildProgram::Errors::Captured);
    if (!run.start({QStringLiteral("/bin/sh"), QStringLiteral("-c"), script, QStringLiteral(VONLIRA_PROGRAM)},
                   false, programtest::ProgramEnvironment(home) << QStringLiteral("LC_ALL=C.UTF-8")) ||
        !run.waitForEnd(120000, [] { QCoreApplication::processEvents(); }))
        return {};
    return {run.exitCode(), QString::fromUtf8(run.errors())};
}

class ProgramSecondStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        ASSERT_TRUE(songs_.isValid());
        ASSERT_TRUE(QDir(home_.path()).mkpath(QStringLiteral("run")));
        QFile::setPermissions(home_.filePath(QStringLiteral("run")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        song_ = songs_.filePath(QStringLiteral("Song.kar"));
        QFile f(song_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(programtest::LongKar());
    }

    QTemporaryDir home_;
    QTemporaryDir songs_;
    QString song_;
};

TEST_F(ProgramSecondStart, SaysWhatItHandedOverAndWhatTheRunningCopyAnswered)
{
    SingleInstance first(home_.filePath(QStringLiteral("run")));
    ASSERT_EQ(first.claim(), SingleInstance::Role::First);
    first.setReady(true);
    first.setPathCheck([](const QString &path) {
        return QFile::exists(path) ? QString() : QStringLiteral("Not there, says the running copy.");
    });
    QSignalSpy requests(&first, &SingleInstance::activationRequested);
    // A KAR file whose name is in an old encoding.
    const QByteArray bad = QFile::encodeName(songs_.path()) + "/bad\xff\xfe.kar";
    const int fd = ::open(bad.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const QByteArray kar = programtest::LongKar();
    ASSERT_EQ(::write(fd, kar.constData(), size_t(kar.size())), kar.size());
    ::close(fd);
    const QString missing = songs_.filePath(QStringLiteral("missing.kar"));

    struct Case {
        const char *name;
        QList<QByteArray> arguments;
        int status;
        QStringList said;
        QString handed;
    };
    const Case cases[] = {
        {"taken",
         {QFile::encodeName(song_)},
         0,
         {"Handed over to the running copy: " + song_, "The running copy accepted it."},
         song_},
        {"refused",
         {QFile::encodeName(missing)},
         1,
         {"Handed over to the running copy: " + missing, "The running copy refused it.",
          "Not there, says the running copy."},
         missing},
        {"no file",
         {},
         0,
         {"Asked the running copy to come to the front.", "The running copy accepted it."},
         ""},
        {"old encoding",
         {bad},
         1,
         {"not valid UTF-8", "Folder: " + songs_.path(), "Asked the running copy to come to the front."},
         ""},
        {"extra arguments",
         {QFile::encodeName(song_), "b.kar", "-refvldjai"},
         0,
         {"Ignored arguments: \"b.kar\" \"-refvldjai\"", "The running copy accepted it."},
         song_},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        requests.clear();
        const Ended ended = runProgram(home_, c.arguments);
        EXPECT_EQ(ended.status, c.status) << ended.said.toStdString();
        for (const QString &line : c.said)
            EXPECT_TRUE(ended.said.contains(line)) << ended.said.toStdString();
        EXPECT_FALSE(ended.said.contains("does not exist")) << ended.said.toStdString();
        ASSERT_TRUE(!requests.isEmpty() || requests.wait(5000));
        EXPECT_EQ(requests.first().first().toString(), c.handed);
    }
    ::unlink(bad.constData());
}

TEST_F(ProgramSecondStart, ARunningCopyThatDoesNotAnswerIsNamed)
{
    // The lock is held, as by a copy that hangs, but nothing listens.
    const QString socket = home_.filePath(QStringLiteral("run/")) + QLatin1String(kSingleInstanceName);
    QLockFile lock(socket + QStringLiteral(".lock"));
    ASSERT_TRUE(lock.tryLock(0));
    const Ended ended = runProgram(home_, {QFile::encodeName(song_)});
    EXPECT_EQ(ended.status, 3) << ended.said.toStdString();
    EXPECT_TRUE(ended.said.contains("The running copy did not answer at " + socket))
        << ended.said.toStdString();
}

TEST_F(ProgramSecondStart, TheEmbeddedModeWithoutItsHostSaysWhyItEnds)
{
    quint16 port = 0;
    {
        QTcpServer probe; // a free port that nobody listens on afterwards
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    const Ended ended = runProgram(home_, {"-refvldjai", QByteArray::number(port), "extra"});
    EXPECT_EQ(ended.status, 1) << ended.said.toStdString();
    EXPECT_TRUE(ended.said.contains("Ignored arguments: \"extra\"")) << ended.said.toStdString();
    EXPECT_TRUE(ended.said.contains(QStringLiteral("Nothing answered on 127.0.0.1:%1").arg(port)))
        << ended.said.toStdString();
}

} // namespace

#endif
