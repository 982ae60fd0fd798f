// The built program, playing, handed a 3 GiB file named .kar by a second
// start: the program does not grow by the file's size and runs on. (What the
// user sees of it, the message and the song that plays on, is tested with the
// real window in tests/shell/startup_open_refused_test.cpp.)

#include "program_process.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#ifdef VONLIRA_PROGRAM

namespace {

using programtest::LongKar;

bool waitFor(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

// The program's resident memory in KiB, from /proc (0 when unreadable).
qint64 residentKib(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

} // namespace

TEST(ProgramHandOver, AHugeFileHandedOverDoesNotGrowThePlayingProgram)
{
    QTemporaryDir songs;
    ASSERT_TRUE(songs.isValid());
    const QString song = songs.filePath("Playing Song.kar");
    {
        QFile f(song);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(LongKar());
    }
    // Sparse: three GiB that take no disk.
    const QString huge = songs.filePath("huge.kar");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("MThd");
        ASSERT_TRUE(f.resize(qint64(3) << 30));
    }

    QTemporaryDir home;
    QProcess first;
    ASSERT_TRUE(programtest::StartProgramInHome(first, home, {song})) << VONLIRA_PROGRAM;
    // The History folder's read-me is the last thing start-up writes; the
    // song starts as the main window first shows, right after. Start-up
    // under the sanitizers on a busy machine can take a minute or more.
    const QString readme = home.filePath("Documents/Vonlira Gold/History/_README_LEGGIMI.txt");
    ASSERT_TRUE(waitFor([&] { return QFile::exists(readme); }, 180000)) << "no start-up in time";
    QThread::msleep(2000);
    const qint64 before = residentKib(first.processId());
    ASSERT_GT(before, 0);

    QProcess second;
    ASSERT_TRUE(programtest::StartProgramInHome(second, home, {huge}));
    ASSERT_TRUE(second.waitForFinished(60000)) << "the second start did not hand over";
    // Reading the file whole would take seconds and gigabytes.
    qint64 most = before;
    QElapsedTimer watched;
    watched.start();
    while (watched.elapsed() < 3000 && first.state() == QProcess::Running) {
        most = std::max(most, residentKib(first.processId()));
        QThread::msleep(50);
    }
    EXPECT_LT(most - before, 50 * 1024) << before << " KiB before, at most " << most << " KiB after";
    EXPECT_EQ(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished(30000);
}

#endif
