// The built program ends on SIGTERM and SIGHUP the way a close without the
// question does: it saves the options and ends with status 0.

#include "program_process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <vector>

#ifdef VONLIRA_PROGRAM

namespace {

struct SignalRun {
    int signalNumber = 0;
    QTemporaryDir home;
    testenv::ChildProgram process;

    QString dataFolder() const { return home.filePath("Documents/Vonlira Gold"); }
    bool start() { return programtest::StartProgramInHome(process, home, {}); }
};

using programtest::WaitFor;

} // namespace

TEST(ShutdownProgram, TermAndHangUpSaveTheOptionsAndEndCleanly)
{
    std::vector<std::unique_ptr<SignalRun>> runs;
    for (const int sig : {SIGTERM, SIGHUP}) {
        runs.push_back(std::make_unique<SignalRun>());
        runs.back()->signalNumber = sig;
        ASSERT_TRUE(runs.back()->start()) << VONLIRA_PROGRAM;
    }
    for (auto &run : runs) {
        // The History folder's read-me is the last file start-up writes.
        ASSERT_TRUE(
            WaitFor([&] { return QFile::exists(run->dataFolder() + "/History/_README_LEGGIMI.txt"); }, 60000))
            << "no start-up in time";
        ASSERT_TRUE(run->process.running());
        // Whatever start-up wrote goes: only the end can write it again.
        ASSERT_TRUE(QFile::remove(run->dataFolder() + "/vlopt.ini"));
        ::kill(pid_t(run->process.processId()), run->signalNumber);
    }
    for (auto &run : runs) {
        SCOPED_TRACE(run->signalNumber);
        ASSERT_TRUE(run->process.waitForEnd(30000)) << "did not end on the signal";
        EXPECT_EQ(run->process.exitCode(), 0);
        EXPECT_TRUE(QFile::exists(run->dataFolder() + "/vlopt.ini"));
    }
}

#endif
